#pragma once

// The state and the operations of the application to teach, without
// widgets. It works on the signed-in user of the AuthProvider: the four
// contact texts are filled from the user once per user id (what was typed
// survives later changes of the same user), the user is read again once in
// the panel's life, and submitting sends what the user edited over what the
// service holds at that moment and replaces the user with the service's
// answer. Notices go out with their kind, navigation as a location.

#include "core/auth/user.h"
#include "core/base/async.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

class TeacherApplicationPanelModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TeacherApplicationPanelModel)

 public:
  enum class Field { instagram, telegram, whatsapp, other };
  // What the status card shows: "approved", "pending", "rejected" or "none".
  struct Status {
    QString state;
    QString title;
    QString text;
  };

  static constexpr const char* kNoContact = "Add at least one contact method";
  static constexpr const char* kStudioLocation = "/teacher/dashboard";

  explicit TeacherApplicationPanelModel(QObject* parent = nullptr);
  ~TeacherApplicationPanelModel() override;

  const std::optional<User>& user() const;
  const QString& field(Field which) const { return m_fields.at(std::size_t(which)); }
  void setField(Field which, const QString& text);
  const std::optional<QString>& filledUserId() const { return m_filledUserId; }
  bool isRefreshed() const { return m_refreshed; }
  bool isSubmitting() const { return m_submitting; }

  // Fills the fields for a user not filled in before. Runs at creation and on
  // every change of the signed-in user; tells whether the fields changed.
  bool fill();
  // True once in the model's life, the first time a user is signed in: the
  // moment for the one refresh, which the panel runs after its first frame.
  bool takeRefreshTurn();
  // Has the signed-in user read again from the service.
  void refresh();
  QCoro::Task<void> _refresh();

  // True when one of the four fields holds more than blanks.
  bool _hasContact() const;
  // The Instagram field's check: the message when no field holds a contact.
  std::optional<QString> contactError() const;
  void submit();
  QCoro::Task<void> _submit();
  using Contacts = std::array<QString, 4>;
  // The request replaces all four contacts, and the fields were filled when
  // the account loaded, possibly long ago: a field the user left as it was
  // filled is sent as the account holds it now, so that a contact changed
  // on another device since stays. Gives what was sent.
  static QCoro::Task<Contacts> sendApplication(Contacts opened, Contacts edited);

  // The role "teacher" or "admin": the Studio button and no form.
  bool isTeacher() const;
  static Status statusOf(const User& user);
  QString formHeading() const;
  QString submitLabel() const;
  void openStudio();

 Q_SIGNALS:
  void changed();
  void fieldsFilled();
  void noticeRequested(const QString& text, bool success);
  void navigationRequested(const QString& location);

 private:
  Contacts m_fields;
  Contacts m_opened;  // what the fields were filled with
  std::optional<QString> m_filledUserId;
  bool m_refreshed = false;
  bool m_submitting = false;
  TaskScope m_tasks{QStringLiteral("TeacherApplicationPanelModel")};
};
