#pragma once

// The overlay host of a main window: it holds the page area and, above it,
// the modal routes (dialogs, bottom sheets, side drawers) in the order they
// were opened, and the toast on top of everything. Code finds the host of a
// view with OverlayHost::forWidget; the host that was created last (and is
// still alive) is the process-wide current one.

#include "core/base/dialog_task.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class ModalRoute;
class QGraphicsOpacityEffect;
class QTimer;
class QVariantAnimation;

class OverlayHost : public QWidget {
  Q_OBJECT

 public:
  explicit OverlayHost(QWidget* parent = nullptr);
  ~OverlayHost() override;

  // The page area, beneath every overlay; owned by the host. A previous page
  // area is deleted.
  void setPages(QWidget* pages);
  QWidget* pages() const { return m_pages; }

  // The host that shows `context`: an ancestor host, else the host in the
  // context's window, else, for no context or a view not yet placed in a
  // shown window, the current host. nullptr when there is none.
  static OverlayHost* forWidget(const QWidget* context);
  static OverlayHost* current();

  // Modal routes from the bottom up.
  QList<ModalRoute*> modalRoutes() const;
  ModalRoute* topRoute() const;
  bool hasModal() const { return !m_routes.isEmpty(); }

  // Everything the host draws beneath `overlay` (pages and the routes under
  // it) in `region`, in host coordinates.
  QImage renderBelow(const QWidget* overlay, const QRect& region) const;

  // Puts a floating view (a toast) above the modal routes.
  void addFloating(QWidget* floating);

  // The pages blurred with `sigma` and dimmed with `color`, for `overlay`,
  // a route with no route shown beneath it. Kept and given again while nothing in the pages
  // changes and the host keeps its size: a session of dialogs one after
  // another over one page blurs that page once.
  QImage blurredPages(const QWidget* overlay, qreal sigma, const QColor& color);

 Q_SIGNALS:
  void resized(const QSize& size);
  void routesChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ModalRoute;
  void addRoute(ModalRoute* route);
  void removeRoute(ModalRoute* route);
  void restack();
  // Leaves the pages unpainted while a route hides them whole; they are
  // painted again once none does.
  void updatePagesCover();
  // The same once the events already posted have run: a route that closes
  // and the next that opens in their wake keep the pages unpainted.
  void updatePagesCoverLater();
  // Whether the window composes its views in memory (no OpenGL picture has
  // shown in it); watches the window for the change from then on.
  bool composesRaster();
  void forgetBlurredPages();

  struct BlurredPages {
    QImage image;
    qreal sigma = 0;
    QColor color;
    QSize size;
    qreal dpr = 0;
  };

  QPointer<QWidget> m_pages;
  QPointer<QWidget> m_watchedWindow;
  QList<QPointer<ModalRoute>> m_routes;
  QList<QPointer<QWidget>> m_floating;
  std::optional<BlurredPages> m_blurredPages;
  bool m_pagesCovered = false;
  bool m_coverCheckPosted = false;
};

// One modal layer over the host: a barrier that covers the window and the
// content. It completes, with the value it was closed with, after its exit
// transition has ended and the content has been destroyed.
class ModalRoute : public QWidget {
  Q_OBJECT

 public:
  enum class Transition { fade, slideUp, slideFromRight };

  struct Options {
    bool barrierDismissible = true;
    QColor barrierColor;         // drawn over the (blurred) page
    qreal barrierBlurSigma = 0;  // 0: no blur
    Transition transition = Transition::fade;
    int enterMs = 200;
    int exitMs = 200;
  };

  ModalRoute(OverlayHost* host, QWidget* content, const Options& options);
  ~ModalRoute() override;

  QWidget* content() const { return m_content; }
  OverlayHost* host() const { return m_host; }
  bool isDismissible() const { return m_options.barrierDismissible; }
  bool isClosing() const { return m_closing; }
  bool isCompleted() const { return m_state->done; }
  bool isAnimating() const;
  // Shown at rest over the whole host with an opaque backdrop: nothing of
  // the pages beneath can be seen.
  bool hidesPagesWhole() const;
  // The page beneath, blurred and dimmed as the barrier shows it (host
  // coordinates); null without blur.
  const QImage& backdrop() const { return m_backdrop; }

  // Shows the route with its enter transition.
  void open();
  // Runs the exit transition, destroys the content and completes with
  // result. A second call while closing is ignored.
  void close(const QVariant& result = QVariant());

  // Benchmarks and tests: every route made from now on takes these enter
  // and exit times in milliseconds (none: each route's own).
  static void setTransitionTimesForTesting(std::optional<int> enterMs, std::optional<int> exitMs);

  // The route that holds `widget`, or nullptr.
  static ModalRoute* of(const QWidget* widget);
  // Closes the route that holds `widget`; false when there is none.
  static bool closeFrom(const QWidget* widget, const QVariant& result = QVariant());

  struct State {
    bool done = false;
    QVariant result;
    std::coroutine_handle<> waiter;
  };
  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    bool await_ready() const { return m_state->done; }
    void await_suspend(std::coroutine_handle<> handle) { m_state->waiter = handle; }
    QVariant await_resume() const { return m_state->result; }

   private:
    std::shared_ptr<State> m_state;
  };
  // co_await route->completion() gives the result once the route is gone.
  Awaiter completion() const { return Awaiter(m_state); }

 Q_SIGNALS:
  // Emitted after the content has been destroyed.
  void completed(const QVariant& result);

 protected:
  // Where the content rests once the enter transition has ended; by default
  // centred at its preferred size.
  virtual QRect contentRestingRect() const;
  // Places the content for the transition's current progress.
  void layoutContent();
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshBackdrop();
  void applyProgress(qreal progress);
  void finish();

  OverlayHost* m_host;
  QPointer<QWidget> m_content;
  Options m_options;
  std::shared_ptr<State> m_state = std::make_shared<State>();
  QImage m_backdrop;
  QVariantAnimation* m_animation;
  QTimer* m_backdropTimer;
  QGraphicsOpacityEffect* m_fadeEffect = nullptr;
  qreal m_progress = 0;
  bool m_closing = false;
  bool m_removed = false;  // taken off the host: the host may be gone
  QVariant m_pendingResult;
  QPointer<QWidget> m_previousFocus;
};

// Opens the route that `makeRoute` builds on the host of `context` around
// `content`, and completes with the value it was closed with once it is gone.
// Without a host, `content` is deleted, a warning names `what` ("a dialog")
// and the result is empty.
DialogTask<QVariant> openModalRoute(
    QWidget* context, QWidget* content, QString what,
    std::function<ModalRoute*(OverlayHost* host, QWidget* content)> makeRoute);

// Options of a modal bottom sheet.
struct BottomSheetOptions {
  bool dismissible = true;
  // false: at most 9/16 of the window height; true: up to the full height.
  bool scrollControlled = false;
  int maxWidth = 640;
};

// Shows `content` as a modal bottom sheet (sliding up over a dimmed page)
// and completes with the value it was closed with, once it is gone.
DialogTask<QVariant> showAppBottomSheet(QWidget* context, QWidget* content, BottomSheetOptions options = {});

// Shows `drawer` at the right edge of the window over a dimmed page; a click
// outside or Escape closes it. Completes once it is gone.
DialogTask<QVariant> showEndDrawer(QWidget* context, QWidget* drawer);
