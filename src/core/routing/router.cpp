/*
 * Turns location text into a stack of pages and tells listeners when it changes. Each go, push,
 * pop or refresh becomes a Pending for run; resolve normalises, matches and follows redirects,
 * makePage gives the result a key and an id, and commit stores the new stack and emits
 * stackChanged. Requests made during that signal wait in m_queue. Routes, redirect and layout
 * belong to one router, while the host map and the primary slot are shared by the whole process.
 */
#include "core/routing/router.h"

#include "core/base/logger.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {
bool isDotOnly(const QString& value) {
  return !value.isEmpty() &&
         std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c == QLatin1Char('.'); });
}

// Objects that a router was attached to. QPointer, so that a router that is
// gone is never handed out.
QHash<const QObject*, QPointer<Router>>& hosts() {
  static QHash<const QObject*, QPointer<Router>> map;
  return map;
}

QPointer<Router>& primarySlot() {
  static QPointer<Router> router;
  return router;
}

// Empty parts are skipped, so "/a//b/" and "/a/b" give the same list. The parts stay
// percent-encoded.
QStringList encodedSegments(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }
}  // namespace

std::optional<QString> RouteState::query(const QString& name) const {
  const auto it = queryParams.constFind(name);
  if (it == queryParams.constEnd()) return std::nullopt;
  return it.value();
}

Router::Router(QString initialLocation, QObject* parent)
    : QObject(parent), m_initialLocation(normaliseLocation(initialLocation)) {}

Router::~Router() = default;

void Router::addRoute(RouteDefinition route) {
  // m_patternSegments and m_routes share their index, so both grow together, and the pattern is
  // split before the route is moved away. A pattern must not be empty, since RouteState::matched
  // reads that as no match.
  m_patternSegments.append(encodedSegments(route.pattern));
  m_routes.append(std::move(route));
}

void Router::setLayout(LayoutBuilder build, LayoutUpdate update) {
  m_layoutBuilder = std::move(build);
  m_layoutUpdate = std::move(update);
}

QString Router::normaliseLocation(const QString& location) {
  // Parsed by hand: QUrl reads a leading "//" as a host name.
  QString text = location.trimmed();
  const qsizetype hash = text.indexOf(QLatin1Char('#'));
  if (hash >= 0) text.truncate(hash);
  const qsizetype mark = text.indexOf(QLatin1Char('?'));
  const QString query = mark >= 0 ? text.mid(mark + 1) : QString();
  if (mark >= 0) text.truncate(mark);
  QStringList segments;
  for (const QString& segment : encodedSegments(text)) {
    // One canonical spelling per segment, so that history entries compare equal.
    const QByteArray decoded = QByteArray::fromPercentEncoding(segment.toUtf8());
    // A slash is not among the characters left bare, so "a%2fb" becomes "a%2Fb" and stays one
    // segment, while "%41" becomes "A".
    segments << QString::fromLatin1(decoded.toPercentEncoding("!$&'()*+,;=:@"));
  }
  QString result = QLatin1Char('/') + segments.join(QLatin1Char('/'));
  const QString canonicalQuery = QUrlQuery(query).toString(QUrl::FullyEncoded);
  if (!canonicalQuery.isEmpty()) result += QLatin1Char('?') + canonicalQuery;
  return result;
}

QString Router::pathOf(const QString& location) {
  const qsizetype cut = location.indexOf(QLatin1Char('?'));
  return cut < 0 ? location : location.left(cut);
}

bool Router::matches(qsizetype routeIndex, const QStringList& segments,
                     QHash<QString, QString>* params) const {
  const QStringList& pattern = m_patternSegments[routeIndex];
  if (pattern.size() != segments.size()) return false;
  // Values are gathered apart and handed over only on a full match, so a route that fails halfway
  // leaves nothing in *params. "/teacher/:teacherId/folders" against "/teacher/7/folders" gives
  // teacherId = 7.
  QHash<QString, QString> found;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QString& part = pattern[i];
    if (part.startsWith(QLatin1Char(':'))) {
      const QString value = QUrl::fromPercentEncoding(segments[i].toUtf8());
      // "/folder/%2E%2E" must not hand ".." to a screen that puts it in a path.
      if (isDotOnly(value)) return false;
      found.insert(part.mid(1), value);
    } else if (part != segments[i]) {
      return false;
    }
  }
  *params = std::move(found);
  return true;
}

RouteState Router::match(const QString& location, const QVariant& extra) const {
  RouteState state;
  state.location = normaliseLocation(location);
  state.path = pathOf(state.location);
  state.extra = extra;
  const qsizetype mark = state.location.indexOf(QLatin1Char('?'));
  const QString query = mark >= 0 ? state.location.mid(mark + 1) : QString();
  const auto items = QUrlQuery(query).queryItems(QUrl::FullyDecoded);
  for (const auto& [name, value] : items) {
    if (!state.queryParams.contains(name)) state.queryParams.insert(name, value);
  }
  const QStringList segments = encodedSegments(state.path);
  // The first route added that fits wins, so "/folder/new" has to be added before "/folder/:id" to
  // be reached.
  for (qsizetype i = 0; i < m_routes.size(); ++i) {
    if (matches(i, segments, &state.pathParams)) {
      state.pattern = m_routes[i].pattern;
      return state;
    }
  }
  state.error = QStringLiteral("No route for ") + state.location;
  return state;
}

RouteState Router::resolve(const QString& location, const QVariant& extra) const {
  RouteState state = match(location, extra);
  QStringList seen{state.location};
  // hops counts the redirects already followed: five are followed and a sixth ends in the error
  // state, as does a return to a location seen before. The hook runs again on each new state. A
  // target that normalises to the current location counts as no redirect.
  for (int hops = 0; m_redirect; ++hops) {
    const std::optional<QString> target = m_redirect(state);
    if (!target) return state;
    const QString next = normaliseLocation(*target);
    if (next == state.location) return state;
    if (hops >= kRedirectLimit || seen.contains(next)) {
      AppLogger::error(QStringLiteral("Router: redirect loop"), QStringLiteral("Redirect loop at ") + next);
      RouteState failed = match(next, extra);
      // match may have found a route for `next`; clearing the pattern makes matched() false, so
      // that makePage gives the error page.
      failed.pattern.clear();
      failed.pathParams.clear();
      failed.error = QStringLiteral("Too many redirects at ") + next;
      return failed;
    }
    seen.append(next);
    state = match(next, extra);
  }
  return state;
}

RoutePage Router::makePage(const RouteState& state, bool reuseExisting) {
  RoutePage page;
  page.state = state;
  page.routeIndex = -1;
  for (qsizetype i = 0; state.matched() && i < m_routes.size(); ++i) {
    if (m_routes[i].pattern == state.pattern) {
      page.routeIndex = static_cast<int>(i);
      break;
    }
  }
  if (page.routeIndex >= 0) {
    const RouteDefinition& route = m_routes[page.routeIndex];
    page.inLayout = route.inLayout && hasLayout();
    page.transition = route.transition;
    page.key = route.key ? route.key(state) : state.location;
  } else {
    page.key = QStringLiteral("error:") + state.location;
  }
  // A number is used up even when an old id is taken over below, so ids may have gaps but a new
  // one does not repeat an earlier one. Only the id is taken over; the state is the new one.
  page.id = m_nextId++;
  if (reuseExisting) {
    for (const RoutePage& old : m_stack) {
      if (old.key == page.key) {
        page.id = old.id;
        break;
      }
    }
  }
  return page;
}

void Router::start() {
  if (m_started) return;
  m_started = true;
  run({Op::go, m_initialLocation, {}});
}

void Router::go(const QString& location, const QVariant& extra) { run({Op::go, location, extra}); }

void Router::push(const QString& location, const QVariant& extra) { run({Op::push, location, extra}); }

bool Router::pop() {
  if (!canPop()) return false;
  // During stackChanged this only queues, so true then means accepted, and run checks the stack
  // size again when the request's turn comes.
  run({Op::pop, {}, {}});
  return true;
}

void Router::refresh() {
  if (m_stack.isEmpty()) return;
  run({Op::refresh, {}, {}});
}

void Router::run(Pending pending) {
  // A navigation counts as the start, so a go before start() keeps start() from replacing its page
  // with the initial location.
  m_started = true;
  // A builder or listener that navigates while the stack is being shown gets
  // its navigation after the current one has been shown completely.
  if (m_notifying) {
    m_queue.append(std::move(pending));
    return;
  }
  switch (pending.op) {
    case Op::go: {
      const RouteState state = resolve(pending.location, pending.extra);
      commit({makePage(state, true)});
      break;
    }
    case Op::push: {
      const RouteState state = resolve(pending.location, pending.extra);
      QList<RoutePage> stack = m_stack;
      // A pushed page gets a fresh id even when its key is already on the stack, so the same
      // location can stand there twice.
      stack.append(makePage(state, false));
      commit(std::move(stack));
      break;
    }
    case Op::pop: {
      if (m_stack.size() < 2) break;
      QList<RoutePage> stack = m_stack;
      stack.removeLast();
      commit(std::move(stack));
      break;
    }
    case Op::refresh: {
      if (m_stack.isEmpty()) break;
      const RoutePage& top = m_stack.last();
      const RouteState state = resolve(top.state.location, top.state.extra);
      // An unchanged result emits nothing and keeps the pages below; a changed one replaces the
      // whole stack with a single page.
      if (state.location != top.state.location || state.error != top.state.error) {
        commit({makePage(state, true)});
      }
      break;
    }
  }
}

void Router::commit(QList<RoutePage> stack) {
  m_stack = std::move(stack);
  m_notifying = true;
  Q_EMIT stackChanged();
  m_notifying = false;
  if (!m_queue.isEmpty()) {
    // The queue is emptied before it is worked through, since each run may commit and fill it
    // again. With B and C waiting, a request D made while B is shown runs before C.
    QList<Pending> queued = std::exchange(m_queue, {});
    for (Pending& next : queued) run(std::move(next));
  }
}

QString Router::currentLocation() const {
  return m_stack.isEmpty() ? QString() : m_stack.last().state.location;
}

QString Router::currentPath() const { return m_stack.isEmpty() ? QString() : m_stack.last().state.path; }

QObject* Router::build(const RoutePage& page) const {
  if (page.routeIndex >= 0 && page.routeIndex < m_routes.size()) {
    const RouteDefinition& route = m_routes[page.routeIndex];
    // A route without a builder falls through to the error builder, and without that the result is
    // null.
    if (route.build) return route.build(page.state);
  }
  return m_errorBuilder ? m_errorBuilder(page.state) : nullptr;
}

QObject* Router::buildLayout(QObject* child, const RouteState& top) const {
  return m_layoutBuilder ? m_layoutBuilder(child, top) : child;
}

void Router::updateLayout(QObject* shell, const RouteState& top) const {
  if (m_layoutUpdate) m_layoutUpdate(shell, top);
}

void Router::attachTo(QObject* host) {
  if (!host) return;
  const bool known = hosts().contains(host);
  hosts().insert(host, this);
  // Connected once per host, however often it is attached. Dropping the entry keeps a later object
  // at the same address from inheriting the router; the captured pointer serves only as a key.
  if (!known) QObject::connect(host, &QObject::destroyed, [host] { hosts().remove(host); });
}

Router* Router::of(const QObject* context) {
  for (const QObject* node = context; node; node = node->parent()) {
    const auto it = hosts().constFind(node);
    // An entry whose router is gone is passed over, and the search goes on to the parents.
    if (it != hosts().constEnd() && it.value()) return it.value().data();
  }
  return primarySlot().data();
}

void Router::setPrimary(Router* router) { primarySlot() = router; }

Router* Router::primary() { return primarySlot().data(); }
