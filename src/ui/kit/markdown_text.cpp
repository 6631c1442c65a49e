/*
 * Renders parsed Markdown blocks into a rich text document and shows it in a read-only view as
 * tall as its content. The constructor does the work once: it gathers the look, parses the text,
 * lets DocumentBuilder fill the document and only then hands that to the view. Each heading opens
 * a frame that holds the blocks up to the next heading. The builder returns these frames, and
 * paintEvent() draws an outline around each, open where the label stands. Width changes wrap the
 * text anew, and fitHeight() follows the document's new height.
 */
#include "ui/kit/markdown_text.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kHeadingGap = 18;
constexpr qreal kSectionRadius = 10;
constexpr qreal kSectionLeft = 14;
constexpr qreal kSectionTop = 20;
constexpr qreal kSectionRight = 14;
constexpr qreal kSectionBottom = 18;
constexpr qreal kLabelGapPadding = 4;  // the outline stops this far from the label
constexpr qreal kMarkerWidth = 20;
constexpr qreal kListRowSpacing = 2;
constexpr qreal kCellPaddingX = 10;
constexpr qreal kCellPaddingY = 7;
constexpr int kWeightExtraBold = 800;
constexpr int kWeightMarker = 700;
// Marks list item blocks. The section label uses UserProperty and the rule UserProperty + 1, so a
// further mark needs a number of its own.
constexpr int kListItemProperty = QTextFormat::UserProperty + 2;

// Made once per process, on first use.
const QRegularExpression& _inlinePattern() {
  // The double asterisk comes first, or "**a**" would be tried as italics. The dot also matches
  // line feeds, so emphasis may run over several lines of a paragraph. Marks do not nest:
  // backticks inside bold text are drawn as they stand.
  static const QRegularExpression re(QStringLiteral("\\*\\*(.+?)\\*\\*|\\*(.+?)\\*|`([^`]+)`"),
                                     QRegularExpression::DotMatchesEverythingOption);
  return re;
}
const QRegularExpression& _persianScriptPattern() {
  static const QRegularExpression re(
      QStringLiteral("[\\x{0600}-\\x{06FF}\\x{0750}-\\x{077F}\\x{08A0}-\\x{08FF}\\x{FB50}-\\x{FDFF}\\x{FE70}-\\x{FEFF}]+"));
  return re;
}
const QString& _persianFontFamily() {
  static const QString family = kRtlFontFamily;
  return family;
}
const QString& monospaceFamily() {
  static const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  return family;
}

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// A document that never fetches anything a text names (images, style sheets).
class ClosedDocument final : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

struct Span {
  QString text;
  QTextCharFormat format;
};

// Everything the blocks are drawn with, worked out once per view.
struct Look {
  TextStyle style;  // the base style in Roboto
  std::optional<QColor> strong;
  Qt::Alignment align;
  qreal baseSize = 14;     // gaps, rules, body text

  // The style's colour, or the fallback when the style has none, with its alpha replaced rather
  // than multiplied: baseOr(Qt::black, 0.24) gives the text colour at 24 per cent, or black at 24
  // per cent.
  QColor baseOr(const QColor& fallback, qreal alpha) const {
    return withAlpha(style.color.isValid() ? style.color : fallback, alpha);
  }
  QColor strongColor() const { return strong ? *strong : style.color; }

  QTextCharFormat baseFormat() const {
    QTextCharFormat f;
    QFont font = style.font();
    if (style.size <= 0) font.setPixelSize(14);
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    if (style.color.isValid()) f.setForeground(style.color);
    return f;
  }
  QTextCharFormat strongFormat(QTextCharFormat f, int weight) const {
    f.setFontWeight(weight);
    if (strongColor().isValid()) f.setForeground(strongColor());
    return f;
  }
  QTextBlockFormat blockFormat() const {
    QTextBlockFormat b;
    b.setAlignment(align);
    // The style's height is a factor and Qt takes a percentage, so 1.5 becomes 150. Zero or less
    // leaves the natural line height.
    if (style.height > 0) b.setLineHeight(style.height * 100, QTextBlockFormat::ProportionalHeight);
    return b;
  }
};

// Cuts the text into runs inside and outside the Arabic script ranges and gives the former the
// Persian font, keeping the rest of the format. The spans joined together give the text again.
// Spaces lie outside the ranges, so two Persian words make three spans.
QList<Span> _scriptAwareSpans(const QString& text, const QTextCharFormat& style = {}, bool usePersianFont = true) {
  if (!usePersianFont) return {{text, style}};
  QList<Span> spans;
  qsizetype pos = 0;
  QRegularExpressionMatchIterator it = _persianScriptPattern().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedStart() > pos) spans.append({text.mid(pos, m.capturedStart() - pos), style});
    QTextCharFormat persian = style;
    persian.setFontFamilies(QStringList{_persianFontFamily()});
    spans.append({m.captured(), persian});
    pos = m.capturedEnd();
  }
  if (pos < text.size()) spans.append({text.mid(pos), style});
  return spans;
}

// Walks the matches and emits the plain text between them in the base format: "a **b** c" gives "a
// ", then "b" in extra bold, then " c". An opening mark without its closing one matches nothing
// and stays visible as text.
QList<Span> _inlineSpans(const QString& text, const QTextCharFormat& base, const Look& look) {
  QList<Span> spans;
  qsizetype pos = 0;
  QRegularExpressionMatchIterator it = _inlinePattern().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedStart() > pos) spans += _scriptAwareSpans(text.mid(pos, m.capturedStart() - pos), base);
    // Each alternative captures at least one character, so a non-empty group tells which of them
    // matched; code is what remains.
    if (m.capturedLength(1) > 0) {
      spans += _scriptAwareSpans(m.captured(1), look.strongFormat(base, kWeightExtraBold));
    } else if (m.capturedLength(2) > 0) {
      QTextCharFormat italic = base;
      italic.setFontItalic(true);
      spans += _scriptAwareSpans(m.captured(2), italic);
    } else {
      QTextCharFormat code = base;
      code.setFontFamilies(QStringList{monospaceFamily()});
      code.setFontFixedPitch(true);
      code.setBackground(look.baseOr(Qt::white, 0.08));
      // Without script splitting, Persian letters inside code keep the monospace family and the
      // tinted background.
      spans += _scriptAwareSpans(m.captured(3), code, /*usePersianFont=*/false);
    }
    pos = m.capturedEnd();
  }
  if (pos < text.size()) spans += _scriptAwareSpans(text.mid(pos), base);
  return spans;
}

void insertSpans(QTextCursor& cursor, const QList<Span>& spans) {
  for (const Span& span : spans) {
    // A line feed inside a block is a line break, not a new block, so that
    // the block's gap stands only above its first line.
    QString text = span.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    cursor.insertText(text, span.format);
  }
}

// Writes blocks at m_cursor, which moves forward through the document. m_fresh is true while the
// cursor stands in an empty block that the next one should take over instead of adding another, as
// at the start of the document or of a frame.
class DocumentBuilder {
 public:
  DocumentBuilder(QTextDocument* document, const Look& look) : m_cursor(document), m_look(look) {}

  // The section frames, for the outlines.
  QList<QTextFrame*> build(const QList<MdBlock>& blocks) {
    // One edit: the layout runs once at the end, not after every insertion.
    QTextCursor edit(m_cursor);
    edit.beginEditBlock();
    // Step 1 of the layout, a single block alone, draws the same as the loop.
    bool first = true;
    QTextFrame* root = m_cursor.document()->rootFrame();
    for (qsizetype i = 0; i < blocks.size();) {
      const qreal gap = first ? 0 : MarkdownText::gapBefore(blocks.at(i).kind, m_look.baseSize);
      // A section takes everything up to the next heading of whatever level, so sections follow
      // one another and do not nest. Blocks outside a section can therefore stand only before the
      // first heading.
      if (blocks.at(i).kind == MdKind::heading) {
        qsizetype end = i + 1;
        while (end < blocks.size() && blocks.at(end).kind != MdKind::heading) ++end;
        _buildSection(blocks.mid(i, end - i), gap);
        // Inserting the frame left the cursor inside it. Without this step back to the root frame
        // the next section would be nested in this one.
        m_cursor = root->lastCursorPosition();
        i = end;
      } else {
        _buildBlock(blocks.at(i), gap, 0);
        ++i;
      }
      first = false;
    }
    edit.endEditBlock();
    return m_sections;
  }

 private:
  // Starts a new block, except for the document's very first one.
  void nextBlock(const QTextBlockFormat& format) {
    if (m_fresh) {
      m_cursor.setBlockFormat(format);
      m_fresh = false;
    } else {
      m_cursor.insertBlock(format);
    }
    // An empty block takes its height from this format, and text typed into it starts from it.
    m_cursor.setBlockCharFormat(m_look.baseFormat());
  }

  void _buildSection(const QList<MdBlock>& blocks, qreal gap) {
    QTextFrameFormat frameFormat;
    frameFormat.setTopMargin(gap);
    frameFormat.setBorder(0);
    frameFormat.setPadding(0);
    QTextFrame* frame = m_cursor.insertFrame(frameFormat);
    m_sections.append(frame);
    // A new frame already contains one empty block, which the label takes over.
    m_fresh = true;

    const qreal size = MarkdownText::headingLabelSize(blocks.first().headingScale, m_look.style.size);
    QTextCharFormat labelFormat = m_look.strongFormat(m_look.baseFormat(), kWeightExtraBold);
    QFont labelFont = labelFormat.font();
    labelFont.setPixelSize(qRound(size));
    labelFont.setWeight(static_cast<QFont::Weight>(kWeightExtraBold));
    labelFormat.setFont(labelFont, QTextCharFormat::FontPropertiesAll);

    QTextBlockFormat label;
    label.setLineHeight(120, QTextBlockFormat::ProportionalHeight);
    // The label starts at 14 + 4 = 18, so the gap that paintEvent() leaves in the outline starts
    // at 14.
    label.setLeftMargin(kSectionLeft + kLabelGapPadding);
    label.setRightMargin(kSectionRight + kLabelGapPadding);
    // Content starts kSectionTop under the outline, which runs through the
    // label's middle.
    const qreal labelHeight = QFontMetricsF(labelFont).height() * 1.2;
    // With a label 24 high the outline passes 12 above its lower edge, so a margin of 8 completes
    // the 20. A label taller than 40 gets no margin instead of a negative one.
    label.setBottomMargin(std::max<qreal>(0, kSectionTop - labelHeight / 2));
    label.setProperty(QTextFormat::UserProperty, true);
    nextBlock(label);
    insertSpans(m_cursor, _inlineSpans(blocks.first().lines.value(0), labelFormat, m_look));

    // A heading with nothing under it still gets an empty block of fixed height, which gives the
    // outline a body to enclose.
    if (blocks.size() == 1) {
      QTextBlockFormat empty = m_look.blockFormat();
      empty.setLineHeight(m_look.baseSize, QTextBlockFormat::FixedHeight);
      empty.setLeftMargin(kSectionLeft);
      empty.setBottomMargin(kSectionBottom);
      nextBlock(empty);
      return;
    }
    for (qsizetype i = 1; i < blocks.size(); ++i) {
      // The first block needs no gap, as the label's bottom margin already makes the distance. The
      // last one carries the section's bottom padding.
      const qreal innerGap = i == 1 ? 0 : MarkdownText::gapBefore(blocks.at(i).kind, m_look.baseSize);
      _buildBlock(blocks.at(i), innerGap, i + 1 == blocks.size() ? kSectionBottom : 0, kSectionLeft);
    }
  }

  void _buildBlock(const MdBlock& block, qreal gap, qreal bottom, qreal inset = 0) {
    switch (block.kind) {
      case MdKind::heading:  // only inside sections, as their label
      case MdKind::paragraph: {
        QTextBlockFormat format = m_look.blockFormat();
        format.setTopMargin(gap);
        format.setBottomMargin(bottom);
        format.setLeftMargin(inset);
        format.setRightMargin(inset);
        nextBlock(format);
        insertSpans(m_cursor, _inlineSpans(block.lines.join(QLatin1Char('\n')), m_look.baseFormat(), m_look));
        break;
      }
      case MdKind::list: buildList(block, gap, bottom, inset); break;
      case MdKind::table: buildTable(block, gap, bottom, inset); break;
      case MdKind::rule: buildRule(gap, bottom, inset); break;
    }
  }

  QTextTableFormat gridFormat(qreal gap, qreal bottom, qreal inset) const {
    QTextTableFormat format;
    format.setTopMargin(gap);
    format.setBottomMargin(bottom);
    format.setLeftMargin(inset);
    format.setRightMargin(inset);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    format.setBorder(0);
    format.setAlignment(Qt::AlignLeft);
    return format;
  }

  // A table or frame opens after the block that holds the cursor.
  void ensureBlockBeforeTable() { m_fresh = false; }

  // One block per item with a hanging indent: the marker sits in the first
  // 20 points and a tab carries the text to the indent, where its wrapped
  // lines continue. (A grid per list costs a table layout each.)
  void buildList(const MdBlock& block, qreal gap, qreal bottom, qreal inset) {
    const QTextCharFormat markerFormat = m_look.strongFormat(m_look.baseFormat(), kWeightMarker);
    for (int row = 0; row < block.lines.size(); ++row) {
      QTextBlockFormat format = m_look.blockFormat();
      format.setTopMargin((row == 0 ? gap : 0) + kListRowSpacing);
      format.setBottomMargin((row + 1 == block.lines.size() ? bottom : 0) + kListRowSpacing);
      // Inside a section the inset is 14, so the text stands at 34 and the negative indent puts
      // the marker of the first line back at 14.
      format.setLeftMargin(inset + kMarkerWidth);
      format.setRightMargin(inset);
      format.setTextIndent(-kMarkerWidth);
      format.setTabPositions({QTextOption::Tab(kMarkerWidth, QTextOption::LeftTab)});
      format.setProperty(kListItemProperty, true);
      nextBlock(format);
      // Numbers count the items from one, whatever the source wrote: a list that starts with "3."
      // shows "1.".
      const QString marker = block.ordered ? QStringLiteral("%1.").arg(row + 1) : QStringLiteral("\u2022");
      m_cursor.insertText(marker, markerFormat);
      m_cursor.insertText(QStringLiteral("\t"), m_look.baseFormat());
      insertSpans(m_cursor, _inlineSpans(block.lines.at(row), m_look.baseFormat(), m_look));
    }
  }

  void buildTable(const MdBlock& block, qreal gap, qreal bottom, qreal inset) {
    ensureBlockBeforeTable();
    // The separator line sets the number of columns, and each row is fitted to it below.
    const int columns = static_cast<int>(block.alignments.size());
    const int rows = static_cast<int>(block.lines.size());
    QTextTableFormat format = gridFormat(gap, bottom, inset);
    format.setBorder(1);
    format.setBorderCollapse(true);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // The grid is the text colour at 16 per cent, or solid black when the style has no colour.
    format.setBorderBrush(m_look.baseOr(Qt::black, m_look.style.color.isValid() ? 0.16 : 1.0));
    format.setHeaderRowCount(1);
    QTextTable* table = m_cursor.insertTable(rows, columns, format);
    for (int row = 0; row < rows; ++row) {
      const QStringList cells = _splitTableRow(block.lines.at(row));
      for (int column = 0; column < columns; ++column) {
        QTextTableCell cell = table->cellAt(row, column);
        QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        cellFormat.setLeftPadding(kCellPaddingX);
        cellFormat.setRightPadding(kCellPaddingX);
        cellFormat.setTopPadding(kCellPaddingY);
        cellFormat.setBottomPadding(kCellPaddingY);
        if (row == 0) cellFormat.setBackground(m_look.baseOr(Qt::black, 0.06));
        cell.setFormat(cellFormat);
        QTextCursor at = cell.firstCursorPosition();
        QTextBlockFormat blockFormat = m_look.blockFormat();
        blockFormat.setAlignment(alignmentOf(block.alignments.at(column)));
        // Cells keep their lines: a table wider than the view scrolls.
        blockFormat.setNonBreakableLines(true);
        at.setBlockFormat(blockFormat);
        const QTextCharFormat text =
            row == 0 ? m_look.strongFormat(m_look.baseFormat(), kWeightExtraBold) : m_look.baseFormat();
        // value() returns an empty string past the end, so a short row is filled with empty cells;
        // cells beyond the last column are not read.
        insertSpans(at, _inlineSpans(cells.value(column), text, m_look));
      }
    }
    m_cursor = table->lastCursorPosition();
    // Steps out of the last cell, or the following block would be written into the table.
    m_cursor.movePosition(QTextCursor::NextBlock);
  }

  void buildRule(qreal gap, qreal bottom, qreal inset) {
    // A block as high as the base size with a line through its middle.
    QTextBlockFormat format;
    format.setTopMargin(gap);
    format.setBottomMargin(bottom);
    format.setLeftMargin(inset);
    format.setRightMargin(inset);
    format.setLineHeight(m_look.baseSize, QTextBlockFormat::FixedHeight);
    // The block holds no text; paintEvent() finds the place of the line by this mark.
    format.setProperty(QTextFormat::UserProperty + 1, true);
    nextBlock(format);
  }

  static Qt::Alignment alignmentOf(MdAlign align) {
    switch (align) {
      case MdAlign::center: return Qt::AlignHCenter;
      // AlignAbsolute keeps left and right as written: without it Qt mirrors them in right-to-left
      // text.
      case MdAlign::right: return Qt::AlignRight | Qt::AlignAbsolute;
      case MdAlign::left: break;
    }
    return Qt::AlignLeft | Qt::AlignAbsolute;
  }

 private:
  QTextCursor m_cursor;
  const Look& m_look;
  QList<QTextFrame*> m_sections;
  bool m_fresh = true;
};

// A document that opens with a table or a section keeps an empty block in
// front of it; it takes no room.
void collapseLeadingEmptyBlock(QTextDocument* document) {
  const QTextBlock first = document->begin();
  // The length counts the block separator, so 1 means an empty block. A document's sole block is
  // left as it is.
  if (first.length() > 1 || !first.next().isValid()) return;
  if (QTextCursor(first).currentFrame() != document->rootFrame()) return;
  QTextCursor cursor(first);
  QTextBlockFormat collapsed;
  collapsed.setLineHeight(0, QTextBlockFormat::FixedHeight);
  cursor.setBlockFormat(collapsed);
  QTextCharFormat tiny;
  QFont font = document->defaultFont();
  // A font's pixel size must be above zero, so 1 is the smallest that can be set.
  font.setPixelSize(1);
  tiny.setFont(font);
  cursor.setBlockCharFormat(tiny);
}

}  // namespace

// Scales the base and adds 2, held between base + 2 and 24. With scale 1.25 a base of 16 gives 22,
// and a base of 20 gives 27, cut to 24. A base of zero or less counts as 16.
qreal MarkdownText::headingLabelSize(double scale, qreal baseSize) {
  const qreal base = baseSize > 0 ? baseSize : 16;
  // Above a base of 22 the bounds cross; the lower one wins.
  return std::max(base + 2, std::min(scale * base + 2, qreal(24)));
}

// The space above a block. For a base of 14 it is 8.4 before a paragraph and 7 before a list,
// table or rule; a heading gets 18 at every size.
qreal MarkdownText::gapBefore(MdKind kind, qreal baseSize) {
  const qreal base = baseSize > 0 ? baseSize : 14;
  switch (kind) {
    case MdKind::heading: return kHeadingGap;
    case MdKind::paragraph: return 0.6 * base;
    case MdKind::list:
    case MdKind::table:
    case MdKind::rule: break;
  }
  return 0.5 * base;
}

MarkdownText::MarkdownText(const QString& data, const TextStyle& style, std::optional<QColor> strongColor,
                           Qt::Alignment textAlign, QWidget* parent)
    : QTextEdit(parent) {
  // Needed only while building: the formats are copied into the document, so the builder's
  // reference to it may end with the constructor. A later change of style therefore needs a new
  // view.
  Look look;
  look.style = style;
  look.style.family = kTextFontFamily;
  look.strong = strongColor;
  look.align = textAlign;
  look.baseSize = style.size > 0 ? style.size : 14;
  m_outline = look.baseOr(Qt::black, 0.24);

  auto* document = new ClosedDocument(this);
  document->setDocumentMargin(0);
  document->setUndoRedoEnabled(false);
  QFont font = look.style.font();
  font.setPixelSize(qRound(look.baseSize));
  document->setDefaultFont(font);
  QString text = data;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  DocumentBuilder builder(document, look);
  m_sections = builder.build(_parseBlocks(text));
  collapseLeadingEmptyBlock(document);
  setDocument(document);

  setReadOnly(true);
  setUndoRedoEnabled(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Selecting by keyboard would otherwise show a blinking caret in text that cannot be edited.
  setCursorWidth(0);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The view is made as tall as its document, so it has nothing to scroll vertically. Sideways
  // scrolling stays for tables, whose lines do not wrap.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  if (style.color.isValid()) palette.setColor(QPalette::Text, style.color);
  setPalette(palette);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Connected after setDocument(), to the layout of the document that the view now shows.
  connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          &MarkdownText::fitHeight);
}

QSize MarkdownText::sizeHint() const {
  const QSizeF size = document()->size();
  // Asks for at most 720 in width, so that long lines do not stretch the surrounding layout. The
  // height is the one fitHeight() has set.
  return {qCeil(std::min<qreal>(size.width(), 720)), height()};
}

QSize MarkdownText::minimumSizeHint() const { return {0, height()}; }

void MarkdownText::fitHeight() {
  // A visible horizontal scroll bar takes its height from the viewport, so it is added; otherwise
  // it would cover the last line.
  const int scrollBar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
  const int wanted = qCeil(document()->size().height()) + scrollBar;
  // setFixedHeight() leads back here through resizeEvent(), and the comparison ends that loop. The
  // minimum is compared too, since the height may happen to match before it has been fixed.
  if (wanted != height() || minimumHeight() != wanted) setFixedHeight(wanted);
}

void MarkdownText::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  fitHeight();
}

void MarkdownText::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  if (m_sections.isEmpty()) return;
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  // From here on the painter works in document coordinates, so the outlines scroll with the text.
  painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  const QAbstractTextDocumentLayout* layout = document()->documentLayout();
  // The text width is negative while none is set; the viewport's width then stands in.
  const qreal width = document()->textWidth() > 0 ? document()->textWidth() : viewport()->width();
  QPen pen(m_outline, 1);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  for (QTextFrame* frame : std::as_const(m_sections)) {
    const QRectF box = layout->frameBoundingRect(frame);
    const QTextBlock label = frame->firstCursorPosition().block();
    const QTextLayout* text = label.layout();
    if (!text || text->lineCount() == 0) continue;
    QRectF labelRect;
    // Unites the lines of a wrapped label, so the gap in the outline is as wide as the longest of
    // them.
    for (int i = 0; i < text->lineCount(); ++i) {
      const QTextLine line = text->lineAt(i);
      labelRect |= QRectF(line.x() + line.naturalTextRect().left(), line.y(), line.naturalTextWidth(), line.height());
    }
    // Block layouts stand relative to their frame.
    labelRect.translate(text->position() + box.topLeft());
    const qreal top = labelRect.center().y();
    // Half-pixel offsets put the one-pixel pen on whole pixels: for a width of 300 the sides lie
    // at 0.5 and 299.5. A section wider than the view, as with a broad table, widens its outline.
    const QRectF outline(0.5, top, std::max<qreal>(width, box.width()) - 1, box.bottom() - top - 0.5);
    painter.save();
    // The outline stays open where the label sits.
    QRegion open(outline.toAlignedRect().adjusted(-2, -2, 2, 2));
    open -= labelRect.adjusted(-kLabelGapPadding, 0, kLabelGapPadding, 0).toAlignedRect();
    painter.setClipRegion(open);
    painter.drawRoundedRect(outline, kSectionRadius, kSectionRadius);
    painter.restore();
  }
  // Rules: a line through the middle of their block.
  painter.setPen(QPen(m_outline, 1));
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (!block.blockFormat().boolProperty(QTextFormat::UserProperty + 1)) continue;
    const QRectF r = layout->blockBoundingRect(block);
    const QTextBlockFormat f = block.blockFormat();
    // The rectangle includes the vertical margins, so they are taken out before halving: top 100,
    // height 21 and a top margin of 7 give 100 + 7 + 7 = 114, drawn at 114.5 for a sharp line.
    const qreal y = std::round(r.top() + f.topMargin() + (r.height() - f.topMargin() - f.bottomMargin()) / 2) + 0.5;
    // The block rectangle ends where its lines end: only the left margin is inside it.
    painter.drawLine(QPointF(r.left() + f.leftMargin(), y), QPointF(r.right(), y));
  }
}

// Replaces the standard menu of the text view with two entries. exec() blocks until the menu
// closes, so the menu can live on the stack.
void MarkdownText::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(tr("Copy"), this, &QTextEdit::copy);
  copyAction->setEnabled(textCursor().hasSelection());
  menu.addAction(tr("Select All"), this, &QTextEdit::selectAll);
  menu.exec(event->globalPos());
}
