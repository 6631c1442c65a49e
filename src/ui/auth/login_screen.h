#pragma once

// The screen of "/login" and "/register": the view of its LoginViewModel. It
// shows the view of the step that the authentication flow is on, checks the
// fields of a form before the step runs, and follows the view-model's
// navigations.

#include "ui/auth/login_view_model.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppTextField;
class AuthCard;
class AuthPage;
class PrimaryAuthButton;
class QVBoxLayout;
class TextController;

class LoginScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxDeferredSkips = LoginViewModel::kMaxDeferredSkips;
  static constexpr const char* kUnusedPasswordNotice = LoginViewModel::kUnusedPasswordNotice;

  explicit LoginScreen(bool isRegistration, QWidget* parent = nullptr);
  ~LoginScreen() override;

  LoginViewModel* viewModel() const { return m_vm; }
  bool isRegistration() const { return m_vm->isRegistration(); }
  const std::optional<AuthFlowState>& flowState() const { return m_vm->flowState(); }
  const std::optional<QString>& busyOperation() const { return m_vm->busyOperation(); }
  const std::optional<QString>& errorText() const { return m_vm->errorText(); }
  bool isStarting() const { return m_vm->isStarting(); }
  bool isCompleting() const { return m_vm->isCompleting(); }
  AuthPage* page() const { return m_page; }
  AuthCard* card() const { return m_card; }
  // The key of the view now shown ("loading", "retry", a step name, ...).
  QString viewKey() const { return m_viewKey; }

 Q_SIGNALS:
  // Every navigation the screen makes (also followed on its router).
  void navigationRequested(const QString& location);

 private:
  // When a submit button runs its step.
  struct SubmitRule {
    bool validates = true;     // only once the view's fields pass their checks
    bool onlyWhenIdle = true;  // disabled while another operation runs
  };

  void navigate(const QString& location);
  void showNotice(const QString& text);
  bool _validateForm() const;

  // Draws the current state: the card's texts, and the view of the step
  // (rebuilt with a cross-fade when its key changes, refreshed otherwise).
  void redraw();
  QWidget* _buildState();
  void onRefresh(std::function<void()> refresher) { m_refreshers.push_back(std::move(refresher)); }
  // Pressed, `button` runs `step` (after the form's checks when the rule
  // says so); it spins while `operation` runs.
  void bindSubmit(PrimaryAuthButton* button, const QString& operation, std::function<void()> step,
                  SubmitRule rule);
  void bindSubmit(PrimaryAuthButton* button, const QString& operation, std::function<void()> step);
  // A button of a flow operation without input: shown when offered.
  void bindChoice(PrimaryAuthButton* button, const QString& operation);

  QWidget* _buildIdentifierState();
  QWidget* _buildRegistrationState();
  QWidget* _buildMethodChooser();
  QWidget* _buildPasswordState(bool isNew);
  QWidget* _buildCodeState();
  QWidget* _buildMfaChooser();
  QWidget* _buildCredentialChooser();
  QWidget* _buildEmailOnboarding();
  QWidget* _buildRegistrationProfileState();
  // The parts of the registration profile form, each added to `form`.
  void _addProfileUsername(QVBoxLayout* form);
  void _addProfileNames(QVBoxLayout* form);
  void _addLanguageChoice(QVBoxLayout* form);
  void _addTeacherApplication(QVBoxLayout* form);
  QWidget* _buildProfileRetry();
  QWidget* _buildCompletionState();
  QWidget* _buildDeviceTrust();
  QWidget* _buildUnsupportedSecurityKeyState();
  QWidget* _buildFallbackState();
  // A column with the views' spacing; a form's fields are checked on submit.
  static QWidget* column(QWidget*& view, bool isForm = false);
  static QVBoxLayout* layoutOf(QWidget* view);
  QWidget* buildSpinner(const QString& key);
  QWidget* buildRestartButton(const QString& key, const QString& label);
  QWidget* _backButton();
  QWidget* textButton(const QString& text, const QString& operation, bool enabledWhileIdle = true);
  QWidget* switchModeLine(const QString& prompt, const QString& buttonText, const QString& location);
  AppTextField* usernameField(const QString& operation);
  AppTextField* nameField(const QString& label, TextController* controller, const QString& key,
                          const QString& emptyMessage, bool decorated);

  LoginViewModel* m_vm;
  AuthCard* m_card = nullptr;
  AuthPage* m_page = nullptr;
  QString m_viewKey;
  std::vector<std::function<void()>> m_refreshers;
};
