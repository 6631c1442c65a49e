/*
 * Shows a review clip as one of three faces and swaps them as the model changes. Each change runs
 * sync(), which derives the face from the model's state; showFace() replaces the widget when the
 * face or the player differs, otherwise the existing box is only refreshed. The box stacks
 * picture, subtitle strip and play button by hand in relayout(), without a layout. Model and
 * player are held in QPointers that turn null when their object dies, hence the checks before use.
 */
#include "ui/practice/review_clip_section.h"

#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/practice/practice_embedded_views.h"
#include "ui/practice/practice_icons.h"
#include "ui/practice/review_clip_model.h"
#include "ui/practice/small_subtitle_overlay.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// Used while the view controller offers no usable ratio, so the picture still gets a sensible
// shape.
constexpr double kFallbackAspectRatio = 16.0 / 9.0;
constexpr int kPlayIconSize = 32;

// A white play symbol on a black circle at 60 %.
class RoundPlayButton final : public QAbstractButton {
 public:
  explicit RoundPlayButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("review-clip-play"));
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Play"));
    setFixedSize(ReviewClipBox::kPlayButtonSize, ReviewClipBox::kPlayButtonSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::black(), 0.6));
    painter.drawEllipse(QRectF(rect()));
    AppAssets::paintIcon(painter, QStringLiteral("round/play_arrow"), AppColors::white(), QRectF(rect()),
                         kPlayIconSize);
  }
};

}  // namespace

// ---------------------------------------------------------------- the box

ReviewClipBox::ReviewClipBox(ReviewClipModel* model, QString targetWord, QWidget* parent)
    : QWidget(parent), m_model(model), m_targetWord(std::move(targetWord)), m_player(model->player()) {
  setObjectName(QStringLiteral("review-clip-box"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Once the box is its parent, the picture is deleted together with the box.
  m_picture = PracticeEmbeddedViews::instance().createVideoPicture(m_player);
  m_picture->setParent(this);
  m_picture->setObjectName(QStringLiteral("review-clip-picture"));
  // Created after the picture was parented, so it stacks above it and receives the clicks.
  auto* play = new RoundPlayButton(this);
  connect(play, &QAbstractButton::clicked, this, [this] {
    if (m_model) m_model->playClip();
  });
  m_playButton = play;
  // The player reports many times a second; only its playing flag matters here.
  if (m_player) connect(m_player, &VideoPlayerController::changed, this, &ReviewClipBox::syncPlayButton);
  // These three come last: they use the picture and the play button made above.
  syncStrip();
  syncPlayButton();
  relayout();
}

// Builds the strip once, as soon as the model has lines; until then each call returns without
// effect, and afterwards the existing strip is kept.
void ReviewClipBox::syncStrip() {
  if (m_strip || !m_model || m_model->lines().isEmpty()) return;
  m_strip = new SmallSubtitleOverlay(m_player, m_model->lines(), m_targetWord, this);
  m_strip->setGeometry(rect());
  // A child added to a parent that is already visible stays hidden until it is shown explicitly.
  m_strip->show();
  // The new strip lies on top of its siblings and covers the whole box, so the button has to be
  // lifted above it again.
  m_playButton->raise();
}

void ReviewClipBox::syncPlayButton() {
  const bool playing = m_player && m_player->value().isPlaying;
  // isHidden() reads the button's own flag, whereas isVisible() would also be false while a parent
  // is hidden. Comparing first leaves the widget alone on the many reports that do not change the
  // playing state.
  if (m_playButton->isHidden() != playing) m_playButton->setHidden(playing);
}

void ReviewClipBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Stays visible as bars wherever the picture does not fill the box.
  painter.fillRect(rect(), AppColors::black());
}

void ReviewClipBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void ReviewClipBox::relayout() {
  const QSize area = size();
  double ratio = m_model && m_model->viewController() ? m_model->viewController()->aspectRatio : 0;
  // Written as !(ratio > 0) so that NaN is caught along with zero and negatives; the ratio is a
  // divisor below.
  if (!(ratio > 0) || !std::isfinite(ratio)) ratio = kFallbackAspectRatio;
  // The largest rectangle of the picture's ratio that fits, centred.
  int width = area.width();
  // At 16:9 a box of 400 by 200 first gives a height of 225, too tall, so it becomes 356 by 200 at
  // x = 22. A box 320 wide gives 320 by 180 at y = 10.
  int height = static_cast<int>(std::lround(width / ratio));
  if (height > area.height()) {
    height = area.height();
    width = static_cast<int>(std::lround(height * ratio));
  }
  m_picture->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
  if (m_strip) m_strip->setGeometry(rect());
  m_playButton->move((area.width() - kPlayButtonSize) / 2, (area.height() - kPlayButtonSize) / 2);
  if (!area.isEmpty()) {
    // The picture is a child of its own; a mask clips it to the corners too.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The mask is in the box's own coordinates, so it has to be made anew for each size.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
}

// ---------------------------------------------------------------- the section

ReviewClipSection::ReviewClipSection(ReviewClipModel* model, QString targetWord, std::function<void()> closeDialog,
                                     QWidget* parent)
    : QWidget(parent), m_model(model), m_targetWord(std::move(targetWord)), m_closeDialog(std::move(closeDialog)) {
  ensurePracticeIcons();
  setObjectName(QStringLiteral("review-clip-section"));
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(8);
  m_column->setAlignment(Qt::AlignTop);

  auto* open = new StyledButton(AppTheme::textButtonStyle(), QStringLiteral("Open full video player"), this);
  open->setObjectName(QStringLiteral("review-clip-open-player"));
  open->setIconName(QStringLiteral("round/open_in_new"));
  connect(open, &QAbstractButton::clicked, this, &ReviewClipSection::openFullPlayer);
  m_column->addWidget(open, 0, Qt::AlignLeft);

  connect(model, &ReviewClipModel::changed, this, &ReviewClipSection::sync);
  // The first call always builds a face, because m_face starts as none, which sync() never picks.
  sync();
}

// The cast holds because showFace() sets m_faceWidget and m_face together.
ReviewClipBox* ReviewClipSection::clipBox() const {
  return m_face == Face::clip ? static_cast<ReviewClipBox*>(m_faceWidget) : nullptr;
}

void ReviewClipSection::sync() {
  if (!m_model) return;
  const ReviewClipModel& model = *m_model;
  // Loading wins over everything else; clip remains only when the model is loaded and has both a
  // player and a view controller.
  Face face = Face::clip;
  if (model.isLoading()) {
    face = Face::loading;
  } else if (!model.isLoaded() || !model.player() || !model.viewController()) {
    face = Face::loadButton;
  }
  // A box keeps the player it was built with, so a different player needs a new box even though
  // the face stays clip.
  if (face != m_face || (face == Face::clip && m_shownPlayer != model.player())) {
    showFace(face);
  } else if (ReviewClipBox* box = clipBox()) {
    // The box listens to the player but not to the model, so the section passes model changes on.
    box->syncStrip();
    box->syncPlayButton();
  }
}

void ReviewClipSection::showFace(Face face) {
  QWidget* widget = nullptr;
  if (face == Face::loading) {
    BoxDecoration decoration;
    decoration.radius = ReviewClipBox::kRadius;
    decoration.color = AppColors::faintSurface();
    auto* box = new DecoratedBox(decoration);
    box->setObjectName(QStringLiteral("review-clip-loading"));
    box->setFixedHeight(ReviewClipBox::kHeight);
    auto* centre = new QVBoxLayout(box);
    centre->addWidget(new ProgressRing(32, 3, AppColors::primary(), box), 0, Qt::AlignCenter);
    widget = box;
  } else if (face == Face::loadButton) {
    auto* button = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Load Video"));
    button->setObjectName(QStringLiteral("review-clip-load-video"));
    button->setIconName(QStringLiteral("round/play_arrow"));
    connect(button, &QAbstractButton::clicked, this, [this] {
      if (m_model) m_model->startLoad();
    });
    widget = button;
  } else {
    widget = new ReviewClipBox(m_model, m_targetWord);
  }
  m_shownPlayer = face == Face::clip ? m_model->player() : nullptr;
  // The old face goes first: its picture lets go of the player before a new one takes it.
  delete m_faceWidget;
  m_faceWidget = widget;
  m_face = face;
  // The load button keeps its own width at the left; without an alignment the other faces fill the
  // column's width.
  const Qt::Alignment alignment = face == Face::loadButton ? Qt::AlignLeft : Qt::Alignment();
  // Index 0 keeps the face above the "Open full video player" button, which was added first.
  m_column->insertWidget(0, widget, 0, alignment);
  // A layout shows a new child only at the next turn of the event loop.
  widget->show();
}

void ReviewClipSection::openFullPlayer() {
  if (!m_model || !m_model->video()) return;
  const QString location = AppRoutes::videoLocation(m_model->video()->id, m_model->timestamp());
  // Closing the dialog takes this section with it: nothing of it is used after.
  const QPointer<Router> router = Router::of(this);
  // A local copy, since m_closeDialog may be destroyed with the section while the function is
  // still running.
  const std::function<void()> close = m_closeDialog;
  if (close) close();
  if (router) router->go(location);
}
