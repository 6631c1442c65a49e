#pragma once

// The Definition and Translation cards of an AI explanation, drawn from its
// display maps (core/ai/ai_display_maps), and the empty state of a tab
// without one. The stored details view and the word panel both show them.

#include "core/base/json_fwd.h"

#include <QString>

class AiSectionCard;
class QWidget;

// An icon over a grey message, centred.
QWidget* buildAiEmptyState(const QString& icon, const QString& message, QWidget* parent = nullptr);

// How the texts that quote the line and its examples are drawn: like the
// definition (the stored details view), or in grey (the word panel). Bold
// runs stay white either way.
enum class AiQuoteTone { plain, grey };

// "AI Definition": the definition, the sentence and the response, the
// examples, then `footer` when given. `word` stands in for a missing
// detected term. A card made inside its `parent` is not styled a second time
// when it is placed there.
AiSectionCard* buildAiDefinitionCard(const Json& data, const QString& studyLanguage, const QString& word,
                                     QWidget* footer = nullptr, QWidget* parent = nullptr,
                                     AiQuoteTone quotes = AiQuoteTone::plain);

// "<language> Translation": the translated word, the sentence and its
// translation, the examples, then `footer` when given.
AiSectionCard* buildAiTranslationCard(const Json& data, const QString& studyLanguage,
                                      const QString& translationLanguage, const QString& word,
                                      QWidget* footer = nullptr, QWidget* parent = nullptr,
                                      AiQuoteTone quotes = AiQuoteTone::plain);
