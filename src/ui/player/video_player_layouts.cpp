// The views of the player page: the frame's actions, the loading and
// not-found states, the wide and compact layouts in their normal and
// full-screen forms, and the parts of the video stack.

#include "core/routing/router.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/player/player_icons.h"
#include "ui/player/player_slots.h"
#include "ui/player/shadowing_overlay.h"
#include "ui/player/shadowing_practice.h"
#include "ui/player/subtitle_overlay.h"
#include "ui/player/video_controls_overlay.h"
#include "ui/player/video_player_screen.h"
#include "ui/player/video_stack_parts.h"
#include "ui/shell/desktop_layout.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// A failed read is not an answer of "no subtitles": saying so would invite
// adding a transcript over the one the service holds.
QString noSubtitlesText(const VideoPlayerViewModel& vm, bool forThisVideo) {
  // The failure is tested before forThisVideo, so after a failed read both wordings give way to
  // the same message.
  if (vm.subtitlesReadFailed()) return QStringLiteral("Could not load subtitles");
  return forThisVideo ? QStringLiteral("No subtitles available for this video")
                      : QStringLiteral("No subtitles available");
}

// A box filled with one colour, optionally with a hairline along its top.
class FilledBox final : public QWidget {
 public:
  FilledBox(const QColor& fill, std::optional<QColor> topBorder = std::nullopt, QWidget* parent = nullptr)
      : QWidget(parent), m_fill(fill), m_topBorder(topBorder) {}

 protected:
  // The hairline is painted over the fill, so a translucent border colour blends with it. It takes
  // no room in a layout: content that must not cover it needs a top margin of one pixel, as
  // buildFullscreenVocabularyPanel gives.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
    if (m_topBorder) painter.fillRect(QRect(0, 0, width(), 1), *m_topBorder);
  }

 private:
  QColor m_fill;
  std::optional<QColor> m_topBorder;
};

// Returns the holder around the badge, not the badge itself. The holder has no parent, so it
// belongs to whoever places it.
QWidget* sourceBadge(bool isLocal) {
  const QColor color = isLocal ? AppColors::info() : AppColors::success();
  // One colour serves the whole badge: at 15% opacity as the fill, at full strength for the icon
  // and label.
  auto* badge = new FilledBox(AppColors::withOpacity(color, 0.15));
  badge->setObjectName(QStringLiteral("video_source_badge"));
  auto* row = new QHBoxLayout(badge);
  row->setContentsMargins(10, 4, 12, 4);
  row->setSpacing(6);
  auto* icon = new IconView(isLocal ? QStringLiteral("folder") : QStringLiteral("cloud"), color, 16, badge);
  icon->setObjectName(QStringLiteral("video_source_badge_icon"));
  row->addWidget(icon);
  auto* label = new TextView(isLocal ? QStringLiteral("Local") : QStringLiteral("Online"),
                             TextStyles::labelMedium().withColor(color), badge);
  label->setObjectName(QStringLiteral("video_source_badge_label"));
  row->addWidget(label);
  // The fixed policy holds the badge at its natural size, so spare room in the holder goes around
  // the coloured box and does not stretch it.
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Centred in the 48-pixel title bar.
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(4, 0, 8, 0);
  column->addWidget(badge, 0, Qt::AlignVCenter);
  return holder;
}

}  // namespace

// ---- the frame ----

QList<QWidget*> VideoPlayerScreen::headerActions() {
  ensurePlayerIcons();
  // The button starts in its form without lines. The refreshHeaderActions call at the end of this
  // method sets the icon and tooltip to match the lines already loaded.
  m_subtitleButton = new IconButton(QStringLiteral("subtitles_off"), QStringLiteral("Add Subtitles"));
  m_subtitleButton->setObjectName(QStringLiteral("subtitle_button"));
  // The screen is the context object, so the connection ends with it. The work itself is handed to
  // m_tasks, and the click returns at once to the event loop.
  connect(m_subtitleButton, &IconButton::clicked, this,
          [this] { m_tasks.launch(m_viewModel->_replaceSubtitles(), QStringLiteral("replace subtitles")); });
  m_badge = sourceBadge(m_viewModel->video()->isLocal());
  refreshHeaderActions();
  return {m_subtitleButton, m_badge};
}

void VideoPlayerScreen::refreshHeaderActions() {
  // A refresh may come while there is no header button, and then there is nothing to update.
  if (!m_subtitleButton) return;
  const bool hasLines = !m_viewModel->subtitles().isEmpty();
  m_subtitleButton->setIconName(hasLines ? QStringLiteral("subtitles") : QStringLiteral("subtitles_off"));
  m_subtitleButton->setTooltipText(hasLines ? QStringLiteral("Replace Subtitles")
                                            : QStringLiteral("Add Subtitles"));
}

// Builds a new tree for the state that bodyState reports now. The wide and compact builders also
// point members such as m_stack and m_surfaceHolder at the new widgets, so after this call those
// members refer to the new body and not the one before it.
QWidget* VideoPlayerScreen::buildBody() {
  QWidget* content = nullptr;
  switch (bodyState()) {
    case BodyState::loading:
      content = buildLoading();
      break;
    case BodyState::notFound:
      content = buildNotFound();
      break;
    case BodyState::wide:
      content = _buildDesktopLayout();
      break;
    case BodyState::compact:
      content = _buildMobileLayout();
      break;
  }
  auto* body = new FilledBox(AppColors::black());
  body->setObjectName(QStringLiteral("video-player-body"));
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  return body;
}

QWidget* VideoPlayerScreen::buildLoading() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("video-player-loading"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new ProgressRing(36, 3, AppColors::primary(), page), 0, Qt::AlignCenter);
  return page;
}

QWidget* VideoPlayerScreen::buildNotFound() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("video-player-not-found"));
  auto* column = new QVBoxLayout(page);
  // The equal stretches here and at the end of the column keep the group in the middle at any
  // height.
  column->addStretch(1);
  column->addWidget(new IconView(QStringLiteral("round/error"), AppColors::error(), 64, page), 0,
                    Qt::AlignHCenter);
  column->addSpacing(16);
  auto* title = new TextView(QStringLiteral("Video not found"), TextStyles::headlineSmall(), page);
  title->setObjectName(QStringLiteral("video-not-found-text"));
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(24);
  auto* back = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Go Back"), page);
  back->setObjectName(QStringLiteral("video-not-found-back"));
  back->setIconName(QStringLiteral("arrow_back"));
  connect(back, &StyledButton::clicked, this, [this] {
    // The router is looked up at the click and not while building, because this page is still
    // without a parent when its button is made.
    Router* router = Router::of(this);
    if (!router) return;
    if (router->canPop()) {
      router->pop();
    } else {
      // A page with nothing beneath it has nowhere to pop to, so the button leads to the feed and
      // is never a dead end.
      router->go(QStringLiteral("/feed"));
    }
  });
  column->addWidget(back, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

// ---- the two layouts ----

QWidget* VideoPlayerScreen::_buildDesktopLayout() {
  // The mode is read once here and settles the object name, the corners and the background press.
  // A change of mode therefore needs this layout to be built again.
  const bool fullscreen = m_viewModel->isFullscreen();
  auto* page = new QWidget;
  page->setObjectName(fullscreen ? QStringLiteral("player-wide-fullscreen") : QStringLiteral("player-wide"));
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  m_stack = new VideoStack(page);
  m_stack->setCornerRadius(fullscreen ? 0 : 12);
  if (fullscreen) {
    // The stack keeps this callback, so it holds a guarded pointer and checks that the screen
    // still exists before using its members.
    QPointer<VideoPlayerScreen> self(this);
    m_stack->setOnBackgroundPress([self] {
      // A press on the background gives the focus back to m_focusElement, but only while canFocus
      // allows it.
      if (self && self->canFocus()) self->m_focusElement->setFocus(Qt::MouseFocusReason);
    });
  }
  m_stack->cover(_buildVideoSurface());
  // Stretch 1 gives the video all the width that the fixed-width side panel leaves, so the video
  // narrows or widens step by step while animateSidePanel runs.
  row->addWidget(m_stack, 1);

  auto* side = new FilledBox(AppColors::playerPanel(), std::nullopt, page);
  side->setObjectName(QStringLiteral("player-side-panel"));
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  // The panel is made at its final width, so building the page anew does not replay the slide. At
  // width 0 it is hidden as well, which animateSidePanel relies on when it picks its starting
  // width. Its layout is left empty here.
  const int width = m_viewModel->showVocabularyPanel() ? kSidePanelWidth : 0;
  side->setFixedWidth(width);
  side->setVisible(width > 0);
  m_sidePanel = side;
  row->addWidget(side);
  return page;
}

QWidget* VideoPlayerScreen::_buildMobileLayout() {
  const bool fullscreen = m_viewModel->isFullscreen();
  auto* page = new QWidget;
  page->setObjectName(fullscreen ? QStringLiteral("player-compact-fullscreen")
                                 : QStringLiteral("player-compact"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_stack = new VideoStack(page);
  m_stack->cover(_buildVideoSurface());
  // The video takes the height left over by the header and the lower area. Two of the forms made
  // by buildCompactLowerArea have a fixed height for this reason: they keep their size while the
  // video gives way.
  column->addWidget(m_stack, 1);
  // In full-screen form the stack has the page to itself, with neither header nor lower area.
  if (!fullscreen) {
    column->addWidget(buildInfoHeader());
    auto* lower = new QWidget(page);
    lower->setObjectName(QStringLiteral("player-lower-area"));
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    // The host starts empty and is remembered, so its content can be exchanged without rebuilding
    // the video above it.
    m_lowerHost = lower;
    column->addWidget(lower);
  }
  return page;
}

QWidget* VideoPlayerScreen::buildInfoHeader() {
  const std::optional<Video>& video = m_viewModel->video();
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("player-info-header"));
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(4);
  auto* title = new TextView(video && video->title ? *video->title : QStringLiteral("Untitled"),
                             TextStyles::titleLarge().bold(), header);
  title->setObjectName(QStringLiteral("player-info-title"));
  title->setMaxLines(2);
  column->addWidget(title);
  // A missing or empty description gets no row at all, so the column leaves no 4-pixel gap for it.
  if (video && video->description && !video->description->isEmpty()) {
    auto* description = new TextView(*video->description, TextStyles::body(), header);
    description->setObjectName(QStringLiteral("player-info-description"));
    description->setMaxLines(3);
    column->addWidget(description);
  }
  return header;
}

// Callers may rename the returned box, as buildCompactLowerArea does, while the label inside keeps
// its own name. The box has no parent until it is put into a layout.
QWidget* VideoPlayerScreen::buildEmptyState(const QString& text, int iconSize) {
  ensurePlayerIcons();
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addWidget(new IconView(QStringLiteral("subtitles_off"), AppColors::mutedText(), iconSize, box), 0,
                    Qt::AlignHCenter);
  auto* label = new TextView(text, TextStyles::body(), box);
  label->setObjectName(QStringLiteral("player-empty-text"));
  label->setAlignment(Qt::AlignHCenter);
  column->addWidget(label, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return box;
}

// Used by the side panel, the compact area and the full-screen panel. Only the last two ask for
// word taps; without them args.onWordTap stays at its default.
QWidget* VideoPlayerScreen::vocabularyPanel(bool withWordTap, const QString& name) {
  VocabularySearchPanelArgs args;
  args.controller = m_viewModel->controller();
  args.lines = m_viewModel->subtitles();
  if (withWordTap) args.onWordTap = wordTap();
  QWidget* panel = PlayerSlots::instance().vocabularySearchPanel(args);
  // The name is a pattern whose %1 takes the refresh key: with key 3, "vocab_panel_%1" becomes
  // "vocab_panel_3". A name without %1 would lose the key.
  panel->setObjectName(name.arg(m_viewModel->subtitleRefreshKey()));
  m_vocabularyPanel = panel;
  // Records which generation of lines this panel was built from. When the view model's generation
  // moves on, the two numbers differ and the panel is known to show older lines.
  m_vocabularyGeneration = m_viewModel->subtitlesGeneration();
  return panel;
}

QWidget* VideoPlayerScreen::buildSidePanelContent() {
  const VideoPlayerViewModel& vm = *m_viewModel;
  // The search panel needs both a controller and lines; if either is missing, the empty state
  // takes its place.
  if (vm.controller() && !vm.subtitles().isEmpty())
    return vocabularyPanel(false, QStringLiteral("vocab_panel_%1"));
  return buildEmptyState(noSubtitlesText(vm, false), 48);
}

void VideoPlayerScreen::animateSidePanel() {
  const int target = m_viewModel->showVocabularyPanel() ? kSidePanelWidth : 0;
  // The property holds the last width asked for, so repeated calls with the same goal do not
  // restart a running slide. The isValid test matters for a closed panel: a property never set
  // also reads as 0 and would pass for a goal already recorded.
  if (m_sidePanel->property("targetWidth").toInt() == target &&
      m_sidePanel->property("targetWidth").isValid())
    return;
  m_sidePanel->setProperty("targetWidth", target);
  // A newly built panel already stands at its goal, so only the property is recorded and nothing
  // moves.
  if (m_sidePanel->width() == target && m_sidePanel->isVisible() == (target > 0)) return;
  // An animation stopped before its end does not emit finished. A closing slide that is
  // interrupted by opening therefore cannot hide the panel afterwards.
  if (m_sideAnimation) m_sideAnimation->stop();
  auto* animation = new QVariantAnimation(m_sidePanel);
  animation->setDuration(kSidePanelMs);
  animation->setEasingCurve(QEasingCurve::InOutCubic);
  // Starting from the present width lets a reversed slide go on from where it was: a panel caught
  // at 150 pixels moves from 150, not from an end. A hidden panel counts as 0, whatever width it
  // last had.
  animation->setStartValue(m_sidePanel->isVisible() ? m_sidePanel->width() : 0);
  animation->setEndValue(target);
  QPointer<QWidget> panel = m_sidePanel;
  // Shown only after the start value is taken, since that value depends on the panel being hidden
  // or not. It must be visible during the slide for the growing width to be seen.
  m_sidePanel->setVisible(true);
  connect(animation, &QVariantAnimation::valueChanged, panel, [panel](const QVariant& value) {
    if (panel) panel->setFixedWidth(value.toInt());
  });
  // When closing, the panel is hidden only at the end, so it stays in sight while it shrinks.
  connect(animation, &QVariantAnimation::finished, panel, [panel, target] {
    if (panel) panel->setVisible(target > 0);
  });
  m_sideAnimation = animation;
  // The animation deletes itself when it ends or is stopped, so each slide makes a new one.
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* VideoPlayerScreen::buildCompactLowerArea() {
  const VideoPlayerViewModel& vm = *m_viewModel;
  const bool hasLines = !vm.subtitles().isEmpty();
  // The vocabulary panel comes first, even when there are no lines, and then shows its own empty
  // state. Without it, a video with no lines gets the short box, and one with lines gets the
  // subtitle panel.
  if (vm.showVocabularyPanel()) {
    auto* area = new FilledBox(AppColors::playerPanel());
    area->setObjectName(QStringLiteral("player-vocabulary-area"));
    area->setFixedHeight(kCompactPanelHeight);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vm.controller() && hasLines
                          ? vocabularyPanel(true, QStringLiteral("vocab_panel_%1"))
                          : buildEmptyState(noSubtitlesText(vm, false), 48));
    return area;
  }
  if (!hasLines) {
    QWidget* box = buildEmptyState(noSubtitlesText(vm, true), 32);
    // Replaces the name of the box only; the text inside is still found as "player-empty-text".
    box->setObjectName(QStringLiteral("player-no-subtitles"));
    box->setFixedHeight(kNoSubtitlesHeight);
    return box;
  }
  SubtitlePanelArgs args;
  args.controller = vm.controller();
  args.subtitles = vm.subtitles();
  args.onWordTap = wordTap();
  args.isPaused = vm.isPaused();
  return PlayerSlots::instance().subtitlePanel(args);
}

// ---- the video stack ----

QWidget* VideoPlayerScreen::_buildVideoSurface() {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("video_surface_holder"));
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  m_surfaceHolder = holder;
  // The new holder is empty, so the remembered key must be cleared. Otherwise refreshSurfaceHolder
  // would find the same key as before, return early and leave the holder blank.
  m_holderContent = Part{};
  refreshSurfaceHolder();
  return holder;
}

void VideoPlayerScreen::refreshSurfaceHolder() {
  if (!m_surfaceHolder) return;
  const VideoPlayerViewModel& vm = *m_viewModel;
  QString key = QStringLiteral("spinner");
  // The surface needs both controllers. Once they exist it wins over a recorded load failure, and
  // with neither surface nor failure the spinner stays.
  if (vm.controller() && vm.videoViewController()) {
    key = QStringLiteral("surface");
  } else if (vm.loadFailure()) {
    key = QStringLiteral("failed");
  }
  // An unchanged key means the right kind of content is in place, so frequent refreshes do not
  // take the surface out and put it back.
  if (m_holderContent.key == key) return;
  // The surface is kept for reuse: it is hidden and parked on the screen, so it does not go away
  // with other content of the holder.
  if (m_surface && m_surface->parentWidget() == m_surfaceHolder) {
    m_surface->hide();
    m_surface->setParent(this);
  }
  // The spinner and the failure page are discarded, but the surface is exempt because it was only
  // parked above.
  if (m_holderContent.widget != m_surface) retire(m_holderContent.widget);
  m_holderContent = Part{};
  m_holderContent.key = key;
  if (key == QLatin1String("surface")) {
    // The surface is made and bound once and then reused. After a layout change, addWidget below
    // moves the same widget from its former parent into the new holder.
    if (!m_surface) {
      m_surface = m_options.makeSurface();
      m_surface->setObjectName(QStringLiteral("video_surface"));
      if (m_options.bindSurface) m_options.bindSurface(m_surface, vm.controller());
    }
    m_surfaceHolder->layout()->addWidget(m_surface);
    // Needed after the hide above: a widget hidden explicitly stays hidden when a layout takes it
    // in.
    m_surface->show();
    m_holderContent.widget = m_surface;
  } else if (key == QLatin1String("failed")) {
    // A failed video is not shown as loading for ever.
    auto* failed = new QWidget;
    failed->setObjectName(QStringLiteral("video_load_failed"));
    auto* column = new QVBoxLayout(failed);
    column->addStretch(1);
    column->addWidget(new IconView(QStringLiteral("round/error"), AppColors::error(), 48, failed), 0,
                      Qt::AlignHCenter);
    // The "failed" key is chosen only when loadFailure holds a reason, so there is a text to read
    // here.
    auto* text = new TextView(*vm.loadFailure(), TextStyles::body(), failed);
    text->setObjectName(QStringLiteral("video_load_failed_text"));
    text->setAlignment(Qt::AlignHCenter);
    // The whole width, so that a long reason wraps: an aligned item is held
    // to one line of its natural width and cut at the holder's edge.
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    m_surfaceHolder->layout()->addWidget(failed);
    m_holderContent.widget = failed;
  } else {
    auto* spinner = new QWidget;
    auto* column = new QVBoxLayout(spinner);
    column->addWidget(new ProgressRing(36, 3, AppColors::primary(), spinner), 0, Qt::AlignCenter);
    m_surfaceHolder->layout()->addWidget(spinner);
    m_holderContent.widget = spinner;
  }
}

QWidget* VideoPlayerScreen::_buildVideoGestureLayer() {
  QPointer<VideoPlayerScreen> self(this);
  return new VideoGestureLayer(
      [self] {
        if (self) self->m_viewModel->_togglePlayPause();
      },
      [self](QPoint position) {
        if (!self) return;
        // The split lies at half the window's width, not the layer's. In a 1200-pixel window, x =
        // 600 and beyond goes forward and 599 goes back; dividing by 2.0 keeps the half pixel of
        // an odd width.
        const bool forward = position.x() >= self->window()->width() / 2.0;
        if (forward) {
          self->m_viewModel->_jumpToNextSubtitle();
        } else {
          self->m_viewModel->_jumpToPreviousSubtitle();
        }
        // Feedback follows the direction that was chosen, whatever the jump itself did.
        self->m_viewModel->_showSubtitleSeekFeedback(forward);
      });
}

QWidget* VideoPlayerScreen::_buildSubtitleSeekFeedback() {
  // With no direction recorded, the forward form is shown.
  return new SubtitleSeekFeedback(m_viewModel->seekFeedbackForward().value_or(true));
}

QWidget* VideoPlayerScreen::buildSubtitleOverlay() {
  const VideoPlayerViewModel& vm = *m_viewModel;
  QWidget* overlay = nullptr;
  if (vm.isShadowing()) {
    // The slot may give no widget; this method then returns null, which callers must allow for.
    overlay = PlayerSlots::instance().shadowingOverlay(vm.shadowing()._buildShadowingOverlay());
    if (overlay) {
      overlay->setParent(m_stack);
      QPointer<VideoPlayerScreen> self(this);
      QPointer<QWidget> panel(overlay);
      m_stack->place(overlay, [self, panel](QSize size) {
        if (!self || !panel) return QRect();
        const int windowWidth = self->window()->width();
        // The height depends on the width, so placement is asked twice: first with height 0, only
        // to learn the width, then with the height that the overlay needs at that width.
        const int width = ShadowingOverlay::placement(size, windowWidth, 0).width();
        // A slot may supply some other widget than ShadowingOverlay; its size hint then gives the
        // height.
        auto* shadowing = qobject_cast<ShadowingOverlay*>(panel.data());
        const int height = shadowing ? shadowing->preferredHeight(width) : panel->sizeHint().height();
        return ShadowingOverlay::placement(size, windowWidth, height);
      });
    }
  } else {
    overlay = new SubtitleOverlay(vm.controller(), vm.subtitles(), wordTap(), std::nullopt, m_stack);
    overlay->setObjectName(QStringLiteral("subtitle_overlay_%1").arg(vm.subtitleRefreshKey()));
  }
  // A child added to a parent that is already visible stays hidden until it is shown.
  if (overlay) overlay->show();
  return overlay;
}

QWidget* VideoPlayerScreen::buildFullscreenVocabularyPanel() {
  const VideoPlayerViewModel& vm = *m_viewModel;
  auto* panel = new FilledBox(AppColors::playerPanel(), AppColors::withOpacity(AppColors::white(), 0.12));
  panel->setObjectName(QStringLiteral("player-fullscreen-vocabulary"));
  auto* layout = new QVBoxLayout(panel);
  // The top pixel is left free for the hairline that FilledBox paints there; without it the
  // content would cover the line.
  layout->setContentsMargins(0, 1, 0, 0);
  if (vm.controller() && !vm.subtitles().isEmpty()) {
    layout->addWidget(vocabularyPanel(true, QStringLiteral("fullscreen_vocab_panel_%1")));
  } else {
    auto* text = new TextView(noSubtitlesText(vm, false), TextStyles::body(), panel);
    text->setObjectName(QStringLiteral("player-empty-text"));
    layout->addWidget(text, 0, Qt::AlignCenter);
  }
  QPointer<VideoPlayerScreen> self(this);
  // The height is a share of the window, not of the stack, while the position is counted from the
  // stack's bottom. With a stack 800 high, a gap of 100 and a panel of 300, the top would be at
  // 800 - 100 - 300 = 400.
  m_stack->place(panel, [self](QSize size) {
    const int height =
        self ? static_cast<int>(std::lround(self->window()->height() * kFullscreenPanelFraction)) : 0;
    return QRect(0, size.height() - kFullscreenPanelGap - height, size.width(), height);
  });
  return panel;
}

QWidget* VideoPlayerScreen::buildControlsOverlay(bool fullscreenForm) {
  VideoPlayerViewModel* vm = m_viewModel.get();
  QPointer<VideoPlayerScreen> self(this);
  // The direction is fixed by the form the controls are built for, not read from the view model at
  // the click.
  auto toggleFullscreen = [self, fullscreenForm] {
    if (!self) return;
    if (fullscreenForm) {
      self->_exitFullscreen();
    } else {
      self->_enterFullscreen();
    }
  };
  // The overlay takes the shadowing and full-screen flags by value, as they stand at this moment.
  // It is not placed through the stack, because it follows its parent's bottom edge and size by
  // itself.
  auto* controls = new VideoControlsOverlay(
      vm->controller(), [vm](double speed) { vm->setPlaybackSpeed(speed); }, toggleFullscreen,
      [vm] { vm->toggleVocabularyPanel(); }, [vm] { vm->_toggleShadowing(); }, vm->isShadowing(),
      fullscreenForm, m_stack);
  controls->setObjectName(QStringLiteral("video_controls_overlay"));
  controls->show();
  return controls;
}
