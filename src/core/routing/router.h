#pragma once

// A declarative URL router without widgets: route patterns with path and query
// parameters, one layout route that wraps a group of routes in a shell, pages
// with or without a transition, a redirect hook run before each navigation,
// and go / push / pop over a stack of pages. Builders return QObject so that
// this stays QtCore-only; the widget host (widgets/router_view) shows them.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Everything a builder or the redirect knows about one location.
struct RouteState {
  QString location;                     // normalised path and query, as navigated to
  QString path;                         // the matched location: the path without query
  QString pattern;                      // the route pattern that matched; empty when none did
  QHash<QString, QString> pathParams;   // decoded
  QHash<QString, QString> queryParams;  // decoded; the first value of a repeated key
  QVariant extra;                       // the value passed with go / push
  QString error;                        // why no page could be built, when none can

  // A path parameter, or the empty text when the route has none of that name.
  QString param(const QString& name) const { return pathParams.value(name); }
  std::optional<QString> query(const QString& name) const;
  bool matched() const { return !pattern.isEmpty(); }
};

enum class PageTransition { platformDefault, none };

struct RouteDefinition {
  QString pattern;  // "/teacher/:teacherId/folders"
  bool inLayout = false;
  PageTransition transition = PageTransition::platformDefault;
  // Identity of the page: a navigation that yields the key of a page already
  // on the stack keeps that page instead of building a new one. Without a
  // key function the whole location is the key.
  std::function<QString(const RouteState&)> key;
  std::function<QObject*(const RouteState&)> build;
};

// One entry of the navigation stack.
struct RoutePage {
  quint64 id = 0;  // stays the same while the page is kept
  QString key;
  RouteState state;
  int routeIndex = -1;  // -1: the error page
  bool inLayout = false;
  PageTransition transition = PageTransition::platformDefault;
};

class Router : public QObject {
  Q_OBJECT
 public:
  // The target location, or none to let the navigation through.
  using Redirect = std::function<std::optional<QString>(const RouteState&)>;
  using Builder = std::function<QObject*(const RouteState&)>;
  using LayoutBuilder = std::function<QObject*(QObject* child, const RouteState& top)>;
  using LayoutUpdate = std::function<void(QObject* shell, const RouteState& top)>;

  static constexpr int kRedirectLimit = 5;

  explicit Router(QString initialLocation, QObject* parent = nullptr);
  ~Router() override;

  // Configuration, before start().
  void addRoute(RouteDefinition route);
  void setRedirect(Redirect redirect) { m_redirect = std::move(redirect); }
  void setErrorBuilder(Builder builder) { m_errorBuilder = std::move(builder); }
  void setLayout(LayoutBuilder build, LayoutUpdate update = {});

  // The first navigation, to the initial location. Later calls do nothing.
  void start();
  bool isStarted() const { return m_started; }

  // Replaces the stack with the page of `location`.
  void go(const QString& location, const QVariant& extra = {});
  // Puts the page of `location` on top of the stack.
  void push(const QString& location, const QVariant& extra = {});
  // Removes the top page when another is below it; false when it cannot.
  bool pop();
  bool canPop() const { return m_stack.size() > 1; }
  // Runs the redirect again for the current location and follows it; the
  // stack stays as it is when there is no redirect.
  void refresh();

  const QList<RoutePage>& stack() const { return m_stack; }
  // The location of the top page; empty before the first navigation.
  QString currentLocation() const;
  QString currentPath() const;

  // Matching alone: no redirect, no change. Unknown locations give a state
  // whose error is set.
  RouteState match(const QString& location, const QVariant& extra = {}) const;
  const QList<RouteDefinition>& routes() const { return m_routes; }

  // Builders, called by the widget host (or a test) for a page of the stack.
  QObject* build(const RoutePage& page) const;
  QObject* buildLayout(QObject* child, const RouteState& top) const;
  void updateLayout(QObject* shell, const RouteState& top) const;
  bool hasLayout() const { return static_cast<bool>(m_layoutBuilder); }

  // "/a//b/?x=1#f" -> "/a/b?x=1"; empty and relative inputs are rooted.
  static QString normaliseLocation(const QString& location);
  // The path of a location, without query.
  static QString pathOf(const QString& location);

  // The router that serves `context`: the nearest ancestor (or the object
  // itself) that a router was attached to, else the primary router.
  static Router* of(const QObject* context);
  void attachTo(QObject* host);
  static void setPrimary(Router* router);
  static Router* primary();

 Q_SIGNALS:
  // After every change of the stack.
  void stackChanged();

 private:
  enum class Op { go, push, pop, refresh };
  struct Pending {
    Op op;
    QString location;
    QVariant extra;
  };
  // The state to show after following redirects.
  RouteState resolve(const QString& location, const QVariant& extra) const;
  RoutePage makePage(const RouteState& state, bool reuseExisting);
  void run(Pending pending);
  void commit(QList<RoutePage> stack);
  bool matches(qsizetype routeIndex, const QStringList& segments, QHash<QString, QString>* params) const;

  QString m_initialLocation;
  QList<RouteDefinition> m_routes;
  QList<QStringList> m_patternSegments;
  Redirect m_redirect;
  Builder m_errorBuilder;
  LayoutBuilder m_layoutBuilder;
  LayoutUpdate m_layoutUpdate;
  QList<RoutePage> m_stack;
  quint64 m_nextId = 1;
  bool m_started = false;
  bool m_notifying = false;
  QList<Pending> m_queue;
};
