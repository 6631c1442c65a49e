/*
 * Holds one input's text and links it to a field both ways; the equality checks stop the two
 * change signals from echoing each other endlessly.
 */
#include "ui/kit/text_controller.h"

#include "ui/kit/form_fields.h"

void TextController::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  Q_EMIT textChanged(m_text);
}

void bindField(AppTextField* field, TextController* controller) {
  field->setText(controller->text());
  QObject::connect(field, &AppTextField::textChanged, controller, &TextController::setText);
  QObject::connect(controller, &TextController::textChanged, field, [field](const QString& text) {
    if (field->text() != text) field->setText(text);
  });
}
