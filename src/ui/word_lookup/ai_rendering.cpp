#include "ui/word_lookup/ai_rendering.h"

#include "core/base/json.h"
#include "ui/kit/icon_view.h"
#include "ui/word_lookup/word_lookup_icons.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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

QPalette textPalette(QPalette palette, const QColor& color) {
  if (!color.isValid()) return palette;
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  return palette;
}

}  // namespace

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
  header->addWidget(titleLabel, 1, Qt::AlignVCenter);
  if (trailing) header->addWidget(trailing, 0, Qt::AlignVCenter);
  column->addLayout(header);
  m_body = new QVBoxLayout;
  m_body->setSpacing(8);
  column->addLayout(m_body);
}

QLabel* aiContextLabel(const QString& text, const QColor& color) {
  TextStyle style;
  // 11 points.
  style.size = 11.0 * 96.0 / 72.0;
  style.weight = 700;
  style.letterSpacing = 0.4;
  style.color = color;
  auto* label = aiPlainLabel(text, style);
  label->setWordWrap(false);
  return label;
}

QLabel* aiPlainLabel(const QString& text, const TextStyle& style, bool italic) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QFont font = style.font();
  font.setItalic(italic);
  label->setFont(font);
  label->setPalette(textPalette(label->palette(), style.color));
  return label;
}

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

QList<HighlightRange> aiBoldRanges(const QString& text, const QStringList& terms) {
  QList<HighlightRange> ranges;
  for (const QString& term : terms) ranges.append(findHighlightRanges(text, term));
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const HighlightRange& a, const HighlightRange& b) { return a.start < b.start; });
  QList<HighlightRange> merged;
  for (const HighlightRange& range : ranges) {
    if (!merged.isEmpty() && range.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, range.end);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

BoldTermsText::BoldTermsText(const QString& text, const QStringList& terms, Qt::LayoutDirection direction,
                             const TextStyle& style, const QColor& boldColor,
                             const std::optional<QColor>& nonBoldColor, bool italic, QWidget* parent)
    : QTextEdit(parent) {
  setReadOnly(true);
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setLayoutDirection(direction);
  document()->setDocumentMargin(0);
  QTextOption option = document()->defaultTextOption();
  option.setTextDirection(direction);
  option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  document()->setDefaultTextOption(option);

  QTextCharFormat plain;
  QFont font = style.font();
  font.setItalic(italic);
  plain.setFont(font);
  const QColor baseColor = style.color.isValid() ? style.color : palette().color(QPalette::Text);
  plain.setForeground(nonBoldColor.value_or(baseColor));
  QTextCharFormat bold = plain;
  bold.setFontWeight(700);
  bold.setForeground(boldColor);

  // Every character goes in through insertText: the text is never parsed.
  QTextCursor cursor(document());
  qsizetype at = 0;
  for (const HighlightRange& range : aiBoldRanges(text, terms)) {
    if (range.start > at) cursor.insertText(text.mid(at, range.start - at), plain);
    cursor.insertText(text.mid(range.start, range.end - range.start), bold);
    at = range.end;
  }
  if (at < text.size()) cursor.insertText(text.mid(at), plain);
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { fitHeight(); });
  fitHeight();
}

QSize BoldTermsText::sizeHint() const {
  const qreal ideal = document()->idealWidth();
  return QSize(static_cast<int>(std::ceil(ideal)) + 2, height());
}

QSize BoldTermsText::minimumSizeHint() const { return QSize(0, height()); }

void BoldTermsText::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  fitHeight();
}

void BoldTermsText::fitHeight() {
  const int h = static_cast<int>(std::ceil(document()->size().height()));
  if (h != height() || minimumHeight() != h) setFixedHeight(h);
}

BoldTermsText* _textWithBoldTerms(const QString& text, const QStringList& terms, Qt::LayoutDirection direction,
                                  const TextStyle& style, const QColor& boldColor,
                                  const std::optional<QColor>& nonBoldColor, bool italic) {
  return new BoldTermsText(text, terms, direction, style, boldColor, nonBoldColor, italic);
}
