/*
 * Wraps a text field and floats a character counter over its outline. The field sits in the
 * layout, while the counter is a plain child placed by hand, so placeCounter has to run whenever
 * the field, the count or the bar's size may have changed. Text changes update the counter before
 * being passed on, and focus changes fade it in or out.
 */
#include "ui/kit/text_bar.h"

#include "ui/kit/character_counter.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

TextBar::TextBar(const Params& params, QWidget* parent) : QWidget(parent), m_params(params) {
  if (!params.viewId.isEmpty()) setObjectName(params.viewId);
  AppTextField::Options options;
  options.label = params.label;
  options.hint = params.hint;
  options.maxLength = params.maxLength;
  options.minLines = params.minLines;
  options.maxLines = params.maxLines;
  options.expands = params.expands;
  options.autofocus = params.autofocus;
  options.alignLabelWithHint = params.alignLabelWithHint;
  options.capitalizeSentences = params.capitalizeSentences;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_field = new AppTextField(options, this);
  if (params.validator) m_field->setValidator(params.validator);
  layout->addWidget(m_field);
  setSizePolicy(m_field->sizePolicy());

  m_counter = new CharacterCounter(0, params.maxLength, this);
  m_counter->setOpacity(0.0);
  m_fade = new QVariantAnimation(this);
  m_fade->setDuration(150);
  m_fade->setEasingCurve(QEasingCurve::OutQuad);
  connect(m_fade, &QVariantAnimation::valueChanged, m_counter,
          [this](const QVariant& value) { m_counter->setOpacity(value.toReal()); });

  connect(m_field, &AppTextField::textChanged, this, [this](const QString& text) {
    // QString's size counts UTF-16 units, so one emoji may count as two or more.
    m_counter->setCounts(static_cast<int>(text.size()), m_params.maxLength);
    placeCounter();
    Q_EMIT textChanged(text);
  });
  connect(m_field, &AppTextField::submitted, this, &TextBar::submitted);
  connect(m_field, &AppTextField::inputFocusChanged, this, &TextBar::onFocusChanged);
  placeCounter();
}

qreal TextBar::counterOpacity() const { return m_counter->opacity(); }

void TextBar::onFocusChanged(bool focused) {
  // A repeated report of the same focus state must not restart the fade.
  if (focused == m_lastFocus) return;
  m_lastFocus = focused;
  m_fade->stop();
  // Starts from the opacity shown now, so losing focus halfway through a fade in does not make the
  // pill jump.
  m_fade->setStartValue(m_counter->opacity());
  m_fade->setEndValue(focused ? 1.0 : 0.0);
  m_fade->start();
}

void TextBar::placeCounter() {
  m_counter->adjustSize();
  // The pill straddles the outline's top edge, 5 above it and 10 in from the
  // right, and lets the pointer through to the field.
  const QRectF outline = m_field->box()->geometry();
  // With the field at 0 and the outline's top at 12, the pill goes to 15 when there is a label and
  // to 7 when there is none.
  const int top = m_field->mapTo(this, QPoint(0, 0)).y() + static_cast<int>(outline.top()) +
                  (m_params.label.isEmpty() ? 0 : 8) - 5;
  const int right = m_field->mapTo(this, QPoint(0, 0)).x() + static_cast<int>(outline.right()) - 10;
  m_counter->move(right - m_counter->width(), top);
  m_counter->raise();
}

void TextBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCounter();
}

bool TextBar::event(QEvent* event) {
  // The field can move or change size inside the bar without the bar being resized, so these
  // events place the pill again too.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) placeCounter();
  return QWidget::event(event);
}
