#pragma once

// The search box of the application: a pill-shaped field that collapses to a
// round search button and opens again. Escape clears it (or, when empty,
// collapses it), Ctrl+K / Meta+K open it, and "/" opens it while its text
// field does not hold the focus. It owns no search logic: its owner listens
// to changed, cleared and submitted.

#include "ui/kit/hover_click_widget.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class IconButton;
class IconView;
class ProgressRing;
class QLineEdit;
class QVariantAnimation;

class ExpandableSearchField : public Hoverable<QWidget> {
  Q_OBJECT

 public:
  struct Params {
    QString hintText;
    bool isLoading = false;
    bool showShortcutHint = false;
    int height = 40;
    std::optional<int> openWidth;  // none: all the width the parent allows
    bool startsOpen = true;
  };

  explicit ExpandableSearchField(const Params& params, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  void setLoading(bool loading);
  bool isLoading() const { return m_params.isLoading; }
  bool isExpanded() const { return m_expanded; }
  bool hasFieldFocus() const;
  QLineEdit* lineEdit() const { return m_edit; }
  // Height of the box: the requested one, at least 48 in a compact window.
  int boxHeight() const;
  // Opens the box if it is closed and focuses its text field after the next frame.
  void expand();
  void collapse();

  // What the trailing slot shows now (for tests and screenshots).
  enum class Trailing { spinner, clearButton, shortcutChip, space };
  Trailing trailing() const;
  bool hintVisible() const;
  // 0 to 1: how much of the hint is drawn now.
  qreal hintOpacity() const { return m_hintOpacity; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void changed(const QString& text);
  void cleared();
  void submitted(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool handleKey(QKeyEvent* event);
  void clearText(bool refocus);
  void refresh();
  void layoutChildren();
  void animateLook();
  void watchWindow();

  Params m_params;
  // The window whose width decides the compact height; followed while shown.
  QPointer<QWidget> m_watchedWindow;
  bool m_compact = false;
  bool m_expanded = true;
  bool m_focused = false;
  QLineEdit* m_edit;
  IconView* m_searchIcon;
  IconButton* m_collapsedButton;
  IconButton* m_clearButton;
  ProgressRing* m_spinner;
  QWidget* m_chip;
  QVariantAnimation* m_look;  // 0 collapsed .. 1 expanded, for colours
  QVariantAnimation* m_hintFade;
  qreal m_lookProgress = 1;
  qreal m_hintOpacity = 1;
  qreal m_focusGlow = 0;
};
