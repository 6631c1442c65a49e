/*
 * Runs sign-in and registration as a flow led by the service: startFlow() fetches the first state,
 * run() sends an operation for the current one, and viewKey() with the title and description turns
 * the result into what is shown. Requests are coroutines, and m_busyOperation lets one user
 * operation through at a time. Changes are announced by notify(), which also queues afterChange()
 * for work that has to follow a redraw. Typed text stays in shared controllers, so a registration
 * password can be sent several steps after it was entered. A successful flow passes to
 * completeAuthentication(), which ends in a request to navigate to the feed.
 */
#include "ui/auth/login_view_model.h"

#include "core/auth/pending_profile.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "ui/kit/text_controller.h"

#include <QStringList>
#include <QTimer>

namespace {

const QString kProfile = QStringLiteral("profile");
const QString kSkip = QStringLiteral("skip");
// Returned by viewKey() and compared in afterChange(); LoginScreen::_buildState() tests for the
// same text, so a change here must be made there too.
const QString kSkippingKey = QStringLiteral("login-profile-skipping");

}  // namespace

// The controllers are children of the view model and are destroyed with it; the views only borrow
// them.
LoginViewModel::LoginViewModel(bool isRegistration, QObject* parent)
    : QObject(parent),
      m_isRegistration(isRegistration),
      m_texts{new TextController(this), new TextController(this), new TextController(this),
              new TextController(this), new TextController(this), new TextController(this),
              new TextController(this), new TextController(this), new TextController(this),
              new TextController(this), new TextController(this)} {
  // Changes in the provider are passed on as changes of this object, because shownError() falls
  // back to the provider's session message.
  connect(&AuthProvider::instance(), &AuthProvider::changed, this, &LoginViewModel::notify);
}

LoginViewModel::~LoginViewModel() = default;

void LoginViewModel::notify() {
  Q_EMIT changed();
  // The flag merges a burst of notifications into one queued pass. The zero timer runs it once
  // control is back in the event loop, and not at all if this object has been destroyed by then.
  if (!m_afterChangeScheduled) {
    m_afterChangeScheduled = true;
    QTimer::singleShot(0, this, &LoginViewModel::afterChange);
  }
}

// Work that waits until the state has been shown: the deferred "skip" of the
// sign-in profile step and the deferred completion of a sign-in.
void LoginViewModel::afterChange() {
  // Cleared before any work, so that a notify() caused by the operation started below can queue
  // the next pass.
  m_afterChangeScheduled = false;
  const QString key = viewKey();
  if (key == kSkippingKey && isIdle() && m_flowState && m_flowState->step == kProfile) {
    // Counted before sending, so even a skip that fails uses up one try. When the count reaches
    // kMaxDeferredSkips, viewKey() stops returning the skipping key and this branch ends.
    ++m_deferredSkips;
    run(kSkip);
    return;
  }
  // The error test keeps a completion that failed with a message from restarting itself on each
  // notification; retryCompletion() clears the error to allow another try.
  if (key == QLatin1String("login-complete") && !m_isCompleting && !m_errorText) completeAuthentication();
}

// ------------------------------------------------------------------ the flow

void LoginViewModel::startFlow() { m_tasks.launch(_startFlow(), QStringLiteral("Starting the flow")); }

void LoginViewModel::run(const QString& operation) { run(operation, Json::object()); }

void LoginViewModel::run(const QString& operation, Json data) {
  m_tasks.launch(_run(operation, std::move(data)), QStringLiteral("Sending ") + operation);
}

void LoginViewModel::completeAuthentication() {
  m_tasks.launch(_completeAuthentication(), QStringLiteral("Completing the account"));
}

// Clears the previous flow before the first notify(), so the screen goes straight to "loading".
// Text already typed is kept. On failure m_flowState stays empty, which viewKey() turns into the
// "retry" view.
QCoro::Task<void> LoginViewModel::_startFlow() {
  m_isStarting = true;
  m_flowState.reset();
  m_errorText.reset();
  m_busyOperation.reset();
  m_isCompleting = false;
  m_deferredSkips = 0;
  notify();
  std::optional<AuthFlowState> started;
  std::optional<QString> failure;
  try {
    auto start = m_tasks.guarded(AuthProvider::instance().startAuthFlow(m_isRegistration));
    started = co_await start;
  } catch (const std::exception& error) {
    failure = exceptionText(error);
  }
  if (started) {
    m_flowState = started;
    // A start that succeeds can still carry an error from the service, which is shown along with
    // the state.
    m_errorText = started->error;
  } else {
    m_errorText = failure;
  }
  m_isStarting = false;
  notify();
}

// Both parameters are taken by value: the coroutine outlives the call that launched it, and
// references could dangle after the first co_await.
QCoro::Task<void> LoginViewModel::_run(QString operation, Json data) {
  // Without a state there is nothing to advance, and during a request the new operation is
  // dropped, not queued. No co_await lies between this test and the assignment below, so two quick
  // clicks cannot both pass.
  if (!m_flowState || m_busyOperation) co_return;
  m_busyOperation = operation;
  m_errorText.reset();
  notify();

  // A copy, because startFlow() can reset m_flowState while this coroutine is suspended.
  const AuthFlowState before = *m_flowState;
  const bool sendsTypedPassword = m_isRegistration && operation == QLatin1String("submit_password");
  std::optional<AuthFlowState> reached;
  std::optional<QString> failure;
  try {
    auto advance = m_tasks.guarded(AuthProvider::instance().advanceAuthFlow(before, operation, data));
    AuthFlowState next = co_await advance;
    // Only an answer below 400 counts as sent; after a refusal the notice about an unused password
    // remains possible.
    if (sendsTypedPassword && next.status < 400) m_registrationPasswordSent = true;
    // Both follow-ups are awaited in every mode, but each returns its input unchanged in the mode
    // it is not meant for, so at most one sends anything.
    auto registration = _continueRegistration(next);
    next = co_await registration;
    auto onboarding = _skipLoginOnboarding(next);
    next = co_await onboarding;
    // Set only after the follow-ups have finished. If any request throws, m_flowState keeps the
    // state from before the operation and the user sees the error there.
    reached = std::move(next);
  } catch (const std::exception& error) {
    failure = exceptionText(error);
  }
  if (!reached) {
    m_errorText = failure;
    m_busyOperation.reset();
    notify();
    co_return;
  }
  applyReached(*reached);
}

void LoginViewModel::applyReached(const AuthFlowState& reached) {
  // A refused passcode is cleared so the next one can be typed at once; codes of the authenticator
  // steps are left in place.
  if (reached.status >= 400 && reached.step == QLatin1String("email_code")) m_texts.code->clear();
  // Leaving the profile step restores the full allowance of deferred skips.
  if (reached.step != kProfile) m_deferredSkips = 0;
  m_flowState = reached;
  m_errorText = reached.error;
  m_busyOperation.reset();
  notify();
  // Runs after notify(), so the success state is announced first. The pass queued by that notify()
  // also looks for "login-complete", and m_isCompleting keeps it from starting a second
  // completion.
  if (reached.isSuccess()) {
    noticeUnusedRegistrationPassword();
    completeAuthentication();
  }
}

// Answers the password steps of a registration for the user. For example, "credential_method" is
// answered with choose_password, the "new_password" that follows with the typed password, and the
// next step ends the loop and is shown. Four requests at most are sent, and a status of 400 or
// more stops it early.
QCoro::Task<AuthFlowState> LoginViewModel::_continueRegistration(AuthFlowState state) {
  const QString password = m_texts.password->text();
  if (!m_isRegistration || password.isEmpty()) co_return state;
  for (int sent = 0; sent < 4 && state.status < 400; ++sent) {
    if (state.step == QLatin1String("credential_method") && state.offers(QStringLiteral("choose_password"))) {
      auto choose =
          m_tasks.guarded(AuthProvider::instance().advanceAuthFlow(state, QStringLiteral("choose_password")));
      state = co_await choose;
    } else if (state.step == QLatin1String("new_password") &&
               state.offers(QStringLiteral("submit_password"))) {
      // A password of 8 characters against a minimum of 12 is not sent; the user gets the
      // "new_password" view instead.
      if (password.size() < minPasswordLength(state)) break;
      auto submit = m_tasks.guarded(AuthProvider::instance().advanceAuthFlow(
          state, QStringLiteral("submit_password"), Json{{"password", password.toStdString()}}));
      state = co_await submit;
      if (state.status < 400) m_registrationPasswordSent = true;
    } else {
      break;
    }
  }
  co_return state;
}

// Passes over the profile step at sign-in while the service offers "skip", at most four times. If
// the step is still there afterwards, viewKey() and afterChange() carry on with the deferred
// skips.
QCoro::Task<AuthFlowState> LoginViewModel::_skipLoginOnboarding(AuthFlowState state) {
  if (m_isRegistration) co_return state;
  for (int sent = 0; sent < 4 && state.status < 400 && state.step == kProfile && state.offers(kSkip);
       ++sent) {
    auto skip = m_tasks.guarded(AuthProvider::instance().advanceAuthFlow(state, kSkip));
    state = co_await skip;
  }
  co_return state;
}

// A sign-in yields a default profile, since it has nothing to add to the account. Contacts are
// copied only for a teacher application, so text left in those controllers after unticking it is
// not sent.
CompletionProfile LoginViewModel::completionProfile() const {
  CompletionProfile profile;
  if (!m_isRegistration) return profile;
  profile.firstName = m_texts.firstName->text();
  profile.lastName = m_texts.lastName->text();
  profile.studyLanguage = m_studyLanguage;
  profile.translationLanguage = m_translationLanguage;
  profile.applyAsTeacher = m_applyAsTeacher;
  if (m_applyAsTeacher) {
    profile.contacts.instagram = m_texts.instagram->text().trimmed();
    profile.contacts.telegram = m_texts.telegram->text().trimmed();
    profile.contacts.whatsapp = m_texts.whatsapp->text().trimmed();
    profile.contacts.otherContacts = m_texts.otherContacts->text().trimmed();
  }
  return profile;
}

QCoro::Task<void> LoginViewModel::_completeAuthentication() {
  if (m_isCompleting) co_return;
  // A registration without both names stops here silently, before m_isCompleting is set, so a
  // later call can still go through. Names made only of spaces count as missing.
  if (m_isRegistration &&
      (m_texts.firstName->text().trimmed().isEmpty() || m_texts.lastName->text().trimmed().isEmpty())) {
    co_return;
  }
  m_isCompleting = true;
  keepProfileUntilStored();
  // The completion view swaps its "Try again" for the spinner while this runs.
  notify();
  bool completed = false;
  try {
    auto complete = m_tasks.guarded(AuthProvider::instance().completeAuthentication(completionProfile()));
    completed = co_await complete;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("LoginScreen: Completing the account failed"), error);
  }
  if (completed) {
    // m_isCompleting stays true on success, which blocks another completion while the screen
    // navigates away. It is reset only on the failure path below.
    Q_EMIT navigationRequested(QStringLiteral("/feed"));
    co_return;
  }
  // Both a false result and an exception end up here; the exception's own text goes to the log,
  // and the user sees the provider's message.
  m_errorText = AuthProvider::instance().authError();
  m_isCompleting = false;
  notify();
}

// Until the account is known, what the user entered is kept under the
// e-mail address it registers with: the step that creates the account may
// land while its answer (and the session token) is lost, and the profile is
// then sent when that account signs in.
void LoginViewModel::keepProfileUntilStored() const {
  const CompletionProfile entered = completionProfile();
  if (!m_isRegistration || !entered.firstName || !entered.lastName) return;
  const QString first = entered.firstName->trimmed();
  const QString last = entered.lastName->trimmed();
  // An incomplete profile is not kept, and neither is one whose study and translation languages
  // are the same.
  if (first.isEmpty() || last.isEmpty() || m_studyLanguage == m_translationLanguage) return;
  pending_profile::keepForEmail(m_texts.identifier->text(),
                                RegistrationProfile{first, last, m_studyLanguage, m_translationLanguage,
                                                    m_applyAsTeacher, entered.contacts});
}

void LoginViewModel::noticeUnusedRegistrationPassword() {
  // The service decides whether it asks for a password; one typed at
  // registration and never asked for must not vanish without a word.
  if (!m_isRegistration || m_registrationPasswordSent || m_passwordNoticeShown) return;
  if (m_texts.password->text().isEmpty()) return;
  // Set before the signal, so the notice appears at most once for this view model.
  m_passwordNoticeShown = true;
  Q_EMIT noticeRequested(QString::fromLatin1(kUnusedPasswordNotice));
}

// ------------------------------------------------------- what the user does

void LoginViewModel::submitIdentifier() {
  run(QStringLiteral("submit_identifier"),
      Json{{"identifier", m_texts.identifier->text().trimmed().toStdString()}});
}

void LoginViewModel::submitRegistration() {
  run(QStringLiteral("submit_identifier"),
      Json{{"identifier", m_texts.identifier->text().trimmed().toStdString()},
           {"username", m_texts.username->text().trimmed().toStdString()}});
}

// The password is sent exactly as typed, unlike the identifier and user name, because surrounding
// spaces may belong to it.
void LoginViewModel::submitPassword() {
  run(QStringLiteral("submit_password"), Json{{"password", m_texts.password->text().toStdString()}});
}

void LoginViewModel::submitCode() {
  const QString typed = m_texts.code->text();
  // Only the length is checked here: "12345" sets the error without a request, while the service
  // judges the content of six characters.
  if (typed.size() != 6) {
    m_errorText = QStringLiteral("Enter the complete 6-digit code.");
    notify();
    return;
  }
  run(QStringLiteral("submit_code"), Json{{"code", typed.toStdString()}});
}

void LoginViewModel::resendCode() {
  m_texts.code->clear();
  run(QStringLiteral("resend_code"));
}

void LoginViewModel::submitEmail() {
  run(QStringLiteral("set_email"), Json{{"email", m_texts.identifier->text().trimmed().toStdString()}});
}

void LoginViewModel::submitProfile() {
  // Kept before the request goes out, because the account may be created even if the answer is
  // lost. While busy, run() would drop the operation, so nothing is stored either.
  if (isIdle()) keepProfileUntilStored();
  run(QStringLiteral("set_username"), Json{{"username", m_texts.username->text().trimmed().toStdString()}});
}

void LoginViewModel::retryCompletion() {
  m_errorText.reset();
  notify();
  completeAuthentication();
}

void LoginViewModel::setStudyLanguage(const QString& code) {
  m_studyLanguage = code;
  notify();
}

void LoginViewModel::setTranslationLanguage(const QString& code) {
  m_translationLanguage = code;
  notify();
}

// Ignored during a request, so the choice cannot change between keeping the profile and sending
// it.
void LoginViewModel::setApplyAsTeacher(bool apply) {
  if (!isIdle()) return;
  m_applyAsTeacher = apply;
  notify();
}

// ----------------------------------------------------------- what is shown

std::optional<QString> LoginViewModel::shownError() const {
  // An error of this flow takes precedence over the provider's session message.
  return m_errorText ? m_errorText : AuthProvider::instance().sessionMessage();
}

bool LoginViewModel::offers(const QString& operation) const {
  return m_flowState && m_flowState->offers(operation);
}

// Returns nullopt when the state, the operation or the input is absent, so a view may ask about
// operations the current step does not have.
std::optional<QString> LoginViewModel::_fieldError(const QString& operation, const QString& input) const {
  if (!m_flowState) return std::nullopt;
  const AuthFlowOperation* op = m_flowState->operation(operation);
  if (!op) return std::nullopt;
  const AuthFlowInput* in = op->input(input);
  if (!in) return std::nullopt;
  return in->error;
}

bool LoginViewModel::identifierIsEmail() const {
  const AuthFlowOperation* submit =
      m_flowState ? m_flowState->operation(QStringLiteral("submit_identifier")) : nullptr;
  const AuthFlowInput* input = submit ? submit->input(QStringLiteral("identifier")) : nullptr;
  return input && input->type == QLatin1String("email");
}

// Each limit falls back separately: a service that gives only a minimum of 5 results in 5 to 50.
LoginViewModel::Limits LoginViewModel::usernameLimits(const QString& operation) const {
  const AuthFlowOperation* op = m_flowState ? m_flowState->operation(operation) : nullptr;
  const AuthFlowInput* input = op ? op->input(QStringLiteral("username")) : nullptr;
  return Limits{input && input->minLength ? *input->minLength : 3,
                input && input->maxLength ? *input->maxLength : 50};
}

// Takes the state as a parameter because _continueRegistration() asks about states that are not
// yet stored in m_flowState.
int LoginViewModel::minPasswordLength(const AuthFlowState& state) {
  const AuthFlowOperation* submit = state.operation(QStringLiteral("submit_password"));
  const AuthFlowInput* input = submit ? submit->input(QStringLiteral("password")) : nullptr;
  return input && input->minLength ? *input->minLength : 8;
}

QString LoginViewModel::_titleForState() const {
  // Before the first state arrives the step is empty, matches nothing and gets the general title
  // for the mode, as do steps not listed.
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

QString LoginViewModel::_descriptionForState() const {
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

QString LoginViewModel::viewKey() const {
  // Tested first because _startFlow() empties m_flowState; otherwise the "retry" view would appear
  // while the flow is starting.
  if (m_isStarting) return QStringLiteral("loading");
  if (!m_flowState) return QStringLiteral("retry");
  const QString& step = m_flowState->step;
  // For these steps the name itself is the key; the others are mapped one by one below.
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
    // Shows the spinner while afterChange() sends the deferred skips. Once they are used up, or if
    // "skip" is not offered, the key becomes "fallback-profile".
    if (offers(kSkip) && m_deferredSkips < kMaxDeferredSkips) return kSkippingKey;
    return QStringLiteral("fallback-") + step;
  }
  if (step == QLatin1String("device_trust")) return QStringLiteral("device-trust");
  if (step == QLatin1String("error")) return QStringLiteral("flow-error");
  if (step == QLatin1String("success")) {
    return m_isRegistration ? QStringLiteral("registration-profile-retry") : QStringLiteral("login-complete");
  }
  // The step is part of the key, so two steps without a view of their own still get different
  // keys.
  return QStringLiteral("fallback-") + step;
}
