#include "ui/studio/studio_slots.h"

#include "ui/kit/network_image.h"
#include "ui/kit/text_view.h"
#include "ui/studio/studio_icons.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kLessonRadius = 12;
constexpr int kLessonInset = 12;

// A coroutine that finishes at once with false, so a caller can await the default slot just like a
// real dialog.
QCoro::Task<bool> noPostingDialog(QWidget*, QList<TeacherFolder>, std::optional<QString>) { co_return false; }

StudioSlots defaults() {
  StudioSlots slots;
  slots.showCreatePostDialog = &noPostingDialog;
  // The card is created without a parent, so the caller of the slot must give it one or delete it.
  slots.lessonCard = [](StudioLessonCardArgs args) -> QWidget* {
    return new StudioLessonStandIn(std::move(args));
  };
  slots.showSubscribersDialog = [](QWidget*, TeacherDashboardViewModel*) {};
  return slots;
}

}  // namespace

StudioSlots& StudioSlots::instance() {
  static StudioSlots slots = defaults();
  return slots;
}

void StudioSlots::reset() { instance() = defaults(); }

StudioLessonStandIn::StudioLessonStandIn(StudioLessonCardArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("studio-lesson-") + m_args.video.id);
  setCursor(Qt::PointingHandCursor);
  if (const std::optional<QString> url = m_args.video.fullThumbnailUrl()) {
    auto* image = new NetworkImage(this);
    image->setObjectName(QStringLiteral("studio-lesson-thumbnail"));
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setCornerRadius(kLessonRadius);
    image->setDecodeWidth(400);
    image->setUrl(*url);
    m_image = image;
  }
  auto* title = new TextView(m_args.video.title.value_or(QString()),
                             TextStyles::titleSmall().bold().withColor(AppColors::white()), this);
  title->setObjectName(QStringLiteral("studio-lesson-title"));
  title->setMaxLines(2);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Stored as a plain QWidget; resizeEvent casts it back to TextView, so nothing else may be
  // assigned here.
  m_title = title;
}

void StudioLessonStandIn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
  QPainterPath clip;
  clip.addRoundedRect(box, kLessonRadius, kLessonRadius);
  painter.setClipPath(clip);
  QLinearGradient ground(box.topLeft(), box.bottomRight());
  ground.setColorAt(0, AppColors::surface());
  ground.setColorAt(1, AppColors::deepSurface());
  painter.fillPath(clip, ground);
  const qreal icon = std::min(box.width(), box.height()) * 0.3;
  // The symbol sits 12 px above the middle, away from the title at the bottom. A thumbnail child,
  // when there is one, lies over this ground.
  AppAssets::paintIcon(painter, QStringLiteral("round/movie"), AppColors::mutedText(),
                       QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2 - 12, icon, icon),
                       icon);
}

void StudioLessonStandIn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_image) m_image->setGeometry(rect().adjusted(4, 4, -4, -4));
  auto* title = static_cast<TextView*>(m_title);
  // A card 200 px wide gives 200 - 24 - 8 = 168 px of text starting at x = 16, which leaves 16 px
  // on either side.
  const int width = std::max(0, this->width() - 2 * kLessonInset - 8);
  const int height = title->heightForWidth(width);
  title->setGeometry(kLessonInset + 4, this->height() - kLessonInset - 4 - height, width, height);
  title->raise();
}

void StudioLessonStandIn::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void StudioLessonStandIn::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap =
      m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  m_pressed = false;
  if (tap && m_args.onOpen) m_args.onOpen();
}
