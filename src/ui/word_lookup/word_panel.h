#pragma once

// The panel of one clicked subtitle word, shown in the player's bottom
// sheet: a fixed drag handle and header (the display word, the expression
// badge, the save button) over a scrolling body (the dictionary entry, the
// Ask-AI button, and the Definition and Translation tabs of an explanation,
// each with its rating row). One view over one WordPanelState; at most 80 %
// of the window's height.

#include "ui/word_lookup/word_panel_parts.h"
#include "ui/word_lookup/word_panel_state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class CrossFadeSwitcher;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class StyledButton;

class WordPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kMaxHeightFactor = 0.8;

  // Starts the state's loads.
  explicit WordPanel(WordPanelArguments args, QWidget* parent = nullptr);
  // Over a state the caller prepared and starts (or not) itself; the panel
  // takes it over.
  explicit WordPanel(WordPanelState* state, QWidget* parent = nullptr);
  ~WordPanel() override;

  // New arguments from the player.
  void setArguments(WordPanelArguments args);
  WordPanelState* state() const { return m_state; }

  QLabel* wordLabel() const { return m_word; }
  SaveBookmarkButton* saveButton() const { return m_save; }
  StyledButton* askAiButton() const { return m_askAi; }
  // The rating row of the shown tab, or nullptr.
  AiFeedbackRow* feedbackRow() const { return m_feedbackRow; }
  QScrollArea* body() const { return m_scroll; }
  WordPanelTabSwitch* tabSwitch() const { return m_tabSwitch; }
  // The view of the shown tab, or nullptr without tabs.
  QWidget* tabContent() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void refreshHeader();
  void refreshDictionary();
  void refreshTabs();
  void refreshFeedback();
  QWidget* buildDictionarySection() const;
  StyledButton* _buildAiActions();
  void refreshAiActions();
  QWidget* buildTabContent();
  // The rating row of one display map; nullptr while it has no "id".
  QWidget* _buildFeedbackButtons(const Json& map);
  QWidget* buildSpinner(const QString& name, QWidget* parent) const;
  int maxHeight() const;

  WordPanelState* m_state;
  QLabel* m_word;
  QWidget* m_badgeSlot;
  MweBadgeView* m_badge = nullptr;
  SaveBookmarkButton* m_save;
  QScrollArea* m_scroll;
  QWidget* m_bodyContent;
  QVBoxLayout* m_dictionaryArea;
  QWidget* m_dictionaryView = nullptr;
  StyledButton* m_askAi;
  QPointer<AiFeedbackRow> m_feedbackRow;
  Json m_feedbackMap;
  QWidget* m_tabsSection;
  WordPanelTabSwitch* m_tabSwitch;
  CrossFadeSwitcher* m_tabContent;
  QString m_badgeKey;
  QString m_dictionaryKey;
  QString m_tabsKey;
};
