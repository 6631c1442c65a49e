#include "core/ai/ai_word_details.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

[[noreturn]] void fail(const char* message) { throw FormatException(QString::fromLatin1(message)); }

[[noreturn]] void failField(const char* key) {
  throw FormatException(QStringLiteral("Invalid AI field: ") + QLatin1String(key));
}

const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

QString _requireString(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) failField(key);
  return json::toQ(value->get<std::string>());
}

Json _requireMap(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_object()) failField(key);
  return *value;
}

void _requireStringList(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_array()) failField(key);
  for (const Json& item : *value) {
    if (!item.is_string()) failField(key);
  }
}

void _validateExample(const Json& example) {
  if (!example.is_object()) fail("Invalid AI example");
  _requireString(example, "sentence");
  _requireStringList(example, "sentence_bold_terms");
  _requireString(example, "translation");
  _requireStringList(example, "translation_bold_terms");
}

bool isExpressionType(const QString& type) {
  static const std::array<QLatin1String, 6> kTypes{
      QLatin1String("word"),     QLatin1String("phrasal_verb"),   QLatin1String("idiom"),
      QLatin1String("compound"), QLatin1String("multiword_verb"), QLatin1String("other_phrase")};
  for (const QLatin1String& known : kTypes) {
    if (type == known) return true;
  }
  return false;
}

// "Invalid JSON at line L, column C" for the reader's position: the JSON
// reader's own messages quote the text around the fault, and a pasted text
// may hold anything the user copied elsewhere.
[[noreturn]] void failSyntax(const QByteArray& utf8, std::size_t byte) {
  const auto end = static_cast<qsizetype>(std::min<std::size_t>(byte > 0 ? byte - 1 : 0, utf8.size()));
  qint64 line = 1;
  qint64 column = 1;
  for (qsizetype i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {  // count characters, not continuation bytes
      ++column;
    }
  }
  throw FormatException(QStringLiteral("Invalid JSON at line %1, column %2").arg(line).arg(column));
}

// The text as UTF-8, each half of a surrogate pair that has no other half
// (clipboards can hold one) made U+FFFD. Read as UTF-16, the JSON reader
// would take a lone half as the first of a pair and swallow the character
// after it, and Qt's own conversion writes such a half as "?".
QByteArray utf8WithoutLoneSurrogates(QStringView text) {
  QString repaired;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    bool lone = false;
    if (c.isHighSurrogate())
      lone = i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    else if (c.isLowSurrogate())
      lone = i == 0 || !text[i - 1].isHighSurrogate();
    if (!lone) continue;
    if (repaired.isNull()) repaired = text.toString();
    repaired[i] = QChar::ReplacementCharacter;
  }
  return repaired.isNull() ? text.toUtf8() : repaired.toUtf8();
}

// Decodes without building anything nested deeper than kMaxAiJsonDepth:
// copying, writing and destroying JSON values recurse, so a pasted text of
// 100,000 "[" would otherwise overflow the stack.
Json decodeCandidate(QStringView candidate) {
  bool tooDeep = false;
  const Json::parser_callback_t limitDepth = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
    if (event != Json::parse_event_t::object_start && event != Json::parse_event_t::array_start) return true;
    if (depth < kMaxAiJsonDepth) return true;
    tooDeep = true;
    return false;  // the reader skips the value without building it
  };
  const QByteArray utf8 = utf8WithoutLoneSurrogates(candidate);
  Json value;
  try {
    value = Json::parse(utf8.constBegin(), utf8.constEnd(), limitDepth);
  } catch (const Json::parse_error& error) {
    if (tooDeep) fail("AI response is nested too deeply");
    failSyntax(utf8, error.byte);
  }
  if (tooDeep) fail("AI response is nested too deeply");
  return value;
}

// The inner text of the first fenced block, trimmed, or none. The whole
// text is searched once by the expression; the white space around the inner
// text is left to the trim rather than to the expression, whose nested
// runs of white space would make a long blank run cost quadratic time.
std::optional<QStringView> fencedBlock(const QString& text) {
  static const QRegularExpression kFence(QStringLiteral("```(?:json)?([\\s\\S]*?)```"),
                                         QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = kFence.match(text);
  if (!match.hasMatch()) return std::nullopt;
  return QStringView(text).mid(match.capturedStart(1), match.capturedLength(1)).trimmed();
}

// The checks on a value the caller hands over; the returned object is that
// value, so a decoded answer is not copied once more.
Json validateOwned(Json value) {
  if (!value.is_object()) fail("AI response must be a JSON object");

  _requireString(value, "detected_term");
  if (!isExpressionType(_requireString(value, "expression_type"))) fail("Invalid AI expression type");

  const Json definition = _requireMap(value, "definition");
  _requireString(definition, "text");
  _requireStringList(definition, "bold_terms");
  _requireString(definition, "meaning_in_context");
  _requireStringList(definition, "meaning_in_context_bold_terms");

  const Json translation = _requireMap(value, "translation");
  _requireString(translation, "word");
  _requireStringList(translation, "word_bold_terms");
  const Json sentence = _requireMap(translation, "sentence");
  _requireString(sentence, "english");
  _requireStringList(sentence, "english_bold_terms");
  _requireString(sentence, "translation");
  _requireStringList(sentence, "translation_bold_terms");

  const Json* examples = member(value, "examples");
  if (!examples || !examples->is_array() || examples->size() != 3)
    fail("AI response must contain exactly 3 examples");
  for (const Json& example : *examples) _validateExample(example);
  return value;
}

}  // namespace

Json validateAiWordDetails(Json value) { return validateOwned(std::move(value)); }

Json parseAiWordDetails(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) fail("The copied AI response is empty");

  QStringView candidate;
  if (std::optional<QStringView> block = fencedBlock(trimmed)) {
    candidate = *block;
  } else {
    const qsizetype open = trimmed.indexOf(QLatin1Char('{'));
    const qsizetype close = trimmed.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < open) fail("Copied text does not contain a JSON object");
    candidate = QStringView(trimmed).mid(open, close - open + 1);
  }

  try {
    return validateOwned(decodeCandidate(candidate));
  } catch (const FormatException&) {
    throw;
  } catch (...) {
    // A number too large for a double, a failed allocation: the reader's
    // messages quote the text, so none of them is passed on.
    fail("Copied text is not valid AI word details");
  }
}
