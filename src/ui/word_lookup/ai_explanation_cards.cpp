#include "ui/word_lookup/ai_explanation_cards.h"

#include "core/base/json.h"
#include "core/config/languages.h"
#include "ui/kit/icon_view.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/word_lookup/word_lookup_icons.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Free functions have no class to supply a translation context, so it is fixed here; catalogue
// entries for these texts must use the same name.
QString tr(const char* text) { return QCoreApplication::translate("AiExplanationCards", text); }

// A missing key and a JSON null both give nullopt, so value_or covers the two cases alike. A value
// that is present is used as it is, even when its text is empty.
std::optional<QString> textOf(const Json& object, const char* key) {
  const Json* v = json::find(object, key);
  if (!v || v->is_null()) return std::nullopt;
  return json::text(*v);
}

// Returns a reference and copies nothing: it points into `object`, which must outlive it, or to a
// shared null that lives as long as the program. Callers test is_object or is_array before they
// look inside.
const Json& valueAt(const Json& object, const char* key) {
  static const Json null;
  const Json* v = json::find(object, key);
  return v ? *v : null;
}

TextStyle quoteStyle(const TextStyle& style, AiQuoteTone quotes) {
  return quotes == AiQuoteTone::grey ? style.withColor(AppColors::secondaryText()) : style;
}

}  // namespace

QWidget* buildAiEmptyState(const QString& icon, const QString& message, QWidget* parent) {
  ensureWordLookupIcons();
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("ai_details_empty"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(8);
  // Made without a parent; adding it to the layout of `box` makes it a child of `box`, which then
  // deletes it.
  column->addWidget(new IconView(icon, AppColors::mutedText(), 40), 0, Qt::AlignHCenter);
  auto* label = aiPlainLabel(message, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  label->setAlignment(Qt::AlignHCenter);
  column->addWidget(label);
  return box;
}

AiSectionCard* buildAiDefinitionCard(const Json& data, const QString& studyLanguage, const QString& word,
                                     QWidget* footer, QWidget* parent, AiQuoteTone quotes) {
  ensureWordLookupIcons();
  const Qt::LayoutDirection direction = languageDirection(studyLanguage);
  const TextStyle style =
      aiLanguageTextStyle(studyLanguage, TextStyles::bodyLarge().withColor(AppColors::white()));
  const TextStyle quoted = quoteStyle(style, quotes);
  const QString term = textOf(data, "detected_term").value_or(word);
  const QColor label = AiAccents::dictionary();

  auto* card =
      new AiSectionCard(AiAccents::definition(), QStringLiteral("round/auto_awesome"), tr("AI Definition"), nullptr,
                        parent);
  card->setObjectName(QStringLiteral("ai_details_definition"));
  QVBoxLayout* body = card->body();
  // A missing, null or empty definition ends up the same here and gets the grey notice instead.
  const QString definition = textOf(data, "definition").value_or(QString());
  if (!definition.isEmpty()) {
    body->addWidget(
        _textWithBoldTerms(definition, _boldTerms(valueAt(data, "definition_bold_terms")), direction, style));
  } else {
    body->addWidget(aiPlainLabel(tr("No definition available"),
                                 TextStyles::bodyMedium().withColor(AppColors::secondaryText())));
  }
  const Json& context = valueAt(data, "context");
  if (context.is_object()) {
    // A context without this key shows its response alone, with no Sentence heading.
    if (context.contains("sentence")) {
      body->addWidget(aiContextLabel(tr("Sentence"), label));
      // The final argument sets the quoted sentence in italics; the response and the examples stay
      // upright.
      body->addWidget(_textWithBoldTerms(textOf(context, "sentence").value_or(QString()),
                                         _boldTerms(valueAt(context, "sentence_bold_terms"), term), direction,
                                         quoted, AppColors::white(), std::nullopt, true));
    }
    body->addWidget(aiContextLabel(tr("Response"), label));
    body->addWidget(_textWithBoldTerms(textOf(context, "response").value_or(QString()),
                                       _boldTerms(valueAt(context, "response_bold_terms")), direction,
                                       quoted));
  }
  const Json& examples = valueAt(data, "examples");
  // An empty array is skipped as a whole, so the heading does not stand over nothing.
  if (examples.is_array() && !examples.empty()) {
    body->addWidget(aiContextLabel(tr("Examples"), label));
    for (const Json& example : examples) {
      // The bullet is joined on before the terms are matched, so the ranges found already count
      // its two characters.
      body->addWidget(
          _textWithBoldTerms(QStringLiteral("• ") + textOf(example, "sentence").value_or(QString()),
                             _boldTerms(valueAt(example, "bold_terms"), term), direction, style));
    }
  }
  if (footer) body->addWidget(footer);
  return card;
}

AiSectionCard* buildAiTranslationCard(const Json& data, const QString& studyLanguage,
                                      const QString& translationLanguage, const QString& word,
                                      QWidget* footer, QWidget* parent, AiQuoteTone quotes) {
  ensureWordLookupIcons();
  const QString& study = studyLanguage;
  const QString& target = translationLanguage;
  const TextStyle base = TextStyles::bodyLarge().withColor(AppColors::white());
  // Study and target texts each get the face and direction of their own language. With "en" and
  // "fa", only the target style takes the right-to-left face.
  const TextStyle studyStyle = aiLanguageTextStyle(study, base);
  const TextStyle studyQuoted = quoteStyle(studyStyle, quotes);
  const TextStyle targetStyle = aiLanguageTextStyle(target, base);
  const QColor green = AiAccents::translation();
  const QColor muted = AiAccents::translationMuted();
  const QString term = textOf(data, "detected_term").value_or(word);
  const QString translated = textOf(data, "word").value_or(QString());

  auto* card = new AiSectionCard(green, QStringLiteral("filled/translate"),
                                 languageOption(target).name + tr(" Translation"), nullptr, parent);
  card->setObjectName(QStringLiteral("ai_details_translation"));
  QVBoxLayout* body = card->body();
  // Without listed terms the whole word is its own bold term and is meant to show in green; listed
  // terms that cover only a part leave the rest muted.
  auto* wordText = _textWithBoldTerms(translated, _boldTerms(valueAt(data, "word_bold_terms"), translated),
                                      languageDirection(target), targetStyle.withSize(24), green, muted);
  wordText->setObjectName(QStringLiteral("ai_details_translated_word"));
  body->addWidget(wordText);

  const Json& sentence = valueAt(data, "sentence");
  if (sentence.is_object()) {
    body->addWidget(aiContextLabel(languageOption(study).name, AiAccents::dictionary()));
    body->addWidget(_textWithBoldTerms(textOf(sentence, "english").value_or(QString()),
                                       _boldTerms(valueAt(sentence, "english_bold_terms"), term),
                                       languageDirection(study), studyQuoted, AppColors::white(), std::nullopt,
                                       true));
    body->addWidget(aiContextLabel(tr("Translation"), green));
    body->addWidget(_textWithBoldTerms(textOf(sentence, "translation").value_or(QString()),
                                       _boldTerms(valueAt(sentence, "translation_bold_terms"), translated),
                                       languageDirection(target), targetStyle, green, muted));
  }
  const Json& examples = valueAt(data, "examples");
  if (examples.is_array() && !examples.empty()) {
    body->addWidget(aiContextLabel(tr("Examples"), green));
    static const Json kEmpty = Json::object();
    for (const Json& item : examples) {
      // An item that is not an object is read as an empty one, giving two empty texts. kEmpty is
      // static and const like `item`, so the reference binds without a copy.
      const Json& example = item.is_object() ? item : kEmpty;
      body->addWidget(_textWithBoldTerms(textOf(example, "sentence").value_or(QString()),
                                         _boldTerms(valueAt(example, "sentence_bold_terms"), term),
                                         languageDirection(study), studyQuoted));
      // The muted colour passed last wins over the green in the style, so green marks just the
      // bold runs.
      body->addWidget(_textWithBoldTerms(textOf(example, "translation").value_or(QString()),
                                         _boldTerms(valueAt(example, "translation_bold_terms"), translated),
                                         languageDirection(target), targetStyle.withColor(green), green,
                                         muted));
    }
  }
  // Adding the footer to the body hands it over to the card.
  if (footer) body->addWidget(footer);
  return card;
}
