/*
 * Shows one clip by turning the model's state into one of three faces: a spinner, an error message
 * or the video with its overlays. Each change signal from the model runs sync(), which picks the
 * face, rebuilds it only when it differs from the current one, and then refreshes the subtitle
 * overlay if the video is showing. The view holds no playback state of its own; it remembers just
 * the face, controller and overlay generation it last drew. Face widgets must be gone before the
 * model is, since they use its controller.
 */
#include "ui/player/embedded_video_player.h"

#include "ui/kit/decorated_box.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/player/embedded_video_player_model.h"
#include "ui/player/subtitle_overlay.h"
#include "ui/player/video_controls_overlay.h"
#include "ui/player/video_stack_parts.h"
#include "ui/player/video_surface.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// One slot for the whole process, so a factory set here serves every player; it affects only
// surfaces built afterwards. An empty function selects VideoSurface.
EmbeddedVideoPlayer::SurfaceFactory& surfaceFactory() {
  static EmbeddedVideoPlayer::SurfaceFactory factory;
  return factory;
}

// The factory must return a widget, because buildVideoFace() uses the result without a null check.
QWidget* makeSurface(VideoPlayerController* controller) {
  if (surfaceFactory()) return surfaceFactory()(controller);
  auto* surface = new VideoSurface;
  surface->setController(controller);
  return surface;
}

// The black ground under every face.
class BlackArea final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::black());
  }
};

}  // namespace

void EmbeddedVideoPlayer::setSurfaceFactoryForTesting(SurfaceFactory factory) {
  surfaceFactory() = std::move(factory);
}

EmbeddedVideoPlayer::EmbeddedVideoPlayer(Video video, std::optional<double> startSeconds,
                                         std::optional<QString> highlightWord, std::function<void()> onClose,
                                         QWidget* parent)
    : QWidget(parent),
      m_model(std::make_unique<EmbeddedVideoPlayerModel>(std::move(video), startSeconds,
                                                         std::move(highlightWord))),
      m_onClose(std::move(onClose)) {
  setObjectName(QStringLiteral("embedded-video-player"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Both connections come before start(), so a change or notice emitted while it runs still
  // reaches the view. The sync() below gives the player a face before then.
  connect(m_model.get(), &EmbeddedVideoPlayerModel::changed, this, &EmbeddedVideoPlayer::sync);
  connect(m_model.get(), &EmbeddedVideoPlayerModel::noticeRequested, this,
          [this](const QString& message) { GlassNotification::show(this, message); });
  sync();
  m_model->start();
}

EmbeddedVideoPlayer::~EmbeddedVideoPlayer() {
  // The views let go of the controller before the model releases it.
  disconnect(m_model.get(), nullptr, this, nullptr);
  // Members are destroyed before QWidget deletes its children, so without this delete the face
  // would outlive m_model and the controller it uses.
  delete m_faceWidget;
}

void EmbeddedVideoPlayer::setArguments(Video video, std::optional<double> startSeconds,
                                       std::optional<QString> highlightWord) {
  m_model->setArguments(std::move(video), startSeconds, std::move(highlightWord));
}

// Failure is what remains when the model is neither loading nor holding an initialized controller
// with its view controller. Resetting m_face to none makes the comparison with the wanted face
// fail, which forces a rebuild even from video to video.
void EmbeddedVideoPlayer::sync() {
  const EmbeddedVideoPlayerModel& model = *m_model;
  Face face = Face::failed;
  if (model.isLoading()) {
    face = Face::loading;
  } else if (model.controller() && model.controller()->value().isInitialized && model.videoViewController()) {
    face = Face::video;
  }
  // Another controller (another video) gets a new picture; a released one
  // reads as null here even when the new one took its address.
  if (face == Face::video && m_shownController != model.controller()) m_face = Face::none;
  if (face != m_face) showFace(face);
  if (m_face == Face::video) syncOverlays();
}

void EmbeddedVideoPlayer::showFace(Face face) {
  // Deletes the old face at once along with its child widgets; the QPointers to them then read
  // null.
  delete m_faceWidget;
  m_face = face;
  auto* area = new BlackArea(this);
  m_faceWidget = area;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  if (face == Face::loading) {
    area->setObjectName(QStringLiteral("clip-player-loading"));
    column->addWidget(new ProgressRing(36, 3, AppColors::primary(), area), 0, Qt::AlignCenter);
  } else if (face == Face::failed) {
    area->setObjectName(QStringLiteral("clip-player-failed"));
    column->addStretch(1);
    column->addWidget(new IconView(QStringLiteral("round/error"), AppColors::error(), 64, area), 0,
                      Qt::AlignHCenter);
    column->addSpacing(12);
    auto* text = new TextView(QStringLiteral("Failed to load video"), TextStyles::body().primary(), area);
    text->setObjectName(QStringLiteral("clip-player-failed-text"));
    text->setAlignment(Qt::AlignHCenter);
    // The whole width, so that it wraps in a narrow clip instead of being cut.
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
  } else if (face == Face::video) {
    area->setObjectName(QStringLiteral("clip-player-video"));
    m_stack = new VideoStack(area);
    column->addWidget(m_stack);
    buildVideoFace();
  }
  layout()->addWidget(area);
  // A child added to a parent that is already visible stays hidden until it is shown.
  area->show();
}

void EmbeddedVideoPlayer::buildVideoFace() {
  VideoPlayerController* controller = m_model->controller();
  m_shownController = controller;
  m_surface = makeSurface(controller);
  m_surface->setObjectName(QStringLiteral("clip-player-surface"));
  m_stack->cover(m_surface);

  // The raw pointer is good for as long as the controls exist, since the destructor deletes the
  // face before m_model goes.
  EmbeddedVideoPlayerModel* model = m_model.get();
  m_controls = new VideoControlsOverlay(
      controller, [model](double speed) { model->setPlaybackSpeed(speed); }, {}, {}, {}, false, false,
      m_stack);
  m_controls->setObjectName(QStringLiteral("clip-player-controls"));
  m_controls->show();

  BoxDecoration square;
  square.radius = 8;
  square.color = AppColors::withOpacity(AppColors::black(), 0.6);
  auto* box = new DecoratedBox(square);
  auto* close = new IconButton(QStringLiteral("round/close"), QString(), box);
  close->setObjectName(QStringLiteral("clip-player-close"));
  close->setIconColor(AppColors::white());
  close->setButtonSize(kCloseSquare);
  close->setIconPixelSize(kCloseIconSize);
  box->resize(kCloseSquare, kCloseSquare);
  connect(close, &IconButton::clicked, this, [this] {
    if (m_onClose) m_onClose();
  });
  // Computed from the stack's size: at a width of 400 the left edge is 400 - 16 - 40 = 344 and the
  // top is 16.
  m_stack->place(box, [](QSize size) {
    return QRect(size.width() - kCloseInset - kCloseSquare, kCloseInset, kCloseSquare, kCloseSquare);
  });
  m_close = box;
  // The largest quint64 serves as "nothing drawn yet", so a model generation of 0 still counts as
  // new and sync() builds the subtitles right after the face.
  m_overlayGeneration = ~quint64{0};
}

void EmbeddedVideoPlayer::syncOverlays() {
  const EmbeddedVideoPlayerModel& model = *m_model;
  if (model.overlayGeneration() == m_overlayGeneration) return;
  m_overlayGeneration = model.overlayGeneration();
  // The old overlay goes even when the new subtitle list is empty, which leaves m_subtitles null.
  // A replacement is created on top of its siblings, hence the raising below.
  delete m_subtitles;
  if (!model.subtitles().isEmpty()) {
    // The word is marked, not tappable: the clip has no word panel.
    m_subtitles =
        new SubtitleOverlay(model.controller(), model.subtitles(), {}, model.highlightWord(), m_stack);
    m_subtitles->setObjectName(QStringLiteral("clip-player-subtitles"));
    m_subtitles->show();
  }
  // Drawn over the line: the controls, then the close button.
  if (m_controls) m_controls->raise();
  if (m_close) m_close->raise();
}
