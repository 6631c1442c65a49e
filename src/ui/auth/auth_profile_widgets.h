#pragma once

// Controls of the registration profile: a language drop-down and a check-box
// tile, plus a field with a supporting line under it.

#include "ui/kit/form_fields.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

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

// A drop-down over the language table, showing names and holding codes. It
// takes part in form validation through its field.
class LanguageDropdown : public SupportedField {
  Q_OBJECT

 public:
  LanguageDropdown(const QString& label, const QString& supportingText, const QString& icon,
                   QWidget* parent = nullptr);

  QString value() const { return m_value; }
  void setValue(const QString& code);
  void setChoiceEnabled(bool enabled) { m_choiceEnabled = enabled; }
  // Opens the list of languages.
  void openMenu();
  // Chooses as the user would (ignored while choices are disabled).
  void choose(const QString& code);

 Q_SIGNALS:
  void chosen(const QString& code);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString m_value;
  bool m_choiceEnabled = true;
};

// A row with an icon, a title and a subtitle, and a check box at its end;
// a click anywhere on it toggles the box.
class CheckTile : public QAbstractButton {
  Q_OBJECT

 public:
  CheckTile(const QString& title, const QString& subtitle, const QString& icon, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TextView* m_title;
  TextView* m_subtitle;
  QString m_icon;
};
