/*
 * Puts a supporting line under a text field, and turns such a field into a drop-down by making its
 * line edit read-only and opening a menu over it. The held value is a code, and the field's text
 * is derived from it through the entries. A pick runs from eventFilter() through openMenu() to
 * choose(), which stores the code and emits chosen().
 */
#include "ui/kit/language_dropdown.h"

#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

SupportedField::SupportedField(AppTextField* field, const QString& supportingText, QWidget* parent)
    : QWidget(parent), m_field(field) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(field);
  m_support = new TextView(supportingText, TextStyles::caption());
  m_support->setContentsMargins(16, 0, 16, 0);
  column->addWidget(m_support);
}

// Nothing in this class calls it: the owner has to call it after the field's error changes, or the
// supporting line keeps its old visibility.
void SupportedField::refresh() { m_support->setVisible(m_field->shownError().isEmpty()); }

LanguageDropdown::LanguageDropdown(const QString& label, const QString& supportingText, const QString& icon,
                                   QList<DropdownEntry> entries, QWidget* parent)
    : SupportedField(new AppTextField(AppTextField::Options{.label = label, .leadingIcon = icon}), supportingText,
                     parent),
      m_entries(std::move(entries)) {
  QLineEdit* line = field()->lineEdit();
  line->setReadOnly(true);
  line->setCursor(Qt::PointingHandCursor);
  line->installEventFilter(this);
  field()->setTrailingWidget(new IconView(QStringLiteral("arrow_drop_down"), AppTheme::iconColor(), 24));
}

void LanguageDropdown::setEntries(QList<DropdownEntry> entries) {
  m_entries = std::move(entries);
  // The code stays and its name is looked up again, since the new entries may name it differently
  // or lack it.
  field()->setText(nameOf(m_value));
}

QString LanguageDropdown::nameOf(const QString& code) const {
  for (const auto& entry : m_entries) {
    if (entry.code == code) return entry.name;
  }
  return code;
}

void LanguageDropdown::setValue(const QString& code) {
  m_value = code;
  field()->setText(nameOf(code));
}

void LanguageDropdown::choose(const QString& code) {
  // Only this path heeds the switch. setValue() still works while choices are disabled, and it
  // does not emit chosen().
  if (!m_choiceEnabled) return;
  setValue(code);
  Q_EMIT chosen(code);
}

void LanguageDropdown::openMenu() {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("language-menu"));
  for (const auto& entry : m_entries) {
    // A menu entry reads "&" as the mark of its shortcut key.
    QAction* action = menu.addAction(QString(entry.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
    action->setData(entry.code);
    action->setCheckable(true);
    action->setChecked(entry.code == m_value);
  }
  menu.setMinimumWidth(field()->width());
  // exec() blocks until the menu closes and returns null when it is dismissed, which leaves the
  // value as it was.
  if (QAction* picked = menu.exec(field()->mapToGlobal(QPoint(0, field()->box()->height())))) {
    choose(picked->data().toString());
  }
}

bool LanguageDropdown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field()->lineEdit() && field()->isEnabled()) {
    if (AppForm::opensDropdown(event)) {
      openMenu();
      // Returning true keeps the opening event from also reaching the line edit.
      return true;
    }
  }
  return SupportedField::eventFilter(watched, event);
}
