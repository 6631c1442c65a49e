/*
 * Loads the console's three sections and carries out the administrator's decisions, without
 * touching a widget. Each section holds its data with a loading flag, a failure text, a generation
 * that singles out the newest load and a version that rises with each successful one. The public
 * actions launch coroutines in m_tasks; these ask for a reason or quota through the seams where
 * needed, send the decision, report it with a notice and reload the sections it affects. The view
 * follows through `changed` and reads the state back.
 */
#include "ui/admin/admin_screen_view_model.h"

#include "core/auth/auth_provider.h"
#include "core/base/exceptions.h"

#include <QUrl>

AdminScreenViewModel::AdminScreenViewModel(AdminScreenSeams seams, QObject* parent)
    : QObject(parent), m_seams(std::move(seams)) {}

AdminScreenViewModel::~AdminScreenViewModel() = default;

// Without a signed-in user the answer is no.
bool AdminScreenViewModel::isAllowed() const {
  const auto& user = AuthProvider::instance().user();
  return user && user->isAdmin();
}

// Returns whether the console may be shown, and acts on the answer. The first loads start once per
// view model, so later calls do not fetch again. When access is refused, the redirect waits for
// the next frame, and m_leaving keeps repeated calls from scheduling a second one.
bool AdminScreenViewModel::guard() {
  if (isAllowed()) {
    // Only an administrator's token ever carries the administration reads.
    if (!m_loadsStarted) {
      m_loadsStarted = true;
      loadAll();
    }
    return true;
  }
  if (!m_leaving && m_seams.afterFrame) {
    m_leaving = true;
    m_seams.afterFrame([this, alive = m_tasks.alive()] {
      // The step may run after the view model is gone, so the liveness handle is tested before any
      // member is touched.
      if (!alive) return;
      // Cleared before navigating, so that a later refusal can schedule a redirect again.
      m_leaving = false;
      if (m_seams.replaceLocation) m_seams.replaceLocation(QStringLiteral("/feed"));
    });
  }
  return false;
}

// Marks a section as loading and returns the number of this load. Data from the previous load is
// kept; only the failure is cleared.
template <typename T>
quint64 AdminScreenViewModel::beginLoad(AdminSection<T>& section) {
  section.loading = true;
  section.failure.reset();
  Q_EMIT changed();
  return ++section.generation;
}

// Called after data, version or failure are in place, so the one signal shows the view a complete
// result.
template <typename T>
void AdminScreenViewModel::finishLoad(AdminSection<T>& section) {
  section.loading = false;
  Q_EMIT changed();
}

void AdminScreenViewModel::reload(Section section) {
  switch (section) {
    case Section::moderation:
      m_tasks.launch(_loadModeration(), QStringLiteral("load moderation"));
      return;
    case Section::applications:
      m_tasks.launch(_loadTeacherApplications(), QStringLiteral("load teacher applications"));
      return;
    case Section::users:
      m_tasks.launch(_loadUsers(), QStringLiteral("load users"));
      return;
  }
}

QCoro::Task<void> AdminScreenViewModel::_loadAll() {
  // Tasks start at once: the three reads run together.
  auto moderation = _loadModeration();
  auto applications = _loadTeacherApplications();
  auto users = _loadUsers();
  // Each load handles its own exceptions, so a failed section does not keep the others from
  // finishing. The task ends when the slowest of the three is done.
  co_await moderation;
  co_await applications;
  co_await users;
}

// A load that a newer one of its section replaced applies nothing, so the
// newest load decides both what is shown and when the spinner goes.
QCoro::Task<void> AdminScreenViewModel::_loadModeration() {
  const quint64 generation = beginLoad(m_moderation);
  try {
    auto request = m_service.getPendingModeration();
    PendingModeration queue = co_await m_tasks.guarded(std::move(request));
    // If loads 4 and 5 overlap, load 4 finds the generation at 5 and leaves without calling
    // finishLoad(), so the spinner stays until load 5 ends. The failure path makes the same test,
    // so an outdated error is dropped too.
    if (generation != m_moderation.generation) co_return;
    m_moderation.data = std::move(queue);
    m_moderation.loaded = true;
    // This number tells the view to fill its list again; a failed load leaves it unchanged.
    ++m_moderation.version;
  } catch (const std::exception& e) {
    if (generation != m_moderation.generation) co_return;
    m_moderation.failure = exceptionText(e);
  }
  finishLoad(m_moderation);
}

QCoro::Task<void> AdminScreenViewModel::_loadTeacherApplications() {
  const quint64 generation = beginLoad(m_applications);
  try {
    auto request = m_service.getTeacherApplications();
    QList<TeacherApplication> list = co_await m_tasks.guarded(std::move(request));
    if (generation != m_applications.generation) co_return;
    m_applications.data = std::move(list);
    m_applications.loaded = true;
    ++m_applications.version;
  } catch (const std::exception& e) {
    if (generation != m_applications.generation) co_return;
    m_applications.failure = exceptionText(e);
  }
  finishLoad(m_applications);
}

QCoro::Task<void> AdminScreenViewModel::_loadUsers() {
  const quint64 generation = beginLoad(m_users);
  try {
    auto request = m_service.getUsers();
    QList<AdminUserQuota> list = co_await m_tasks.guarded(std::move(request));
    if (generation != m_users.generation) co_return;
    m_users.data = std::move(list);
    m_users.loaded = true;
    ++m_users.version;
  } catch (const std::exception& e) {
    if (generation != m_users.generation) co_return;
    m_users.failure = exceptionText(e);
  }
  finishLoad(m_users);
}

// Keys have the form kind, colon, id, such as "video:17", so a video and a post with the same id
// do not share a mark. The signal lets the view rebuild the cards it shows.
void AdminScreenViewModel::setBusy(const QString& key, bool busy) {
  if (busy)
    m_busy.insert(key);
  else
    m_busy.remove(key);
  Q_EMIT changed();
}

void AdminScreenViewModel::review(const Video& video) {
  if (m_seams.pushLocation) {
    // The id is encoded to stay a single path segment: "a/b" becomes "a%2Fb".
    m_seams.pushLocation(QStringLiteral("/video/") + QString::fromLatin1(QUrl::toPercentEncoding(video.id)));
  }
}

// The coroutines behind this and the following actions take their arguments by value, since they
// go on after the caller's references may have ended.
void AdminScreenViewModel::moderateVideo(const Video& video, bool approve) {
  m_tasks.launch(_moderate(QStringLiteral("video"), video.id, approve), QStringLiteral("moderate video"));
}

void AdminScreenViewModel::moderatePost(const Post& post, bool approve) {
  m_tasks.launch(_moderate(QStringLiteral("post"), post.id, approve), QStringLiteral("moderate post"));
}

void AdminScreenViewModel::reviewApplication(const TeacherApplication& application, bool approve) {
  m_tasks.launch(_reviewTeacherApplication(application, approve), QStringLiteral("review application"));
}

void AdminScreenViewModel::updateRole(const AdminUserQuota& account, const QString& role) {
  m_tasks.launch(_updateRole(account, role), QStringLiteral("update role"));
}

void AdminScreenViewModel::editQuota(const AdminUserQuota& account) {
  m_tasks.launch(_editQuota(account), QStringLiteral("edit quota"));
}

// The reason and quota dialogs answer once they have faded out; the console
// may be gone by then. The decision confirmed is sent either way (on a copy
// of the service); the busy marks, notices and reloads need the console.

QCoro::Task<void> AdminScreenViewModel::_moderate(QString kind, QString id, bool approve) {
  // An approval needs no reason and is sent without a dialog.
  if (approve) {
    auto deciding = decide(kind, id, true, std::nullopt);
    co_await deciding;
    co_return;
  }
  // There are two continuations for the confirmed reason: the first works through this object,
  // while the second captures a copy of the service and no `this`, for a console that is gone.
  // Both take a plain QString, so a dismissed dialog has no value to pass on.
  auto deciding = TaskScope::afterDialog<std::optional<QString>>(
      m_tasks.alive(), m_seams.askForRejectionReason(),
      [this, kind, id](QString reason) { return decide(kind, id, false, reason); },
      [service = m_service, kind, id](QString reason) { return sendModeration(service, kind, id, false, reason); });
  co_await deciding;
}

QCoro::Task<void> AdminScreenViewModel::sendModeration(AdminService service, QString kind, QString id, bool approve,
                                                       std::optional<QString> reason) {
  // Any kind other than "video" is handled as a post. The reason is used for rejections only.
  const bool isVideo = kind == QLatin1String("video");
  QCoro::Task<void> call = approve ? (isVideo ? service.approveVideo(id) : service.approvePost(id))
                                   : (isVideo ? service.rejectVideo(id, reason) : service.rejectPost(id, reason));
  co_await call;
}

QCoro::Task<void> AdminScreenViewModel::decide(QString kind, QString id, bool approve, std::optional<QString> reason) {
  // The card is marked busy until the decision and the reload after it are over.
  const QString key = kind + QLatin1Char(':') + id;
  setBusy(key, true);
  try {
    auto sending = m_tasks.guarded(sendModeration(m_service, kind, id, approve, reason));
    co_await sending;
    notify(approve ? QStringLiteral("Submission approved") : QStringLiteral("Submission rejected"),
           AdminNoticeKind::info);
    // The reload keeps its own errors: if it fails after the decision was sent, the error panel
    // shows it and no "Moderation failed" notice appears.
    auto reload = _loadModeration();
    co_await reload;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Moderation failed: ") + exceptionText(e), AdminNoticeKind::info);
  }
  // Reached after success and after a caught exception alike; otherwise a failed decision would
  // leave the card busy.
  setBusy(key, false);
}

QCoro::Task<void> AdminScreenViewModel::_reviewTeacherApplication(TeacherApplication application, bool approve) {
  if (approve) {
    auto deciding = decideApplication(application, true, std::nullopt);
    co_await deciding;
    co_return;
  }
  // Same two continuations as in _moderate(). The second one needs just the user id, because it
  // shows no notice.
  auto deciding = TaskScope::afterDialog<std::optional<QString>>(
      m_tasks.alive(), m_seams.askForRejectionReason(),
      [this, application](QString reason) { return decideApplication(application, false, reason); },
      [service = m_service, userId = application.userId](QString reason) {
        return sendApplicationDecision(service, userId, false, reason);
      });
  co_await deciding;
}

QCoro::Task<void> AdminScreenViewModel::sendApplicationDecision(AdminService service, QString userId, bool approve,
                                                                std::optional<QString> reason) {
  QCoro::Task<void> call =
      approve ? service.approveTeacherApplication(userId) : service.rejectTeacherApplication(userId, reason);
  co_await call;
}

QCoro::Task<void> AdminScreenViewModel::decideApplication(TeacherApplication application, bool approve,
                                                          std::optional<QString> reason) {
  const QString key = QStringLiteral("teacher:") + application.userId;
  setBusy(key, true);
  try {
    auto sending = m_tasks.guarded(sendApplicationDecision(m_service, application.userId, approve, reason));
    co_await sending;
    notify(approve ? application.username + QStringLiteral(" is now a teacher")
                   : QStringLiteral("Teacher application rejected"),
           AdminNoticeKind::success);
    // The new role shows under "User quotas" as well.
    auto applications = _loadTeacherApplications();
    // Started before the first is awaited, so both reloads run together.
    auto users = _loadUsers();
    co_await applications;
    co_await users;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Could not review application: ") + exceptionText(e), AdminNoticeKind::error);
  }
  setBusy(key, false);
}

// Sets no busy mark. The users are reloaded after a success only; a failure gives a notice and
// leaves the loaded data as it was.
QCoro::Task<void> AdminScreenViewModel::_updateRole(AdminUserQuota account, QString role) {
  try {
    auto call = m_service.updateUserRole(account.userId, role);
    co_await m_tasks.guarded(std::move(call));
    // The wording knows two roles: "teacher" is announced as a verified teacher, and every other
    // value as a learner.
    notify(account.username + (role == QLatin1String("teacher") ? QStringLiteral(" is now a verified teacher")
                                                                 : QStringLiteral(" is now a learner")),
           AdminNoticeKind::info);
    auto reload = _loadUsers();
    co_await reload;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Could not update role: ") + exceptionText(e), AdminNoticeKind::info);
  }
}

// Asks for the new quota first; bytes arrive only if the dialog was confirmed. With the console
// alive applyQuota() sends them and reports, otherwise sendQuota() just sends them.
QCoro::Task<void> AdminScreenViewModel::_editQuota(AdminUserQuota account) {
  auto editing = TaskScope::afterDialog<std::optional<qint64>>(
      m_tasks.alive(), m_seams.askForQuota(account),
      [this, account](qint64 bytes) { return applyQuota(account, bytes); },
      [service = m_service, userId = account.userId](qint64 bytes) { return sendQuota(service, userId, bytes); });
  co_await editing;
}

// The service is taken by value, so the coroutine holds its own copy until the call has ended.
QCoro::Task<void> AdminScreenViewModel::sendQuota(AdminService service, QString userId, qint64 bytes) {
  auto call = service.updateVideoQuota(userId, bytes);
  co_await call;
}

QCoro::Task<void> AdminScreenViewModel::applyQuota(AdminUserQuota account, qint64 bytes) {
  try {
    auto sending = m_tasks.guarded(sendQuota(m_service, account.userId, bytes));
    co_await sending;
    notify(QStringLiteral("Video quota updated"), AdminNoticeKind::info);
    // The list is read again instead of being patched with `bytes`, so the cards show what the
    // service now returns.
    auto reload = _loadUsers();
    co_await reload;
  } catch (const std::exception& e) {
    notify(QStringLiteral("Could not update quota: ") + exceptionText(e), AdminNoticeKind::info);
  }
}
