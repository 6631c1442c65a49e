/*
 * Loads a teacher's profile and then either one folder or the teacher's list of folders, depending
 * on whether a folder id was given. The results stay in members that the state and text getters
 * read, and changed tells the view to read them again. Taps become locations sent with
 * navigationRequested, and the outcome of a membership request goes out as a notice.
 */
#include "ui/community/teacher_content_view_model.h"

#include "core/base/exceptions.h"
#include "core/routing/app_routes.h"

TeacherContentViewModel::TeacherContentViewModel(QString teacherId, std::optional<QString> folderId,
                                                 QObject* parent)
    : QObject(parent), m_teacherId(std::move(teacherId)), m_folderId(std::move(folderId)) {}

TeacherContentViewModel::~TeacherContentViewModel() = default;

QList<TeacherFolder> TeacherContentViewModel::topLevelCollections() const {
  QList<TeacherFolder> out;
  for (const TeacherFolder& collection : m_collections) {
    // A collection with a parent is left out here.
    if (!collection.parentFolderId) out.append(collection);
  }
  return out;
}

void TeacherContentViewModel::load() { m_tasks.launch(_load(), QStringLiteral("load")); }

namespace {

struct FolderContents {
  QList<TeacherFolder> subfolders;
  QList<Video> lessons;
};

// Throws what the readers throw for an element of the wrong kind.
FolderContents readContents(const TeacherFolder& folder) {
  // A missing list counts as an empty one, so such a folder simply has no subfolders or lessons.
  FolderContents out;
  for (const Json& object : folder.subfolders.value_or(QList<Json>()))
    out.subfolders.append(TeacherFolder::fromJson(object));
  for (const Json& object : folder.videos.value_or(QList<Json>()))
    out.lessons.append(Video::fromJson(object));
  return out;
}

}  // namespace

QCoro::Task<void> TeacherContentViewModel::_load() {
  try {
    auto teacher = m_tasks.guarded(m_subscriptions.getTeacher(m_teacherId));
    m_profile = co_await teacher;
    // Sent while the loading state still holds, so the teacher's name can appear before the
    // folders arrive.
    Q_EMIT changed();
    if (m_folderId) {
      auto folder = m_tasks.guarded(m_folders.getFolder(*m_folderId));
      const TeacherFolder answer = co_await folder;
      // Everything is parsed before the first member is set. If an element throws, the folder,
      // subfolders and lessons all stay as they were.
      FolderContents contents = readContents(answer);
      m_currentFolder = answer;
      m_subfolders = std::move(contents.subfolders);
      m_lessons = std::move(contents.lessons);
    } else {
      auto list = m_tasks.guarded(m_folders.getTeacherFolders(m_teacherId));
      m_collections = co_await list;
    }
  } catch (const std::exception& e) {
    // Covers both steps; a profile that arrived before the second one failed is kept.
    m_loadFailure = exceptionText(e);
  }
  // Reached after success and failure alike, so the last changed shows the final state.
  m_loading = false;
  Q_EMIT changed();
}

void TeacherContentViewModel::requestMembership() {
  m_tasks.launch(_requestMembership(), QStringLiteral("request membership"));
}

QCoro::Task<void> TeacherContentViewModel::_requestMembership() {
  QString notice;
  try {
    auto request = m_tasks.guarded(m_subscriptions.requestSubscription(m_teacherId));
    co_await request;
    notice = QStringLiteral("Membership request sent");
  } catch (const std::exception& e) {
    // The failure goes only into the notice and not into m_loadFailure, so the page stays as it
    // is.
    notice = QStringLiteral("Could not request membership: ") + exceptionText(e);
  }
  Q_EMIT noticeRequested(notice);
}

// The order matters: loading hides a failure, and a failure hides the list or the content.
QString TeacherContentViewModel::bodyState() const {
  if (m_loading) return QStringLiteral("loading");
  if (m_loadFailure) return QStringLiteral("failed");
  if (!m_folderId) return QStringLiteral("list");
  return QStringLiteral("content");
}

QString TeacherContentViewModel::failureText() const {
  return QStringLiteral("Could not load creator content: ") + m_loadFailure.value_or(QString());
}

QString TeacherContentViewModel::title() const {
  return m_currentFolder ? m_currentFolder->title : QStringLiteral("Creator Content");
}

QString TeacherContentViewModel::teacherCrumb() const {
  return m_profile ? m_profile->displayName() : QStringLiteral("Creator");
}

QString TeacherContentViewModel::collectionCrumb() const {
  return m_currentFolder ? m_currentFolder->title : QStringLiteral("Collections");
}

QString TeacherContentViewModel::lessonTitle(const Video& lesson) {
  return lesson.title.value_or(QStringLiteral("Untitled lesson"));
}

QString TeacherContentViewModel::avatarInitial(const TeacherProfile& profile) {
  const QString name = profile.displayName();
  // "ana" gives "A"; an empty name gives "T".
  return name.isEmpty() ? QStringLiteral("T") : name.left(1).toUpper();
}

void TeacherContentViewModel::openTeacher() {
  Q_EMIT navigationRequested(AppRoutes::teacherLocation(m_teacherId));
}

void TeacherContentViewModel::openProfile() {
  // Without a loaded profile nothing is sent.
  if (m_profile) Q_EMIT navigationRequested(AppRoutes::teacherLocation(m_profile->id));
}

void TeacherContentViewModel::openCollection(const TeacherFolder& collection) {
  // Subfolders come through here too and are opened under the same teacher id.
  Q_EMIT navigationRequested(AppRoutes::teacherFoldersLocation(m_teacherId, collection.id));
}

void TeacherContentViewModel::openLesson(const Video& lesson, std::optional<double> start) {
  // The start is passed on as it is; a lesson row gives none, a line in the vocabulary panel does.
  Q_EMIT navigationRequested(AppRoutes::videoLocation(lesson.id, start));
}
