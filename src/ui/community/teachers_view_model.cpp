/*
 * Turns what the search field reports into searches, and the state they leave into the texts of
 * the page. An edit restarts a one-shot timer, and its timeout, Enter, the clear button and a
 * retry all end in loadCollections, which launches the coroutine. The coroutine emits changed()
 * before it waits and again when it ends, so a view that reads the state on that signal shows both
 * the loading and the outcome. A failed search leaves the earlier collections and total in place
 * and only sets the failure, which is why bodyState tests it before the list.
 */
#include "ui/community/teachers_view_model.h"

#include "core/base/exceptions.h"
#include "core/routing/app_routes.h"

#include <QTimer>

TeachersViewModel::TeachersViewModel(QObject* parent) : QObject(parent), m_debounce(new QTimer(this)) {
  m_debounce->setSingleShot(true);
  m_debounce->setInterval(kDebounceMs);
  connect(m_debounce, &QTimer::timeout, this, &TeachersViewModel::firePendingSearch);
}

TeachersViewModel::~TeachersViewModel() { m_debounce->stop(); }

void TeachersViewModel::loadCollections(std::optional<QString> query) {
  m_tasks.launch(_loadCollections(std::move(query)), QStringLiteral("load collections"));
}

// The query is taken by value because the coroutine outlives the call that started it: a reference
// could point to a string that is gone once the search resumes.
QCoro::Task<void> TeachersViewModel::_loadCollections(std::optional<QString> query) {
  const TaskScope::Load load = m_tasks.startLoad();
  m_loading = true;
  m_loadFailure.reset();
  Q_EMIT changed();
  try {
    auto step = TaskScope::latest(load, m_service.discoverCollections(std::move(query)));
    const CollectionSearchResult result = co_await step;
    m_collections = result.items;
    m_total = result.total;
    // Raised only after the new list and total are stored. A failed search jumps past this line,
    // so a grid built for the old version stays valid.
    ++m_collectionsVersion;
  } catch (const std::exception& e) {
    m_loadFailure = exceptionText(e);
  }
  m_loading = false;
  Q_EMIT changed();
}

void TeachersViewModel::_onSearchChanged(const QString& text) {
  m_searchText = text;
  m_pendingQuery = text;
  // Starting a running timer begins its wait again: edits at 0, 200 and 400 ms give one search at
  // 750 ms, with the last text.
  m_debounce->start();
  // The result line and the empty text follow the field at once.
  Q_EMIT changed();
}

void TeachersViewModel::_onSearchSubmitted(const QString& text) {
  m_searchText = text;
  // Without the stop, an edit made just before Enter would search a second time when its wait
  // ended.
  m_debounce->stop();
  loadCollections(text);
}

void TeachersViewModel::onSearchCleared() {
  m_searchText.clear();
  loadCollections();
}

void TeachersViewModel::retry() { loadCollections(m_searchText); }

bool TeachersViewModel::hasPendingSearch() const { return m_debounce->isActive(); }

int TeachersViewModel::pendingInterval() const { return m_debounce->interval(); }

void TeachersViewModel::firePendingSearch() {
  // Matters when this is called directly: the timer would otherwise still be running and repeat
  // the search.
  m_debounce->stop();
  loadCollections(m_pendingQuery);
}

QString TeachersViewModel::bodyState() const {
  if (m_loading) return QStringLiteral("loading");
  if (m_loadFailure) return QStringLiteral("failed");
  if (m_collections.isEmpty()) return QStringLiteral("empty");
  return QStringLiteral("results");
}

QString TeachersViewModel::emptyText() const {
  const QString text = trimmedSearchText();
  if (text.isEmpty()) return QStringLiteral("No published collections are available yet.");
  return QStringLiteral("No collections match \"%1\".").arg(text);
}

std::optional<QString> TeachersViewModel::resultLine() const {
  const QString text = trimmedSearchText();
  if (text.isEmpty()) return std::nullopt;
  return resultLine(m_total, text);
}

QString TeachersViewModel::resultLine(qint64 total, const QString& trimmedText) {
  // Joined rather than filled into a pattern, so a "%1" typed by the user stays as typed. A total
  // of 1 gives "1 result", while 0 and 2 take the "s".
  return QString::number(total) + QStringLiteral(" result") + (total == 1 ? QString() : QStringLiteral("s")) +
         QStringLiteral(" for \"") + trimmedText + QLatin1Char('"');
}

void TeachersViewModel::openCollection(const TeacherFolder& collection) {
  Q_EMIT navigationRequested(collectionLocation(collection));
}

QString TeachersViewModel::collectionLocation(const TeacherFolder& collection) {
  return AppRoutes::teacherFoldersLocation(collection.ownerId, collection.id);
}

QString TeachersViewModel::_teacherLabel(const TeacherFolder& collection) {
  // A username of blanks counts as none and falls through to the name.
  const QString username = collection.teacherUsername.value_or(QString()).trimmed();
  if (!username.isEmpty()) return QLatin1Char('@') + username;
  const QString name = collection.teacherName.value_or(QString()).trimmed();
  if (!name.isEmpty()) return name;
  return QStringLiteral("Teacher");
}

QString TeachersViewModel::badgeIcon(const TeacherFolder& collection) {
  return collection.isLocked ? QStringLiteral("outlined/lock") : QStringLiteral("round/public");
}
