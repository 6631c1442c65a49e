#pragma once

// The floating bar that offers to paste the cut item of the move clipboard
// into the folder a screen shows. It keeps no state of its own: it follows
// MoveClipboardController::instance() and is rebuilt on every change. It
// takes no space unless an item cut by its own screen family is held; then
// the bar (centred, at most 620 wide, 16 from every edge) fades in and rises
// into place. The screen places the banner along the bottom edge of its
// content and does the move in `onMove`; the banner neither moves nor clears
// anything but "Cancel".

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class DecoratedBox;
class QGraphicsOpacityEffect;
class QVariantAnimation;
class StyledButton;
class TextView;

class MoveClipboardBanner final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MoveClipboardBanner)

 public:
  using MoveAction = std::function<QCoro::Task<void>()>;

  static constexpr int kMaxBarWidth = 620;
  static constexpr int kMargin = 16;
  static constexpr int kRise = 24;
  static constexpr int kAppearMs = 250;

  MoveClipboardBanner(QString scope, std::optional<QString> targetFolderId, QString targetTitle,
                      MoveAction onMove, QWidget* parent = nullptr);

  const QString& scope() const { return m_scope; }
  const std::optional<QString>& targetFolderId() const { return m_targetFolderId; }
  const QString& targetTitle() const { return m_targetTitle; }
  // A screen whose folder title arrives later names its target again.
  void setTarget(std::optional<QString> targetFolderId, QString targetTitle);

  // The hint under the cut item's title for this banner's target; empty when
  // the banner shows nothing.
  QString _hintText() const;

  // Whether the bar is shown (an item of this scope is held).
  bool isShowingItem() const { return m_showing; }
  QWidget* bar() const;
  StyledButton* moveButton() const { return m_move; }
  StyledButton* cancelButton() const { return m_cancel; }
  TextView* titleView() const { return m_title; }
  TextView* hintView() const { return m_hint; }
  // 1 when the bar has come into place.
  qreal appearProgress() const { return m_progress; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void applyVisibility();
  void placeBar();
  void startMove();

  QString m_scope;
  std::optional<QString> m_targetFolderId;
  QString m_targetTitle;
  MoveAction m_onMove;

  DecoratedBox* m_bar;
  TextView* m_title;
  TextView* m_hint;
  StyledButton* m_move;
  StyledButton* m_cancel;
  QGraphicsOpacityEffect* m_opacity;
  QVariantAnimation* m_appear;
  bool m_showing = false;
  qreal m_progress = 1.0;
};
