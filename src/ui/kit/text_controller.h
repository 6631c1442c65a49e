#pragma once

// The text of one input, owned by the screen and kept while the views that
// show it come and go.

#include <QObject>
#include <QString>

class AppTextField;

class TextController : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  QString text() const { return m_text; }
  void setText(const QString& text);
  void clear() { setText(QString()); }

 Q_SIGNALS:
  void textChanged(const QString& text);

 private:
  QString m_text;
};

// Keeps `field` and `controller` in step both ways; the field starts with the
// controller's text.
void bindField(AppTextField* field, TextController* controller);
