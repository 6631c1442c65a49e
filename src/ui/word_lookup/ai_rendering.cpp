/*
 * Supplies the card, the plain labels and the selectable rich text that explanations are drawn
 * with. BoldTermsText works out its bold ranges, fills a QTextDocument and calls contentChanged;
 * after that DocumentText measures, paints and selects on that same document. The document's text
 * width is shared state: measuring wants it unwrapped, painting and hit tests want the widget's
 * width, and m_layoutWidth records which one is in force. Code that alters the document has to
 * call contentChanged afterwards, or the kept sizes and the cursor no longer match the text.
 */
#include "ui/word_lookup/ai_rendering.h"

#include "core/base/json.h"
#include "core/platform/clipboard_access.h"
#include "ui/kit/icon_view.h"
#include "ui/word_lookup/word_lookup_icons.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QEvent>
#include <QLabel>
#include <QMargins>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCardPadding = 16;
constexpr int kIconSize = 20;

BoxDecoration cardDecoration(const QColor& accent) {
  BoxDecoration d;
  d.radius = 12;
  d.color = AppColors::withOpacity(accent, 0.06);
  d.border = BorderSide{AppColors::withOpacity(accent, 0.22), 1};
  return d;
}

// An invalid colour means none was chosen, and the palette is returned as it came. WindowText is
// the role a QLabel draws with by default; Text is kept equal to it.
QPalette textPalette(QPalette palette, const QColor& color) {
  if (!color.isValid()) return palette;
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  return palette;
}

}  // namespace

// Builds the fixed header; callers fill the space beneath it through body().
AiSectionCard::AiSectionCard(const QColor& accent, const QString& icon, const QString& title, QWidget* trailing,
                             QWidget* parent)
    : DecoratedBox(cardDecoration(accent), parent), m_title(title) {
  ensureWordLookupIcons();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new IconView(icon, accent, kIconSize), 0, Qt::AlignVCenter);
  auto* titleLabel = aiPlainLabel(title, TextStyles::titleMedium().bold().withColor(accent));
  titleLabel->setObjectName(QStringLiteral("ai_section_title"));
  titleLabel->setWordWrap(false);
  // The stretch gives the title all the spare width, which keeps `trailing` at the right edge.
  header->addWidget(titleLabel, 1, Qt::AlignVCenter);
  if (trailing) header->addWidget(trailing, 0, Qt::AlignVCenter);
  column->addLayout(header);
  m_body = new QVBoxLayout;
  m_body->setSpacing(8);
  // Nesting the layout ties it to the card, so widgets added to body() later become the card's
  // children.
  column->addLayout(m_body);
}

QLabel* aiContextLabel(const QString& text, const QColor& color, QWidget* parent) {
  // The size set below is 11 points at 96 dots per inch: 11 × 96 / 72, about 14.67 pixels.
  TextStyle style;
  // 11 points.
  style.size = 11.0 * 96.0 / 72.0;
  style.weight = 700;
  style.letterSpacing = 0.4;
  style.color = color;
  auto* label = aiPlainLabel(text, style, false, parent);
  label->setWordWrap(false);
  return label;
}

namespace {

// A label that keeps the heights it gave for each width. A wrapped label
// shapes its whole text again for every question; the layouts of a panel ask
// each one many times at the same few widths while it opens. The answers are
// the label's own and are dropped when its text, font, margins or wrapping
// change.
class MeasuredLabel final : public QLabel {
 public:
  MeasuredLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

  int heightForWidth(int width) const override {
    // QLabel's setters for these are not virtual, so a change is noticed here by comparing with
    // the values the kept heights were measured for. Font and style changes arrive through
    // changeEvent instead.
    if (text() != m_text || contentsMargins() != m_margins || wordWrap() != m_wrap) {
      m_heights.clear();
      m_text = text();
      m_margins = contentsMargins();
      m_wrap = wordWrap();
    }
    for (const auto& [w, h] : m_heights) {
      if (w == width) return h;
    }
    const int height = QLabel::heightForWidth(width);
    // The oldest entry goes first, however often it was used: a ninth width pushes out the first
    // one measured.
    if (m_heights.size() >= kKept) m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
  }

 protected:
  void changeEvent(QEvent* event) override {
    // Dropped before QLabel handles the event, so a height asked for during that handling is
    // measured with the new font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_heights.clear();
    QLabel::changeEvent(event);
  }

 private:
  static constexpr int kKept = 8;
  mutable QList<std::pair<int, int>> m_heights;
  mutable QString m_text;
  mutable QMargins m_margins;
  mutable bool m_wrap = false;
};

}  // namespace

QLabel* aiPlainLabel(const QString& text, const TextStyle& style, bool italic, QWidget* parent) {
  auto* label = new MeasuredLabel(text, parent);
  // QLabel's default format guesses, and would draw text that looks like markup as rich text. This
  // shows it character for character.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QFont font = style.font();
  font.setItalic(italic);
  label->setFont(font);
  label->setPalette(textPalette(label->palette(), style.color));
  return label;
}

// The match is on the exact code: "fa" gets the right-to-left face, while a longer form such as
// "fa-IR" keeps the base style.
TextStyle aiLanguageTextStyle(const QString& languageCode, const TextStyle& base) {
  if (languageCode == QLatin1String("fa") || languageCode == QLatin1String("ar") ||
      languageCode == QLatin1String("ur")) {
    return base.withRtlFace();
  }
  return base;
}

QStringList _boldTerms(const Json& value, const std::optional<QString>& fallback) {
  QStringList terms;
  if (value.is_array()) {
    for (const Json& item : value) {
      const QString term = json::text(item).trimmed();
      if (!term.isEmpty()) terms.push_back(term);
    }
  }
  if (terms.isEmpty() && fallback && !fallback->isEmpty()) terms.push_back(*fallback);
  return terms;
}

// Returns ranges in order of start with no overlap, which the insertion loop in BoldTermsText
// depends on. Different terms can hit the same letters, so overlapping and touching ranges are
// joined: 0–4, 2–7 and 7–9 become 0–9.
QList<HighlightRange> aiBoldRanges(const QString& text, const QStringList& terms) {
  QList<HighlightRange> ranges;
  for (const QString& term : terms) ranges.append(findHighlightRanges(text, term));
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const HighlightRange& a, const HighlightRange& b) { return a.start < b.start; });
  QList<HighlightRange> merged;
  for (const HighlightRange& range : ranges) {
    if (!merged.isEmpty() && range.start <= merged.back().end) {
      // The larger end is kept because a range can lie inside the one before it: 2–4 after 0–9
      // must not shorten it.
      merged.back().end = std::max(merged.back().end, range.end);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

DocumentText::DocumentText(Qt::TextInteractionFlags flags, QWidget* parent)
    : QWidget(parent), m_document(new QTextDocument(this)), m_flags(flags) {
  if (selectable()) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
  }
  // Leaves the context menu to the parent widget.
  setContextMenuPolicy(Qt::NoContextMenu);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  m_document->setUndoRedoEnabled(false);
  // QTextDocument puts a margin around its content by default; without it the measured size is
  // that of the text alone.
  m_document->setDocumentMargin(0);
  m_cursor = QTextCursor(m_document);
}

// Resets everything derived from the document. Call it after each change to the content.
void DocumentText::contentChanged() {
  // Each paragraph keeps its shaped glyphs after its layout, so that drawing
  // does not shape it again.
  for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
    block.layout()->setCacheEnabled(true);
  m_measured = false;
  // Has to agree with the setTextWidth(-1) below, as layOutFor skips its work when the recorded
  // width equals the wanted one.
  m_layoutWidth = -1;
  m_heights.clear();
  m_document->setTextWidth(-1);
  // A fresh cursor also drops any selection, whose positions belonged to the old text.
  m_cursor = QTextCursor(m_document);
  setAccessibleName(toPlainText());
  updateGeometry();
  update();
}

QString DocumentText::toPlainText() const { return m_document->toPlainText(); }

QString DocumentText::selectedText() const {
  // Paragraph separators become line breaks, as a copy from an editor does.
  return m_cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

// Takes the natural width and height once per content. idealWidth gives the full line length only
// while nothing wraps, so a wrapped layout is undone first.
void DocumentText::measureUnwrapped() const {
  if (m_measured) return;
  if (m_layoutWidth != -1) {
    m_document->setTextWidth(-1);
    m_layoutWidth = -1;
  }
  m_naturalWidth = m_document->idealWidth();
  m_unwrappedHeight = static_cast<int>(std::ceil(m_document->size().height()));
  m_measured = true;
}

bool DocumentText::fitsUnwrapped(int width) const {
  // Text set to the right, or centred, is placed by the width it is given.
  const QTextOption option = m_document->defaultTextOption();
  if (option.textDirection() == Qt::RightToLeft || !(option.alignment() & Qt::AlignLeft)) return false;
  measureUnwrapped();
  // Rounded up, so a natural width of 120.3 needs 121 pixels to count as fitting.
  return width >= std::ceil(m_naturalWidth);
}

// Every width the text fits into shares the unwrapped layout, recorded as -1. With a natural width
// of 250, going from 300 to 400 does no work, while 200 lays the text out again.
void DocumentText::layOutFor(int width) const {
  const int target = fitsUnwrapped(width) ? -1 : width;
  if (target == m_layoutWidth) return;
  m_document->setTextWidth(target);
  m_layoutWidth = target;
}

int DocumentText::heightForWidth(int width) const {
  // A negative text width tells QTextDocument not to wrap at all, so the question is kept to 1 or
  // more.
  width = std::max(1, width);
  if (fitsUnwrapped(width)) return m_unwrappedHeight;
  for (const auto& [w, h] : m_heights) {
    if (w == width) return h;
  }
  // This leaves the document at the width asked about, which need not be the widget's own.
  // Painting, hit tests and cursor moves therefore call layOutFor again.
  layOutFor(width);
  const int height = static_cast<int>(std::ceil(m_document->size().height()));
  if (m_heights.size() >= 8) m_heights.removeFirst();
  m_heights.append({width, height});
  return height;
}

QSize DocumentText::sizeHint() const {
  // Each paragraph on one line, as wide as it needs.
  measureUnwrapped();
  // Rounding up and adding 2 makes the hinted width pass fitsUnwrapped for left-aligned text:
  // 120.3 gives 123.
  return QSize(static_cast<int>(std::ceil(m_naturalWidth)) + 2, m_unwrappedHeight);
}

QSize DocumentText::minimumSizeHint() const {
  // As a wrapping label's: the height of its paragraphs unwrapped; the
  // layouts ask heightForWidth for the height at a width.
  return QSize(0, sizeHint().height());
}

void DocumentText::paintEvent(QPaintEvent* event) {
  // A height question may have left the document at another width since the last paint.
  layOutFor(width());
  QPainter painter(this);
  QAbstractTextDocumentLayout::PaintContext context;
  // Text without a colour of its own takes it from the widget's palette.
  context.palette = palette();
  context.clip = QRectF(event->rect());
  if (m_cursor.hasSelection()) {
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = m_cursor;
    selection.format.setBackground(palette().brush(QPalette::Highlight));
    selection.format.setForeground(palette().brush(QPalette::HighlightedText));
    context.selections.push_back(selection);
  }
  painter.setClipRect(event->rect());
  m_document->documentLayout()->draw(&painter, context);
}

int DocumentText::positionAt(const QPointF& point) const {
  layOutFor(width());
  // A fuzzy hit takes the nearest position, so points beside a line still count. A miss gives -1,
  // which becomes the start of the text.
  const int at = m_document->documentLayout()->hitTest(point, Qt::FuzzyHit);
  return std::max(0, at);
}

// Ignored presses travel on to the parent widget. A plain press collapses the selection to the
// clicked place; with Shift the anchor stays and the selection stretches to it.
void DocumentText::mousePressEvent(QMouseEvent* event) {
  if (!selectable() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const int at = positionAt(event->position());
  m_cursor.setPosition(at, event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                                   : QTextCursor::MoveAnchor);
  m_selecting = true;
  update();
}

void DocumentText::mouseMoveEvent(QMouseEvent* event) {
  // Only a drag that began with a press in this text may move the selection.
  if (!m_selecting || !(event->buttons() & Qt::LeftButton)) {
    event->ignore();
    return;
  }
  m_cursor.setPosition(positionAt(event->position()), QTextCursor::KeepAnchor);
  update();
}

void DocumentText::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_selecting) {
    event->ignore();
    return;
  }
  m_selecting = false;
}

void DocumentText::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!selectable() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  m_cursor.setPosition(positionAt(event->position()));
  m_cursor.select(QTextCursor::WordUnderCursor);
  // A double click arrives after a first press and release. With this off, moving the mouse before
  // the second release leaves the chosen word alone.
  m_selecting = false;
  update();
}

void DocumentText::keyPressEvent(QKeyEvent* event) {
  if (!(m_flags & Qt::TextSelectableByKeyboard)) {
    event->ignore();
    return;
  }
  if (event == QKeySequence::Copy) {
    // With nothing selected the key is still consumed, and the clipboard keeps what it had.
    if (m_cursor.hasSelection()) ClipboardAccess::instance().writeText(selectedText());
    return;
  }
  if (event == QKeySequence::SelectAll) {
    m_cursor.select(QTextCursor::Document);
    update();
    return;
  }
  // The standard keys follow the platform's own bindings. Each entry extends the selection; there
  // is no plain caret movement.
  static const std::pair<QKeySequence::StandardKey, QTextCursor::MoveOperation> kMoves[] = {
      {QKeySequence::SelectNextChar, QTextCursor::Right},
      {QKeySequence::SelectPreviousChar, QTextCursor::Left},
      {QKeySequence::SelectNextWord, QTextCursor::NextWord},
      {QKeySequence::SelectPreviousWord, QTextCursor::PreviousWord},
      {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine},
      {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine},
      {QKeySequence::SelectNextLine, QTextCursor::Down},
      {QKeySequence::SelectPreviousLine, QTextCursor::Up},
      {QKeySequence::SelectStartOfDocument, QTextCursor::Start},
      {QKeySequence::SelectEndOfDocument, QTextCursor::End},
  };
  for (const auto& [key, move] : kMoves) {
    if (event == key) {
      // Up, Down and the line ends depend on where lines break, so the layout must be the one on
      // screen.
      layOutFor(width());
      m_cursor.movePosition(move, QTextCursor::KeepAnchor);
      update();
      return;
    }
  }
  // Everything else (Escape, Tab, scrolling keys) belongs to the panel.
  event->ignore();
}

BoldTermsText::BoldTermsText(const QString& text, const QStringList& terms, Qt::LayoutDirection direction,
                             const TextStyle& style, const QColor& boldColor,
                             const std::optional<QColor>& nonBoldColor, bool italic, QWidget* parent)
    : DocumentText(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard, parent) {
  setLayoutDirection(direction);
  QTextDocument* doc = document();
  QTextOption option = doc->defaultTextOption();
  option.setTextDirection(direction);
  // A right-to-left text starts at the right. The alignment is absolute:
  // a relative one is mirrored for right-to-left text and put it at the left.
  option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft);
  // fitsUnwrapped reads this same option, which is how right-to-left text comes to be laid out at
  // the widget's real width.
  doc->setDefaultTextOption(option);

  QTextCharFormat plain;
  QFont font = style.font();
  font.setItalic(italic);
  plain.setFont(font);
  // A style without a valid colour falls back to the palette. The colour is written into the
  // text's format, so later palette changes do not reach it.
  const QColor baseColor = style.color.isValid() ? style.color : palette().color(QPalette::Text);
  plain.setForeground(nonBoldColor.value_or(baseColor));
  // Copied from the plain format, so bold runs keep its font, size and slant.
  QTextCharFormat bold = plain;
  bold.setFontWeight(700);
  bold.setForeground(boldColor);

  // Every character goes in through insertText: the text is never parsed.
  QTextCursor cursor(doc);
  qsizetype at = 0;
  // Alternates the gap before each range with the range itself. For "to run fast" with the range
  // 3–6 it inserts "to " plain and "run" bold, and the line after the loop adds " fast". No gap is
  // inserted when a range starts the text.
  for (const HighlightRange& range : aiBoldRanges(text, terms)) {
    if (range.start > at) cursor.insertText(text.mid(at, range.start - at), plain);
    cursor.insertText(text.mid(range.start, range.end - range.start), bold);
    at = range.end;
  }
  if (at < text.size()) cursor.insertText(text.mid(at), plain);
  // Must follow the insertions, as it switches on the glyph cache for the paragraphs that exist by
  // now.
  contentChanged();
}

BoldTermsText* _textWithBoldTerms(const QString& text, const QStringList& terms, Qt::LayoutDirection direction,
                                  const TextStyle& style, const QColor& boldColor,
                                  const std::optional<QColor>& nonBoldColor, bool italic) {
  // Made without a parent; the layout it is added to takes it over.
  return new BoldTermsText(text, terms, direction, style, boldColor, nonBoldColor, italic);
}
