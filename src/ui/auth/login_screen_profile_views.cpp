// The views of LoginScreen that complete a new account: the registration
// profile form, in parts, and the views after the flow has succeeded.

#include "ui/auth/login_screen.h"

#include "ui/auth/auth_buttons.h"
#include "ui/auth/auth_fields.h"
#include "core/config/languages.h"
#include "ui/auth/auth_profile_widgets.h"
#include "ui/kit/language_dropdown.h"
#include "ui/kit/text_controller.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace {
// Pairs each language's code with its name, in the order of languageOptions(); the list is built
// anew for each dropdown.
QList<DropdownEntry> languageEntries() {
  QList<DropdownEntry> entries;
  for (const auto& option : languageOptions()) entries.append({option.code, option.name});
  return entries;
}
}  // namespace

// Serves both the profile form and the retry form. With `decorated` set the field gets an icon, a
// length limit of 100 and sentence capitals, otherwise only its label; the check for an empty name
// is the same in both cases.
AppTextField* LoginScreen::nameField(const QString& label, TextController* controller, const QString& key,
                                     const QString& emptyMessage, bool decorated) {
  auto* field = new AppTextField(decorated ? AppTextField::Options{.label = label,
                                                                   .leadingIcon = QStringLiteral("badge"),
                                                                   .maxLength = 100,
                                                                   .capitalizeSentences = true}
                                           : AppTextField::Options{.label = label});
  field->setObjectName(key);
  bindField(field, controller);
  field->setValidator([emptyMessage](const QString& text) -> std::optional<QString> {
    // Trimmed first, so a name of spaces alone counts as empty.
    if (text.trimmed().isEmpty()) return emptyMessage;
    return std::nullopt;
  });
  return field;
}

// Puts the form together from four parts, in their order on the screen. Each part registers its
// own refresher, and redraw() runs them all straight after building, which gives the new widgets
// their first state.
QWidget* LoginScreen::_buildRegistrationProfileState() {
  QWidget* view;
  column(view, true);
  auto* form = layoutOf(view);
  _addProfileUsername(form);
  _addProfileNames(form);
  _addLanguageChoice(form);
  _addTeacherApplication(form);
  auto* complete = new PrimaryAuthButton(QStringLiteral("Complete profile"), nullptr);
  complete->setObjectName(QStringLiteral("set_username-button"));
  form->addWidget(complete);
  form->addWidget(_backButton());
  // This overload applies the default rule: the button acts only while the model is idle, and
  // submits only after the form's validators pass.
  bindSubmit(complete, QStringLiteral("set_username"), [this] { m_vm->submitProfile(); });
  return view;
}

void LoginScreen::_addProfileUsername(QVBoxLayout* form) {
  AppTextField* username = usernameField(QStringLiteral("set_username"));
  auto* usernameBlock = new SupportedField(username, QStringLiteral("This is your public username"));
  usernameBlock->setObjectName(QStringLiteral("registration-profile-username"));
  form->addWidget(usernameBlock);
  // The error is looked up in the model by operation and field name, so it follows each redraw.
  // The block is refreshed last, once the field holds its new state.
  onRefresh([this, usernameBlock, username] {
    username->setEnabled(m_vm->isIdle());
    username->setErrorText(m_vm->_fieldError(QStringLiteral("set_username"), QStringLiteral("username")));
    usernameBlock->refresh();
  });
}

void LoginScreen::_addProfileNames(QVBoxLayout* form) {
  auto* first = nameField(QStringLiteral("First name"), m_vm->texts().firstName,
                          QStringLiteral("registration-profile-first-name"),
                          QStringLiteral("Enter your first name"), true);
  auto* last = nameField(QStringLiteral("Last name"), m_vm->texts().lastName,
                         QStringLiteral("registration-profile-last-name"),
                         QStringLiteral("Enter your last name"), true);
  form->addWidget(first);
  form->addWidget(last);
  onRefresh([this, first, last] {
    first->setEnabled(m_vm->isIdle());
    last->setEnabled(m_vm->isIdle());
  });
}

// A pick travels from the dropdown to the view-model, and the refresher brings the stored value
// back, so both dropdowns show what the model holds.
void LoginScreen::_addLanguageChoice(QVBoxLayout* form) {
  auto* study =
      new LanguageDropdown(QStringLiteral("Study language"), QStringLiteral("The language you are learning"),
                           QStringLiteral("school"), languageEntries());
  study->setObjectName(QStringLiteral("registration-study-language"));
  auto* translation =
      new LanguageDropdown(QStringLiteral("Translation language"),
                           QStringLiteral("Usually your native language"), QStringLiteral("translate"),
                           languageEntries());
  translation->setObjectName(QStringLiteral("registration-translation-language"));
  // Each message names the other language: the fix is to change that one.
  study->field()->setValidator([this](const QString&) -> std::optional<QString> {
    // The field's text is ignored and the model's values are compared. With English chosen in
    // both, both validators fail; changing either one settles it for both.
    if (m_vm->studyLanguage() == m_vm->translationLanguage())
      return QStringLiteral("Choose a different translation language");
    return std::nullopt;
  });
  translation->field()->setValidator([this](const QString&) -> std::optional<QString> {
    if (m_vm->translationLanguage() == m_vm->studyLanguage())
      return QStringLiteral("Choose a different study language");
    return std::nullopt;
  });
  connect(study, &LanguageDropdown::chosen, m_vm, &LoginViewModel::setStudyLanguage);
  connect(translation, &LanguageDropdown::chosen, m_vm, &LoginViewModel::setTranslationLanguage);
  form->addWidget(study);
  form->addWidget(translation);
  onRefresh([this, study, translation] {
    study->setValue(m_vm->studyLanguage());
    translation->setValue(m_vm->translationLanguage());
    study->setChoiceEnabled(m_vm->isIdle());
    translation->setChoiceEnabled(m_vm->isIdle());
    study->refresh();
    translation->refresh();
  });
}

// The tile controls a block of four contact fields that shows only while the application is
// ticked. At least one of the four must then be filled in, no matter which.
void LoginScreen::_addTeacherApplication(QVBoxLayout* form) {
  auto* teacher =
      new CheckTile(QStringLiteral("Apply to become a teacher"),
                    QStringLiteral("An admin will review your contact details before Studio access is "
                                   "enabled."),
                    QStringLiteral("school"));
  teacher->setObjectName(QStringLiteral("registration-apply-as-teacher"));
  // clicked follows a press and not setChecked(), so the refresher below can set the tick without
  // writing back to the model.
  connect(teacher, &QAbstractButton::clicked, m_vm, &LoginViewModel::setApplyAsTeacher);
  form->addWidget(teacher);

  auto* contacts = new QWidget();
  auto* contactColumn = new QVBoxLayout(contacts);
  contactColumn->setContentsMargins(0, 0, 0, 0);
  contactColumn->setSpacing(16);
  // Equal minimum and maximum lines fix the height: one line for the first three fields, two for
  // the last. The field is returned because the group's check is attached to the first one.
  auto contactField = [contactColumn](const QString& label, const QString& hint, TextController* controller,
                                      const QString& key, int lines) {
    auto* field = new AppTextField(
        AppTextField::Options{.label = label, .hint = hint, .minLines = lines, .maxLines = lines});
    field->setObjectName(key);
    bindField(field, controller);
    contactColumn->addWidget(field);
    return field;
  };
  const LoginViewModel::Texts& texts = m_vm->texts();
  auto* instagram = contactField(QStringLiteral("Instagram"), QStringLiteral("@username or profile link"),
                                 texts.instagram, QStringLiteral("registration-teacher-instagram"), 1);
  contactField(QStringLiteral("Telegram"), QStringLiteral("@username or profile link"), texts.telegram,
               QStringLiteral("registration-teacher-telegram"), 1);
  contactField(QStringLiteral("WhatsApp"), QStringLiteral("Phone number or link"), texts.whatsapp,
               QStringLiteral("registration-teacher-whatsapp"), 1);
  contactField(QStringLiteral("Other"), QStringLiteral("Website, portfolio, or another contact method"),
               texts.otherContacts, QStringLiteral("registration-teacher-other-contacts"), 2);
  // Checks the whole group from its first field, so a missing contact gives one message instead of
  // four. With only Telegram filled in it passes; with all four blank or holding just spaces it
  // fails.
  instagram->setValidator([this](const QString&) -> std::optional<QString> {
    // Without an application the fields are hidden and must not hold up the form.
    if (!m_vm->applyAsTeacher()) return std::nullopt;
    const LoginViewModel::Texts& t = m_vm->texts();
    for (TextController* c : {t.instagram, t.telegram, t.whatsapp, t.otherContacts}) {
      if (!c->text().trimmed().isEmpty()) return std::nullopt;
    }
    return QStringLiteral("Add at least one contact method");
  });
  form->addWidget(contacts);
  onRefresh([this, teacher, contacts] {
    teacher->setChecked(m_vm->applyAsTeacher());
    teacher->setEnabled(m_vm->isIdle());
    contacts->setVisible(m_vm->applyAsTeacher());
  });
}

// Asks for the two names alone, bound to the same controllers as in the full form, so both forms
// work on the same text.
QWidget* LoginScreen::_buildProfileRetry() {
  QWidget* view;
  column(view, true);
  auto* first = nameField(QStringLiteral("First name"), m_vm->texts().firstName,
                          QStringLiteral("retry-first-name"), QStringLiteral("Enter your first name"), false);
  auto* last = nameField(QStringLiteral("Last name"), m_vm->texts().lastName,
                         QStringLiteral("retry-last-name"), QStringLiteral("Enter your last name"), false);
  layoutOf(view)->addWidget(first);
  layoutOf(view)->addWidget(last);
  // The action is given directly and not through bindSubmit(), so it has to run the form's checks
  // itself before completing.
  auto* finish = new PrimaryAuthButton(QStringLiteral("Finish registration"), [this] {
    if (!_validateForm()) return;
    m_vm->completeAuthentication();
  });
  finish->setObjectName(QStringLiteral("finish-registration-button"));
  layoutOf(view)->addWidget(finish);
  onRefresh([this, first, last] {
    first->setEnabled(m_vm->isIdle());
    last->setEnabled(m_vm->isIdle());
  });
  return view;
}

// Holds waiting and retrying in one view. Both widgets exist from the start and the refresher
// shows exactly one of them: the spinner while completion runs, the button otherwise. Switching
// between them needs no rebuild.
QWidget* LoginScreen::_buildCompletionState() {
  QWidget* view;
  column(view);
  QWidget* spinner = buildSpinner(QStringLiteral("login-complete"));
  auto* retry = new PrimaryAuthButton(
      QStringLiteral("Try again"), [this] { m_vm->retryCompletion(); }, false, QStringLiteral("refresh"));
  retry->setObjectName(QStringLiteral("complete-retry-button"));
  layoutOf(view)->addWidget(spinner);
  layoutOf(view)->addWidget(retry);
  onRefresh([this, spinner, retry] {
    spinner->setVisible(m_vm->isCompleting());
    retry->setVisible(!m_vm->isCompleting());
  });
  return view;
}
