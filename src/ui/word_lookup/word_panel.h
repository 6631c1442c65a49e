#pragma once

// The panel of one clicked subtitle word, shown in the player's bottom
// sheet: a fixed drag handle and header (the display word, the expression
// badge, the save button) over a scrolling body (the dictionary entry, the
// place of the Ask-AI button, and the Definition and Translation tabs of an
// explanation). One view over one WordPanelState; at most 80 % of the
// window's height.

#include "ui/word_lookup/word_panel_state.h"

#include <QString>
#include <QWidget>

class CrossFadeSwitcher;
class MweBadgeView;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SaveBookmarkButton;
class WordPanelTabSwitch;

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
  QWidget* buildDictionarySection() const;
  QWidget* buildTabContent() const;
  QWidget* buildFeedbackRow(const Json& map) const;
  QWidget* buildSpinner(const QString& name) const;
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
  QWidget* m_aiActions;
  QWidget* m_tabsSection;
  WordPanelTabSwitch* m_tabSwitch;
  CrossFadeSwitcher* m_tabContent;
  QString m_badgeKey;
  QString m_dictionaryKey;
  QString m_tabsKey;
};
