#pragma once

// The page of the route "/video/:videoId": the framed page (title bar with
// breadcrumb, subtitle button and source badge) or the full-screen page, the
// loading and "Video not found" states, the wide layout (video area and an
// animated side panel) above 800 wide and the compact one (video stack with
// the tap layer and seek feedback, information header and the subtitle or
// vocabulary area) otherwise, and the page's keys. The state and the
// operations live in VideoPlayerViewModel; one video surface moves between
// the four forms.

#include "core/base/async.h"
#include "ui/player/player_input.h"
#include "ui/player/video_player_view_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DesktopLayout;
class IconButton;
class QVariantAnimation;
class SubtitleSeekFeedback;
class VideoStack;

class VideoPlayerScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VideoPlayerScreen)

 public:
  static constexpr int kWideBreakpoint = 800;
  static constexpr int kSidePanelWidth = 400;
  static constexpr int kSidePanelMs = 300;
  static constexpr int kCompactPanelHeight = 400;
  static constexpr int kNoSubtitlesHeight = 100;
  static constexpr int kFullscreenPanelGap = 72;
  static constexpr double kFullscreenPanelFraction = 0.42;

  struct Options {
    // The picture of the video; none gives the GL VideoSurface. Widget tests
    // without an X server pass a plain widget.
    std::function<QWidget*()> makeSurface;
    std::function<void(QWidget*, VideoPlayerController*)> bindSurface;
    // The seek feedback's timer and the disposal probe (tests).
    std::function<std::unique_ptr<PlayerTimer>()> makeTimer;
    std::function<void(const QString&)> onDisposeStep;
  };

  VideoPlayerScreen(QString videoId, std::optional<double> startSeconds, Options options = {},
                    QWidget* parent = nullptr);
  ~VideoPlayerScreen() override;

  VideoPlayerViewModel& viewModel() const { return *m_viewModel; }
  // The focus element "video_player_focus" that the page's keys belong to.
  QWidget* focusElement() const { return m_focusElement; }
  // The one picture of the video, wherever the current form placed it.
  QWidget* surface() const { return m_surface; }
  DesktopLayout* frame() const;

  // The window is wider than 800.
  bool _isDesktop() const;
  void _enterFullscreen();
  void _exitFullscreen();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  enum class BodyState { loading, notFound, wide, compact };
  struct Part {
    QPointer<QWidget> widget;
    QString key;
  };

  BodyState bodyState() const;
  void rebuild();
  void buildPage();
  QWidget* buildBody();
  QWidget* buildLoading();
  QWidget* buildNotFound();
  void refreshParts();
  void refreshStack();
  // Hands the page's lines to the vocabulary panel when they changed since
  // it was built: the panel stays (its tab, its search) across transcripts.
  void refreshVocabularyLines();
  // Rebuilds a part when its key changed; an empty key removes it.
  static bool setPart(Part& part, const QString& key, const std::function<QWidget*()>& build);
  static void retire(QWidget* widget);
  void refreshHeaderActions();
  QList<QWidget*> headerActions();

  QWidget* _buildDesktopLayout();
  QWidget* _buildMobileLayout();
  QWidget* _buildVideoSurface();
  QWidget* _buildVideoGestureLayer();
  QWidget* _buildSubtitleSeekFeedback();
  QWidget* buildSubtitleOverlay();
  QWidget* buildEmptyState(const QString& text, int iconSize);
  QWidget* buildControlsOverlay(bool fullscreenForm);
  QWidget* buildSidePanelContent();
  QWidget* buildCompactLowerArea();
  QWidget* buildInfoHeader();
  QWidget* buildFullscreenVocabularyPanel();
  QWidget* vocabularyPanel(bool withWordTap, const QString& name);
  void refreshSurfaceHolder();
  void restackVideo();
  void animateSidePanel();

  // Keys: `_wrapWithKeyboardShortcuts` as an application event filter that
  // handles only what is meant for this page.
  void _wrapWithKeyboardShortcuts();
  bool handleKey(QKeyEvent* event);
  bool runIntent(const PlayerIntent& intent);
  bool isForThisPage(QObject* watched) const;
  bool canFocus() const;
  void requestFocusAfterFrame(bool logOutcome);
  PlayerWordTap wordTap();

  Options m_options;
  std::unique_ptr<VideoPlayerViewModel> m_viewModel;
  QWidget* m_focusElement;
  QPointer<QWidget> m_page;
  QPointer<DesktopLayout> m_frame;
  QPointer<IconButton> m_subtitleButton;
  QPointer<QWidget> m_badge;
  QPointer<QWidget> m_surface;
  QPointer<QWidget> m_surfaceHolder;
  QPointer<VideoStack> m_stack;
  QPointer<QWidget> m_sidePanel;
  QPointer<QWidget> m_lowerHost;
  QPointer<QVariantAnimation> m_sideAnimation;
  QPointer<QWidget> m_vocabularyPanel;
  quint64 m_vocabularyGeneration = 0;
  Part m_holderContent;
  Part m_gestureLayer;
  Part m_seekFeedback;
  Part m_subtitleOverlay;
  Part m_fullscreenPanel;
  Part m_controls;
  Part m_sideContent;
  Part m_lowerArea;
  QString m_pageKey;
  bool m_spaceTaken = false;
  bool m_focusedOnce = false;
  bool m_wasMaximized = false;
  TaskScope m_tasks{QStringLiteral("VideoPlayerScreen")};
};
