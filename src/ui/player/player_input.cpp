/*
 * Turns raw key events into the player page's intents and decides when Space belongs to the page
 * rather than to a text field. Space goes through the activator, which asks isEditableText about
 * the focused widget; Escape and the arrows go through playerIntentFor, which looks at the event
 * alone.
 */
#include "ui/player/player_input.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

bool isEditableText(const QWidget* widget) {
  // Focus may sit on an inner child, such as a text edit's viewport, so the parents are searched
  // up to the window and the first match decides.
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(w)) return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    if (w->isWindow()) break;
  }
  return false;
}

bool ConditionalSpaceActivator::accepts(const QKeyEvent& event, const QWidget* focused) {
  if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
  if (event.key() != Qt::Key_Space) return false;
  if (!focused) return true;
  return !isEditableText(focused);
}

std::optional<PlayerIntent> playerIntentFor(const QKeyEvent& event) {
  if (event.type() != QEvent::KeyPress) return std::nullopt;
  // Other flags, such as the keypad's, are masked out, so a keypad arrow still equals NoModifier.
  const Qt::KeyboardModifiers mods =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  switch (event.key()) {
    case Qt::Key_Escape:
      return ExitFullscreenIntent{};
    case Qt::Key_Left:
      if (mods == Qt::NoModifier) return PreviousSubtitleIntent{};
      if (mods == Qt::ControlModifier) return SeekBackwardIntent{};
      return std::nullopt;
    case Qt::Key_Right:
      if (mods == Qt::NoModifier) return NextSubtitleIntent{};
      if (mods == Qt::ControlModifier) return SeekForwardIntent{};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}
