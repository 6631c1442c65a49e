#pragma once

// A form field with a supporting line under it, and a drop-down field built
// on it that shows names and holds codes (the study and translation language
// choices). The entries are handed in, so the kit stays free of any table.

#include "ui/kit/form_fields.h"

#include <QList>
#include <QString>
#include <QWidget>

class TextView;

// A form field that shows a supporting text under it while it has no error.
class SupportedField : public QWidget {
  Q_OBJECT

 public:
  SupportedField(AppTextField* field, const QString& supportingText, QWidget* parent = nullptr);
  AppTextField* field() const { return m_field; }
  TextView* supportingLine() const { return m_support; }
  void refresh();

 private:
  AppTextField* m_field;
  TextView* m_support;
};

struct DropdownEntry {
  QString code;
  QString name;
};

// A drop-down over a list of entries, showing names and holding codes. It
// takes part in form validation through its field.
class LanguageDropdown : public SupportedField {
  Q_OBJECT

 public:
  LanguageDropdown(const QString& label, const QString& supportingText, const QString& icon,
                   QList<DropdownEntry> entries, QWidget* parent = nullptr);

  const QList<DropdownEntry>& entries() const { return m_entries; }
  void setEntries(QList<DropdownEntry> entries);
  QString value() const { return m_value; }
  // A code without an entry shows as itself.
  void setValue(const QString& code);
  void setChoiceEnabled(bool enabled) { m_choiceEnabled = enabled; }
  // Opens the list of entries.
  void openMenu();
  // Chooses as the user would (ignored while choices are disabled).
  void choose(const QString& code);

 Q_SIGNALS:
  void chosen(const QString& code);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString nameOf(const QString& code) const;

  QList<DropdownEntry> m_entries;
  QString m_value;
  bool m_choiceEnabled = true;
};
