#pragma once

// The screen of "/login" and "/register": it shows the view of the step that
// the service's authentication flow is on, sends the operations the user
// picks (and a few by itself), and completes the account once the flow
// succeeds.

#include "core/auth/auth_flow.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AuthCard;
class AuthPage;
class TextController;

class LoginScreen : public QWidget {
  Q_OBJECT

 public:
  // Deferred "skip" runs of the sign-in profile step before the screen stops
  // sending it by itself and lets the user continue by hand.
  static constexpr int kMaxDeferredSkips = 3;
  static constexpr const char* kUnusedPasswordNotice =
      "The service did not ask for a password, so the one you typed was not saved.";

  explicit LoginScreen(bool isRegistration, QWidget* parent = nullptr);
  ~LoginScreen() override;

  bool isRegistration() const { return m_isRegistration; }
  const std::optional<AuthFlowState>& flowState() const { return m_flowState; }
  const std::optional<QString>& busyOperation() const { return m_busyOperation; }
  const std::optional<QString>& errorText() const { return m_errorText; }
  bool isStarting() const { return m_isStarting; }
  bool isCompleting() const { return m_isCompleting; }
  AuthPage* page() const { return m_page; }
  AuthCard* card() const { return m_card; }
  // The key of the view now shown ("loading", "retry", a step name, ...).
  QString viewKey() const { return m_viewKey; }

  QString _titleForState() const;
  QString _descriptionForState() const;

  // The minimum of the password input of "submit_password", 8 when absent.
  static int minPasswordLength(const AuthFlowState& state);

 Q_SIGNALS:
  // Every navigation the screen makes (also followed on its router).
  void navigationRequested(const QString& location);

 private:
  struct Controllers;

  QCoro::Task<void> _startFlow();
  QCoro::Task<void> _run(QString operation, Json data = Json::object());
  QCoro::Task<AuthFlowState> _continueRegistration(AuthFlowState state);
  QCoro::Task<AuthFlowState> _skipLoginOnboarding(AuthFlowState state);
  QCoro::Task<void> _completeAuthentication();
  void startFlow();
  void run(const QString& operation, Json data = Json::object());
  void completeAuthentication();
  void navigate(const QString& location);
  void noticeUnusedRegistrationPassword();

  std::optional<QString> _fieldError(const QString& operation, const QString& input) const;
  bool _validateForm() const;
  bool isIdle() const { return !m_busyOperation.has_value(); }
  bool offers(const QString& operation) const;
  bool isBusyOn(const QString& operation) const { return m_busyOperation == operation; }

  // Draws the current state: the card's texts, and the view of the step
  // (rebuilt with a cross-fade when its key changes, refreshed otherwise).
  void redraw();
  void afterFrame();
  QString currentViewKey() const;
  QWidget* _buildState();
  void onRefresh(std::function<void()> refresher) { m_refreshers.push_back(std::move(refresher)); }

  QWidget* _buildIdentifierState();
  QWidget* _buildRegistrationState();
  QWidget* _buildMethodChooser();
  QWidget* _buildPasswordState(bool isNew);
  QWidget* _buildCodeState();
  QWidget* _buildMfaChooser();
  QWidget* _buildCredentialChooser();
  QWidget* _buildEmailOnboarding();
  QWidget* _buildRegistrationProfileState();
  QWidget* _buildProfileRetry();
  QWidget* _buildCompletionState();
  QWidget* _buildDeviceTrust();
  QWidget* _buildUnsupportedSecurityKeyState();
  QWidget* _buildFallbackState();
  QWidget* buildSpinner(const QString& key);
  QWidget* buildRestartButton(const QString& key, const QString& label);
  QWidget* _backButton();
  QWidget* textButton(const QString& text, const QString& operation, bool enabledWhileIdle = true);
  QWidget* switchModeLine(const QString& prompt, const QString& buttonText, const QString& location);

  const bool m_isRegistration;
  std::unique_ptr<Controllers> m_c;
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

  AuthCard* m_card = nullptr;
  AuthPage* m_page = nullptr;
  QString m_viewKey;
  std::vector<std::function<void()>> m_refreshers;
  bool m_afterFrameScheduled = false;
};
