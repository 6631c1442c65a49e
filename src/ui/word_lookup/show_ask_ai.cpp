/*
 * Takes a question to the AI provider chosen in the settings, either in a dialog of the
 * application or in the browser. The widget asked from can close while the coroutine is suspended,
 * so it is held by a QPointer and tested again before it is used.
 */
#include "ui/word_lookup/show_ask_ai.h"

#include "core/ai/ai_chat_provider.h"
#include "core/ai/ask_ai_prompts.h"
#include "core/base/dialog_task.h"
#include "core/platform/clipboard_access.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/word_lookup/ask_ai_dialog.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace {

constexpr double kMaxHeightShare = 0.86;

// A hidden widget counts as gone: nothing should open on top of a view the user has left.
bool isShown(const QPointer<QWidget>& view) { return view && view->isVisible(); }

}  // namespace

DialogTask<void> showAskAi(QWidget* context, std::optional<QString> label, QString text) {
  const QPointer<QWidget> view(context);
  auto reading = AiChatSettingsService().getProvider();
  const AiChatProvider provider = co_await reading;
  if (!isShown(view)) co_return;

  if (provider == AiChatProvider::quorvane) {
    auto* dialog =
        new AskAiDialog(text, askAiCategoryForLabel(label), view->window()->height() * kMaxHeightShare);
    auto shown = showAppDialog(view, dialog);
    co_await shown;
    co_return;
  }

  // The prompt is the user's own text: it is handed on, never logged.
  const QString prompt = buildAskAiPrompt(text, label);
  // The prompt is copied before the browser is opened, so it is ready to paste once the chat has
  // the focus.
  ClipboardAccess::instance().writeText(prompt);  // a refused write still opens the chat
  if (!isShown(view)) co_return;
  const bool opened = launchExternalAi(buildExternalAiUri(prompt, provider));
  if (!opened && isShown(view)) {
    GlassNotification::show(view, QStringLiteral("Could not open ") + displayName(provider),
                            {.type = GlassNotificationType::info, .duration = std::chrono::seconds(3)});
  }
}
