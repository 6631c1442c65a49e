#pragma once

// The state and the operations of the admin console, without widgets: the
// three sections (moderation queue, teacher applications, accounts) with
// their loads, the busy keys of decisions under way, role and quota changes,
// and the role guard. The dialogs, the frame callback and navigation reach
// it through AdminScreenSeams, so that it is tested without widgets.

#include "core/admin/admin_service.h"
#include "core/base/async.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

enum class AdminNoticeKind { info, success, error };

struct AdminScreenSeams {
  // The trimmed reason after "Reject" (possibly empty); none when dismissed.
  std::function<DialogTask<std::optional<QString>>()> askForRejectionReason;
  // The quota in bytes after "Save"; none when dismissed.
  std::function<DialogTask<std::optional<qint64>>(AdminUserQuota)> askForQuota;
  // Runs the step once the page has been painted.
  std::function<void(std::function<void()>)> afterFrame;
  std::function<void(QString)> replaceLocation;
  std::function<void(QString)> pushLocation;
};

// One section: its data, the loading flag and the failure's text.
template <typename T>
struct AdminSection {
  T data{};
  bool loaded = false;  // a load has succeeded once
  quint64 version = 0;  // raised each time a load stores its data
  bool loading = true;
  std::optional<QString> failure;
  quint64 generation = 0;  // the newest load; older ones are dropped
};

class AdminScreenViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AdminScreenViewModel)

 public:
  enum class Section { moderation, applications, users };

  explicit AdminScreenViewModel(AdminScreenSeams seams, QObject* parent = nullptr);
  ~AdminScreenViewModel() override;

  // The role guard: reads the signed-in user. An administrator gets the
  // loads started once; anyone else is sent to "/feed" after the frame.
  // Returns whether the page is shown.
  bool guard();
  bool isAllowed() const;

  const AdminSection<PendingModeration>& moderation() const { return m_moderation; }
  const AdminSection<QList<TeacherApplication>>& applications() const { return m_applications; }
  const AdminSection<QList<AdminUserQuota>>& users() const { return m_users; }
  const QSet<QString>& busyKeys() const { return m_busy; }
  bool isBusy(const QString& key) const { return m_busy.contains(key); }

  // Fire-and-forget forms for the views.
  void loadAll() { m_tasks.launch(_loadAll(), QStringLiteral("load all")); }
  void reload(Section section);
  // Opens the pending video over the console, so that Back returns here.
  void review(const Video& video);
  void moderateVideo(const Video& video, bool approve);
  void moderatePost(const Post& post, bool approve);
  void reviewApplication(const TeacherApplication& application, bool approve);
  void updateRole(const AdminUserQuota& account, const QString& role);
  void editQuota(const AdminUserQuota& account);

  QCoro::Task<void> _loadAll();
  QCoro::Task<void> _loadModeration();
  QCoro::Task<void> _loadTeacherApplications();
  QCoro::Task<void> _loadUsers();
  // kind: "video" or "post".
  QCoro::Task<void> _moderate(QString kind, QString id, bool approve);
  QCoro::Task<void> _reviewTeacherApplication(TeacherApplication application, bool approve);
  QCoro::Task<void> _updateRole(AdminUserQuota account, QString role);
  QCoro::Task<void> _editQuota(AdminUserQuota account);

 Q_SIGNALS:
  void changed();
  void noticeRequested(const QString& text, AdminNoticeKind kind);

 private:
  template <typename T>
  quint64 beginLoad(AdminSection<T>& section);
  template <typename T>
  void finishLoad(AdminSection<T>& section);
  void setBusy(const QString& key, bool busy);
  void notify(const QString& text, AdminNoticeKind kind) { Q_EMIT noticeRequested(text, kind); }
  // The decisions and the quota change on copies of the service: they touch
  // nothing of the console, so that one confirmed in its dialog is sent when
  // the console closes while the dialog fades out.
  static QCoro::Task<void> sendModeration(AdminService service, QString kind, QString id, bool approve,
                                          std::optional<QString> reason);
  static QCoro::Task<void> sendApplicationDecision(AdminService service, QString userId, bool approve,
                                                   std::optional<QString> reason);
  static QCoro::Task<void> sendQuota(AdminService service, QString userId, qint64 bytes);
  // The same with the console there: busy marks, the notice and the reload.
  QCoro::Task<void> decide(QString kind, QString id, bool approve, std::optional<QString> reason);
  QCoro::Task<void> decideApplication(TeacherApplication application, bool approve,
                                      std::optional<QString> reason);
  QCoro::Task<void> applyQuota(AdminUserQuota account, qint64 bytes);

  AdminScreenSeams m_seams;
  AdminService m_service;
  AdminSection<PendingModeration> m_moderation;
  AdminSection<QList<TeacherApplication>> m_applications;
  AdminSection<QList<AdminUserQuota>> m_users;
  QSet<QString> m_busy;
  bool m_loadsStarted = false;
  bool m_leaving = false;
  TaskScope m_tasks{QStringLiteral("AdminScreenViewModel")};
};
