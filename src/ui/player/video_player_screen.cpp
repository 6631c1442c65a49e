#include "ui/player/video_player_screen.h"

#include "core/base/dialog_task.h"
#include "core/base/logger.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/overlay_host.h"
#include "ui/player/player_slots.h"
#include "ui/player/shadowing_overlay.h"
#include "ui/player/shadowing_practice.h"
#include "ui/player/subtitle_overlay.h"
#include "ui/player/subtitle_selection_dialog.h"
#include "ui/player/video_stack_parts.h"
#include "ui/player/video_surface.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/shell/window_control.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

DialogTask<void> showWordPanelSheet(QPointer<QWidget> context, WordPanelArgs args) {
  QWidget* panel = PlayerSlots::instance().wordPanel(args);
  if (!context || !panel) {
    delete panel;
    co_return;
  }
  auto shown = showAppBottomSheet(context, panel, BottomSheetOptions{.scrollControlled = true});
  co_await shown;
}

DialogTask<std::optional<SubtitleSelectionResult>> askForSubtitles(QPointer<QWidget> context, Video video,
                                                                   bool replace, bool hasExisting,
                                                                   HeldIds heldTranscripts) {
  if (!context) co_return std::nullopt;
  auto shown = SubtitleSelectionDialog::show(context, std::move(video), replace, hasExisting,
                                             std::move(heldTranscripts));
  co_return co_await shown;
}

}  // namespace

VideoPlayerScreen::VideoPlayerScreen(QString videoId, std::optional<double> startSeconds, Options options,
                                     QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
  setObjectName(QStringLiteral("video-player-screen"));
  setAutoFillBackground(false);

  m_focusElement = new QWidget(this);
  m_focusElement->setObjectName(QStringLiteral("video_player_focus"));
  m_focusElement->setFocusPolicy(Qt::StrongFocus);
  // Whoever focuses the page (the router after a navigation) focuses its keys.
  setFocusProxy(m_focusElement);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_focusElement);
  auto* inner = new QVBoxLayout(m_focusElement);
  inner->setContentsMargins(0, 0, 0, 0);

  if (!m_options.makeSurface) {
    m_options.makeSurface = [] { return new VideoSurface; };
    m_options.bindSurface = [](QWidget* surface, VideoPlayerController* controller) {
      if (auto* gl = qobject_cast<VideoSurface*>(surface)) gl->setController(controller);
    };
  }

  QPointer<QWidget> self(this);
  VideoPlayerSeams seams;
  seams.showSubtitleSelection = [self](Video video, bool replace, bool hasExisting, HeldIds heldTranscripts) {
    return askForSubtitles(self, std::move(video), replace, hasExisting, std::move(heldTranscripts));
  };
  seams.showWordPanel = [self](WordPanelArgs args) { return showWordPanelSheet(self, std::move(args)); };
  seams.releaseFocus = [this] { m_focusElement->clearFocus(); };
  seams.makeTimer = m_options.makeTimer;
  seams.onDisposeStep = m_options.onDisposeStep;
  m_viewModel = std::make_unique<VideoPlayerViewModel>(std::move(videoId), startSeconds, std::move(seams));
  connect(m_viewModel.get(), &VideoPlayerViewModel::changed, this, &VideoPlayerScreen::rebuild);
  connect(m_viewModel.get(), &VideoPlayerViewModel::noticeRequested, this,
          [this](const QString& message) { GlassNotification::show(this, message); });

  _wrapWithKeyboardShortcuts();
  rebuild();
  m_viewModel->start();
}

VideoPlayerScreen::~VideoPlayerScreen() {
  qApp->removeEventFilter(this);
  disconnect(m_viewModel.get(), nullptr, this, nullptr);
  // The views over the controller go first, then the state releases its
  // resources in its own order.
  delete m_page;
  delete m_surface;
  m_viewModel.reset();
}

DesktopLayout* VideoPlayerScreen::frame() const { return m_frame; }

bool VideoPlayerScreen::_isDesktop() const { return window()->width() > kWideBreakpoint; }

VideoPlayerScreen::BodyState VideoPlayerScreen::bodyState() const {
  if (m_viewModel->isLoading()) return BodyState::loading;
  if (!m_viewModel->video()) return BodyState::notFound;
  return _isDesktop() ? BodyState::wide : BodyState::compact;
}

void VideoPlayerScreen::rebuild() {
  const QString pageKey = QStringLiteral("%1/%2/%3")
                              .arg(static_cast<int>(bodyState()))
                              .arg(m_viewModel->isFullscreen())
                              .arg(m_viewModel->video().has_value());
  if (pageKey != m_pageKey || !m_page) {
    m_pageKey = pageKey;
    buildPage();
  }
  refreshParts();
}

void VideoPlayerScreen::buildPage() {
  // The picture survives every rebuild: it is taken out before the old
  // page goes and placed into the new one.
  if (m_surface) {
    m_surface->hide();
    m_surface->setParent(this);
  }
  retire(m_page);
  m_frame = nullptr;
  m_subtitleButton = nullptr;
  m_badge = nullptr;
  m_stack = nullptr;
  m_sidePanel = nullptr;
  m_surfaceHolder = nullptr;
  for (Part* part : {&m_gestureLayer, &m_seekFeedback, &m_subtitleOverlay, &m_fullscreenPanel, &m_controls,
                     &m_sideContent, &m_lowerArea}) {
    *part = Part{};
  }

  QWidget* body = buildBody();
  if (m_viewModel->isFullscreen()) {
    m_page = body;
  } else {
    DesktopLayoutParams params;
    params.body = body;
    params.title = m_viewModel->pageTitle();
    params.breadcrumb =
        new SectionBreadcrumb(m_viewModel->_sourceSection(), {NavCrumb{m_viewModel->pageTitle(), {}}});
    params.bodyInsets = QMargins(0, 0, 0, 0);
    if (m_viewModel->video()) params.actions = headerActions();
    m_frame = new DesktopLayout(std::move(params));
    m_frame->setObjectName(QStringLiteral("video-player-frame"));
    m_page = m_frame;
  }
  m_focusElement->layout()->addWidget(m_page);
  m_page->show();
}

void VideoPlayerScreen::retire(QWidget* widget) {
  if (!widget) return;
  // A part may be replaced from inside its own handler (a word tap on the
  // subtitle panel pauses, which rebuilds the panel): it leaves the page at
  // once and is deleted once the handler has returned.
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

bool VideoPlayerScreen::setPart(Part& part, const QString& key, const std::function<QWidget*()>& build) {
  if (part.key == key && (key.isEmpty() || part.widget)) return false;
  retire(part.widget);
  part.key = key;
  part.widget = key.isEmpty() ? nullptr : build();
  return true;
}

void VideoPlayerScreen::refreshParts() {
  refreshHeaderActions();
  const BodyState state = bodyState();
  if (state != BodyState::wide && state != BodyState::compact) return;
  refreshSurfaceHolder();
  refreshStack();
  const VideoPlayerViewModel& vm = *m_viewModel;
  const bool hasController = vm.controller() != nullptr;
  const bool hasLines = !vm.subtitles().isEmpty();
  const QString lines = QStringLiteral("%1:%2").arg(vm.subtitlesGeneration()).arg(vm.subtitleRefreshKey());
  // The vocabulary panel is built anew only for a raised refresh key (it
  // reads the marks again); new lines reach it through the slot's hook.
  const QString marks = QString::number(vm.subtitleRefreshKey());

  if (m_sidePanel) {
    QString key;
    if (vm.showVocabularyPanel())
      key = hasController && hasLines ? QStringLiteral("panel:") + marks : QStringLiteral("empty");
    if (setPart(m_sideContent, key, [this] { return buildSidePanelContent(); })) {
      if (m_sideContent.widget) m_sidePanel->layout()->addWidget(m_sideContent.widget);
    }
    animateSidePanel();
  }
  if (m_lowerHost) {
    QString key;
    if (vm.showVocabularyPanel()) {
      key = QStringLiteral("vocab:%1:%2").arg(marks).arg(hasController && hasLines);
    } else if (!hasLines) {
      key = QStringLiteral("none");
    } else if (hasController) {
      key = QStringLiteral("panel:%1").arg(lines);
    }
    if (setPart(m_lowerArea, key, [this] { return buildCompactLowerArea(); })) {
      if (m_lowerArea.widget) m_lowerHost->layout()->addWidget(m_lowerArea.widget);
    }
    // The subtitle panel keeps its state (the tree toggle) across pauses:
    // it is told the paused mirror instead of being built again.
    if (m_lowerArea.widget && key.startsWith(QLatin1String("panel:")))
      m_lowerArea.widget->setProperty("isPaused", vm.isPaused());
  }
  refreshVocabularyLines();
}

void VideoPlayerScreen::refreshVocabularyLines() {
  const VideoPlayerViewModel& vm = *m_viewModel;
  if (!m_vocabularyPanel || m_vocabularyGeneration == vm.subtitlesGeneration()) return;
  m_vocabularyGeneration = vm.subtitlesGeneration();
  PlayerSlots::instance().vocabularyLines(m_vocabularyPanel, vm.subtitles());
}

void VideoPlayerScreen::refreshStack() {
  if (!m_stack) return;
  const VideoPlayerViewModel& vm = *m_viewModel;
  const bool compact = bodyState() == BodyState::compact;
  const bool hasController = vm.controller() != nullptr;
  const bool hasLines = !vm.subtitles().isEmpty();
  const QString lines = QStringLiteral("%1:%2").arg(vm.subtitlesGeneration()).arg(vm.subtitleRefreshKey());
  const auto feedback = vm.seekFeedbackForward();

  bool changed = false;
  changed |= setPart(m_gestureLayer, compact && hasController ? QStringLiteral("on") : QString(), [this] {
    QWidget* layer = _buildVideoGestureLayer();
    m_stack->cover(layer);
    return layer;
  });
  changed |= setPart(
      m_seekFeedback,
      compact && feedback ? (*feedback ? QStringLiteral("next") : QStringLiteral("previous")) : QString(),
      [this] {
        QWidget* shade = _buildSubtitleSeekFeedback();
        m_stack->cover(shade);
        return shade;
      });
  // While shadowing, the panel follows every change of the practice and the
  // window's width across its compact breakpoint.
  const QString shadowing = vm.isShadowing() ? QStringLiteral("shadowing:%1:%2")
                                                   .arg(vm.shadowing().revision())
                                                   .arg(ShadowingOverlay::isCompactFor(window()->width()))
                                             : QStringLiteral("subtitles");
  changed |= setPart(
      m_subtitleOverlay,
      hasController && (hasLines || vm.isShadowing()) ? lines + QLatin1Char(':') + shadowing : QString(),
      [this] { return buildSubtitleOverlay(); });
  changed |= setPart(m_fullscreenPanel,
                     compact && vm.isFullscreen() && vm.showVocabularyPanel()
                         ? QStringLiteral("%1:%2").arg(vm.subtitleRefreshKey()).arg(hasController && hasLines)
                         : QString(),
                     [this] { return buildFullscreenVocabularyPanel(); });
  changed |= setPart(m_controls, hasController ? QStringLiteral("on:%1").arg(vm.isShadowing()) : QString(),
                     [this] { return buildControlsOverlay(m_viewModel->isFullscreen()); });
  if (changed) restackVideo();
}

void VideoPlayerScreen::restackVideo() {
  for (QWidget* part :
       {m_surfaceHolder.data(), m_gestureLayer.widget.data(), m_seekFeedback.widget.data(),
        m_subtitleOverlay.widget.data(), m_fullscreenPanel.widget.data(), m_controls.widget.data()}) {
    if (part) part->raise();
  }
  // The line's box reaches into the shown controls' shade; its words (only
  // they: the overlay is masked to the box) stay clickable above it. The
  // shadowing panel in the same place stays under the controls.
  if (auto* subtitles = qobject_cast<SubtitleOverlay*>(m_subtitleOverlay.widget.data())) subtitles->raise();
  m_stack->relayout();
}

// ---- keys ----

void VideoPlayerScreen::_wrapWithKeyboardShortcuts() { qApp->installEventFilter(this); }

bool VideoPlayerScreen::isForThisPage(QObject* watched) const {
  if (!isVisible()) return false;
  QWidget* focused = QApplication::focusWidget();
  // A key goes to the focused widget, or to the active window without one;
  // the page reacts once, where the key arrives first.
  if (focused) {
    if (watched != focused) return false;
    if (focused != this && !isAncestorOf(focused)) return false;
  } else if (watched != window()) {
    return false;
  }
  // Under a dialog or a sheet the page's keys stay quiet.
  const OverlayHost* host = OverlayHost::forWidget(this);
  return !(host && host->hasModal());
}

bool VideoPlayerScreen::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The release of a held Space goes to whichever window is active then:
  // after a switch it never comes here.
  if (type == QEvent::WindowDeactivate && watched == window()) m_spaceTaken = false;
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  QWidget* focused = QApplication::focusWidget();
  if (key->key() == Qt::Key_Space && m_spaceTaken &&
      watched == (focused ? focused : QApplication::activeWindow())) {
    if (!isForThisPage(watched)) {
      // The page was left or the focus went elsewhere while Space was
      // held: this Space is someone else's.
      m_spaceTaken = false;
    } else {
      // The rest of a Space press the page took (repeats and the release):
      // a focused button must not press itself with it.
      if (type == QEvent::KeyRelease && !key->isAutoRepeat()) m_spaceTaken = false;
      return true;
    }
  }
  if (!isForThisPage(watched)) return QWidget::eventFilter(watched, event);
  if (handleKey(key)) return true;
  return QWidget::eventFilter(watched, event);
}

bool VideoPlayerScreen::handleKey(QKeyEvent* event) {
  QWidget* focused = QApplication::focusWidget();
  if (ConditionalSpaceActivator::accepts(*event, focused)) {
    m_spaceTaken = true;
    return runIntent(PlayPauseIntent{});
  }
  if (event->type() != QEvent::KeyPress) return false;
  const auto intent = playerIntentFor(*event);
  if (!intent) return false;
  // Editable text keeps its own arrows; Escape still leaves full screen.
  if (isEditableText(focused) && !std::holds_alternative<ExitFullscreenIntent>(*intent)) return false;
  return runIntent(*intent);
}

bool VideoPlayerScreen::runIntent(const PlayerIntent& intent) {
  VideoPlayerViewModel& vm = *m_viewModel;
  if (std::holds_alternative<PlayPauseIntent>(intent)) {
    AppLogger::debug(QStringLiteral("⌨️ Space: play/pause"));
    vm._togglePlayPause();
  } else if (std::holds_alternative<NextSubtitleIntent>(intent)) {
    vm._jumpToNextSubtitle();
  } else if (std::holds_alternative<PreviousSubtitleIntent>(intent)) {
    vm._jumpToPreviousSubtitle();
  } else if (std::holds_alternative<SeekForwardIntent>(intent)) {
    vm.seekForward();
  } else if (std::holds_alternative<SeekBackwardIntent>(intent)) {
    vm.seekBackward();
  } else if (std::holds_alternative<ExitFullscreenIntent>(intent)) {
    if (!vm.isFullscreen()) return false;
    _exitFullscreen();
  }
  return true;
}

bool VideoPlayerScreen::canFocus() const {
  return m_focusElement->isVisible() && m_focusElement->isEnabled() &&
         m_focusElement->focusPolicy() != Qt::NoFocus;
}

void VideoPlayerScreen::requestFocusAfterFrame(bool logOutcome) {
  QPointer<VideoPlayerScreen> self(this);
  QTimer::singleShot(0, this, [self, logOutcome] {
    if (!self) return;
    if (self->canFocus()) {
      self->m_focusElement->setFocus(Qt::OtherFocusReason);
      if (logOutcome) AppLogger::info(QStringLiteral("✅ Focus requested in fullscreen mode"));
    } else if (logOutcome) {
      AppLogger::warning(QStringLiteral("⚠️ Cannot request focus - focus node cannot request focus"));
    }
  });
}

void VideoPlayerScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_focusedOnce) return;
  m_focusedOnce = true;
  requestFocusAfterFrame(false);
}

void VideoPlayerScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild();
}

// ---- full screen ----

void VideoPlayerScreen::_enterFullscreen() {
  m_focusElement->clearFocus();
  m_viewModel->setFullscreen(true);
  try {
    WindowControl& control = WindowControl::instance();
    m_wasMaximized = control.isMaximized();
    control.setFullScreen(true);
    AppLogger::info(QStringLiteral("✅ Window set to fullscreen mode"));
  } catch (const std::exception& error) {
    // The toolkit's immersive system-UI mode has no desktop meaning.
    AppLogger::warning(QStringLiteral("⚠️ Error setting fullscreen: ") + exceptionText(error));
  }
  requestFocusAfterFrame(true);
}

void VideoPlayerScreen::_exitFullscreen() {
  m_focusElement->clearFocus();
  m_viewModel->setFullscreen(false);
  try {
    WindowControl& control = WindowControl::instance();
    control.setFullScreen(false);
    // Back to the state from before: maximised or normal.
    if (m_wasMaximized) control.maximize();
    AppLogger::info(QStringLiteral("✅ Window exited fullscreen mode"));
  } catch (const std::exception& error) {
    // The toolkit's edge-to-edge system-UI mode has no desktop meaning.
    AppLogger::warning(QStringLiteral("⚠️ Error exiting fullscreen: ") + exceptionText(error));
  }
  requestFocusAfterFrame(false);
}

PlayerWordTap VideoPlayerScreen::wordTap() {
  QPointer<VideoPlayerScreen> self(this);
  return [self](const QString& word, double seconds, std::optional<qint64> wordIndex,
                std::optional<qint64> tokenIndex, std::optional<SubtitleLine> line) {
    if (self) self->m_viewModel->_handleWordTap(word, seconds, wordIndex, tokenIndex, std::move(line));
  };
}
