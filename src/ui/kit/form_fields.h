#pragma once

// The form-field family of the kit: AppTextField, the filled, outlined text
// input of the theme with a floating label, hint, optional leading icon and
// trailing view, and an error line under it; and AppForm, which validates
// every field below a view the way a form does: each field runs its
// validator and shows the message it returns, and the form is valid only
// when none returned one.

#include "ui/theme/app_theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QEvent;
class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;
class TextView;
class IconView;

// Returns the message to show, or nothing when the value is valid.
using FieldValidator = std::function<std::optional<QString>(const QString& value)>;

class AppTextField : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString label;
    QString hint;
    QString leadingIcon;    // icon name; none when empty
    int maxLength = -1;     // UTF-16 code units, for typing only; -1: no limit
    int minLines = 0;       // 0: as maxLines
    int maxLines = 1;       // 1: a one-line field; 0: grows without limit
    bool expands = false;   // fills the height it is given
    bool obscured = false;  // password dots
    bool alignLabelWithHint = false;
    bool autofocus = false;
    bool capitalizeSentences = false;
  };

  explicit AppTextField(const Options& options, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  void clear() { setText(QString()); }

  QString label() const { return m_options.label; }
  void setLabel(const QString& label);
  void setHint(const QString& hint);
  void setObscured(bool obscured);
  bool isObscured() const { return m_options.obscured; }
  void setLeadingIcon(const QString& icon);
  // A view at the end of the field (for example an eye button); owned by the field.
  void setTrailingWidget(QWidget* widget);
  int maxLength() const { return m_options.maxLength; }

  // Validation. The forced error (the service's message for this input)
  // shows at once and takes precedence over the validator's message.
  void setValidator(FieldValidator validator);
  bool validate();
  void setErrorText(const std::optional<QString>& error);
  // The error line shown under the field, empty when none.
  QString shownError() const;
  void clearValidation();

  bool isMultiLine() const { return m_plain != nullptr; }
  QWidget* editor() const;
  QLineEdit* lineEdit() const { return m_line; }
  QPlainTextEdit* plainTextEdit() const { return m_plain; }
  bool hasInputFocus() const;
  void focusInput();
  // 0 while the label rests inside the box, 1 once it floats on the outline.
  qreal labelFloatProgress() const { return m_floatProgress; }
  // The decorated box without the error line.
  QWidget* box() const { return m_box; }

 Q_SIGNALS:
  void textChanged(const QString& text);
  void submitted(const QString& text);  // Enter in a one-line field
  void inputFocusChanged(bool focused);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class InputDecoratorBox;
  void updateError();
  void updateEditorHeight();
  void onTextChanged();
  void enforceMaxLength();
  void setFocused(bool focused);
  bool labelFloats() const;

  Options m_options;
  QWidget* m_box = nullptr;
  QLineEdit* m_line = nullptr;
  QPlainTextEdit* m_plain = nullptr;
  IconView* m_leading = nullptr;
  QPointer<QWidget> m_trailing;
  TextView* m_errorLine = nullptr;
  FieldValidator m_validator;
  std::optional<QString> m_forcedError;
  std::optional<QString> m_validationError;
  QString m_acceptedText;     // the text before the edit being checked
  bool m_settingText = false;  // a value set from outside, not typed
  bool m_focused = false;
  bool m_autofocusDone = false;
  qreal m_floatProgress = 0;  // 0: label inside, 1: floated onto the border
  QVariantAnimation* m_floatAnimation = nullptr;
};

namespace AppForm {
// Validates every AppTextField below root (and root itself when it is one),
// showing each message; true when all are valid.
bool validate(QWidget* root);
// Clears the validators' messages of every field below root.
void reset(QWidget* root);
// Whether `event`, on a read-only field that stands for a drop-down, opens
// its menu: a left click, Space or Down.
bool opensDropdown(const QEvent* event);
}  // namespace AppForm
