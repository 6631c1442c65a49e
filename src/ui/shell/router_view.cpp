/*
 * Turns each change of the router's stack into widgets. The router's stackChanged signal runs
 * sync, which splits the stack into groups, fetches or builds a widget per page, rebuilds the slot
 * list and then discards what has left. m_pages finds a page's widget by its id, while m_slots
 * records by position which container holds which pages, so a layout group's shell can survive a
 * change of pages inside it. sync reads the state of its previous run before overwriting it, so
 * its steps depend on their order.
 */
#include "ui/shell/router_view.h"

#include "core/base/json.h"
#include "core/base/logger.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>

namespace {
// A page that could not be built still occupies its place on the stack.
QWidget* emptyPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("router-empty-page"));
  return page;
}

struct Group {
  bool layout = false;
  QList<qsizetype> indices;  // into the stack
};

// Merges neighbouring layout pages and leaves every other page alone. For a stack of layout,
// layout, plain, layout the groups are {0,1}, {2} and {3}: the plain page splits the layout pages,
// so they get two shells.
QList<Group> groupsOf(const QList<RoutePage>& stack) {
  QList<Group> groups;
  for (qsizetype i = 0; i < stack.size(); ++i) {
    const bool layout = stack[i].inLayout;
    if (layout && !groups.isEmpty() && groups.last().layout) {
      groups.last().indices.append(i);
    } else {
      groups.append(Group{layout, {i}});
    }
  }
  return groups;
}
}  // namespace

RouterView::RouterView(Router& router, QWidget* parent) : QWidget(parent), m_router(&router) {
  setObjectName(QStringLiteral("router-view"));
  m_layout = new QStackedLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  router.attachTo(this);
  connect(&router, &Router::stackChanged, this, &RouterView::sync);
  // A stack filled before the connect above sent its signal too early to be heard here, so it is
  // shown now.
  if (!router.stack().isEmpty()) sync();
}

RouterView::~RouterView() = default;

QWidget* RouterView::currentPage() const { return m_pages.value(m_topId); }

QWidget* RouterView::currentShell() const {
  if (m_slots.isEmpty() || !m_slots.last().navigator) return nullptr;
  return m_slots.last().container;
}

// Returns the live widget of the page, moved under `parent` if it sat elsewhere, or builds one.
// Only newly built ids go into `built`, which lets sync tell a new page from one uncovered again.
QWidget* RouterView::takeOrBuild(const RoutePage& page, QWidget* parent, QList<quint64>* built) {
  QPointer<QWidget> existing = m_pages.value(page.id);
  if (existing) {
    if (existing->parentWidget() != parent) existing->setParent(parent);
    return existing;
  }
  QObject* object = m_router->build(page);
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) {
    // The router may hand back an object that is not a widget; it is deleted here and an empty
    // page takes its place.
    if (object) delete object;
    AppLogger::warning(QStringLiteral("Router: no screen for location"),
                       Json{{"location", page.state.location.toStdString()}});
    widget = emptyPage(parent);
  }
  widget->setParent(parent);
  m_pages.insert(page.id, widget);
  built->append(page.id);
  return widget;
}

void RouterView::sync() {
  if (!m_router) return;
  const QList<RoutePage>& stack = m_router->stack();
  const quint64 previousTop = m_topId;

  // Also serves below as the set of ids still on the stack.
  QHash<quint64, PageTransition> transitions;
  for (const RoutePage& page : stack) transitions.insert(page.id, page.transition);
  // A page that leaves the stack goes with its own transition.
  const PageTransition leavingTransition = previousTop != 0 && !transitions.contains(previousTop)
                                               ? m_transitions.value(previousTop, PageTransition::none)
                                               : PageTransition::none;
  // 0 stands for no page on top.
  m_topId = stack.isEmpty() ? 0 : stack.last().id;
  const bool topChanged = m_topId != previousTop;
  QPixmap before;
  // Taken before any widget is moved or hidden, while the view still shows the old page.
  if (topChanged && m_transitionsEnabled && isVisible() && previousTop != 0) before = grab();

  QList<quint64> built;
  QList<Slot> slots;
  const QList<Group> groups = groupsOf(stack);
  for (qsizetype g = 0; g < groups.size(); ++g) {
    const Group& group = groups[g];
    Slot slot;
    if (!group.layout) {
      const RoutePage& page = stack[group.indices.first()];
      slot.container = takeOrBuild(page, this, &built);
      slot.pageIds = {page.id};
    } else {
      // A layout group keeps its shell while it stays in the same place.
      const bool reuse = g < m_slots.size() && m_slots[g].navigator;
      if (reuse) {
        slot.container = m_slots[g].container;
        slot.navigator = m_slots[g].navigator;
      } else {
        slot.navigator = new QStackedWidget;
        slot.navigator->setObjectName(QStringLiteral("router-layout-navigator"));
      }
      for (qsizetype index : group.indices) {
        const RoutePage& page = stack[index];
        QWidget* widget = takeOrBuild(page, slot.navigator, &built);
        if (slot.navigator->indexOf(widget) < 0) slot.navigator->addWidget(widget);
        slot.pageIds.append(page.id);
      }
      const RouteState& groupTop = stack[group.indices.last()].state;
      if (reuse) {
        m_router->updateLayout(slot.container, groupTop);
      } else {
        // The new navigator goes to the router to be placed in a shell; if no widget comes back,
        // the bare navigator is the container.
        auto* shell = qobject_cast<QWidget*>(m_router->buildLayout(slot.navigator, groupTop));
        slot.container = shell ? shell : slot.navigator.data();
      }
      // The group shows its last page, even when a plain page above covers the whole group.
      slot.navigator->setCurrentWidget(m_pages.value(slot.pageIds.last()));
    }
    if (m_layout->indexOf(slot.container) < 0) m_layout->addWidget(slot.container);
    slots.append(slot);
  }

  // Everything that is no longer on the stack goes, after the current event:
  // the navigation may have come from a click inside a leaving page.
  for (auto it = m_pages.begin(); it != m_pages.end();) {
    if (!transitions.contains(it.key())) {
      if (it.value()) {
        it.value()->hide();
        it.value()->deleteLater();
      }
      it = m_pages.erase(it);
    } else {
      ++it;
    }
  }
  for (qsizetype g = 0; g < m_slots.size(); ++g) {
    const Slot& old = m_slots[g];
    // Plain pages have no navigator and were handled in the loop above. A shell goes only now,
    // after takeOrBuild has moved its surviving pages to a new parent, since deleting it earlier
    // would delete them too.
    const bool kept = g < slots.size() && slots[g].container == old.container;
    if (!kept && old.navigator && old.container) {
      m_layout->removeWidget(old.container);
      old.container->hide();
      old.container->deleteLater();
    }
  }
  m_slots = slots;
  m_transitions = transitions;
  if (!m_slots.isEmpty()) m_layout->setCurrentWidget(m_slots.last().container);

  QWidget* top = currentPage();
  if (topChanged && top) {
    // A page uncovered by going back was not built in this run, so its own transition is ignored
    // and only that of the leaving page counts.
    const bool animateIn =
        built.contains(m_topId) && transitions.value(m_topId) == PageTransition::platformDefault;
    const bool animateOut = leavingTransition == PageTransition::platformDefault;
    if (!before.isNull() && (animateIn || animateOut)) crossFade(before);
    focusLater(top);
  }
  // Sent at the end of each run, even if the top page stayed the same; the argument is null when
  // the stack is empty.
  Q_EMIT pageShown(top);
}

// Lays the old picture over the new page and fades it from 1 to 0, so the new page is already in
// place underneath.
void RouterView::crossFade(const QPixmap& before) {
  auto* snapshot = new QLabel(this);
  snapshot->setObjectName(QStringLiteral("router-transition"));
  // Clicks during the fade reach the new page.
  snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
  snapshot->setPixmap(before);
  snapshot->setGeometry(rect());
  auto* effect = new QGraphicsOpacityEffect(snapshot);
  snapshot->setGraphicsEffect(effect);
  snapshot->show();
  snapshot->raise();
  auto* fade = new QPropertyAnimation(effect, "opacity", snapshot);
  fade->setDuration(kTransitionMs);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  // Effect and animation are children of the label and are deleted with it.
  connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
  fade->start();
}

void RouterView::focusLater(QWidget* page) {
  QPointer<QWidget> target(page);
  // Waits for the event loop, and the guarded pointer covers a page deleted in the meantime. Focus
  // already inside the page, such as in a field it chose itself, is left there.
  QTimer::singleShot(0, this, [target] {
    if (!target || !target->isVisible()) return;
    QWidget* focused = QApplication::focusWidget();
    if (focused && target->isAncestorOf(focused)) return;
    target->setFocus(Qt::OtherFocusReason);
  });
}
