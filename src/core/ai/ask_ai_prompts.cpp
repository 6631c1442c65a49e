/*
 * Builds the questions put to an AI and the URLs that carry them to an external chat. For an
 * Ask-AI prompt, the label is reduced to a category, the category picks one of three constant
 * templates, and renderTemplate writes it as Markdown under the question. The word-details prompt
 * is instead filled from one raw text in which placeholders stand among literal JSON braces. A
 * finished prompt can go to buildExternalAiUri, which encodes it behind the provider's base, and
 * the resulting URL to launchExternalAi. The templates are constants, so building a prompt changes
 * no shared state.
 */
#include "core/ai/ask_ai_prompts.h"

#include "core/platform/url_launcher.h"

#include <QByteArray>

#include <stdexcept>

namespace {

struct PromptSection {
  const char* heading;
  const char* text;
};

// The list does not own its entries: it refers to an array that lives as long as the constant
// initialised with it. A copy that outlives its original would refer to an array that is gone.
struct PromptTemplate {
  const char* introduction;
  std::initializer_list<PromptSection> sections;
};

const PromptTemplate kVocabularyTemplate{
    "You are a vocabulary tutor. Explain this word and return your answer in Markdown so I can easily copy it "
    "from your response. Structure the answer with clear sections:",
    {
        {"Meaning", "A clear, concise definition of the word, plus a translation if useful."},
        {"Pronunciation", "Phonetic spelling and the stressed syllable, when available."},
        {"Examples", "3 to 5 natural example sentences using the word in everyday context."},
        {"Collocations", "2 to 3 common word combinations (verb + noun, adjective + noun, etc.)."},
        {"Synonyms & Antonyms", "A short list of synonyms and antonyms."},
        {"Memory tip", "A mnemonic or memorable note to help me recall the word."},
    }};

const PromptTemplate kGrammarTemplate{
    "You are a grammar tutor. Explain this grammar concept and return your answer in Markdown so I can easily "
    "copy it from your response. Structure the answer with clear sections:",
    {
        {"Rule", "A clear, simple statement of the grammar rule."},
        {"Structure / Formation", "The pattern or formula (tense table, conjugation, word order) with an example."},
        {"Examples", "3 to 5 example sentences showing the rule in context."},
        {"Common mistakes", "Typical learner errors and how to avoid them."},
        {"Quick tip", "A memorable shortcut or trick to remember the rule."},
    }};

// The fallback, used for a missing label and for one that names neither of the categories above.
const PromptTemplate kGeneralTemplate{
    "Return your answer in Markdown so I can easily copy it from your response. Structure the answer with "
    "clear sections:",
    {
        {"Meaning", "A clear, concise definition (and a translation if relevant)."},
        {"Examples", "3 to 5 natural example sentences using the word/phrase in context."},
        {"Usage notes / Grammar",
         "Common collocations, register (formal/informal), grammatical notes, or conjugation tips."},
        {"Related words / Synonyms", "Synonyms, antonyms, and closely related terms."},
    }};

// Each section starts with a line feed of its own, which leaves an empty line before its heading:
// introduction, empty line, "## Meaning", "- A clear, concise...". The result ends with a line
// feed.
QString renderTemplate(const PromptTemplate& tpl) {
  QString out = QString::fromUtf8(tpl.introduction) + QLatin1Char('\n');
  for (const PromptSection& section : tpl.sections) {
    out += QLatin1Char('\n');
    out += QStringLiteral("## ") + QString::fromUtf8(section.heading) + QLatin1Char('\n');
    out += QStringLiteral("- ") + QString::fromUtf8(section.text) + QLatin1Char('\n');
  }
  return out;
}

// The field names, the expression types and the count of three examples must agree with the checks
// in validateAiWordDetails, or an answer that follows this prompt is refused; change both
// together. Only the four upper-case names in braces are filled in, the other braces are part of
// the JSON shown to the AI.
const char* const kWordDetailsTemplate = R"(Create a definition and {TRANSLATION_LANGUAGE} translation for the
{STUDY_LANGUAGE} word or phrase "{WORD}" in one response.

Context:
"""
{CONTEXT}
"""

Return only a valid JSON object. Do not include Markdown, code fences, or any
text before or after the JSON. Use exactly this structure and field names:
{
  "detected_term": "string",
  "expression_type": "word | phrasal_verb | idiom | compound | multiword_verb | other_phrase",
  "definition": {
    "text": "string",
    "bold_terms": ["string"],
    "meaning_in_context": "string",
    "meaning_in_context_bold_terms": ["string"]
  },
  "translation": {
    "word": "string",
    "word_bold_terms": ["string"],
    "sentence": {
      "english": "string",
      "english_bold_terms": ["string"],
      "translation": "string",
      "translation_bold_terms": ["string"]
    }
  },
  "examples": [
    {
      "sentence": "string",
      "sentence_bold_terms": ["string"],
      "translation": "string",
      "translation_bold_terms": ["string"]
    }
  ]
}

Rules:
- detected_term must be the complete {STUDY_LANGUAGE} lexical item used in the context.
- expression_type must be one allowed value shown above.
- definition.text must be a short, basic {STUDY_LANGUAGE} definition.
- definition.meaning_in_context must explain the meaning in the supplied context.
- translation.word must be the natural {TRANSLATION_LANGUAGE} translation in context.
- translation.sentence.english must be the corrected or normalized {STUDY_LANGUAGE} context sentence. If no context was supplied, create one natural sentence.
- translation.sentence.translation must be its natural {TRANSLATION_LANGUAGE} translation.
- examples must contain exactly three objects, each with a natural {STUDY_LANGUAGE} sentence and {TRANSLATION_LANGUAGE} translation.
- Every *_bold_terms array must contain exact substrings from its associated text.
- Replace every "string" placeholder with real content.)";

// One constant per external provider; each opens a new conversation with
// the "q" value as the user's first message.
const char* chatUrl(AiChatProvider provider) {
  // Each base ends in "q=", so the encoded prompt can be appended directly. A provider without a
  // page falls out of the switch to nullptr, which buildExternalAiUri turns into an exception.
  switch (provider) {
    case AiChatProvider::chatGpt: return "https://chatgpt.com/?q=";
    case AiChatProvider::gemini: return "https://gemini.google.com/app?q=";
    case AiChatProvider::claude: return "https://claude.ai/new?q=";
    case AiChatProvider::quorvane: break;
  }
  return nullptr;
}

// RFC 3986 unreserved characters stay; a space is "+"; every other byte of
// the UTF-8 text is %XX (so "*" and "+" of the prompt survive any reader).
QByteArray encodeQueryComponent(const QString& text) {
  static const char kHex[] = "0123456789ABCDEF";
  const QByteArray utf8 = text.toUtf8();
  QByteArray out;
  // The worst case is three output bytes for one input byte, so the loop never has to reallocate.
  out.reserve(utf8.size() * 3);
  for (const char c : utf8) {
    // char may be signed; a byte above 0x7F would then be negative, and the shift below would
    // index before the start of kHex.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
    if (unreserved) {
      out.append(c);
    } else if (byte == ' ') {
      out.append('+');
    } else {
      out.append('%');
      // High half first: "é" is the bytes C3 A9 in UTF-8, and C3 gives index 12, "C", then index
      // 3, "3", so the letter becomes "%C3%A9".
      out.append(kHex[byte >> 4]);
      out.append(kHex[byte & 0x0F]);
    }
  }
  return out;
}

}  // namespace

QString askAiCategoryForLabel(const std::optional<QString>& label) {
  if (label) {
    // The whole label has to match: " Grammar " gives "grammar", while "grammar rules" falls
    // through to "general".
    const QString key = label->trimmed().toLower();
    if (key == QLatin1String("vocabulary") || key == QLatin1String("grammar")) return key;
  }
  return QStringLiteral("general");
}

QString buildAskAiPrompt(const QString& text, const std::optional<QString>& label) {
  const QString t = text.trimmed();
  // The text " run " gives: What does "run" mean? A blank text gets the neutral question instead
  // of an empty pair of quotes.
  const QString question = t.isEmpty() ? QStringLiteral("What does this word/phrase mean?")
                                       : QStringLiteral("What does \"") + t + QStringLiteral("\" mean?");
  const QString category = askAiCategoryForLabel(label);
  const PromptTemplate& tpl = category == QLatin1String("vocabulary") ? kVocabularyTemplate
                              : category == QLatin1String("grammar")  ? kGrammarTemplate
                                                                      : kGeneralTemplate;
  return question + QLatin1Char('\n') + renderTemplate(tpl);
}

QString buildWordDetailsAiPrompt(const std::optional<QString>& sentence, const QString& studyLanguageName,
                                 const QString& translationLanguageName, const QString& word) {
  // A missing and a blank sentence are treated alike; the template's rules tell the AI to create a
  // sentence when no context was supplied.
  const QString context = sentence && !sentence->trimmed().isEmpty() ? sentence->trimmed()
                                                                      : QStringLiteral("No sentence supplied");
  // Filled in one pass, so that a placeholder inside the word or the
  // sentence stays as the user wrote it.
  const QString tpl = QString::fromUtf8(kWordDetailsTemplate);
  QString out;
  out.reserve(tpl.size() + context.size() + 256);
  qsizetype pos = 0;
  // Each round copies the text up to the next "{" and then writes either a value or that one
  // brace. pos moves forward every time, so the loop ends; text after the last brace is appended
  // below it.
  while (pos < tpl.size()) {
    const qsizetype open = tpl.indexOf(QLatin1Char('{'), pos);
    if (open < 0) break;
    const qsizetype close = tpl.indexOf(QLatin1Char('}'), open);
    // For a brace of the JSON sample this span runs on to the nearest "}" and equals none of the
    // names. Without any "}" the view is empty, which matches nothing either.
    const QStringView name = close < 0 ? QStringView() : QStringView(tpl).mid(open + 1, close - open - 1);
    QString value;
    bool known = true;
    if (name == u"STUDY_LANGUAGE") value = studyLanguageName;
    else if (name == u"TRANSLATION_LANGUAGE") value = translationLanguageName;
    else if (name == u"WORD") value = word.trimmed();
    else if (name == u"CONTEXT") value = context;
    else known = false;
    out += QStringView(tpl).mid(pos, open - pos);
    if (known) {
      out += value;
      pos = close + 1;
    } else {
      out += QLatin1Char('{');
      // Only the brace itself is passed over, not the span up to "}", so a placeholder or another
      // brace within that span is still looked at.
      pos = open + 1;
    }
  }
  out += QStringView(tpl).mid(pos);
  return out;
}

QUrl buildExternalAiUri(const QString& prompt, AiChatProvider provider) {
  const char* base = chatUrl(provider);
  // Without this check the null base would become an empty QByteArray, and the URL would consist
  // of the prompt alone.
  if (!base) throw std::invalid_argument("Internal AI does not have an external URL");
  // Already encoded: StrictMode keeps every byte as it stands.
  return QUrl::fromEncoded(QByteArray(base) + encodeQueryComponent(prompt), QUrl::StrictMode);
}

bool launchExternalAi(const QUrl& uri) {
  const QString scheme = uri.scheme().toLower();
  // Validity alone is not enough, as a file: or mailto: URL can be valid too. The host is not
  // checked, so this is not limited to the chat pages above.
  if (!uri.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) return false;
  return UrlLauncher::instance().openUrl(uri);
}
