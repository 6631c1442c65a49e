#pragma once

// The page frame of the application: a 48-pixel title bar (back button,
// title or breadcrumb, the page's actions, an optional centred search field
// or centre view, and the window buttons) over the page body. The bar is the
// handle that moves the window.

#include "ui/kit/hover_click_widget.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ExpandableSearchField;
class IconButton;
class QTimer;
class QVariantAnimation;

struct DesktopLayoutParams {
  QWidget* body = nullptr;
  QString title;
  QList<QWidget*> actions;  // an IconButton is redrawn as a title-bar button
  bool showBackButton = true;
  std::function<void()> onBack;        // none: NavigationHelper::smartBack
  std::optional<QMargins> bodyInsets;  // none: 24 on every side; only above 800 wide
  QWidget* breadcrumb = nullptr;       // shown instead of the title
  ExpandableSearchField* searchField = nullptr;
  QWidget* titleBarCenter = nullptr;  // ignored when a search field is given
};

// A 46 by 48 button of the title bar with a hover fill (150 ms).
class TitleBarButton : public HoverClickWidget {
  Q_OBJECT

 public:
  TitleBarButton(const QString& icon, int iconSize, const QColor& iconColor, std::function<void()> onTap,
                 const QString& tooltip = QString(), std::optional<QColor> hoverColor = std::nullopt,
                 QWidget* parent = nullptr);

  QString iconName() const { return m_icon; }
  void setIconName(const QString& icon);
  void setIconLook(int iconSize, const QColor& iconColor);
  int iconSize() const { return m_iconSize; }
  QColor iconColor() const { return m_iconColor; }
  QString tooltip() const { return m_tooltip; }
  void setTooltip(const QString& tooltip);
  void tap();

  QSize sizeHint() const override { return QSize(46, 48); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hoverChanged(bool hovered) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString m_icon;
  int m_iconSize;
  QColor m_iconColor;
  std::function<void()> m_onTap;
  QString m_tooltip;
  QColor m_hoverColor;
  qreal m_hover = 0;
  QVariantAnimation* m_hoverAnimation;
};

class TitleBar : public QWidget {
  Q_OBJECT

 public:
  explicit TitleBar(const DesktopLayoutParams& params, QWidget* parent = nullptr);

  bool isTwoRows() const { return m_twoRows; }
  // The search field's or centre view's slot (for tests).
  QWidget* centreSlot() const { return m_centre; }
  TitleBarButton* maximizeButton() const { return m_maximize; }
  bool storedMaximized() const { return m_isMaximized; }
  // Width of a centred search box in a one-row bar of the given width.
  static int searchWidthFor(int barWidth);

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void relayout();
  // A title-bar button standing in for the page's icon button, kept in step
  // with it for the life of the bar.
  TitleBarButton* mirrorAction(IconButton* source);
  void checkMaximized();
  void maximizeOrRestore();

  QWidget* m_mainRow;
  QWidget* m_actionSources;  // never shown: holds the pages' icon buttons
  QWidget* m_centre = nullptr;
  QWidget* m_centreContent = nullptr;
  bool m_hasSearch = false;
  bool m_twoRows = false;
  TitleBarButton* m_maximize = nullptr;
  bool m_isMaximized = false;
  std::optional<QPoint> m_pressPos;
};

class DesktopLayout : public QWidget {
  Q_OBJECT

 public:
  explicit DesktopLayout(DesktopLayoutParams params, QWidget* parent = nullptr);

  TitleBar* titleBar() const { return m_titleBar; }
  QWidget* body() const { return m_params.body; }
  // The insets the body has now: bodyInsets (24 by default) above 800 wide, else none.
  QMargins effectiveBodyInsets() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DesktopLayoutParams m_params;
  TitleBar* m_titleBar;
  QWidget* m_bodyArea;
};
