#pragma once

// The flashcard of a review session, shown one at a time in the session
// modal: the status strip, the front or the back, and the footer. It turns
// over with its button, a click on the front, Space or (in a compact
// window) a horizontal drag, and hands a grade to the session through the
// callback of its inputs. ReviewCardViewModel holds its state.
//
// The four keys belong to the card: they are taken before a focused child
// (a button's Space, a tab bar's or a scroll area's arrows, selectable
// text) sees them, and a held key acts once.

#include "ui/practice/review_card_view_model.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QScrollArea;
class ReviewCardBack;
class ReviewCardFooter;

class ReviewCardContent final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReviewCardContent)

 public:
  static constexpr int kFadeMs = 150;

  explicit ReviewCardContent(ReviewCardArgs args, QWidget* parent = nullptr);
  ~ReviewCardContent() override;

  ReviewCardViewModel* viewModel() const { return m_model; }
  QWidget* body() const { return m_body; }
  QScrollArea* frontSide() const { return m_front; }
  // None until the card was first turned.
  ReviewCardBack* backSide() const { return m_back; }
  ReviewCardFooter* footer() const { return m_footer; }
  // The cross-fade while it runs, else none.
  QVariantAnimation* fadeAnimation() const { return m_fade; }

  // Tests and benchmarks: every card made from now on fades over this many
  // milliseconds (none: 150).
  static void setFadeDurationForTesting(std::optional<int> ms);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool handleKey(QEvent* event);
  void handleDrag(QObject* watched, QEvent* event);
  void sync();
  void showSide(bool back);
  void crossFade(QWidget* from, QWidget* to);
  void placeSides();
  void rebuildFront();
  bool inCard(const QObject* object) const;

  ReviewCardViewModel* m_model;
  QWidget* m_body = nullptr;
  QScrollArea* m_front = nullptr;
  ReviewCardBack* m_back = nullptr;
  ReviewCardFooter* m_footer = nullptr;
  QPointer<QWidget> m_overlay;  // the pictures of the two sides while they fade
  QPointer<QVariantAnimation> m_fade;
  bool m_smallWindow = false;
  bool m_focusAsked = false;
  // The mouse over the body: pressed, moved past a click, dragging.
  bool m_pressed = false;
  bool m_moved = false;
  bool m_dragging = false;
  QPointF m_pressAt;
  QPointF m_lastAt;
};
