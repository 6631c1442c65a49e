/*
 * Turns a dictionary result into a section card, built once in the constructor and not updated
 * afterwards. The sounds are first reduced to a short list without duplicates, then shown as a
 * wrapping row of chips and play buttons. Each part of speech follows with a chip of its own and
 * one text document, in which a block is a line and carries its kind as the block's user state.
 * lines() reads the text back from those blocks.
 */
#include "ui/word_lookup/dictionary_definition_view.h"

#include "ui/kit/flow_layout.h"
#include "ui/theme/row_bands.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/word_lookup/dictionary_audio_button.h"

#include <QHBoxLayout>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A small rounded label in the accent, filled at 15 % with a 35 % border.
// Painted, not styled: a style sheet per chip re-polished each one on every
// move into its parent.
class ChipLabel final : public QLabel {
 public:
  ChipLabel(const QString& text, const QColor& accent, QWidget* parent) : QLabel(parent), m_accent(accent) {
    setTextFormat(Qt::PlainText);
    setText(text);
  }

 protected:
  // The inner scope ends the painter before QLabel::paintEvent opens its own on the same widget,
  // as two painters may not be active on one device. The box is painted first, so the text lands
  // on top of it.
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      paintInRowBands(painter, rect(), [&] {
        painter.setPen(QPen(AppColors::withOpacity(m_accent, 0.35), 1));
        painter.setBrush(AppColors::withOpacity(m_accent, 0.15));
        // The half-pixel inset puts the 1-wide pen on pixel centres: the left stroke covers x from
        // 0 to 1 exactly, and is neither cut off nor blurred over two columns.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
      });
    }
    QLabel::paintEvent(event);
  }

 private:
  QColor m_accent;
};

// The border (1) and the padding (2 and 8) are the label's margins.
QLabel* chip(const QString& text, const QColor& accent, const QString& objectName, QWidget* parent) {
  auto* label = new ChipLabel(text, accent, parent);
  const TextStyle style = TextStyles::labelMedium().withColor(accent);
  label->setFont(style.font());
  // A framed label sets its text in by half an "x", and the style sheet's
  // box kept as much room after it.
  const int indent = QFontMetrics(style.font()).horizontalAdvance(u'x') / 2;
  // The indent applies on the left, where the text is aligned, so the same amount is added to the
  // right margin to keep the chip even. With an "x" 7 wide the indent is 3 and the right margin 9
  // + 3 = 12.
  label->setIndent(indent);
  label->setContentsMargins(9, 3, 9 + indent, 3);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, accent);
  palette.setColor(QPalette::Text, accent);
  label->setPalette(palette);
  label->setObjectName(objectName);
  return label;
}

TextStyle bodyStyle() { return TextStyles::bodyMedium().withColor(AppColors::white()); }
TextStyle smallStyle() { return TextStyles::bodySmall().withColor(AppColors::secondaryText()); }

}  // namespace

QList<DictionarySound> _uniqueSounds(const DictionaryLookupResult& result) {
  QList<DictionarySound> kept;
  QSet<QString> seen;
  const QString none = QStringLiteral("null");
  for (const DictionaryPosEntry& entry : result.posEntries()) {
    for (const DictionarySound& sound : entry.sounds()) {
      const std::optional<QString> url = sound.playableUrl();
      // A missing part is written as "null", so the same IPA with and without a link makes two
      // keys. For example (a, u), (a, u), (a, none) gives "a|u" twice and "a|null" once, and two
      // sounds are kept.
      const QString key = sound.ipa().value_or(none) + u'|' + url.value_or(none);
      const bool isNew = !seen.contains(key);
      seen.insert(key);
      // A sound with neither IPA nor link is left out here, which is why buildSounds() can give
      // every sound a group without ending up with an empty one.
      if (isNew && (sound.ipa() || url)) kept.push_back(sound);
    }
  }
  // The cut comes after the duplicates are gone, so repeats do not use up places: eight sounds
  // with three repeats leave five, and all five are shown.
  if (kept.size() > DictionaryDefinitionView::kMaxSounds) kept.resize(DictionaryDefinitionView::kMaxSounds);
  return kept;
}

// Every child is made inside its parent, top down: a finished subtree moved
// into a parent has each of its widgets styled again (the application's style
// sheet), which made a long entry slow to show.
DictionaryDefinitionView::DictionaryDefinitionView(const DictionaryLookupResult& result, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("dictionary_definition_view"));
  const QColor accent = AiAccents::dictionary();
  auto* badge = chip(result.source() == QLatin1String("wiktionary") ? tr("Wiktionary") : tr("Quorvane"), accent,
                     QStringLiteral("dictionary_source_badge"), nullptr);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new AiSectionCard(accent, QStringLiteral("filled/book"), tr("Dictionary"), badge, this);
  outer->addWidget(card);

  const QList<DictionarySound> sounds = _uniqueSounds(result);
  if (!sounds.isEmpty()) buildSounds(sounds, card);
  if (result.usedFallbackMatch()) {
    auto* matched = aiPlainLabel(tr("Matched dictionary form: ") + result.matchedTerm().value_or(QString()),
                                 smallStyle(), true, card);
    matched->setObjectName(QStringLiteral("dictionary_matched_form"));
    card->body()->addWidget(matched);
  }
  for (const DictionaryPosEntry& entry : result.posEntries()) buildEntry(entry, card);
}

void DictionaryDefinitionView::buildSounds(const QList<DictionarySound>& sounds, AiSectionCard* card) {
  auto* row = new QWidget(card);
  row->setObjectName(QStringLiteral("dictionary_sounds"));
  card->body()->addWidget(row);
  auto* flow = new FlowLayout(row, 12, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const DictionarySound& sound : sounds) {
    auto* group = new QWidget(row);
    group->setObjectName(QStringLiteral("dictionary_sound_group"));
    flow->addWidget(group);
    auto* line = new QHBoxLayout(group);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    if (sound.ipa())
      line->addWidget(chip(*sound.ipa(), AiAccents::dictionary(), QStringLiteral("dictionary_ipa"), group));
    // The link is optional: a sound with IPA alone shows just its chip, and one with a link alone
    // just its button.
    if (const auto url = sound.playableUrl()) line->addWidget(new DictionaryAudioButton(*url, sound.ipa(), group));
  }
}

void DictionaryDefinitionView::buildEntry(const DictionaryPosEntry& entry, AiSectionCard* card) {
  auto* section = new QWidget(card);
  section->setObjectName(QStringLiteral("dictionary_entry"));
  card->body()->addWidget(section);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(6);
  auto* posRow = new QHBoxLayout;
  column->addLayout(posRow);
  posRow->addWidget(chip(entry.pos().isEmpty() ? tr("entry") : entry.pos(), AiAccents::dictionary(),
                         QStringLiteral("dictionary_pos"), section));
  posRow->addStretch(1);
  auto* lines = new DictionaryEntryText(entry, section);
  // An entry without senses, related words or etymology keeps its chip but gets no text widget,
  // since an empty document would still take up the height of a line. Deleting it also takes it
  // out of the section, its parent; it is not in the layout yet.
  if (lines->lines().isEmpty()) {
    delete lines;
    return;
  }
  column->addWidget(lines);
}

// Lines are added in the order they are shown: each sense with its tags and examples, then
// synonyms, antonyms and etymology. contentChanged() is called once, after the last line, and not
// for each of them.
DictionaryEntryText::DictionaryEntryText(const DictionaryPosEntry& entry, QWidget* parent)
    : DocumentText(Qt::NoTextInteraction, parent) {
  setObjectName(QStringLiteral("dictionary_entry_lines"));
  QTextOption option = document()->defaultTextOption();
  option.setWrapMode(QTextOption::WordWrap);
  option.setAlignment(Qt::AlignLeft);
  document()->setDefaultTextOption(option);
  int number = 1;
  for (const DictionarySense& sense : entry.senses()) {
    // The number counts senses, not lines, so tags and examples in between do not advance it. A
    // second sense with the glosses "run" and "flow" reads "2. run / flow".
    addLine(Line::sense, QStringLiteral("%1. ").arg(number++) + sense.glosses().join(QStringLiteral(" / ")),
            bodyStyle(), false);
    if (!sense.tags().isEmpty()) addLine(Line::tags, sense.tags().join(QStringLiteral(", ")), smallStyle(), true);
    for (const QString& example : sense.examples()) {
      addLine(Line::example, QStringLiteral("• ") + example,
              TextStyles::bodyMedium().withColor(AppColors::secondaryText()), true);
    }
  }
  const auto related = [&](const QString& title, const QStringList& words) {
    if (!words.isEmpty()) addLine(Line::related, title + QStringLiteral(": ") + words.join(QStringLiteral(", ")), bodyStyle(), false);
  };
  related(tr("Synonyms"), entry.synonyms());
  related(tr("Antonyms"), entry.antonyms());
  if (entry.etymologyText() && !entry.etymologyText()->isEmpty())
    addLine(Line::etymology, *entry.etymologyText(), smallStyle(), true);
  contentChanged();
}

// Appends one line as a block of its own, with the font, colour and height that a separate label
// would have. A height of 17.25 becomes 18, so that each line starts on a whole pixel.
void DictionaryEntryText::addLine(Line kind, const QString& text, const TextStyle& style, bool italic) {
  QFont font = style.font();
  font.setItalic(italic);
  const QFontMetricsF metrics(font);
  QTextBlockFormat block;
  // A label's line: its height rounded up to whole pixels, lines 6 apart.
  block.setLineHeight(std::ceil(metrics.leading() + metrics.height()), QTextBlockFormat::FixedHeight);
  block.setTopMargin(m_empty ? 0 : 6);
  QTextCharFormat chars;
  chars.setFont(font);
  chars.setForeground(style.color);
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // A new document already holds one empty block. The first line formats and fills that block,
  // because inserting another would leave a blank line on top; later lines each insert their own.
  if (m_empty) {
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(chars);
  } else {
    cursor.insertBlock(block, chars);
  }
  // Inserted as characters: the text is never parsed.
  cursor.insertText(text, chars);
  // The kind is stored as a number in the block, and lines() compares against it. The state is set
  // on the block where the cursor stands after the insertion.
  cursor.block().setUserState(static_cast<int>(kind));
  m_empty = false;
}

QStringList DictionaryEntryText::lines(std::optional<Line> kind) const {
  QStringList out;
  // An empty document still has one block, so without this test the result would be one empty
  // string and not an empty list, and buildEntry() would keep a text widget with nothing in it.
  if (m_empty) return out;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (!kind || block.userState() == static_cast<int>(*kind)) out << block.text();
  }
  return out;
}
