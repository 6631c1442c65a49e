#pragma once

// The player page's key bindings: six intents, each bound to a key
// combination and handled by one action of the page, and the rule that
// decides whether Space plays or pauses.

#include <QKeySequence>

#include <optional>
#include <variant>

class QKeyEvent;
class QWidget;

struct PlayPauseIntent {};
struct NextSubtitleIntent {};
struct PreviousSubtitleIntent {};
struct SeekForwardIntent {};
struct SeekBackwardIntent {};
struct ExitFullscreenIntent {};

using PlayerIntent = std::variant<PlayPauseIntent, NextSubtitleIntent, PreviousSubtitleIntent,
                                  SeekForwardIntent, SeekBackwardIntent, ExitFullscreenIntent>;

// Space plays or pauses only for a press (not a repeat or a release) of the
// Space key, and not while the focus is in editable text (Space then types a
// blank there).
class ConditionalSpaceActivator {
 public:
  static bool accepts(const QKeyEvent& event, const QWidget* focused);
};

// Whether a widget takes typed text (a line edit, text edit, spin box ...).
bool isEditableText(const QWidget* widget);

// The intent a key press stands for, or none. Escape, the arrows alone and
// the arrows with Control (either); Space is left to the activator.
std::optional<PlayerIntent> playerIntentFor(const QKeyEvent& event);
