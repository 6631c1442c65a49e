#pragma once

// The labelled text field of dialogs and forms, with a "current/max" counter
// pill over its top edge that fades in while the field has the focus.

#include "ui/kit/form_fields.h"

#include <QWidget>

class CharacterCounter;
class QVariantAnimation;

class TextBar : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString label;
    int maxLength = 100;  // required by every caller
    QString hint;
    bool autofocus = false;
    int minLines = 0;  // 0: none
    int maxLines = 1;  // 0: no limit
    bool expands = false;
    bool multilineKeyboard = false;  // on-screen keyboards only
    bool capitalizeSentences = false;
    bool alignLabelWithHint = false;
    FieldValidator validator;
    QString viewId;  // the objectName tests and screens find it by
  };

  explicit TextBar(const Params& params, QWidget* parent = nullptr);

  QString text() const { return m_field->text(); }
  void setText(const QString& text) { m_field->setText(text); }
  AppTextField* field() const { return m_field; }
  QWidget* editor() const { return m_field->editor(); }
  CharacterCounter* counter() const { return m_counter; }
  int maxLength() const { return m_params.maxLength; }
  // Opacity of the counter pill: 1 while focused, 0 otherwise (fading 150 ms).
  qreal counterOpacity() const;
  bool validate() { return m_field->validate(); }

 Q_SIGNALS:
  void textChanged(const QString& text);
  void submitted(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void placeCounter();
  void onFocusChanged(bool focused);

  Params m_params;
  AppTextField* m_field;
  CharacterCounter* m_counter;
  QVariantAnimation* m_fade;
  bool m_lastFocus = false;
};
