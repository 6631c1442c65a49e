// The views of LoginScreen, one per step kind. Each builder makes its widgets
// once and registers refreshers that apply the screen's state (enabled,
// busy, the service's errors) on every redraw while the view stays shown.

#include "ui/auth/login_screen.h"
#include "ui/kit/text_controller.h"

#include "ui/auth/auth_buttons.h"
#include "ui/auth/auth_fields.h"
#include "ui/auth/auth_page.h"
#include "ui/auth/auth_profile_widgets.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The pattern is a function-local static, so it is compiled on the first call and shared by later
// ones. Both anchors make it a whole-string test: "ann_1" matches, while "ann-1" and an empty
// string do not.
const QRegularExpression& usernamePattern() {
  static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_]+$"));
  return pattern;
}

// The button is created without a parent. Callers must add it to a layout already installed on a
// widget, which then takes ownership. An empty icon name leaves the button with text only.
StyledButton* makeTextButton(const QString& text, const QString& icon = QString()) {
  auto* button = new StyledButton(AppTheme::textButtonStyle(), text);
  if (!icon.isEmpty()) button->setIconName(icon, 18);
  return button;
}

// Keeps only the characters a user name may hold, as they are typed.
void restrictToUsernameCharacters(AppTextField* field) {
  // The field is also the connection's context object, so the connection ends with the field and
  // the captured pointer is never used after it.
  QObject::connect(field, &AppTextField::textChanged, field, [field](const QString& text) {
    QString kept = text;
    kept.remove(QRegularExpression(QStringLiteral("[^a-zA-Z0-9_]")));
    // Writing back only on a difference keeps this from looping: "jo-e" becomes "joe", and if that
    // raises textChanged again, the second pass finds nothing to remove and stops.
    if (kept != text) field->setText(kept);
  });
}

}  // namespace

// Hands the new view back through the reference as well as the return value; the builders here use
// the reference. Builders that collect typed fields pass true for isForm. The passcode view does
// not, and accordingly turns validation off in its submit rule.
QWidget* LoginScreen::column(QWidget*& view, bool isForm) {
  view = new QWidget();
  view->setProperty("isForm", isForm);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  return view;
}

// The cast is unchecked, so pass only views made by column(), which installs a QVBoxLayout. A
// holder such as the one from _backButton() has a horizontal layout and must not come here.
QVBoxLayout* LoginScreen::layoutOf(QWidget* view) { return static_cast<QVBoxLayout*>(view->layout()); }

// Chooses the builder from two inputs: the view key where the same step can look different, and
// the flow's step everywhere else. The key strings must stay equal to those
// LoginViewModel::viewKey() returns, or a state lands in the fallback view.
QWidget* LoginScreen::_buildState() {
  const QString key = m_viewKey;
  if (key == QLatin1String("loading")) return buildSpinner(key);
  if (key == QLatin1String("retry")) {
    QWidget* view;
    column(view);
    auto* retry = new PrimaryAuthButton(
        QStringLiteral("Try again"), [this] { m_vm->startFlow(); }, false, QStringLiteral("refresh"));
    retry->setObjectName(QStringLiteral("retry-button"));
    layoutOf(view)->addWidget(retry);
    return view;
  }
  // The dereference relies on the two returns above. The view model answers "loading" while
  // starting and "retry" when it holds no flow state, so a current key that is neither implies
  // that a state exists.
  const QString step = m_vm->flowState()->step;
  if (step == QLatin1String("identifier")) return _buildIdentifierState();
  if (step == QLatin1String("registration")) return _buildRegistrationState();
  if (step == QLatin1String("method")) return _buildMethodChooser();
  if (step == QLatin1String("password")) return _buildPasswordState(false);
  if (step == QLatin1String("new_password")) return _buildPasswordState(true);
  // These three steps share one view; its refresher shows the setup secret only when the state
  // carries one.
  if (step == QLatin1String("email_code") || step == QLatin1String("authenticator_code") ||
      step == QLatin1String("authenticator_setup")) {
    return _buildCodeState();
  }
  if (step == QLatin1String("mfa_method")) return _buildMfaChooser();
  if (step == QLatin1String("credential_method")) return _buildCredentialChooser();
  if (step == QLatin1String("email")) return _buildEmailOnboarding();
  // The "profile" and "success" steps are told apart by key, because their view depends on the
  // mode and on the skips already used. A sign-in profile step that may no longer be skipped
  // matches none of these tests and reaches the fallback at the end.
  if (key == QLatin1String("login-profile-skipping")) return buildSpinner(key);
  if (key == QLatin1String("registration-profile-form")) return _buildRegistrationProfileState();
  if (step == QLatin1String("device_trust")) return _buildDeviceTrust();
  if (step == QLatin1String("security_key")) return _buildUnsupportedSecurityKeyState();
  if (step == QLatin1String("error"))
    return buildRestartButton(key, QStringLiteral("Restart authentication"));
  if (key == QLatin1String("registration-profile-retry")) return _buildProfileRetry();
  if (key == QLatin1String("login-complete")) return _buildCompletionState();
  return _buildFallbackState();
}

// The key prefixes the object name, so "loading" yields "loading-spinner" and the spinners of
// different states can be told apart. No refresher is registered, since nothing here depends on
// the screen's state.
QWidget* LoginScreen::buildSpinner(const QString& key) {
  auto* view = new QWidget();
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 24, 0, 24);
  auto* ring = new ProgressRing(32, 3, AppColors::primary());
  ring->setObjectName(key + QStringLiteral("-spinner"));
  layout->addWidget(ring, 0, Qt::AlignCenter);
  return view;
}

// Shows one button that starts the whole flow over rather than repeating the last operation. The
// key names the button: "flow-error" becomes "flow-error-button".
QWidget* LoginScreen::buildRestartButton(const QString& key, const QString& label) {
  QWidget* view;
  column(view);
  auto* restart = new PrimaryAuthButton(
      label, [this] { m_vm->startFlow(); }, false, QStringLiteral("refresh"));
  restart->setObjectName(key + QStringLiteral("-button"));
  layoutOf(view)->addWidget(restart);
  return view;
}

// The button sits in a row whose stretch keeps it at the left. Visibility is set on the holder, so
// the whole row gives up its space when the flow does not offer "back".
QWidget* LoginScreen::_backButton() {
  auto* holder = new QWidget();
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  auto* back = makeTextButton(QStringLiteral("Back"), QStringLiteral("arrow_back"));
  back->setObjectName(QStringLiteral("back-button"));
  connect(back, &QAbstractButton::clicked, this, [this] { m_vm->run(QStringLiteral("back")); });
  row->addWidget(back);
  row->addStretch();
  onRefresh([this, holder, back] {
    holder->setVisible(m_vm->offers(QStringLiteral("back")));
    back->setEnabled(m_vm->isIdle());
  });
  return holder;
}

// The operation name has three uses: it names the widget ("skip" gives "skip-button"), it is what
// a click sends, and it decides whether the button is visible. Builders can therefore add buttons
// unconditionally and let the flow's offers pick the ones shown.
QWidget* LoginScreen::textButton(const QString& text, const QString& operation, bool enabledWhileIdle) {
  auto* button = makeTextButton(text);
  button->setObjectName(operation + QStringLiteral("-button"));
  connect(button, &QAbstractButton::clicked, this, [this, operation] { m_vm->run(operation); });
  onRefresh([this, button, operation, enabledWhileIdle] {
    button->setVisible(m_vm->offers(operation));
    // With enabledWhileIdle false the condition is always true, so the button stays clickable
    // during a request; LoginViewModel::_run() ignores such a click. With true, the button is
    // enabled only while the view model is idle.
    button->setEnabled(!enabledWhileIdle || m_vm->isIdle());
  });
  return button;
}

// The stretches on both sides centre the prompt and its button as a pair. A click moves to another
// location instead of sending a flow operation, so the refresher tests only for idleness and not
// for an offer.
QWidget* LoginScreen::switchModeLine(const QString& prompt, const QString& buttonText,
                                     const QString& location) {
  auto* holder = new QWidget();
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addStretch();
  row->addWidget(new TextView(prompt, TextStyles::body()), 0, Qt::AlignVCenter);
  auto* button = makeTextButton(buttonText);
  button->setObjectName(QStringLiteral("switch-mode-button"));
  connect(button, &QAbstractButton::clicked, this, [this, location] { navigate(location); });
  row->addWidget(button, 0, Qt::AlignVCenter);
  row->addStretch();
  onRefresh([this, button] { button->setEnabled(m_vm->isIdle()); });
  return holder;
}

QWidget* LoginScreen::_buildIdentifierState() {
  QWidget* view;
  column(view, true);
  // Read once while building: the label and the e-mail-only flag do not follow a later change of
  // the input's type until the view is built again.
  const bool isEmail = m_vm->identifierIsEmail();
  auto* email =
      new EmailField(m_vm->texts().identifier, m_vm->isIdle(), std::nullopt,
                     isEmail ? QStringLiteral("Email") : QStringLiteral("Email or username"), isEmail);
  email->setObjectName(QStringLiteral("identifier-field"));
  layoutOf(view)->addWidget(email);
  // No callback is given here; bindSubmit() below ties the button to its operation once the
  // refresher is in place.
  auto* proceed = new PrimaryAuthButton(QStringLiteral("Continue"), nullptr);
  proceed->setObjectName(QStringLiteral("continue-button"));
  layoutOf(view)->addWidget(proceed);
  layoutOf(view)->addWidget(
      m_vm->isRegistration() ? switchModeLine(QStringLiteral("Already have an account?"),
                                              QStringLiteral("Sign in"), QStringLiteral("/login"))
                             : switchModeLine(QStringLiteral("New to Quorvane?"),
                                              QStringLiteral("Create account"), QStringLiteral("/register")));
  // The error is looked up on every redraw and is nullopt when the service reports none, so an old
  // message goes away once a newer state arrives without it.
  onRefresh([this, email] {
    email->setEnabled(m_vm->isIdle());
    email->setErrorText(m_vm->_fieldError(QStringLiteral("submit_identifier"), QStringLiteral("identifier")));
  });
  bindSubmit(proceed, QStringLiteral("submit_identifier"), [this] { m_vm->submitIdentifier(); });
  return view;
}

// The limits come from the named operation's "username" input at build time, with 3 and 50
// standing in for values the service leaves out. The field writes into the shared username
// controller, from which the submit methods read.
AppTextField* LoginScreen::usernameField(const QString& operation) {
  const LoginViewModel::Limits limits = m_vm->usernameLimits(operation);
  auto* username = new AppTextField(AppTextField::Options{.label = QStringLiteral("Username"),
                                                          .leadingIcon = QStringLiteral("alternate_email"),
                                                          .maxLength = limits.max});
  bindField(username, m_vm->texts().username);
  restrictToUsernameCharacters(username);
  // The minimum is captured by value because the limits are a local that is gone when the
  // validator runs. Length is tested before the pattern, so with a minimum of 3 both an empty text
  // and "ab" get the length message. The maximum is left to the field's maxLength option.
  username->setValidator([minName = limits.min](const QString& text) -> std::optional<QString> {
    const QString trimmed = text.trimmed();
    if (trimmed.size() < minName) return QStringLiteral("Use at least %1 characters").arg(minName);
    if (!usernamePattern().match(trimmed).hasMatch())
      return QStringLiteral("Use only letters, numbers, or underscores");
    return std::nullopt;
  });
  return username;
}

// Collects e-mail, user name and password together, but its submit sends only the first two. The
// password waits in its controller until the flow asks for one, when
// LoginViewModel::_continueRegistration() sends it.
QWidget* LoginScreen::_buildRegistrationState() {
  QWidget* view;
  column(view, true);
  auto* email =
      new EmailField(m_vm->texts().identifier, m_vm->isIdle(), std::nullopt, QStringLiteral("Email"), true);
  email->setObjectName(QStringLiteral("registration-email"));
  layoutOf(view)->addWidget(email);

  AppTextField* username = usernameField(QStringLiteral("submit_identifier"));
  username->setObjectName(QStringLiteral("registration-username"));
  layoutOf(view)->addWidget(username);

  // The minimum is a fixed 8 because the password is not part of this step's operation. The
  // service's own minimum is checked later, before the password is sent.
  auto* password =
      new PasswordField(m_vm->texts().password, m_vm->isIdle(), std::nullopt, QStringLiteral("Password"), 8);
  password->setObjectName(QStringLiteral("registration-password"));
  layoutOf(view)->addWidget(password);
  // The last argument is the first field's controller, which gives the confirmation field the text
  // to compare with.
  auto* confirm = new PasswordField(m_vm->texts().confirmPassword, m_vm->isIdle(), std::nullopt,
                                    QStringLiteral("Confirm password"), 8, m_vm->texts().password);
  confirm->setObjectName(QStringLiteral("registration-confirm-password"));
  layoutOf(view)->addWidget(confirm);

  auto* create = new PrimaryAuthButton(QStringLiteral("Create account"), nullptr);
  create->setObjectName(QStringLiteral("create-account-button"));
  layoutOf(view)->addWidget(create);
  layoutOf(view)->addWidget(switchModeLine(QStringLiteral("Already have an account?"),
                                           QStringLiteral("Sign in"), QStringLiteral("/login")));

  onRefresh([this, email, username, password, confirm] {
    // The casts give the braced list a single element type; with the fields' differing pointer
    // types the loop's list could not be deduced.
    for (QWidget* field : {static_cast<QWidget*>(email), static_cast<QWidget*>(username),
                           static_cast<QWidget*>(password), static_cast<QWidget*>(confirm)}) {
      field->setEnabled(m_vm->isIdle());
    }
    email->setErrorText(m_vm->_fieldError(QStringLiteral("submit_identifier"), QStringLiteral("identifier")));
    username->setErrorText(
        m_vm->_fieldError(QStringLiteral("submit_identifier"), QStringLiteral("username")));
  });
  bindSubmit(create, QStringLiteral("submit_identifier"), [this] { m_vm->submitRegistration(); });
  return view;
}

QWidget* LoginScreen::_buildMethodChooser() {
  QWidget* view;
  column(view);
  auto* password =
      new PrimaryAuthButton(QStringLiteral("Use password"), nullptr, false, QStringLiteral("password"));
  password->setObjectName(QStringLiteral("choose_password-button"));
  auto* email =
      new PrimaryAuthButton(QStringLiteral("Email me a passcode"), nullptr, false, QStringLiteral("mail"));
  email->setObjectName(QStringLiteral("choose_email_code-button"));
  layoutOf(view)->addWidget(password);
  layoutOf(view)->addWidget(email);
  layoutOf(view)->addWidget(_backButton());
  // The choices were created without callbacks, so these two calls are what connect them to the
  // operations. Each operation name is the button's object name without "-button".
  bindChoice(password, QStringLiteral("choose_password"));
  bindChoice(email, QStringLiteral("choose_email_code"));
  return view;
}

// Serves both "password" and "new_password": the labels and the confirmation field differ, while
// the operation sent is submit_password in both cases. A flow state must exist, as it is
// dereferenced for the minimum length.
QWidget* LoginScreen::_buildPasswordState(bool isNew) {
  QWidget* view;
  column(view, true);
  const int minLength = LoginViewModel::minPasswordLength(*m_vm->flowState());
  auto* password =
      new PasswordField(m_vm->texts().password, m_vm->isIdle(), std::nullopt,
                        isNew ? QStringLiteral("New password") : QStringLiteral("Password"), minLength);
  password->setObjectName(QStringLiteral("password-field"));
  layoutOf(view)->addWidget(password);
  // Stays null when an existing password is entered, which is why the refresher tests it before
  // use.
  PasswordField* confirm = nullptr;
  if (isNew) {
    confirm = new PasswordField(m_vm->texts().confirmPassword, m_vm->isIdle(), std::nullopt,
                                QStringLiteral("Confirm password"), minLength, m_vm->texts().password);
    confirm->setObjectName(QStringLiteral("confirm-password-field"));
    layoutOf(view)->addWidget(confirm);
  }
  auto* submit =
      new PrimaryAuthButton(isNew ? QStringLiteral("Save password") : QStringLiteral("Sign in"), nullptr);
  submit->setObjectName(QStringLiteral("submit_password-button"));
  layoutOf(view)->addWidget(submit);
  // Recovery and skipping are added for both variants; each button hides itself when the current
  // state does not offer its operation.
  layoutOf(view)->addWidget(
      textButton(QStringLiteral("Forgot your password?"), QStringLiteral("recover_password"), false));
  layoutOf(view)->addWidget(textButton(QStringLiteral("Skip for now"), QStringLiteral("skip"), false));
  layoutOf(view)->addWidget(_backButton());
  onRefresh([this, password, confirm] {
    password->setEnabled(m_vm->isIdle());
    password->setErrorText(m_vm->_fieldError(QStringLiteral("submit_password"), QStringLiteral("password")));
    if (confirm) confirm->setEnabled(m_vm->isIdle());
  });
  bindSubmit(submit, QStringLiteral("submit_password"), [this] { m_vm->submitPassword(); });
  return view;
}

// Builds the widgets for all three code steps once and leaves the differences to the refresher, so
// the secret block exists even when only a passcode is needed.
QWidget* LoginScreen::_buildCodeState() {
  QWidget* view;
  column(view);
  auto* secretBlock = new QWidget();
  auto* secretColumn = new QVBoxLayout(secretBlock);
  secretColumn->setContentsMargins(0, 0, 0, 0);
  secretColumn->setSpacing(6);
  secretColumn->addWidget(
      new TextView(QStringLiteral("Add this secret to your authenticator app:"), TextStyles::body()));
  auto* secret = new QLabel();
  secret->setObjectName(QStringLiteral("setup-secret"));
  // Plain text keeps QLabel from guessing at markup in a value supplied by the service, so the
  // secret is shown character for character. The interaction flags below let the user select and
  // copy it.
  secret->setTextFormat(Qt::PlainText);
  secret->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  secret->setFont(TextStyles::titleMedium().bold().font());
  secret->setStyleSheet(QStringLiteral("color: white;"));
  secretColumn->addWidget(secret);
  layoutOf(view)->addWidget(secretBlock);

  auto* code = new PasscodeField(m_vm->texts().code, m_vm->isIdle(), std::nullopt);
  layoutOf(view)->addWidget(code);
  auto* verify = new PrimaryAuthButton(QStringLiteral("Verify code"), nullptr);
  verify->setObjectName(QStringLiteral("submit_code-button"));
  layoutOf(view)->addWidget(verify);

  auto* resend = makeTextButton(QStringLiteral("Resend passcode"));
  resend->setObjectName(QStringLiteral("resend_code-button"));
  // Connected straight to the view model, because resending also has to clear the typed code,
  // which a plain run() of the operation would not do.
  connect(resend, &QAbstractButton::clicked, m_vm, &LoginViewModel::resendCode);
  layoutOf(view)->addWidget(resend);
  layoutOf(view)->addWidget(
      textButton(QStringLiteral("Use a security key instead"), QStringLiteral("choose_security_key"), false));
  layoutOf(view)->addWidget(_backButton());

  onRefresh([this, secretBlock, secret, code, resend] {
    secretBlock->setVisible(m_vm->flowState()->setupSecret.has_value());
    // Without a secret the label is emptied, so one shown earlier does not linger in the hidden
    // block.
    secret->setText(m_vm->flowState()->setupSecret.value_or(QString()));
    code->setInputEnabled(m_vm->isIdle());
    code->setErrorText(m_vm->_fieldError(QStringLiteral("submit_code"), QStringLiteral("code")));
    resend->setVisible(m_vm->offers(QStringLiteral("resend_code")));
    resend->setEnabled(m_vm->isIdle());
  });
  // The passcode view is no form: the view-model checks the code's length.
  bindSubmit(
      verify, QStringLiteral("submit_code"), [this] { m_vm->submitCode(); }, SubmitRule{.validates = false});
  return view;
}

// Offers a single second factor. Skipping and going back appear only if the flow allows them, so
// the service decides whether this step is optional.
QWidget* LoginScreen::_buildMfaChooser() {
  QWidget* view;
  column(view);
  auto* authenticator = new PrimaryAuthButton(QStringLiteral("Use an authenticator app"), nullptr, false,
                                              QStringLiteral("password"));
  authenticator->setObjectName(QStringLiteral("choose_authenticator-button"));
  layoutOf(view)->addWidget(authenticator);
  layoutOf(view)->addWidget(textButton(QStringLiteral("Skip for now"), QStringLiteral("skip"), false));
  layoutOf(view)->addWidget(_backButton());
  bindChoice(authenticator, QStringLiteral("choose_authenticator"));
  return view;
}

// Sends the same choose_password operation as the sign-in method chooser, but for a different
// step. A registration with a typed password normally passes this step without showing it, since
// _continueRegistration() makes the choice itself.
QWidget* LoginScreen::_buildCredentialChooser() {
  QWidget* view;
  column(view);
  auto* create =
      new PrimaryAuthButton(QStringLiteral("Create a password"), nullptr, false, QStringLiteral("password"));
  create->setObjectName(QStringLiteral("choose_password-button"));
  layoutOf(view)->addWidget(create);
  layoutOf(view)->addWidget(
      textButton(QStringLiteral("Continue without a password"), QStringLiteral("skip"), false));
  layoutOf(view)->addWidget(_backButton());
  bindChoice(create, QStringLiteral("choose_password"));
  return view;
}

// Edits the same identifier controller as the first view, so submitEmail() reads the address from
// there and not from a field of its own.
QWidget* LoginScreen::_buildEmailOnboarding() {
  QWidget* view;
  column(view, true);
  // The field is created enabled and its refresher never disables it. The submit rule below
  // likewise does not wait for idleness; a submit made during a request is dropped in
  // LoginViewModel::_run().
  auto* email = new EmailField(m_vm->texts().identifier, true, std::nullopt, QStringLiteral("Email"), true);
  email->setObjectName(QStringLiteral("onboarding-email"));
  layoutOf(view)->addWidget(email);
  auto* save = new PrimaryAuthButton(QStringLiteral("Save email"), nullptr);
  save->setObjectName(QStringLiteral("set_email-button"));
  layoutOf(view)->addWidget(save);
  layoutOf(view)->addWidget(textButton(QStringLiteral("Skip"), QStringLiteral("skip"), false));
  onRefresh([this, email] {
    email->setErrorText(m_vm->_fieldError(QStringLiteral("set_email"), QStringLiteral("email")));
  });
  bindSubmit(
      save, QStringLiteral("set_email"), [this] { m_vm->submitEmail(); }, SubmitRule{.onlyWhenIdle = false});
  return view;
}

// Declining is not a separate answer: "Not now" sends "skip", and the button is missing when the
// flow does not offer that.
QWidget* LoginScreen::_buildDeviceTrust() {
  QWidget* view;
  column(view);
  auto* trust = new PrimaryAuthButton(QStringLiteral("Trust this device"), nullptr, false,
                                      QStringLiteral("verified_user"));
  trust->setObjectName(QStringLiteral("trust_device-button"));
  layoutOf(view)->addWidget(trust);
  layoutOf(view)->addWidget(textButton(QStringLiteral("Not now"), QStringLiteral("skip"), false));
  layoutOf(view)->addWidget(_backButton());
  bindChoice(trust, QStringLiteral("trust_device"));
  return view;
}

// This view has no primary action. The user leaves it through whichever of use_authenticator, skip
// and back the state offers.
QWidget* LoginScreen::_buildUnsupportedSecurityKeyState() {
  QWidget* view;
  column(view);
  layoutOf(view)->addWidget(new IconView(QStringLiteral("phonelink_lock"), AppTheme::iconColor(), 56), 0,
                            Qt::AlignCenter);
  auto* notice = new TextView(QStringLiteral("Security keys are not available in this version of Quorvane. "
                                             "Please choose another way to verify your sign-in."),
                              TextStyles::body());
  notice->setObjectName(QStringLiteral("security-key-notice"));
  notice->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  layoutOf(view)->addWidget(notice);
  layoutOf(view)->addWidget(
      textButton(QStringLiteral("Use authenticator code"), QStringLiteral("use_authenticator"), false));
  layoutOf(view)->addWidget(textButton(QStringLiteral("Skip"), QStringLiteral("skip"), false));
  layoutOf(view)->addWidget(_backButton());
  return view;
}

// Catches steps without a view of their own, and also a sign-in profile step that cannot be
// skipped or has used up its automatic skips. "Continue" sends "skip", so it shows only where
// skipping is offered.
QWidget* LoginScreen::_buildFallbackState() {
  QWidget* view;
  column(view);
  auto* text = new TextView(QStringLiteral("Additional authentication is required."), TextStyles::body());
  text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  layoutOf(view)->addWidget(text);
  layoutOf(view)->addWidget(textButton(QStringLiteral("Continue"), QStringLiteral("skip"), false));
  layoutOf(view)->addWidget(_backButton());
  return view;
}
