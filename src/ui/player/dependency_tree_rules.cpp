/*
 * Works out the numbers, orderings and texts the dependency tree shows, as free functions with no
 * state beyond two lookup tables. The geometry turns a token count and text size into slot and
 * scroll widths. Tokens are copied out of the line and sorted, and such a list can then feed the
 * search for related tokens. The two description functions map tags and relations to readable text
 * and have a fallback for unknown ones.
 */
#include "ui/player/dependency_tree_rules.h"

#include <QHash>

#include <algorithm>

// Ten tokens at size 16 give a base slot of 56; 10 * 56 = 560 is under the 600 minimum, so the row
// is 600 wide, a slot 60 and the scroll width 1000. With 30 tokens the row is 1680, the slot 56
// and the scroll width 3000.
DependencyTreeGeometry DependencyTreeGeometry::of(qsizetype tokenCount, double fontSize) {
  DependencyTreeGeometry g;
  // An empty line counts as one token, which keeps the division below from dividing by zero.
  const auto n = static_cast<double>(std::max<qsizetype>(tokenCount, 1));
  g.baseSlot = fontSize * 3.5;
  g.rowWidth = std::max(n * g.baseSlot, kMinRowWidth);
  g.slotWidth = std::max(g.baseSlot, g.rowWidth / n);
  g.scrollWidth = std::max(n * kScrollPerToken, kMinRowWidth);
  return g;
}

// Copies the tokens, so the result does not depend on the line's lifetime. The stable sort keeps
// tokens with equal indices in the order the line stores them.
QList<NlpToken> sortedTreeTokens(const SubtitleLine& line) {
  QList<NlpToken> tokens;
  if (!line.tokens) return tokens;
  tokens.reserve(line.tokens->size());
  for (const auto& entry : *line.tokens) tokens.push_back(entry.second);
  std::stable_sort(tokens.begin(), tokens.end(),
                   [](const NlpToken& a, const NlpToken& b) { return a.tokenIndex < b.tokenIndex; });
  return tokens;
}

// Take three tokens where 1 has head 2, 2 has head 3 and 3 has itself. Index 2 gives {2, 3, 1}:
// itself, its head and its dependent. Index 3 gives {3, 2}, since a token that is its own head
// adds no further index for it.
QSet<qint64> _getRelatedTokenIndices(qint64 index, const QList<NlpToken>& tokens) {
  QSet<qint64> related{index};
  if (tokens.isEmpty()) return related;
  const auto it = std::find_if(tokens.cbegin(), tokens.cend(),
                               [index](const NlpToken& t) { return t.tokenIndex == index; });
  // With the same three tokens, the absent index 9 borrows the head of token 1 and gives {9, 2};
  // the early return above ensures that first() exists.
  const NlpToken& self = it != tokens.cend() ? *it : tokens.first();
  if (self.head && *self.head != self.tokenIndex) related.insert(*self.head);
  for (const NlpToken& token : tokens) {
    if (token.head && *token.head == index && token.tokenIndex != index) related.insert(token.tokenIndex);
  }
  return related;
}

// The table is built on the first call and kept. Keys are upper case to match the upper-cased tag,
// so noun and NOUN both find the first entry; a new key in lower case would never be found.
QString _getPosDescription(const QString& tag) {
  static const QHash<QString, QString> table = {
      {QStringLiteral("NOUN"), QStringLiteral("Noun (person, place, or thing)")},
      {QStringLiteral("PROPN"), QStringLiteral("Proper Noun (name of a person, place, or organization)")},
      {QStringLiteral("VERB"), QStringLiteral("Verb (action or state)")},
      {QStringLiteral("ADJ"), QStringLiteral("Adjective (describes a noun)")},
      {QStringLiteral("ADV"), QStringLiteral("Adverb (describes a verb, adjective, or other adverb)")},
      {QStringLiteral("PRON"), QStringLiteral("Pronoun (replaces a noun)")},
      {QStringLiteral("DET"), QStringLiteral("Determiner (a, an, the, this, that, etc.)")},
      {QStringLiteral("ADP"), QStringLiteral("Preposition (in, on, at, with, etc.)")},
      {QStringLiteral("CONJ"), QStringLiteral("Conjunction (and, but, or, etc.)")},
      {QStringLiteral("NUM"), QStringLiteral("Number")},
      {QStringLiteral("PART"), QStringLiteral("Particle (not, to, etc.)")},
      {QStringLiteral("INTJ"), QStringLiteral("Interjection (oh, wow, etc.)")},
      {QStringLiteral("PUNCT"), QStringLiteral("Punctuation")},
      {QStringLiteral("SYM"), QStringLiteral("Symbol")},
      {QStringLiteral("X"), QStringLiteral("Other")},
  };
  return table.value(tag.toUpper(), QStringLiteral("Word"));
}

// Tries the whole relation, then the prep_ prefix, then a text made from the relation itself.
// NSUBJ finds its entry, prep_with gets the text of prep, and foo_bar becomes Foo Bar. Table keys
// must be lower case.
QString _getDeprelDescription(const QString& relation) {
  static const QHash<QString, QString> table = {
      {QStringLiteral("nsubj"), QStringLiteral("Subject (who or what performs the action)")},
      {QStringLiteral("nsubjpass"), QStringLiteral("Subject (who or what performs the action)")},
      {QStringLiteral("csubj"), QStringLiteral("Clausal Subject (a clause that acts as the subject)")},
      {QStringLiteral("csubjpass"), QStringLiteral("Clausal Subject (a clause that acts as the subject)")},
      {QStringLiteral("dobj"), QStringLiteral("Direct Object (what receives the action)")},
      {QStringLiteral("obj"), QStringLiteral("Direct Object (what receives the action)")},
      {QStringLiteral("iobj"), QStringLiteral("Indirect Object (to whom or for whom the action is done)")},
      {QStringLiteral("pobj"), QStringLiteral("Object of Preposition (noun after a preposition)")},
      {QStringLiteral("amod"), QStringLiteral("Adjectival Modifier (adjective describing a noun)")},
      {QStringLiteral("advmod"), QStringLiteral("Adverbial Modifier (adverb modifying a verb or adjective)")},
      {QStringLiteral("nmod"), QStringLiteral("Nominal Modifier (noun modifying another noun)")},
      {QStringLiteral("nummod"), QStringLiteral("Numeric Modifier (number modifying a noun)")},
      {QStringLiteral("xcomp"), QStringLiteral("Open Clausal Complement (verb complement without its own subject)")},
      {QStringLiteral("ccomp"), QStringLiteral("Clausal Complement (clause that completes the meaning)")},
      {QStringLiteral("acomp"), QStringLiteral("Adjectival Complement (adjective that completes the verb)")},
      {QStringLiteral("root"), QStringLiteral("Root (main word of the sentence)")},
      {QStringLiteral("prep"), QStringLiteral("Preposition (shows relationship between words)")},
      {QStringLiteral("cc"), QStringLiteral("Coordinating Conjunction (and, but, or, etc.)")},
      {QStringLiteral("conj"), QStringLiteral("Conjunct (connected word or phrase)")},
      {QStringLiteral("aux"), QStringLiteral("Auxiliary Verb (helping verb like \"is\", \"have\", \"will\")")},
      {QStringLiteral("auxpass"), QStringLiteral("Auxiliary Verb (helping verb like \"is\", \"have\", \"will\")")},
      {QStringLiteral("cop"), QStringLiteral("Copula (linking verb like \"is\", \"are\", \"was\")")},
      {QStringLiteral("det"), QStringLiteral("Determiner (a, an, the, this, that)")},
      {QStringLiteral("neg"), QStringLiteral("Negation (not, no)")},
      {QStringLiteral("mark"), QStringLiteral("Marker (word that marks a clause, like \"that\", \"if\")")},
      {QStringLiteral("case"), QStringLiteral("Case Marker (preposition or postposition)")},
      {QStringLiteral("compound"), QStringLiteral("Compound (part of a compound word)")},
      {QStringLiteral("appos"), QStringLiteral("Appositional Modifier (noun that renames another noun)")},
      {QStringLiteral("attr"), QStringLiteral("Attribute (describes the subject)")},
      {QStringLiteral("relcl"), QStringLiteral("Relative Clause Modifier (clause that modifies a noun)")},
      {QStringLiteral("poss"), QStringLiteral("Possessive Modifier (shows ownership)")},
      {QStringLiteral("quantmod"), QStringLiteral("Quantifier Modifier (quantity word)")},
      {QStringLiteral("npadvmod"), QStringLiteral("Noun Phrase Adverbial Modifier")},
      {QStringLiteral("tmod"), QStringLiteral("Temporal Modifier (time expression)")},
      {QStringLiteral("rcmod"), QStringLiteral("Relative Clause Modifier")},
      {QStringLiteral("advcl"), QStringLiteral("Adverbial Clause Modifier (clause that modifies a verb)")},
      {QStringLiteral("punct"), QStringLiteral("Punctuation")},
  };
  const QString key = relation.toLower();
  if (const auto it = table.constFind(key); it != table.cend()) return *it;
  if (key.startsWith(QLatin1String("prep_"))) return table.value(QStringLiteral("prep"));
  QStringList pieces = relation.split(u'_');
  for (QString& piece : pieces) {
    // Doubled or outer underscores leave empty pieces; they stay in the list, so a__b becomes A
    // and B with two spaces between.
    if (piece.isEmpty()) continue;
    piece = piece.left(1).toUpper() + piece.mid(1).toLower();
  }
  return pieces.join(u' ');
}
