#pragma once

// The form controls of the sign-in card. None of them knows the
// authentication flow: the screen hands each its controller, its enabled
// state and the service's error for it.

#include "ui/kit/form_fields.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class TextController;
class TextView;

class EmailField : public AppTextField {
  Q_OBJECT

 public:
  EmailField(TextController* controller, bool enabled, const std::optional<QString>& errorText,
             const QString& label, bool requireEmailFormat, QWidget* parent = nullptr);

  static std::optional<QString> check(const QString& text, bool requireEmailFormat);
};

class PasswordField : public AppTextField {
  Q_OBJECT

 public:
  PasswordField(TextController* controller, bool enabled, const std::optional<QString>& errorText,
                const QString& label, int minLength, TextController* matchController = nullptr,
                QWidget* parent = nullptr);

  // The text is checked exactly as typed: white space counts.
  static std::optional<QString> check(const QString& text, int minLength,
                                      const std::optional<QString>& matchText);

  QString autofillHint() const;
  bool obscured() const { return isObscured(); }
  void toggleObscured();
  QAbstractButton* eyeButton() const { return m_eye; }

 private:
  QAbstractButton* m_eye;
};

// The six-digit code: six boxes over which lies the real, almost invisible input.
class PasscodeField : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLength = 6;

  PasscodeField(TextController* controller, bool enabled, const std::optional<QString>& errorText,
                QWidget* parent = nullptr);

  void setController(TextController* controller);
  void setInputEnabled(bool enabled);
  void setErrorText(const std::optional<QString>& errorText);
  std::optional<QString> errorText() const { return m_errorText; }

  QLineEdit* input() const { return m_input; }
  // What box `index` shows: one character, or a space for an empty box.
  QString boxText(int index) const;
  QColor borderColor() const;
  QRectF boxRect(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void syncFromController();

  QPointer<TextController> m_controller;
  QMetaObject::Connection m_controllerConnection;
  QLineEdit* m_input;
  TextView* m_errorLine;
  std::optional<QString> m_errorText;
  bool m_focused = false;
  bool m_autofocusDone = false;
};
