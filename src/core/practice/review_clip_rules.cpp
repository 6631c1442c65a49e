/*
 * Picks the subtitle line for a review clip and prepares the words of its strip. chooseClipLine
 * prefers a line that spans the time, then the one with the nearest start, then a made-up line, so
 * it has a result even for an empty list. stripWords pairs the pieces of a line with its tokens by
 * position, and looks for a highlight first under the word's normal form, then under its
 * expression's text.
 */
#include "core/practice/review_clip_rules.h"

#include "core/base/json.h"
#include "core/base/white_space.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace review_clip {

const SubtitleLine* lineSpanning(const QList<SubtitleLine>& lines, double seconds) {
  for (const SubtitleLine& line : lines) {
    if (line.start <= seconds && seconds <= line.end) return &line;
  }
  return nullptr;
}

SubtitleLine chooseClipLine(const QList<SubtitleLine>& lines, double timestamp) {
  if (const SubtitleLine* spanning = lineSpanning(lines, timestamp)) return *spanning;
  const SubtitleLine* nearest = nullptr;
  double nearestDistance = 0.0;
  for (const SubtitleLine& line : lines) {
    const double distance = std::abs(line.start - timestamp);
    // Strictly nearer only: of equally near lines the first stays.
    if (!nearest || distance < nearestDistance) {
      nearest = &line;
      nearestDistance = distance;
    }
  }
  if (nearest) return *nearest;
  SubtitleLine made;
  made.id = -1;
  made.start = timestamp;
  made.end = timestamp + kFallbackSeconds;
  return made;
}

QString normalForm(const QString& word) {
  // ASCII classes on purpose (no Unicode option): the strip's keys keep
  // Latin letters, digits and the underscore only.
  static const QRegularExpression kNotWord(QStringLiteral("[^A-Za-z0-9_\\s]"));
  QString out = word;
  // Nothing takes the place of a removed character: "Don't" ends as "dont", and a piece made of
  // marks alone ends empty.
  out.remove(kNotWord);
  return out.trimmed().toLower();
}

bool isPunctuationToken(const QString& text) {
  static const QRegularExpression kPunctuation(QStringLiteral("^[.,;:!?,\"')\\]}(\\[{]+$"));
  // The whole text must consist of listed marks: "?!" matches, while "it's" and an empty text do
  // not.
  return kPunctuation.match(text).hasMatch();
}

quint32 highlightColor(const std::optional<QString>& header, const LabelColors& colors) {
  if (header) {
    if (const std::optional<quint32> color = colors.colorOf(*header)) return *color;
  }
  return LabelService::kDefaultColor;
}

namespace {

// An expression's "text" as a highlight key: whitespace runs made single,
// trimmed, lower-cased; none when absent or blank.
std::optional<QString> expressionKey(const Json& expression) {
  if (!expression.is_object()) return std::nullopt;
  const auto text = expression.find("text");
  if (text == expression.end() || !text->is_string()) return std::nullopt;
  const QString key = QString::fromStdString(text->get<std::string>()).simplified().toLower();
  if (key.isEmpty()) return std::nullopt;
  return key;
}

}  // namespace

QList<StripWord> stripWords(const SubtitleLine& line, const QString& targetWord, const LabelColors& colors) {
  const QStringList pieces = splitAtWhiteSpace(line.text);

  QList<const NlpToken*> tokens;
  if (line.tokens) {
    QList<qint64> indices;
    for (const auto& entry : *line.tokens) indices.append(entry.first);
    // Words are matched to tokens by position below, so the tokens must stand in index order.
    std::sort(indices.begin(), indices.end());
    for (qint64 index : indices) {
      const NlpToken* token = line.tokens->find(index);
      // Splitting at white space leaves marks attached to their word. For "Hi, Tom" the tokens
      // "Hi", "," and "Tom" are cut to two, which line up with the two pieces.
      if (!isPunctuationToken(token->text)) tokens.append(token);
    }
  }

  const QString target = targetWord.toLower();
  const bool hasExpressions = line.tokenToMwe && !line.tokenToMwe->isEmpty();
  QList<StripWord> words;
  words.reserve(pieces.size());
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    StripWord word;
    word.text = pieces[i];
    word.normalForm = normalForm(word.text);
    word.isTarget = word.normalForm == target;
    // Pieces past the last token get none and can be highlighted by their normal form alone.
    const NlpToken* token = i < tokens.size() ? tokens[i] : nullptr;
    if (line.highlights) {
      const auto direct = line.highlights->constFind(word.normalForm);
      if (direct != line.highlights->constEnd()) {
        word.highlight = *direct;
      } else if (token && hasExpressions) {
        // Looked up by the token's own index, not by `i`, as the dropped marks shift positions:
        // "Tom" above is piece 1 but the third token.
        if (const Json* expression = line.tokenToMwe->find(token->tokenIndex)) {
          if (const std::optional<QString> key = expressionKey(*expression)) {
            const auto through = line.highlights->constFind(*key);
            if (through != line.highlights->constEnd()) word.highlight = *through;
          }
        }
      }
    }
    // A highlight's colour goes before the target colour; isTarget stays set either way.
    if (word.highlight) {
      word.color = highlightColor(word.highlight->label, colors);
    } else if (word.isTarget) {
      word.color = kTargetColor;
    }
    words.append(std::move(word));
  }
  return words;
}

}  // namespace review_clip
