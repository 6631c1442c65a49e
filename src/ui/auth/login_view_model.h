#pragma once

// The state and the operations of the "/login" and "/register" screen,
// without widgets: the step of the service's authentication flow, the
// operation running, the error to show, the texts typed, the registration
// profile's choices, and the automation around the flow (registration
// answers the password step by itself, a sign-in skips the profile step, the
// account is completed once the flow succeeds). Every change emits changed().

#include "core/auth/auth_flow.h"
#include "core/auth/auth_provider.h"
#include "core/base/async.h"
#include "core/base/json_fwd.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class TextController;

class LoginViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LoginViewModel)

 public:
  // Deferred "skip" runs of the sign-in profile step before the screen stops
  // sending it by itself and lets the user continue by hand.
  static constexpr int kMaxDeferredSkips = 3;
  static constexpr const char* kUnusedPasswordNotice =
      "The service did not ask for a password, so the one you typed was not saved.";

  // The texts of the inputs; they outlive the views that show them.
  struct Texts {
    TextController* identifier;
    TextController* password;
    TextController* confirmPassword;
    TextController* code;
    TextController* username;
    TextController* firstName;
    TextController* lastName;
    TextController* instagram;
    TextController* telegram;
    TextController* whatsapp;
    TextController* otherContacts;
  };

  // The length limits of an input the service describes.
  struct Limits {
    int min;
    int max;
  };

  explicit LoginViewModel(bool isRegistration, QObject* parent = nullptr);
  ~LoginViewModel() override;

  bool isRegistration() const { return m_isRegistration; }
  const std::optional<AuthFlowState>& flowState() const { return m_flowState; }
  const std::optional<QString>& busyOperation() const { return m_busyOperation; }
  const std::optional<QString>& errorText() const { return m_errorText; }
  // The error the card shows: the screen's own, else the session's message.
  std::optional<QString> shownError() const;
  bool isStarting() const { return m_isStarting; }
  bool isCompleting() const { return m_isCompleting; }
  bool isIdle() const { return !m_busyOperation.has_value(); }
  bool isBusyOn(const QString& operation) const { return m_busyOperation == operation; }
  bool offers(const QString& operation) const;
  const Texts& texts() const { return m_texts; }
  QString studyLanguage() const { return m_studyLanguage; }
  QString translationLanguage() const { return m_translationLanguage; }
  bool applyAsTeacher() const { return m_applyAsTeacher; }

  QString _titleForState() const;
  QString _descriptionForState() const;
  // The key of the view the state asks for ("loading", "retry", a step, ...).
  QString viewKey() const;
  // The service's error on one input of one operation.
  std::optional<QString> _fieldError(const QString& operation, const QString& input) const;
  // Whether the identifier step asks for an e-mail address only.
  bool identifierIsEmail() const;
  // The user name limits of `operation` (3 to 50 when the service gives none).
  Limits usernameLimits(const QString& operation) const;
  // The minimum of the password input of "submit_password", 8 when absent.
  static int minPasswordLength(const AuthFlowState& state);

  // (Re)starts the flow from its first step.
  void startFlow();
  // Sends `operation` unless another one is running; without data it sends
  // an empty object.
  void run(const QString& operation);
  void run(const QString& operation, Json data);
  void submitIdentifier();
  // The password is not sent here: the registration automation answers the
  // service with it when it asks for one.
  void submitRegistration();
  void submitPassword();
  // Refuses a code that is not six characters long with an error.
  void submitCode();
  void resendCode();
  void submitEmail();
  void submitProfile();
  void completeAuthentication();
  void retryCompletion();
  void setStudyLanguage(const QString& code);
  void setTranslationLanguage(const QString& code);
  // Ignored while an operation runs.
  void setApplyAsTeacher(bool apply);

 Q_SIGNALS:
  void changed();
  void navigationRequested(const QString& location);
  // A message for the user that no view of the flow holds.
  void noticeRequested(const QString& text);

 private:
  QCoro::Task<void> _startFlow();
  QCoro::Task<void> _run(QString operation, Json data);
  QCoro::Task<AuthFlowState> _continueRegistration(AuthFlowState state);
  QCoro::Task<AuthFlowState> _skipLoginOnboarding(AuthFlowState state);
  QCoro::Task<void> _completeAuthentication();
  void applyReached(const AuthFlowState& reached);
  void noticeUnusedRegistrationPassword();
  void keepProfileUntilStored() const;
  CompletionProfile completionProfile() const;
  // Emits changed() and, once per turn of the event loop, looks at what the
  // state then asks for by itself.
  void notify();
  void afterChange();

  const bool m_isRegistration;
  Texts m_texts;
  std::optional<AuthFlowState> m_flowState;
  std::optional<QString> m_busyOperation;
  std::optional<QString> m_errorText;
  bool m_isStarting = true;
  bool m_isCompleting = false;
  QString m_studyLanguage = QStringLiteral("en");
  QString m_translationLanguage = QStringLiteral("fa");
  bool m_applyAsTeacher = false;
  // Whether the password typed at registration reached the service.
  bool m_registrationPasswordSent = false;
  bool m_passwordNoticeShown = false;
  int m_deferredSkips = 0;
  bool m_afterChangeScheduled = false;
  TaskScope m_tasks{QStringLiteral("LoginScreen")};
};
