/*
 * Keeps the four contact texts of the application and derives from the signed-in user the status,
 * labels and notices to show. AuthProvider owns the user, and its changes are passed on as
 * changed. m_fields follows the typing, while m_opened keeps the texts the form started from or
 * last sent; sending hands over both, so that edits can be told from untouched text. refresh and
 * submit start coroutines through m_tasks, and each coroutine step after a wait must expect that
 * the user has changed.
 */
#include "ui/settings/teacher_application_panel_model.h"

#include "core/auth/auth_provider.h"
#include "core/auth/auth_service.h"
#include "core/base/edit_merge.h"
#include "core/base/exceptions.h"

#include <algorithm>

TeacherApplicationPanelModel::TeacherApplicationPanelModel(QObject* parent) : QObject(parent) {
  connect(&AuthProvider::instance(), &AuthProvider::changed, this, [this] {
    // The texts are handed over before changed, so listeners rebuild with the fields already
    // right.
    if (fill()) Q_EMIT fieldsFilled();
    Q_EMIT changed();
  });
  fill();
}

TeacherApplicationPanelModel::~TeacherApplicationPanelModel() = default;

// Refers to the provider's own user, which may be replaced during a wait; _submit therefore copies
// the id and asks again afterwards.
const std::optional<User>& TeacherApplicationPanelModel::user() const { return AuthProvider::instance().user(); }

void TeacherApplicationPanelModel::setField(Field which, const QString& text) {
  m_fields.at(std::size_t(which)) = text;
}

bool TeacherApplicationPanelModel::fill() {
  const std::optional<User>& current = user();
  // Texts are loaded once per account, so a refresh of the same user doesn't overwrite unsent
  // typing. The id survives a sign-out: the same user signing in again finds the typed texts,
  // another user gets their own.
  if (!current || current->id == m_filledUserId) return false;
  m_filledUserId = current->id;
  m_fields = {current->teacherInstagram.value_or(QString()), current->teacherTelegram.value_or(QString()),
              current->teacherWhatsapp.value_or(QString()), current->teacherOtherContacts.value_or(QString())};
  m_opened = m_fields;
  return true;
}

bool TeacherApplicationPanelModel::takeRefreshTurn() {
  // Without a user the turn isn't used up; once taken, it is gone for the life of this model.
  if (!user() || m_refreshed) return false;
  m_refreshed = true;
  return true;
}

void TeacherApplicationPanelModel::refresh() { m_tasks.launch(_refresh(), QStringLiteral("refresh the user")); }

QCoro::Task<void> TeacherApplicationPanelModel::_refresh() {
  // The provider replaces the user and notifies on success; a failure leaves
  // the user, and so the panel, as they were.
  auto refreshed = m_tasks.guarded(AuthProvider::instance().refreshUser());
  co_await refreshed;
}

bool TeacherApplicationPanelModel::_hasContact() const {
  // Text of blanks only doesn't count as a contact.
  return std::any_of(m_fields.begin(), m_fields.end(), [](const QString& text) { return !text.trimmed().isEmpty(); });
}

std::optional<QString> TeacherApplicationPanelModel::contactError() const {
  if (_hasContact()) return std::nullopt;
  return QString::fromLatin1(kNoContact);
}

void TeacherApplicationPanelModel::submit() { m_tasks.launch(_submit(), QStringLiteral("submit the application")); }

QCoro::Task<void> TeacherApplicationPanelModel::_submit() {
  // Checked here too, so the rules hold for a caller that skips the form check.
  if (m_submitting || !_hasContact() || !user()) co_return;
  const QString userId = user()->id;
  m_submitting = true;
  // Lets the button show its loading state before the wait begins.
  Q_EMIT changed();
  // A snapshot, because setField can change m_fields while the request runs.
  const Contacts edited = m_fields;
  std::optional<Contacts> sent;
  std::optional<QString> failure;
  try {
    auto request = m_tasks.guarded(sendApplication(m_opened, edited));
    sent = co_await request;
  } catch (const std::exception& e) {
    // Kept for later, so that failure and success both pass the account check below.
    failure = exceptionText(e);
  }
  // After a sign-out (or a switch of account) meanwhile the answer is no
  // longer this user's: nothing is said about it.
  if (user() && user()->id == userId) {
    if (failure) {
      Q_EMIT noticeRequested(QStringLiteral("Could not submit your application: ") + *failure, false);
    } else {
      // The fields show what the service holds now; a field typed in while
      // the application was on its way keeps what was typed.
      for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // If "@ann " was sent and is still there, it becomes the trimmed "@ann"; if it has become
        // "@anna" meanwhile, that stays.
        if (m_fields.at(i) == edited.at(i)) m_fields.at(i) = sent->at(i);
      }
      // The next submission compares against what was just sent, so text typed during the wait
      // counts as a new edit.
      m_opened = *sent;
      Q_EMIT fieldsFilled();
      Q_EMIT noticeRequested(QStringLiteral("Your teacher application was submitted for review."), true);
    }
  }
  // Reached after a failure or a change of account as well, so the form can't stay locked.
  m_submitting = false;
  Q_EMIT changed();
}

QCoro::Task<TeacherApplicationPanelModel::Contacts> TeacherApplicationPanelModel::sendApplication(Contacts opened,
                                                                                               Contacts edited) {
  const AuthService auth;
  auto read = auth.getCurrentUser();
  // Reads the user afresh, since the contacts may have been changed elsewhere after the form was
  // filled.
  const std::optional<User> current = co_await read;
  // Every text goes out trimmed; an empty one as "" rather than null.
  Contacts sent;
  for (std::size_t i = 0; i < sent.size(); ++i) sent.at(i) = edited.at(i).trimmed();
  if (current) {
    const Contacts held{current->teacherInstagram.value_or(QString()), current->teacherTelegram.value_or(QString()),
                        current->teacherWhatsapp.value_or(QString()),
                        current->teacherOtherContacts.value_or(QString())};
    // All three versions are compared trimmed, so added blanks alone don't count as an edit.
    // Without a user from the service this step is skipped and the typed texts go out.
    for (std::size_t i = 0; i < sent.size(); ++i)
      sent.at(i) = editedOr(opened.at(i).trimmed(), sent.at(i), held.at(i).trimmed());
  }
  TeacherContacts contacts;
  contacts.instagram = sent.at(std::size_t(Field::instagram));
  contacts.telegram = sent.at(std::size_t(Field::telegram));
  contacts.whatsapp = sent.at(std::size_t(Field::whatsapp));
  contacts.otherContacts = sent.at(std::size_t(Field::other));
  auto submit = AuthProvider::instance().submitTeacherApplication(std::move(contacts));
  co_await submit;
  co_return sent;
}

bool TeacherApplicationPanelModel::isTeacher() const {
  const std::optional<User>& current = user();
  return current && (current->isTeacher() || current->isAdmin());
}

TeacherApplicationPanelModel::Status TeacherApplicationPanelModel::statusOf(const User& user) {
  // The role outranks the stored status: a teacher whose application says "rejected" still gets
  // the approved card. A missing or unknown status ends as "none" below.
  const QString state = (user.isTeacher() || user.isAdmin()) ? QStringLiteral("approved")
                                                             : user.teacherApplicationStatus.value_or(QString());
  if (state == QLatin1String("approved"))
    return {state, QStringLiteral("Teacher account approved"), QStringLiteral("Your account can access Creator Studio.")};
  if (state == QLatin1String("pending")) {
    return {state, QStringLiteral("Application under review"),
            QStringLiteral("An admin will review your details. You can update them below while you wait.")};
  }
  if (state == QLatin1String("rejected")) {
    // A reason made of blanks counts as missing and gets the general advice.
    const QString reason = user.teacherApplicationRejectionReason.value_or(QString()).trimmed();
    return {state, QStringLiteral("Application needs an update"),
            reason.isEmpty() ? QStringLiteral("Review your details and submit the application again.") : reason};
  }
  return {QStringLiteral("none"), QStringLiteral("Teach with Quorvane"),
          QStringLiteral("Apply for a verified teacher account and Creator Studio access.")};
}

QString TeacherApplicationPanelModel::formHeading() const {
  const std::optional<User>& current = user();
  // Any stored status counts here, whereas submitLabel looks for "pending" only. A rejected
  // learner thus reads "Update your contact details" above "Submit application".
  return current && current->teacherApplicationStatus ? QStringLiteral("Update your contact details")
                                                      : QStringLiteral("Apply to become a teacher");
}

QString TeacherApplicationPanelModel::submitLabel() const {
  const std::optional<User>& current = user();
  return current && current->teacherApplicationStatus == QStringLiteral("pending")
             ? QStringLiteral("Update application")
             : QStringLiteral("Submit application");
}

// Only a request: the panel finds the router, which the model has no access to.
void TeacherApplicationPanelModel::openStudio() { Q_EMIT navigationRequested(QString::fromLatin1(kStudioLocation)); }
