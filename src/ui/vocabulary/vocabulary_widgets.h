#pragma once

// The pieces both vocabulary panels are made of: the frame with its tab bar,
// the empty and loading states, the word card, the search field and the
// list of cards, which builds a card only as it comes into view.

#include "ui/kit/hover_click_widget.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppTextField;
class CardGrid;
class IconButton;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class TextController;

// The two tabs, "Saved" and "Search", the selected one a filled pill.
class VocabularyTabBar final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 48;
  explicit VocabularyTabBar(QWidget* parent = nullptr);
  void setSelected(int index);
  int selected() const { return m_selected; }

 Q_SIGNALS:
  void tabSelected(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<HoverClickWidget*> m_tabs;
  int m_selected = 0;
};

// The tab bar above the two tab pages; outer margins 12 below a width of
// 360, else 16.
class VocabularyPanelFrame final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kNarrowWidth = 360;
  VocabularyPanelFrame(QWidget* savedPage, QWidget* searchPage, QWidget* parent = nullptr);
  VocabularyTabBar* tabBar() const { return m_tabBar; }
  void setSelected(int index);
  int outerMargin() const;

 Q_SIGNALS:
  void tabSelected(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QVBoxLayout* m_column;
  VocabularyTabBar* m_tabBar;
  QStackedWidget* m_pages;
};

// Centred icon, title and text.
QWidget* vocabularyEmptyState(const QString& icon, const QString& title, const QString& text);
// A small spinner, with a text under it when one is given.
QWidget* vocabularyLoadingState(const QString& text = QString());

struct VocabularyCardParams {
  QString word;
  QColor color;
  bool showInfo = false;  // the info icon after the word
  QString text;           // the line's
  double start = 0;
  std::optional<QString> label;
  // Library cards: the video's title right of the word.
  std::optional<QString> videoTitle;
  std::function<void()> onTap;
  // The word chip as a target of its own; none: the card is one target.
  std::function<void()> onWordTap;
};

class VocabularyCard final : public HoverClickWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 148;
  explicit VocabularyCard(VocabularyCardParams params, QWidget* parent = nullptr);
  QWidget* wordChip() const { return m_chip; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* topRow();
  QWidget* bottomRow();

  VocabularyCardParams m_params;
  QWidget* m_chip = nullptr;
};

// A one-line field with a magnifier in front and, while it holds text, a
// clear button; kept in step with `controller`.
class VocabularySearchField final : public QWidget {
  Q_OBJECT
 public:
  VocabularySearchField(const QString& hint, TextController* controller, QWidget* parent = nullptr);
  QLineEdit* lineEdit() const;
  IconButton* clearButton() const { return m_clear; }
  const QString& hint() const { return m_hint; }

 Q_SIGNALS:
  void changed(const QString& text);
  void submitted(const QString& text);
  void clearPressed();

 private:
  QString m_hint;
  AppTextField* m_field;
  IconButton* m_clear;
};

// One card per row, each built as it comes into view.
CardGrid* vocabularyCardList(int count, std::function<QWidget*(int)> buildCard);
