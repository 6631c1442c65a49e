#pragma once

// Questions about a word or phrase for an AI: the category of a card's label,
// the Ask-AI prompt with its answer templates, the word-details prompt for an
// external AI, that AI's chat URL and the opening of it in the browser.

#include "core/ai/ai_chat_provider.h"

#include <QString>
#include <QUrl>

#include <optional>

// "vocabulary" or "grammar" when the trimmed, lower-cased label is exactly
// that; otherwise, and without a label, "general".
QString askAiCategoryForLabel(const std::optional<QString>& label);

// The question about the trimmed text, one line feed, then the template of
// the label's category.
QString buildAskAiPrompt(const QString& text, const std::optional<QString>& label);

// The prompt asking an external AI for the word-details JSON. No line feed
// after its last line.
QString buildWordDetailsAiPrompt(const std::optional<QString>& sentence, const QString& studyLanguageName,
                                 const QString& translationLanguageName, const QString& word);

// The provider's chat page with the prompt as its "q" query value. Throws
// std::invalid_argument for the service's own AI, which has no such page.
QUrl buildExternalAiUri(const QString& prompt, AiChatProvider provider);

// Opens a web (http or https) URL in the default browser through the
// process-wide UrlLauncher; true when the platform reports it opened. Any
// other scheme is refused without reaching the launcher.
bool launchExternalAi(const QUrl& uri);
