#include "ui/auth/login_screen.h"

#include "ui/auth/login_screen_parts.h"

#include "core/auth/auth_provider.h"
#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/routing/router.h"
#include "ui/auth/auth_buttons.h"
#include "ui/auth/auth_page.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kProfile = QStringLiteral("profile");
const QString kSkip = QStringLiteral("skip");
const QString kSkippingKey = QStringLiteral("login-profile-skipping");

QString flowFailureText(const std::exception& error) { return exceptionText(error); }

}  // namespace

LoginScreen::LoginScreen(bool isRegistration, QWidget* parent)
    : QWidget(parent), m_isRegistration(isRegistration), m_c(std::make_unique<Controllers>(this)) {
  setObjectName(isRegistration ? QStringLiteral("register-screen") : QStringLiteral("login-screen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_card = new AuthCard(_titleForState(), _descriptionForState(), std::nullopt, nullptr);
  m_page = new AuthPage(m_card, !isRegistration);
  layout->addWidget(m_page);
  connect(&AuthProvider::instance(), &AuthProvider::changed, this, &LoginScreen::redraw);
  redraw();
  // The flow starts once the first frame (the spinner) has been shown.
  QTimer::singleShot(0, this, &LoginScreen::startFlow);
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::startFlow() {
  auto task = _startFlow();
  Q_UNUSED(task);
}

void LoginScreen::run(const QString& operation, Json data) {
  auto task = _run(operation, std::move(data));
  Q_UNUSED(task);
}

void LoginScreen::completeAuthentication() {
  auto task = _completeAuthentication();
  Q_UNUSED(task);
}

void LoginScreen::navigate(const QString& location) {
  Q_EMIT navigationRequested(location);
  if (Router* router = Router::of(this)) router->go(location);
}

QCoro::Task<void> LoginScreen::_startFlow() {
  QPointer<LoginScreen> self(this);
  m_isStarting = true;
  m_flowState.reset();
  m_errorText.reset();
  m_busyOperation.reset();
  m_isCompleting = false;
  m_deferredSkips = 0;
  redraw();
  std::optional<AuthFlowState> started;
  std::optional<QString> failure;
  try {
    auto start = AuthProvider::instance().startAuthFlow(m_isRegistration);
    started = co_await start;
  } catch (const std::exception& error) {
    failure = flowFailureText(error);
  } catch (...) {
    failure = QStringLiteral("Unknown error");
  }
  if (!self) co_return;
  if (started) {
    m_flowState = started;
    m_errorText = started->error;
  } else {
    m_errorText = failure;
  }
  m_isStarting = false;
  redraw();
}

QCoro::Task<void> LoginScreen::_run(QString operation, Json data) {
  if (!m_flowState || m_busyOperation) co_return;
  QPointer<LoginScreen> self(this);
  m_busyOperation = operation;
  m_errorText.reset();
  redraw();

  const AuthFlowState before = *m_flowState;
  const bool sendsTypedPassword = m_isRegistration && operation == QLatin1String("submit_password");
  std::optional<AuthFlowState> reached;
  std::optional<QString> failure;
  try {
    auto advance = AuthProvider::instance().advanceAuthFlow(before, operation, data);
    AuthFlowState next = co_await advance;
    if (!self) co_return;
    if (sendsTypedPassword && next.status < 400) m_registrationPasswordSent = true;
    auto registration = _continueRegistration(next);
    next = co_await registration;
    if (!self) co_return;
    auto onboarding = _skipLoginOnboarding(next);
    next = co_await onboarding;
    if (!self) co_return;
    reached = std::move(next);
  } catch (const std::exception& error) {
    failure = flowFailureText(error);
  } catch (...) {
    failure = QStringLiteral("Unknown error");
  }
  if (!self) co_return;
  if (!reached) {
    m_errorText = failure;
    m_busyOperation.reset();
    redraw();
    co_return;
  }
  if (reached->status >= 400 && reached->step == QLatin1String("email_code")) m_c->code->clear();
  if (reached->step != kProfile) m_deferredSkips = 0;
  m_flowState = reached;
  m_errorText = reached->error;
  m_busyOperation.reset();
  redraw();
  if (reached->isSuccess()) {
    noticeUnusedRegistrationPassword();
    completeAuthentication();
  }
}

QCoro::Task<AuthFlowState> LoginScreen::_continueRegistration(AuthFlowState state) {
  const QString password = m_c->password->text();
  if (!m_isRegistration || password.isEmpty()) co_return state;
  QPointer<LoginScreen> self(this);
  for (int sent = 0; sent < 4 && state.status < 400; ++sent) {
    if (state.step == QLatin1String("credential_method") && state.offers(QStringLiteral("choose_password"))) {
      auto choose = AuthProvider::instance().advanceAuthFlow(state, QStringLiteral("choose_password"));
      state = co_await choose;
    } else if (state.step == QLatin1String("new_password") &&
               state.offers(QStringLiteral("submit_password"))) {
      if (password.size() < minPasswordLength(state)) break;
      auto submit = AuthProvider::instance().advanceAuthFlow(state, QStringLiteral("submit_password"),
                                                             Json{{"password", password.toStdString()}});
      state = co_await submit;
      if (self && state.status < 400) m_registrationPasswordSent = true;
    } else {
      break;
    }
    if (!self) co_return state;
  }
  co_return state;
}

QCoro::Task<AuthFlowState> LoginScreen::_skipLoginOnboarding(AuthFlowState state) {
  if (m_isRegistration) co_return state;
  QPointer<LoginScreen> self(this);
  for (int sent = 0; sent < 4 && state.status < 400 && state.step == kProfile && state.offers(kSkip);
       ++sent) {
    auto skip = AuthProvider::instance().advanceAuthFlow(state, kSkip);
    state = co_await skip;
    if (!self) co_return state;
  }
  co_return state;
}

QCoro::Task<void> LoginScreen::_completeAuthentication() {
  if (m_isCompleting) co_return;
  if (m_isRegistration &&
      (m_c->firstName->text().trimmed().isEmpty() || m_c->lastName->text().trimmed().isEmpty())) {
    co_return;
  }
  m_isCompleting = true;
  QPointer<LoginScreen> self(this);
  // The completion view swaps its "Try again" for the spinner while this runs.
  redraw();

  CompletionProfile profile;
  if (m_isRegistration) {
    profile.firstName = m_c->firstName->text();
    profile.lastName = m_c->lastName->text();
    profile.studyLanguage = m_studyLanguage;
    profile.translationLanguage = m_translationLanguage;
    profile.applyAsTeacher = m_applyAsTeacher;
    if (m_applyAsTeacher) {
      profile.contacts.instagram = m_c->instagram->text().trimmed();
      profile.contacts.telegram = m_c->telegram->text().trimmed();
      profile.contacts.whatsapp = m_c->whatsapp->text().trimmed();
      profile.contacts.otherContacts = m_c->otherContacts->text().trimmed();
    }
  }
  bool completed = false;
  try {
    auto complete = AuthProvider::instance().completeAuthentication(profile);
    completed = co_await complete;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("LoginScreen: Completing the account failed"), error);
  }
  if (!self) co_return;
  if (completed) {
    navigate(QStringLiteral("/feed"));
    co_return;
  }
  m_errorText = AuthProvider::instance().authError();
  m_isCompleting = false;
  redraw();
}

void LoginScreen::noticeUnusedRegistrationPassword() {
  // The service decides whether it asks for a password; one typed at
  // registration and never asked for must not vanish without a word.
  if (!m_isRegistration || m_registrationPasswordSent || m_passwordNoticeShown) return;
  if (m_c->password->text().isEmpty()) return;
  m_passwordNoticeShown = true;
  GlassNotification::show(
      this, QString::fromLatin1(kUnusedPasswordNotice),
      GlassNotificationOptions{.type = GlassNotificationType::info, .duration = std::chrono::seconds(8)});
}

std::optional<QString> LoginScreen::_fieldError(const QString& operation, const QString& input) const {
  if (!m_flowState) return std::nullopt;
  const AuthFlowOperation* op = m_flowState->operation(operation);
  if (!op) return std::nullopt;
  const AuthFlowInput* in = op->input(input);
  if (!in) return std::nullopt;
  return in->error;
}

bool LoginScreen::_validateForm() const {
  QWidget* view = m_card->child();
  if (!view || !view->property("isForm").toBool()) return false;
  return AppForm::validate(view);
}

bool LoginScreen::offers(const QString& operation) const {
  return m_flowState && m_flowState->offers(operation);
}

int LoginScreen::minPasswordLength(const AuthFlowState& state) {
  const AuthFlowOperation* submit = state.operation(QStringLiteral("submit_password"));
  const AuthFlowInput* input = submit ? submit->input(QStringLiteral("password")) : nullptr;
  return input && input->minLength ? *input->minLength : 8;
}

QString LoginScreen::_titleForState() const {
  const QString step = m_flowState ? m_flowState->step : QString();
  if (step == QLatin1String("email_code")) return QStringLiteral("Check your email");
  if (step == QLatin1String("authenticator_code") || step == QLatin1String("authenticator_setup")) {
    return QStringLiteral("Enter your security code");
  }
  if (step == QLatin1String("password")) return QStringLiteral("Enter your password");
  if (step == QLatin1String("new_password")) return QStringLiteral("Create a secure password");
  if (step == QLatin1String("method")) return QStringLiteral("Choose how to sign in");
  if (step == QLatin1String("profile")) return QStringLiteral("Complete your profile");
  if (step == QLatin1String("success")) {
    return m_isRegistration ? QStringLiteral("Complete your profile") : QStringLiteral("Welcome back");
  }
  if (step == QLatin1String("device_trust")) return QStringLiteral("Trust this device?");
  return m_isRegistration ? QStringLiteral("Create your account") : QStringLiteral("Welcome back");
}

QString LoginScreen::_descriptionForState() const {
  const QString step = m_flowState ? m_flowState->step : QString();
  if (step == QLatin1String("email_code"))
    return QStringLiteral("Enter the six-digit passcode sent to your email.");
  if (step == QLatin1String("authenticator_code"))
    return QStringLiteral("Enter the code from your authenticator app.");
  if (step == QLatin1String("authenticator_setup")) {
    return QStringLiteral("Add the secret to your authenticator app, then enter its code.");
  }
  if (step == QLatin1String("new_password"))
    return QStringLiteral("Add a password to make future sign-ins faster.");
  if (step == QLatin1String("method")) {
    return QStringLiteral("Select one of the authentication methods available for your account.");
  }
  if (step == QLatin1String("registration")) {
    return QStringLiteral(
        "Start with your email, username, and a secure password. You will add profile details next.");
  }
  if (step == QLatin1String("profile"))
    return QStringLiteral("Complete the remaining profile details for your account.");
  if (step == QLatin1String("success")) {
    return m_isRegistration ? QStringLiteral("Confirm your Quorvane profile details.")
                            : QStringLiteral("Your sign-in is complete. Loading your account...");
  }
  return m_isRegistration ? QStringLiteral("Create your profile and secure your account.")
                          : QStringLiteral("Continue to your videos, vocabulary, and learning progress.");
}

QString LoginScreen::currentViewKey() const {
  if (m_isStarting) return QStringLiteral("loading");
  if (!m_flowState) return QStringLiteral("retry");
  const QString& step = m_flowState->step;
  static const QStringList known = {
      QStringLiteral("identifier"),         QStringLiteral("password"),
      QStringLiteral("new_password"),       QStringLiteral("email_code"),
      QStringLiteral("authenticator_code"), QStringLiteral("authenticator_setup"),
      QStringLiteral("security_key")};
  if (known.contains(step)) return step;
  if (step == QLatin1String("registration")) return QStringLiteral("registration-form");
  if (step == QLatin1String("method")) return QStringLiteral("method-chooser");
  if (step == QLatin1String("mfa_method")) return QStringLiteral("mfa-chooser");
  if (step == QLatin1String("credential_method")) return QStringLiteral("credential-chooser");
  if (step == QLatin1String("email")) return QStringLiteral("email-onboarding");
  if (step == kProfile) {
    if (m_isRegistration) return QStringLiteral("registration-profile-form");
    if (offers(kSkip) && m_deferredSkips < kMaxDeferredSkips) return kSkippingKey;
    return QStringLiteral("fallback-") + step;
  }
  if (step == QLatin1String("device_trust")) return QStringLiteral("device-trust");
  if (step == QLatin1String("error")) return QStringLiteral("flow-error");
  if (step == QLatin1String("success")) {
    return m_isRegistration ? QStringLiteral("registration-profile-retry") : QStringLiteral("login-complete");
  }
  return QStringLiteral("fallback-") + step;
}

void LoginScreen::redraw() {
  m_card->setTitle(_titleForState());
  m_card->setDescription(_descriptionForState());
  m_card->setErrorText(m_errorText ? m_errorText : AuthProvider::instance().sessionMessage());

  const QString key = currentViewKey();
  if (key != m_viewKey) {
    const bool animate = !m_viewKey.isEmpty();
    m_viewKey = key;
    m_refreshers.clear();
    QWidget* view = _buildState();
    view->setObjectName(key);
    m_card->setChild(view, animate);
  }
  for (const auto& refresh : m_refreshers) refresh();
  if (!m_afterFrameScheduled) {
    m_afterFrameScheduled = true;
    QTimer::singleShot(0, this, &LoginScreen::afterFrame);
  }
}

// Work that waits until the state has been drawn: the deferred "skip" of the
// sign-in profile step and the deferred completion of a sign-in.
void LoginScreen::afterFrame() {
  m_afterFrameScheduled = false;
  if (m_viewKey == kSkippingKey && isIdle() && m_flowState && m_flowState->step == kProfile) {
    ++m_deferredSkips;
    run(kSkip);
    return;
  }
  if (m_viewKey == QLatin1String("login-complete") && !m_isCompleting && !m_errorText)
    completeAuthentication();
}
