// The views of LoginScreen, one per step kind. Each builder makes its widgets
// once and registers refreshers that apply the screen's state (enabled,
// busy, the service's errors) on every redraw while the view stays shown.

#include "ui/auth/login_screen.h"
#include "ui/auth/login_screen_parts.h"

#include "core/config/languages.h"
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

const QRegularExpression& usernamePattern() {
  static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_]+$"));
  return pattern;
}

QWidget* column(QWidget*& view, bool isForm = false, int spacing = 16) {
  view = new QWidget();
  view->setProperty("isForm", isForm);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return view;
}

QVBoxLayout* layoutOf(QWidget* view) { return static_cast<QVBoxLayout*>(view->layout()); }

StyledButton* makeTextButton(const QString& text, const QString& icon = QString()) {
  auto* button = new StyledButton(AppTheme::textButtonStyle(), text);
  if (!icon.isEmpty()) button->setIconName(icon, 18);
  return button;
}

// Keeps only the characters a user name may hold, as they are typed.
void restrictToUsernameCharacters(AppTextField* field) {
  QObject::connect(field, &AppTextField::textChanged, field, [field](const QString& text) {
    QString kept = text;
    kept.remove(QRegularExpression(QStringLiteral("[^a-zA-Z0-9_]")));
    if (kept != text) field->setText(kept);
  });
}

}  // namespace

QWidget* LoginScreen::_buildState() {
  const QString key = m_viewKey;
  if (key == QLatin1String("loading")) return buildSpinner(key);
  if (key == QLatin1String("retry")) {
    QWidget* view;
    column(view);
    auto* retry = new PrimaryAuthButton(
        QStringLiteral("Try again"), [this] { startFlow(); }, false, QStringLiteral("refresh"));
    retry->setObjectName(QStringLiteral("retry-button"));
    layoutOf(view)->addWidget(retry);
    return view;
  }
  const QString step = m_flowState->step;
  if (step == QLatin1String("identifier")) return _buildIdentifierState();
  if (step == QLatin1String("registration")) return _buildRegistrationState();
  if (step == QLatin1String("method")) return _buildMethodChooser();
  if (step == QLatin1String("password")) return _buildPasswordState(false);
  if (step == QLatin1String("new_password")) return _buildPasswordState(true);
  if (step == QLatin1String("email_code") || step == QLatin1String("authenticator_code") ||
      step == QLatin1String("authenticator_setup")) {
    return _buildCodeState();
  }
  if (step == QLatin1String("mfa_method")) return _buildMfaChooser();
  if (step == QLatin1String("credential_method")) return _buildCredentialChooser();
  if (step == QLatin1String("email")) return _buildEmailOnboarding();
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

QWidget* LoginScreen::buildSpinner(const QString& key) {
  auto* view = new QWidget();
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 24, 0, 24);
  auto* ring = new ProgressRing(32, 3, AppColors::primary());
  ring->setObjectName(key + QStringLiteral("-spinner"));
  layout->addWidget(ring, 0, Qt::AlignCenter);
  return view;
}

QWidget* LoginScreen::buildRestartButton(const QString& key, const QString& label) {
  QWidget* view;
  column(view);
  auto* restart = new PrimaryAuthButton(
      label, [this] { startFlow(); }, false, QStringLiteral("refresh"));
  restart->setObjectName(key + QStringLiteral("-button"));
  layoutOf(view)->addWidget(restart);
  return view;
}

QWidget* LoginScreen::_backButton() {
  auto* holder = new QWidget();
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  auto* back = makeTextButton(QStringLiteral("Back"), QStringLiteral("arrow_back"));
  back->setObjectName(QStringLiteral("back-button"));
  connect(back, &QAbstractButton::clicked, this, [this] { run(QStringLiteral("back")); });
  row->addWidget(back);
  row->addStretch();
  onRefresh([this, holder, back] {
    holder->setVisible(offers(QStringLiteral("back")));
    back->setEnabled(isIdle());
  });
  return holder;
}

QWidget* LoginScreen::textButton(const QString& text, const QString& operation, bool enabledWhileIdle) {
  auto* button = makeTextButton(text);
  button->setObjectName(operation + QStringLiteral("-button"));
  connect(button, &QAbstractButton::clicked, this, [this, operation] { run(operation); });
  onRefresh([this, button, operation, enabledWhileIdle] {
    button->setVisible(offers(operation));
    button->setEnabled(!enabledWhileIdle || isIdle());
  });
  return button;
}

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
  onRefresh([this, button] { button->setEnabled(isIdle()); });
  return holder;
}

QWidget* LoginScreen::_buildIdentifierState() {
  QWidget* view;
  column(view, true);
  const AuthFlowOperation* submit = m_flowState->operation(QStringLiteral("submit_identifier"));
  const AuthFlowInput* input = submit ? submit->input(QStringLiteral("identifier")) : nullptr;
  const bool isEmail = input && input->type == QLatin1String("email");
  auto* email =
      new EmailField(m_c->identifier, isIdle(), std::nullopt,
                     isEmail ? QStringLiteral("Email") : QStringLiteral("Email or username"), isEmail);
  email->setObjectName(QStringLiteral("identifier-field"));
  layoutOf(view)->addWidget(email);
  auto* proceed = new PrimaryAuthButton(QStringLiteral("Continue"), nullptr);
  proceed->setObjectName(QStringLiteral("continue-button"));
  layoutOf(view)->addWidget(proceed);
  layoutOf(view)->addWidget(
      m_isRegistration ? switchModeLine(QStringLiteral("Already have an account?"), QStringLiteral("Sign in"),
                                        QStringLiteral("/login"))
                       : switchModeLine(QStringLiteral("New to Quorvane?"), QStringLiteral("Create account"),
                                        QStringLiteral("/register")));
  onRefresh([this, email, proceed] {
    email->setEnabled(isIdle());
    email->setErrorText(_fieldError(QStringLiteral("submit_identifier"), QStringLiteral("identifier")));
    proceed->setState(isIdle() ? std::function<void()>([this] {
                        if (!_validateForm()) return;
                        run(QStringLiteral("submit_identifier"),
                            Json{{"identifier", m_c->identifier->text().trimmed().toStdString()}});
                      })
                               : nullptr,
                      isBusyOn(QStringLiteral("submit_identifier")));
  });
  return view;
}

QWidget* LoginScreen::_buildRegistrationState() {
  QWidget* view;
  column(view, true);
  const AuthFlowOperation* submit = m_flowState->operation(QStringLiteral("submit_identifier"));
  const AuthFlowInput* nameInput = submit ? submit->input(QStringLiteral("username")) : nullptr;
  const int minName = nameInput && nameInput->minLength ? *nameInput->minLength : 3;
  const int maxName = nameInput && nameInput->maxLength ? *nameInput->maxLength : 50;

  auto* email = new EmailField(m_c->identifier, isIdle(), std::nullopt, QStringLiteral("Email"), true);
  email->setObjectName(QStringLiteral("registration-email"));
  layoutOf(view)->addWidget(email);

  auto* username = new AppTextField(AppTextField::Options{.label = QStringLiteral("Username"),
                                                          .leadingIcon = QStringLiteral("alternate_email"),
                                                          .maxLength = maxName});
  username->setObjectName(QStringLiteral("registration-username"));
  bindField(username, m_c->username);
  restrictToUsernameCharacters(username);
  username->setValidator([minName](const QString& text) -> std::optional<QString> {
    const QString trimmed = text.trimmed();
    if (trimmed.size() < minName) return QStringLiteral("Use at least %1 characters").arg(minName);
    if (!usernamePattern().match(trimmed).hasMatch())
      return QStringLiteral("Use only letters, numbers, or underscores");
    return std::nullopt;
  });
  layoutOf(view)->addWidget(username);

  auto* password = new PasswordField(m_c->password, isIdle(), std::nullopt, QStringLiteral("Password"), 8);
  password->setObjectName(QStringLiteral("registration-password"));
  layoutOf(view)->addWidget(password);
  auto* confirm = new PasswordField(m_c->confirmPassword, isIdle(), std::nullopt,
                                    QStringLiteral("Confirm password"), 8, m_c->password);
  confirm->setObjectName(QStringLiteral("registration-confirm-password"));
  layoutOf(view)->addWidget(confirm);

  auto* create = new PrimaryAuthButton(QStringLiteral("Create account"), nullptr);
  create->setObjectName(QStringLiteral("create-account-button"));
  layoutOf(view)->addWidget(create);
  layoutOf(view)->addWidget(switchModeLine(QStringLiteral("Already have an account?"),
                                           QStringLiteral("Sign in"), QStringLiteral("/login")));

  onRefresh([this, email, username, password, confirm, create] {
    for (QWidget* field : {static_cast<QWidget*>(email), static_cast<QWidget*>(username),
                           static_cast<QWidget*>(password), static_cast<QWidget*>(confirm)}) {
      field->setEnabled(isIdle());
    }
    email->setErrorText(_fieldError(QStringLiteral("submit_identifier"), QStringLiteral("identifier")));
    username->setErrorText(_fieldError(QStringLiteral("submit_identifier"), QStringLiteral("username")));
    create->setState(isIdle() ? std::function<void()>([this] {
                       if (!_validateForm()) return;
                       // The password is not sent here: the registration automation
                       // answers the service with it when it asks for one.
                       run(QStringLiteral("submit_identifier"),
                           Json{{"identifier", m_c->identifier->text().trimmed().toStdString()},
                                {"username", m_c->username->text().trimmed().toStdString()}});
                     })
                              : nullptr,
                     isBusyOn(QStringLiteral("submit_identifier")));
  });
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
  onRefresh([this, password, email] {
    password->setVisible(offers(QStringLiteral("choose_password")));
    password->setState([this] { run(QStringLiteral("choose_password")); },
                       isBusyOn(QStringLiteral("choose_password")));
    email->setVisible(offers(QStringLiteral("choose_email_code")));
    email->setState([this] { run(QStringLiteral("choose_email_code")); },
                    isBusyOn(QStringLiteral("choose_email_code")));
  });
  return view;
}

QWidget* LoginScreen::_buildPasswordState(bool isNew) {
  QWidget* view;
  column(view, true);
  const int minLength = minPasswordLength(*m_flowState);
  auto* password =
      new PasswordField(m_c->password, isIdle(), std::nullopt,
                        isNew ? QStringLiteral("New password") : QStringLiteral("Password"), minLength);
  password->setObjectName(QStringLiteral("password-field"));
  layoutOf(view)->addWidget(password);
  PasswordField* confirm = nullptr;
  if (isNew) {
    confirm = new PasswordField(m_c->confirmPassword, isIdle(), std::nullopt,
                                QStringLiteral("Confirm password"), minLength, m_c->password);
    confirm->setObjectName(QStringLiteral("confirm-password-field"));
    layoutOf(view)->addWidget(confirm);
  }
  auto* submit =
      new PrimaryAuthButton(isNew ? QStringLiteral("Save password") : QStringLiteral("Sign in"), nullptr);
  submit->setObjectName(QStringLiteral("submit_password-button"));
  layoutOf(view)->addWidget(submit);
  layoutOf(view)->addWidget(
      textButton(QStringLiteral("Forgot your password?"), QStringLiteral("recover_password"), false));
  layoutOf(view)->addWidget(textButton(QStringLiteral("Skip for now"), QStringLiteral("skip"), false));
  layoutOf(view)->addWidget(_backButton());
  onRefresh([this, password, confirm, submit] {
    password->setEnabled(isIdle());
    password->setErrorText(_fieldError(QStringLiteral("submit_password"), QStringLiteral("password")));
    if (confirm) confirm->setEnabled(isIdle());
    submit->setState(
        isIdle() ? std::function<void()>([this] {
          if (!_validateForm()) return;
          run(QStringLiteral("submit_password"), Json{{"password", m_c->password->text().toStdString()}});
        })
                 : nullptr,
        isBusyOn(QStringLiteral("submit_password")));
  });
  return view;
}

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
  secret->setTextFormat(Qt::PlainText);
  secret->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  secret->setFont(TextStyles::titleMedium().bold().font());
  secret->setStyleSheet(QStringLiteral("color: white;"));
  secretColumn->addWidget(secret);
  layoutOf(view)->addWidget(secretBlock);

  auto* code = new PasscodeField(m_c->code, isIdle(), std::nullopt);
  layoutOf(view)->addWidget(code);
  auto* verify = new PrimaryAuthButton(QStringLiteral("Verify code"), nullptr);
  verify->setObjectName(QStringLiteral("submit_code-button"));
  layoutOf(view)->addWidget(verify);

  auto* resend = makeTextButton(QStringLiteral("Resend passcode"));
  resend->setObjectName(QStringLiteral("resend_code-button"));
  connect(resend, &QAbstractButton::clicked, this, [this] {
    m_c->code->clear();
    run(QStringLiteral("resend_code"));
  });
  layoutOf(view)->addWidget(resend);
  layoutOf(view)->addWidget(
      textButton(QStringLiteral("Use a security key instead"), QStringLiteral("choose_security_key"), false));
  layoutOf(view)->addWidget(_backButton());

  onRefresh([this, secretBlock, secret, code, verify, resend] {
    secretBlock->setVisible(m_flowState->setupSecret.has_value());
    secret->setText(m_flowState->setupSecret.value_or(QString()));
    code->setInputEnabled(isIdle());
    code->setErrorText(_fieldError(QStringLiteral("submit_code"), QStringLiteral("code")));
    verify->setState(isIdle() ? std::function<void()>([this] {
                       const QString typed = m_c->code->text();
                       if (typed.size() != 6) {
                         m_errorText = QStringLiteral("Enter the complete 6-digit code.");
                         redraw();
                         return;
                       }
                       run(QStringLiteral("submit_code"), Json{{"code", typed.toStdString()}});
                     })
                              : nullptr,
                     isBusyOn(QStringLiteral("submit_code")));
    resend->setVisible(offers(QStringLiteral("resend_code")));
    resend->setEnabled(isIdle());
  });
  return view;
}

QWidget* LoginScreen::_buildMfaChooser() {
  QWidget* view;
  column(view);
  auto* authenticator = new PrimaryAuthButton(QStringLiteral("Use an authenticator app"), nullptr, false,
                                              QStringLiteral("password"));
  authenticator->setObjectName(QStringLiteral("choose_authenticator-button"));
  layoutOf(view)->addWidget(authenticator);
  layoutOf(view)->addWidget(textButton(QStringLiteral("Skip for now"), QStringLiteral("skip"), false));
  layoutOf(view)->addWidget(_backButton());
  onRefresh([this, authenticator] {
    authenticator->setVisible(offers(QStringLiteral("choose_authenticator")));
    authenticator->setState([this] { run(QStringLiteral("choose_authenticator")); },
                            isBusyOn(QStringLiteral("choose_authenticator")));
  });
  return view;
}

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
  onRefresh([this, create] {
    create->setVisible(offers(QStringLiteral("choose_password")));
    create->setState([this] { run(QStringLiteral("choose_password")); },
                     isBusyOn(QStringLiteral("choose_password")));
  });
  return view;
}

QWidget* LoginScreen::_buildEmailOnboarding() {
  QWidget* view;
  column(view, true);
  auto* email = new EmailField(m_c->identifier, true, std::nullopt, QStringLiteral("Email"), true);
  email->setObjectName(QStringLiteral("onboarding-email"));
  layoutOf(view)->addWidget(email);
  auto* save = new PrimaryAuthButton(QStringLiteral("Save email"), nullptr);
  save->setObjectName(QStringLiteral("set_email-button"));
  layoutOf(view)->addWidget(save);
  layoutOf(view)->addWidget(textButton(QStringLiteral("Skip"), QStringLiteral("skip"), false));
  onRefresh([this, email, save] {
    email->setErrorText(_fieldError(QStringLiteral("set_email"), QStringLiteral("email")));
    save->setState(
        [this] {
          if (!_validateForm()) return;
          run(QStringLiteral("set_email"), Json{{"email", m_c->identifier->text().trimmed().toStdString()}});
        },
        isBusyOn(QStringLiteral("set_email")));
  });
  return view;
}

QWidget* LoginScreen::_buildRegistrationProfileState() {
  QWidget* view;
  column(view, true);
  auto* layout = layoutOf(view);
  const AuthFlowOperation* setName = m_flowState->operation(QStringLiteral("set_username"));
  const AuthFlowInput* nameInput = setName ? setName->input(QStringLiteral("username")) : nullptr;
  const int minName = nameInput && nameInput->minLength ? *nameInput->minLength : 3;
  const int maxName = nameInput && nameInput->maxLength ? *nameInput->maxLength : 50;

  auto* username = new AppTextField(AppTextField::Options{.label = QStringLiteral("Username"),
                                                          .leadingIcon = QStringLiteral("alternate_email"),
                                                          .maxLength = maxName});
  bindField(username, m_c->username);
  restrictToUsernameCharacters(username);
  username->setValidator([minName](const QString& text) -> std::optional<QString> {
    const QString trimmed = text.trimmed();
    if (trimmed.size() < minName) return QStringLiteral("Use at least %1 characters").arg(minName);
    if (!usernamePattern().match(trimmed).hasMatch())
      return QStringLiteral("Use only letters, numbers, or underscores");
    return std::nullopt;
  });
  auto* usernameBlock = new SupportedField(username, QStringLiteral("This is your public username"));
  usernameBlock->setObjectName(QStringLiteral("registration-profile-username"));
  layout->addWidget(usernameBlock);

  auto nameField = [](const QString& label, TextController* controller, const QString& key,
                      const QString& emptyMessage) {
    auto* field = new AppTextField(AppTextField::Options{.label = label,
                                                         .leadingIcon = QStringLiteral("badge"),
                                                         .maxLength = 100,
                                                         .capitalizeSentences = true});
    field->setObjectName(key);
    bindField(field, controller);
    field->setValidator([emptyMessage](const QString& text) -> std::optional<QString> {
      if (text.trimmed().isEmpty()) return emptyMessage;
      return std::nullopt;
    });
    return field;
  };
  auto* first =
      nameField(QStringLiteral("First name"), m_c->firstName,
                QStringLiteral("registration-profile-first-name"), QStringLiteral("Enter your first name"));
  auto* last =
      nameField(QStringLiteral("Last name"), m_c->lastName, QStringLiteral("registration-profile-last-name"),
                QStringLiteral("Enter your last name"));
  layout->addWidget(first);
  layout->addWidget(last);

  auto* study =
      new LanguageDropdown(QStringLiteral("Study language"), QStringLiteral("The language you are learning"),
                           QStringLiteral("school"));
  study->setObjectName(QStringLiteral("registration-study-language"));
  auto* translation =
      new LanguageDropdown(QStringLiteral("Translation language"),
                           QStringLiteral("Usually your native language"), QStringLiteral("translate"));
  translation->setObjectName(QStringLiteral("registration-translation-language"));
  // Each message names the other language: the fix is to change that one.
  study->field()->setValidator([this](const QString&) -> std::optional<QString> {
    if (m_studyLanguage == m_translationLanguage)
      return QStringLiteral("Choose a different translation language");
    return std::nullopt;
  });
  translation->field()->setValidator([this](const QString&) -> std::optional<QString> {
    if (m_translationLanguage == m_studyLanguage) return QStringLiteral("Choose a different study language");
    return std::nullopt;
  });
  connect(study, &LanguageDropdown::chosen, this, [this](const QString& code) {
    m_studyLanguage = code;
    redraw();
  });
  connect(translation, &LanguageDropdown::chosen, this, [this](const QString& code) {
    m_translationLanguage = code;
    redraw();
  });
  layout->addWidget(study);
  layout->addWidget(translation);

  auto* teacher =
      new CheckTile(QStringLiteral("Apply to become a teacher"),
                    QStringLiteral("An admin will review your contact details before Studio access is "
                                   "enabled."),
                    QStringLiteral("school"));
  teacher->setObjectName(QStringLiteral("registration-apply-as-teacher"));
  connect(teacher, &QAbstractButton::clicked, this, [this](bool checked) {
    if (!isIdle()) return;
    m_applyAsTeacher = checked;
    redraw();
  });
  layout->addWidget(teacher);

  auto* contacts = new QWidget();
  auto* contactColumn = new QVBoxLayout(contacts);
  contactColumn->setContentsMargins(0, 0, 0, 0);
  contactColumn->setSpacing(16);
  auto contactField = [contactColumn](const QString& label, const QString& hint, TextController* controller,
                                      const QString& key, int lines) {
    auto* field = new AppTextField(
        AppTextField::Options{.label = label, .hint = hint, .minLines = lines, .maxLines = lines});
    field->setObjectName(key);
    bindField(field, controller);
    contactColumn->addWidget(field);
    return field;
  };
  auto* instagram = contactField(QStringLiteral("Instagram"), QStringLiteral("@username or profile link"),
                                 m_c->instagram, QStringLiteral("registration-teacher-instagram"), 1);
  contactField(QStringLiteral("Telegram"), QStringLiteral("@username or profile link"), m_c->telegram,
               QStringLiteral("registration-teacher-telegram"), 1);
  contactField(QStringLiteral("WhatsApp"), QStringLiteral("Phone number or link"), m_c->whatsapp,
               QStringLiteral("registration-teacher-whatsapp"), 1);
  contactField(QStringLiteral("Other"), QStringLiteral("Website, portfolio, or another contact method"),
               m_c->otherContacts, QStringLiteral("registration-teacher-other-contacts"), 2);
  instagram->setValidator([this](const QString&) -> std::optional<QString> {
    if (!m_applyAsTeacher) return std::nullopt;
    for (TextController* c : {m_c->instagram, m_c->telegram, m_c->whatsapp, m_c->otherContacts}) {
      if (!c->text().trimmed().isEmpty()) return std::nullopt;
    }
    return QStringLiteral("Add at least one contact method");
  });
  layout->addWidget(contacts);

  auto* complete = new PrimaryAuthButton(QStringLiteral("Complete profile"), nullptr);
  complete->setObjectName(QStringLiteral("set_username-button"));
  layout->addWidget(complete);
  layout->addWidget(_backButton());

  onRefresh([this, usernameBlock, username, first, last, study, translation, teacher, contacts, complete] {
    for (QWidget* w :
         {static_cast<QWidget*>(username), static_cast<QWidget*>(first), static_cast<QWidget*>(last)}) {
      w->setEnabled(isIdle());
    }
    username->setErrorText(_fieldError(QStringLiteral("set_username"), QStringLiteral("username")));
    usernameBlock->refresh();
    study->setValue(m_studyLanguage);
    translation->setValue(m_translationLanguage);
    study->setChoiceEnabled(isIdle());
    translation->setChoiceEnabled(isIdle());
    study->refresh();
    translation->refresh();
    teacher->setChecked(m_applyAsTeacher);
    teacher->setEnabled(isIdle());
    contacts->setVisible(m_applyAsTeacher);
    complete->setState(isIdle() ? std::function<void()>([this] {
                         if (!_validateForm()) return;
                         run(QStringLiteral("set_username"),
                             Json{{"username", m_c->username->text().trimmed().toStdString()}});
                       })
                                : nullptr,
                       isBusyOn(QStringLiteral("set_username")));
  });
  return view;
}

QWidget* LoginScreen::_buildProfileRetry() {
  QWidget* view;
  column(view, true);
  auto nameField = [](const QString& label, TextController* controller, const QString& key,
                      const QString& emptyMessage) {
    auto* field = new AppTextField(AppTextField::Options{.label = label});
    field->setObjectName(key);
    bindField(field, controller);
    field->setValidator([emptyMessage](const QString& text) -> std::optional<QString> {
      if (text.trimmed().isEmpty()) return emptyMessage;
      return std::nullopt;
    });
    return field;
  };
  auto* first = nameField(QStringLiteral("First name"), m_c->firstName, QStringLiteral("retry-first-name"),
                          QStringLiteral("Enter your first name"));
  auto* last = nameField(QStringLiteral("Last name"), m_c->lastName, QStringLiteral("retry-last-name"),
                         QStringLiteral("Enter your last name"));
  layoutOf(view)->addWidget(first);
  layoutOf(view)->addWidget(last);
  auto* finish = new PrimaryAuthButton(QStringLiteral("Finish registration"), [this] {
    if (!_validateForm()) return;
    completeAuthentication();
  });
  finish->setObjectName(QStringLiteral("finish-registration-button"));
  layoutOf(view)->addWidget(finish);
  onRefresh([this, first, last] {
    first->setEnabled(isIdle());
    last->setEnabled(isIdle());
  });
  return view;
}

QWidget* LoginScreen::_buildCompletionState() {
  QWidget* view;
  column(view);
  QWidget* spinner = buildSpinner(QStringLiteral("login-complete"));
  auto* retry = new PrimaryAuthButton(
      QStringLiteral("Try again"),
      [this] {
        m_errorText.reset();
        redraw();
        completeAuthentication();
      },
      false, QStringLiteral("refresh"));
  retry->setObjectName(QStringLiteral("complete-retry-button"));
  layoutOf(view)->addWidget(spinner);
  layoutOf(view)->addWidget(retry);
  onRefresh([this, spinner, retry] {
    spinner->setVisible(m_isCompleting);
    retry->setVisible(!m_isCompleting);
  });
  return view;
}

QWidget* LoginScreen::_buildDeviceTrust() {
  QWidget* view;
  column(view);
  auto* trust = new PrimaryAuthButton(QStringLiteral("Trust this device"), nullptr, false,
                                      QStringLiteral("verified_user"));
  trust->setObjectName(QStringLiteral("trust_device-button"));
  layoutOf(view)->addWidget(trust);
  layoutOf(view)->addWidget(textButton(QStringLiteral("Not now"), QStringLiteral("skip"), false));
  layoutOf(view)->addWidget(_backButton());
  onRefresh([this, trust] {
    trust->setVisible(offers(QStringLiteral("trust_device")));
    trust->setState([this] { run(QStringLiteral("trust_device")); },
                    isBusyOn(QStringLiteral("trust_device")));
  });
  return view;
}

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
