#pragma once

// The practice page's tab strip in the title bar: three tabs ("Today",
// "Decks", "Flashcards") of equal width that follow the page's tab
// controller, whatever changed it (a tap, the keyboard, code). A compact
// window gives the strip the bar's whole second row, which the tabs share;
// otherwise the strip takes its tabs' natural width.

#include "ui/kit/hover_click_widget.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class PracticeTabController;
class QVariantAnimation;

// One tab: icon, label, selected line, optional count badge, hover fill.
class TitleBarTab final : public HoverClickWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 48;

  TitleBarTab(QString icon, QString label, std::function<void()> onTap, QWidget* parent = nullptr);

  QString label() const { return m_label; }
  QString iconName() const { return m_icon; }
  bool isSelected() const { return m_selected; }
  void setSelected(bool selected);
  // Shown only above 0.
  std::optional<int> badgeCount() const { return m_badge; }
  void setBadgeCount(std::optional<int> count);
  // The hovered flag of the tab's state.
  bool hovered() const { return isHovered(); }
  // The badge text as drawn, empty when no badge shows.
  QString badgeText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hoverChanged(bool hovered) override;

 private:
  int horizontalPadding() const;
  QSize badgeSize() const;
  void animateLook();

  QString m_icon;
  QString m_label;
  std::function<void()> m_onTap;
  bool m_selected = false;
  std::optional<int> m_badge;
  // 0 to 1: how far the selected line and the hover fill have faded in.
  qreal m_selectedLook = 0;
  qreal m_hoverLook = 0;
  QVariantAnimation* m_animation;
};

class PracticeTabStrip final : public QWidget {
  Q_OBJECT

 public:
  explicit PracticeTabStrip(PracticeTabController* controller, QWidget* parent = nullptr);

  const QList<TitleBarTab*>& tabs() const { return m_tabs; }
  TitleBarTab* tab(int index) const { return m_tabs.value(index); }
  // The Flashcards tab's badge: the pending AI-suggestion count.
  void setPendingCount(int count);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void follow(int index);
  void relayout();
  int naturalTabWidth() const;

  PracticeTabController* m_controller;
  QList<TitleBarTab*> m_tabs;
};
