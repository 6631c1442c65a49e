/*
 * Breaks text into lines itself and paints them, with optional wrapping, a line limit and an
 * ellipsis. Painting and heightForWidth both take their lines from layoutLines, which tries this
 * view's last result, then a cache shared between views, and only then layoutAt. Setters that
 * affect the layout must drop the view's own results, mostly through changed(). The shared entries
 * need no dropping, since their keys hold everything the lines depend on. Those caches are
 * unguarded statics, so the code belongs on the GUI thread.
 */
#include "ui/kit/text_view.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {
// A wrapping text asks for no more than this width before its layout gives it
// a width of its own.
constexpr qreal kPreferredWrapWidth = 480;
}  // namespace

TextView::TextView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  m_style = TextStyles::bodyMedium();
  setFont(m_style.font());
}

TextView::TextView(const QString& text, const TextStyle& style, QWidget* parent) : TextView(parent) {
  m_text = text;
  setStyle(style);
}

void TextView::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  changed();
}

void TextView::setStyle(const TextStyle& style) {
  m_style = style;
  // changed() does not clear this key; a stale one would fetch shared layouts made for the old
  // font.
  m_fontKey.clear();
  setFont(style.font());
  changed();
}

void TextView::setMaxLines(int lines) {
  // Zero means no limit, and negative values become zero.
  m_maxLines = qMax(0, lines);
  changed();
}

void TextView::setWordWrap(bool wrap) {
  m_wordWrap = wrap;
  QSizePolicy policy = sizePolicy();
  // Without this flag a layout would not ask heightForWidth for the height of the wrapped text.
  policy.setHeightForWidth(wrap);
  setSizePolicy(policy);
  changed();
}

void TextView::setAlignment(Qt::Alignment alignment) {
  // Only paintEvent reads the alignment, so the stored lines stay valid.
  m_alignment = alignment;
  update();
}

void TextView::setTextDirection(std::optional<Qt::LayoutDirection> direction) {
  m_direction = direction;
  // The natural width is kept, because it is measured without regard to the direction.
  m_heightWidth = -1;
  m_linesWidth = -1;
  m_layoutKey.clear();
  update();
}

Qt::LayoutDirection TextView::effectiveTextDirection() const {
  if (m_direction) return *m_direction;
  return m_text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

void TextView::changed() {
  // No widget width is -1, so the next query is bound to miss the stored result.
  m_heightWidth = -1;
  m_naturalWidth.reset();
  m_linesWidth = -1;
  m_layoutKey.clear();
  updateGeometry();
  update();
}

const QString& TextView::fontKey() const {
  if (m_fontKey.isEmpty()) m_fontKey = m_style.font().key();
  return m_fontKey;
}

qreal TextView::naturalWidth() const {
  if (m_naturalWidth) return *m_naturalWidth;
  // Shared as the layouts are (layoutLines).
  static QCache<QString, qreal> shared(2048);
  constexpr qsizetype kSharedTextLimit = 2000;
  QString key;
  // Longer texts leave the key empty, so they are measured but not shared. Each entry costs 1 by
  // default, so the cache holds up to 2048 entries.
  if (m_text.size() <= kSharedTextLimit) {
    key = fontKey() + QLatin1Char('|') + m_text;
    if (const qreal* known = shared.object(key)) {
      m_naturalWidth = *known;
      return *known;
    }
  }
  const QFontMetricsF fm(m_style.font());
  qreal width = 0;
  for (const QString& paragraph : m_text.split(u'\n'))
    width = std::max(width, fm.horizontalAdvance(paragraph));
  // The widest paragraph counts, rounded up: widths of 80.2 and 120.4 give 121.
  m_naturalWidth = std::ceil(width);
  // QCache owns what is inserted and may delete entries on any insert, so callers copy the value
  // instead of keeping the pointer.
  if (!key.isEmpty()) shared.insert(key, new qreal(*m_naturalWidth));
  return *m_naturalWidth;
}

QVector<TextView::Line> TextView::layoutLines(qreal width) const {
  if (width == m_linesWidth) return m_lines;
  // The same labels are laid out at the same widths in view after view (a
  // dialog's captions, every card of a review session): shaping them is
  // most of the cost, so the last layouts are shared by all views.
  static QCache<QString, QVector<Line>> shared(2048);
  constexpr qsizetype kSharedTextLimit = 2000;
  QString key;
  if (m_text.size() <= kSharedTextLimit) {
    if (m_layoutKey.isEmpty()) {
      // Holds whatever shapes the lines apart from width and text. A new setting that changes the
      // line breaks has to be added here, or views would share wrong layouts.
      m_layoutKey = fontKey() + QLatin1Char('|') + QString::number(m_maxLines) + QLatin1Char('|') +
                    QString::number(m_wordWrap) + QString::number(static_cast<int>(effectiveTextDirection()));
    }
    // The text comes last, so a bar character inside it cannot be mistaken for a separator.
    key = m_layoutKey + QLatin1Char('|') + QString::number(width, 'g', 10) + QLatin1Char('|') + m_text;
    if (const QVector<Line>* known = shared.object(key)) {
      m_linesWidth = width;
      m_lines = *known;
      return m_lines;
    }
  }
  const QVector<Line> lines = layoutAt(width);
  if (!key.isEmpty()) shared.insert(key, new QVector<Line>(lines));
  m_linesWidth = width;
  m_lines = lines;
  return lines;
}

QVector<TextView::Line> TextView::layoutAt(qreal width) const {
  QVector<Line> lines;
  const QFont font = m_style.font();
  const QFontMetricsF fm(font);
  // With no width yet, paragraphs stay whole instead of being broken at every letter.
  const bool wrap = m_wordWrap && width > 0;
  const QStringList paragraphs = m_text.split(u'\n');
  bool cut = false;
  for (const QString& paragraph : paragraphs) {
    if (!wrap) {
      lines.push_back({paragraph, fm.horizontalAdvance(paragraph)});
    } else {
      QTextLayout layout(paragraph, font);
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      option.setTextDirection(effectiveTextDirection());
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Spaces at a break are dropped, so they take no part in alignment or in the ellipsis
        // below.
        QString piece = paragraph.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);
        lines.push_back({piece, line.naturalTextWidth()});
      }
      layout.endLayout();
      if (paragraph.isEmpty()) lines.push_back({QString(), 0});
    }
    // Going one line over the limit is enough to know text is left out, so later paragraphs are
    // never shaped. With a limit of 2, a first paragraph of 3 lines stops the loop and is trimmed
    // to 2 below.
    if (m_maxLines > 0 && lines.size() > m_maxLines) {
      cut = true;
      break;
    }
  }
  if (m_maxLines > 0 && (cut || lines.size() > m_maxLines)) {
    lines.resize(m_maxLines);
    cut = true;
  }
  // The last line shown takes an ellipsis when text was left out or when it
  // does not fit on its own.
  if (!lines.isEmpty() && width > 0) {
    Line& last = lines.back();
    if (cut) {
      // The ellipsis is added even when the line has room, since it marks missing text; if it does
      // not fit, letters make way for it.
      const QString withEllipsis = last.text + QChar(0x2026);
      last.text = fm.horizontalAdvance(withEllipsis) <= width
                      ? withEllipsis
                      : fm.elidedText(withEllipsis, Qt::ElideRight, width);
    } else if (last.width > width + 0.5 && (!m_wordWrap || m_maxLines > 0)) {
      // Half a pixel of overflow is tolerated: in 100 px, a line of 100.4 stays whole and one of
      // 100.6 is elided. Wrapped text without a limit is not elided here.
      last.text = fm.elidedText(last.text, Qt::ElideRight, width);
    }
    last.width = fm.horizontalAdvance(last.text);
  }
  return lines;
}

QString TextView::displayedText() const {
  QStringList parts;
  for (const auto& line : layoutLines(width())) parts << line.text;
  return parts.join(u'\n');
}

int TextView::heightForWidth(int width) const {
  if (width == m_heightWidth) return m_height;
  // Counts at least one line. Three lines of 20.5 make 61.5, which is rounded up to 62.
  const int count = std::max<qsizetype>(1, layoutLines(width).size());
  m_height = static_cast<int>(std::ceil(count * m_style.lineHeight()));
  m_heightWidth = width;
  return m_height;
}

QSize TextView::sizeHint() const {
  const qreal natural = naturalWidth();
  if (!m_wordWrap) {
    // Without wrapping, line breaks alone decide the count, so no layout is needed: three
    // paragraphs with a limit of 2 ask for two lines.
    const int lines = std::max<qsizetype>(1, m_text.count(u'\n') + 1);
    const int shown = m_maxLines > 0 ? std::min(lines, m_maxLines) : lines;
    return QSize(static_cast<int>(natural) + 1, static_cast<int>(std::ceil(shown * m_style.lineHeight())));
  }
  // A natural width of 300 asks for 301, and one of 900 asks for 480 and the height that width
  // needs.
  const int w = static_cast<int>(std::min(natural + 1, kPreferredWrapWidth));
  return QSize(w, heightForWidth(w));
}

QSize TextView::minimumSizeHint() const {
  const int lineHeight = static_cast<int>(std::ceil(m_style.lineHeight()));
  if (m_wordWrap || m_maxLines > 0) {
    // The narrowest a cut line gets: one letter and the ellipsis, per font.
    static QCache<QString, qreal> narrowest(256);
    const qreal* known = narrowest.object(fontKey());
    qreal least = 0;
    if (known) {
      least = *known;
    } else {
      least = QFontMetricsF(m_style.font()).horizontalAdvance(QStringLiteral("M\u2026"));
      narrowest.insert(fontKey(), new qreal(least));
    }
    // Text shorter than the letter and ellipsis asks only for its own width. Text that can neither
    // wrap nor be limited keeps its full size hint below.
    return QSize(static_cast<int>(std::min(naturalWidth(), least)), lineHeight);
  }
  return sizeHint();
}

void TextView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width may change the number of lines, so the parent layout has to ask for the height
  // again.
  if (m_wordWrap) updateGeometry();
}

void TextView::paintEvent(QPaintEvent*) {
  if (m_text.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(m_style.font());
  painter.setPen(m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText));
  const QFontMetricsF fm(m_style.font());
  const qreal lineHeight = m_style.lineHeight();
  const auto lines = layoutLines(width());
  const qreal total = lines.size() * lineHeight;
  qreal y = 0;
  // Three lines of 20 in a height of 100 start at 20 when centred and at 40 when aligned to the
  // bottom. Text taller than the widget starts above it and is clipped.
  if (m_alignment & Qt::AlignVCenter) y = (height() - total) / 2;
  if (m_alignment & Qt::AlignBottom) y = height() - total;
  const Qt::LayoutDirection direction = effectiveTextDirection();
  QTextOption option(m_alignment & Qt::AlignHorizontal_Mask);
  option.setTextDirection(direction);
  // The lines are already broken, so the painter must not wrap them a second time.
  option.setWrapMode(QTextOption::NoWrap);
  // Extra leading of a tall line is split evenly above and below the glyphs.
  const qreal leading = (lineHeight - fm.height()) / 2;
  for (const auto& line : lines) {
    // With a line height of 24 and a font height of 18, the glyph box starts 3 px into each line.
    painter.drawText(QRectF(0, y + leading, width(), fm.height()), line.text, option);
    y += lineHeight;
  }
}
