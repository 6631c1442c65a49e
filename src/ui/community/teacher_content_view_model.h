#pragma once

// The state and the operations of a teacher's collections, without widgets:
// "/teacher/<id>/folders" lists the teacher's top-level collections and
// "/teacher/<id>/folders/<collection id>" shows one collection. The one load
// reads the teacher's profile first and then the collections or the
// collection, one after the other; a failure of either is the page's
// failure. A collection's sub-collections and lessons are read when it
// arrives, so that an element the readers refuse fails the load rather than
// the drawing. Navigation goes out as a location to push, notices as a text.

#include "core/base/async.h"
#include "core/community/subscription_service.h"
#include "core/community/teacher_profile.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class TeacherContentViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TeacherContentViewModel)

 public:
  TeacherContentViewModel(QString teacherId, std::optional<QString> folderId, QObject* parent = nullptr);
  ~TeacherContentViewModel() override;

  const QString& teacherId() const { return m_teacherId; }
  const std::optional<QString>& folderId() const { return m_folderId; }
  const QList<TeacherFolder>& collections() const { return m_collections; }
  // The collections without a parent, in the service's order.
  QList<TeacherFolder> topLevelCollections() const;
  const std::optional<TeacherFolder>& currentFolder() const { return m_currentFolder; }
  const QList<TeacherFolder>& subfolders() const { return m_subfolders; }
  const QList<Video>& lessons() const { return m_lessons; }
  const std::optional<TeacherProfile>& profile() const { return m_profile; }
  const std::optional<QString>& loadFailure() const { return m_loadFailure; }
  bool isLoading() const { return m_loading; }

  void load();
  QCoro::Task<void> _load();
  void requestMembership();
  QCoro::Task<void> _requestMembership();

  // "loading", "failed", "list" or "content", first match wins.
  QString bodyState() const;
  QString failureText() const;
  // The collection's title, else "Creator Content".
  QString title() const;
  // The breadcrumb after Discover: the teacher's display name, else
  // "Creator"; the collection's title, else "Collections".
  QString teacherCrumb() const;
  QString collectionCrumb() const;
  bool isLocked() const { return m_currentFolder && m_currentFolder->isLocked; }
  // The locked notice's button: "Request pending" (disabled) or "Request membership".
  bool isRequestPending() const { return m_profile && m_profile->isPending(); }
  static QString lessonTitle(const Video& lesson);
  // The avatar's letter: the upper-cased first character of the display name, else "T".
  static QString avatarInitial(const TeacherProfile& profile);

  void openTeacher();
  void openProfile();
  void openCollection(const TeacherFolder& collection);
  void openLesson(const Video& lesson, std::optional<double> start = std::nullopt);

 Q_SIGNALS:
  void changed();
  void navigationRequested(const QString& location);
  void noticeRequested(const QString& text);

 private:
  QString m_teacherId;
  std::optional<QString> m_folderId;
  TeacherFolderService m_folders;
  SubscriptionService m_subscriptions;
  QList<TeacherFolder> m_collections;
  std::optional<TeacherFolder> m_currentFolder;
  QList<TeacherFolder> m_subfolders;
  QList<Video> m_lessons;
  std::optional<TeacherProfile> m_profile;
  std::optional<QString> m_loadFailure;
  bool m_loading = true;
  TaskScope m_tasks{QStringLiteral("TeacherContentViewModel")};
};
