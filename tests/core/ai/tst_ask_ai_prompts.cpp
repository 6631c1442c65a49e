// The Ask-AI prompts, the external chat URL and the browser hand-off.

#include "core/ai/ask_ai_prompts.h"
#include "support/core/platform_fakes.h"

#include <QTest>
#include <QUrlQuery>

#include <stdexcept>

namespace {

// Golden prompts copied from the written prompts, not from the code.
const char* const kVocabularyGolden = R"GOLD(You are a vocabulary tutor. Explain this word and return your answer in Markdown so I can easily copy it from your response. Structure the answer with clear sections:

## Meaning
- A clear, concise definition of the word, plus a translation if useful.

## Pronunciation
- Phonetic spelling and the stressed syllable, when available.

## Examples
- 3 to 5 natural example sentences using the word in everyday context.

## Collocations
- 2 to 3 common word combinations (verb + noun, adjective + noun, etc.).

## Synonyms & Antonyms
- A short list of synonyms and antonyms.

## Memory tip
- A mnemonic or memorable note to help me recall the word.
)GOLD";
// A raw string keeps its line breaks, so the text has to start right after the opening
// parenthesis, and the break before the closing one is part of the expected prompt.
const char* const kGrammarGolden = R"GOLD(You are a grammar tutor. Explain this grammar concept and return your answer in Markdown so I can easily copy it from your response. Structure the answer with clear sections:

## Rule
- A clear, simple statement of the grammar rule.

## Structure / Formation
- The pattern or formula (tense table, conjugation, word order) with an example.

## Examples
- 3 to 5 example sentences showing the rule in context.

## Common mistakes
- Typical learner errors and how to avoid them.

## Quick tip
- A memorable shortcut or trick to remember the rule.
)GOLD";
// Expected for a missing label as well as for one that is neither vocabulary nor grammar.
const char* const kGeneralGolden = R"GOLD(Return your answer in Markdown so I can easily copy it from your response. Structure the answer with clear sections:

## Meaning
- A clear, concise definition (and a translation if relevant).

## Examples
- 3 to 5 natural example sentences using the word/phrase in context.

## Usage notes / Grammar
- Common collocations, register (formal/informal), grammatical notes, or conjugation tips.

## Related words / Synonyms
- Synonyms, antonyms, and closely related terms.
)GOLD";
// The two languages, the word and the context are already filled in. Unlike the prompts above it
// ends without a line feed, which wordDetailsPrompt() checks separately.
const char* const kWordDetailsGolden = R"GOLD(Create a definition and Persian translation for the
English word or phrase "give up" in one response.

Context:
"""
He wanted to give up.
But he stayed.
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
- detected_term must be the complete English lexical item used in the context.
- expression_type must be one allowed value shown above.
- definition.text must be a short, basic English definition.
- definition.meaning_in_context must explain the meaning in the supplied context.
- translation.word must be the natural Persian translation in context.
- translation.sentence.english must be the corrected or normalized English context sentence. If no context was supplied, create one natural sentence.
- translation.sentence.translation must be its natural Persian translation.
- examples must contain exactly three objects, each with a natural English sentence and Persian translation.
- Every *_bold_terms array must contain exact substrings from its associated text.
- Replace every "string" placeholder with real content.)GOLD";
// Differs from the text above only in the word and in the line that stands in for the context. It
// is written out in full so that the comparison covers the whole prompt.
const char* const kWordDetailsNoSentence = R"GOLD(Create a definition and Persian translation for the
English word or phrase "run" in one response.

Context:
"""
No sentence supplied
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
- detected_term must be the complete English lexical item used in the context.
- expression_type must be one allowed value shown above.
- definition.text must be a short, basic English definition.
- definition.meaning_in_context must explain the meaning in the supplied context.
- translation.word must be the natural Persian translation in context.
- translation.sentence.english must be the corrected or normalized English context sentence. If no context was supplied, create one natural sentence.
- translation.sentence.translation must be its natural Persian translation.
- examples must contain exactly three objects, each with a natural English sentence and Persian translation.
- Every *_bold_terms array must contain exact substrings from its associated text.
- Replace every "string" placeholder with real content.)GOLD";

}  // namespace

// Qt Test finds the private slots through moc and pairs a test with its table by name, so
// xyz_data() feeds xyz(). Renaming one of a pair without the other separates them.
class TestAskAiPrompts : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void categoryForLabel_data();
  void categoryForLabel();
  void askPromptTemplates_data();
  void askPromptTemplates();
  void wordDetailsPrompt();
  void uriEncoding_data();
  void uriEncoding();
  void uriRoundTripsAndRefusesOwnAi();
  void launchOpensOnlyWebLinks();
};

void TestAskAiPrompts::categoryForLabel_data() {
  // QFETCH in the test has to name this same type, since Qt Test compares the two at run time. The
  // optional lets a row tell "no label" from an empty one.
  QTest::addColumn<std::optional<QString>>("label");
  QTest::addColumn<QString>("category");
  // Blanks around the label and its letter case are ignored.
  QTest::newRow("grammar padded, mixed case") << std::optional<QString>(QStringLiteral("  GrAmMaR ")) << "grammar";
  QTest::newRow("vocabulary") << std::optional<QString>(QStringLiteral("Vocabulary")) << "vocabulary";
  // The whole label has to match; beginning with a known word is not enough.
  QTest::newRow("longer label") << std::optional<QString>(QStringLiteral("Grammar rules")) << "general";
  // A label that is present but empty ends in the same category as no label at all in the next
  // row.
  QTest::newRow("empty") << std::optional<QString>(QString()) << "general";
  QTest::newRow("none") << std::optional<QString>() << "general";
}

void TestAskAiPrompts::categoryForLabel() {
  QFETCH(std::optional<QString>, label);
  QFETCH(QString, category);
  QCOMPARE(askAiCategoryForLabel(label), category);
}

void TestAskAiPrompts::askPromptTemplates_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<std::optional<QString>>("label");
  QTest::addColumn<QString>("expected");
  // Only the outer blanks go, so the question reads "give up" with its inner blank intact. The
  // template follows on the next line.
  QTest::newRow("vocabulary, trimmed text")
      << "  give up " << std::optional<QString>(QStringLiteral("vocabulary"))
      << QStringLiteral("What does \"give up\" mean?\n") + QString::fromUtf8(kVocabularyGolden);
  // The label is normalised here too: its leading blank and capital letter still select the
  // grammar template.
  QTest::newRow("grammar") << "past perfect" << std::optional<QString>(QStringLiteral(" Grammar"))
                           << QStringLiteral("What does \"past perfect\" mean?\n") + QString::fromUtf8(kGrammarGolden);
  // When nothing is left after trimming, the question changes its wording instead of showing an
  // empty pair of quotes.
  QTest::newRow("general, blank text") << " \t\n " << std::optional<QString>()
                                       << QStringLiteral("What does this word/phrase mean?\n") +
                                              QString::fromUtf8(kGeneralGolden);
  // The text goes into the question as typed: the inner quotes are not escaped, because the prompt
  // is prose and not JSON.
  QTest::newRow("quotes and inner line break kept")
      << "say \"hi\"\nthere" << std::optional<QString>()
      << QStringLiteral("What does \"say \"hi\"\nthere\" mean?\n") + QString::fromUtf8(kGeneralGolden);
}

void TestAskAiPrompts::askPromptTemplates() {
  QFETCH(QString, text);
  QFETCH(std::optional<QString>, label);
  QFETCH(QString, expected);
  QCOMPARE(buildAskAiPrompt(text, label), expected);
}

void TestAskAiPrompts::wordDetailsPrompt() {
  // The arguments are the sentence, the studied language, the language to translate into and the
  // word. Sentence and word lose their outer blanks and line breaks, while the break inside the
  // sentence stays.
  const QString prompt = buildWordDetailsAiPrompt(QStringLiteral("  He wanted to give up.\nBut he stayed. \n"),
                                                  QStringLiteral("English"), QStringLiteral("Persian"),
                                                  QStringLiteral(" give up "));
  QCOMPARE(prompt, QString::fromUtf8(kWordDetailsGolden));
  QVERIFY(prompt.startsWith(QStringLiteral("Create a definition and Persian translation for the\n")));
  QVERIFY(!prompt.endsWith(QLatin1Char('\n')));

  // An absent sentence, a null one and one made of blanks all have to give the same "No sentence
  // supplied" prompt.
  for (const std::optional<QString>& none :
       {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral(" \n\t "))}) {
    QCOMPARE(buildWordDetailsAiPrompt(none, QStringLiteral("English"), QStringLiteral("Persian"),
                                      QStringLiteral("run")),
             QString::fromUtf8(kWordDetailsNoSentence));
  }

  // A placeholder typed by the user is their text, not ours to fill.
  const QString literal = buildWordDetailsAiPrompt(QStringLiteral("{WORD} and {STUDY_LANGUAGE}"),
                                                   QStringLiteral("English"), QStringLiteral("Persian"),
                                                   QStringLiteral("{CONTEXT}"));
  QVERIFY(literal.contains(QStringLiteral("\"\"\"\n{WORD} and {STUDY_LANGUAGE}\n\"\"\"")));
  // Replacing the placeholders one after another over the whole prompt would fail here: a word
  // "{CONTEXT}" put in first would be overwritten when the context is filled in.
  QVERIFY(literal.contains(QStringLiteral("word or phrase \"{CONTEXT}\" in one response")));
}

void TestAskAiPrompts::uriEncoding_data() {
  QTest::addColumn<QString>("prompt");
  QTest::addColumn<QByteArray>("encoded");
  // A blank is written as "+", as in form data, and not as %20. That is why a real "+" has to
  // become %2B in the last row.
  QTest::newRow("space") << "a b" << QByteArray("a+b");
  QTest::newRow("line feed") << "a\nb" << QByteArray("a%0Ab");
  QTest::newRow("double quote") << "\"x\"" << QByteArray("%22x%22");
  // The text is escaped byte by byte in UTF-8: é is U+00E9, the bytes C3 A9.
  QTest::newRow("non-ASCII") << QStringLiteral("é") << QByteArray("%C3%A9");
  QTest::newRow("asterisk") << "*_bold" << QByteArray("%2A_bold");
  QTest::newRow("unreserved kept") << "A-z.0_9~" << QByteArray("A-z.0_9~");
  // Each of these characters would otherwise split the query, end it or be read as the start of an
  // escape.
  QTest::newRow("reserved") << "a+b&c=d#e/f?%" << QByteArray("a%2Bb%26c%3Dd%23e%2Ff%3F%25");
}

void TestAskAiPrompts::uriEncoding() {
  QFETCH(QString, prompt);
  QFETCH(QByteArray, encoded);
  const QUrl url = buildExternalAiUri(prompt, AiChatProvider::claude);
  // The encoded bytes are compared because QUrl's readable forms may decode some escapes and hide
  // a difference.
  const QByteArray wire = url.toEncoded();
  // Matching at the end also shows that q is the only parameter and that no fragment was split off
  // the prompt.
  QVERIFY2(wire.endsWith(QByteArray("?q=").append(encoded)), wire.constData());
  QCOMPARE(url.scheme(), QStringLiteral("https"));
}

void TestAskAiPrompts::uriRoundTripsAndRefusesOwnAi() {
  // Joins both kinds of prompt, so the address has to carry quotes, line breaks, accented and
  // Persian letters and a real "+" together.
  const QString prompt = buildAskAiPrompt(QStringLiteral("  ¿qué? «x» 1+1=2 & *y* "), QStringLiteral("grammar")) +
                         buildWordDetailsAiPrompt(std::nullopt, QStringLiteral("English"),
                                                  QStringLiteral("Persian"), QStringLiteral("دل"));
  for (AiChatProvider provider : {AiChatProvider::chatGpt, AiChatProvider::gemini, AiChatProvider::claude}) {
    const QUrl url = buildExternalAiUri(prompt, provider);
    QVERIFY(url.isValid());
    QVERIFY(url.toEncoded().contains("?q="));
    // A form reader turns "+" back into a space.
    QString q = QUrlQuery(url).queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded);
    // Has to come before the percent decoding. There "1%2B1" becomes "1+1", and replacing
    // afterwards would turn that sign into a blank too.
    q.replace(QLatin1Char('+'), QLatin1Char(' '));
    QCOMPARE(QUrl::fromPercentEncoding(q.toUtf8()), prompt);
    // Reading the encoded address and encoding it again must change nothing, or a program that
    // parses it on the way would alter the prompt.
    QCOMPARE(QUrl::fromEncoded(url.toEncoded()).toEncoded(), url.toEncoded());
  }
  try {
    buildExternalAiUri(QStringLiteral("x"), AiChatProvider::quorvane);
    // Reached only when nothing was thrown; QFAIL then records the failure and leaves the
    // function.
    QFAIL("no error for the own AI");
  } catch (const std::invalid_argument& error) {
    QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Internal AI does not have an external URL"));
  }
}

void TestAskAiPrompts::launchOpensOnlyWebLinks() {
  RecordingUrlLauncher* launcher = RecordingUrlLauncher::install();
  const QUrl chat = buildExternalAiUri(QStringLiteral("hi"), AiChatProvider::chatGpt);
  QVERIFY(launchExternalAi(chat));
  QCOMPARE(launcher->opened, QList<QUrl>{chat});

  // The launcher still records the address but reports failure, and launchExternalAi() has to pass
  // that result on to its caller.
  launcher->succeed = false;
  QVERIFY(!launchExternalAi(chat));
  for (const char* refused : {"file:///x", "javascript:alert(1)", "mailto:a@b.c", "relative/path"}) {
    // These addresses have to be turned down before they reach the launcher. Its failure setting
    // is still on, so the return value alone would not prove that; the count below does.
    QVERIFY2(!launchExternalAi(QUrl(QString::fromLatin1(refused))), refused);
  }
  // The two entries are the chat address, opened once with success and once with failure. The
  // launcher is read here, before it is taken out of use.
  QCOMPARE(launcher->opened.size(), 2);
  UrlLauncher::setInstance(nullptr);
  // With no launcher set, the call has to report failure instead of using a null instance.
  QVERIFY(!launchExternalAi(chat));
}

QTEST_GUILESS_MAIN(TestAskAiPrompts)
#include "tst_ask_ai_prompts.moc"
