/*
 * Draws a line's tokens as a strip of chips, highlights the pointed token with its relations and
 * shows a tooltip after a rest. DependencyTreeRow turns pointer positions into chips and reports
 * them to DependencyTreeWidget, which holds the hover state, hands the new looks back to the row
 * and runs the wait and stay timers. The tooltip is a child of the window, not of the tree, so the
 * tree has to remove it itself when it is hidden or destroyed or the window loses focus. Widget
 * and row work on the same sorted token list.
 */
#include "ui/player/dependency_tree_widget.h"

#include "ui/kit/icon_view.h"
#include "ui/player/dependency_tree_rules.h"
#include "ui/player/player_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/text_styles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Shared by all trees in the process; a change takes effect when a timer is next started.
std::chrono::milliseconds g_waitMs{DependencyTreeWidget::kTooltipWaitMs};
std::chrono::milliseconds g_stayMs{DependencyTreeWidget::kTooltipStayMs};

constexpr qreal kChipRadius = 8;
constexpr int kFrameRadius = 16;
constexpr int kFramePadding = 16;

QColor frameFill() { return AppColors::rgb(0xFF12151F); }
QColor stripFill() { return AppColors::withOpacity(AppColors::white(), 0.05); }

QFont chipFont(double fontSize, bool emphasised) {
  TextStyle style;
  style.size = fontSize;
  style.weight = emphasised ? 600 : 500;
  style.letterSpacing = 0.5;
  style.height = 1.3;
  return style.font();
}

// The band under the chips as it shows over the frame: one opaque colour.
QColor bandColor() { return AppColors::blend(stripFill(), frameFill()); }

// Height of the emphasised chip, the larger one.
int chipHeight(double fontSize) {
  // At size 16 this is 20.8 + 2 * 1.4 + 5 = 28.6, rounded up to 29. The chip starts at y 1, so the
  // height must stay below the fixed row height of 80.
  return static_cast<int>(std::ceil(fontSize * 1.3 + 2 * (0.15 * fontSize - 1) + 2 * 2.5));
}

// Qt's raster engine hands any draw of more than about a hundred spans to its
// thread pool, and waking the pool costs far more than drawing a thin
// translucent outline; drawn in bands of 64 device rows, each part stays on
// the painting thread.
void strokeInBands(QPainter& painter, const QRectF& box, qreal radius, const QRect& area) {
  // At a pixel ratio of 2 a band is 32 logical rows, which is 64 on the device; the floor of 8
  // keeps the step above zero.
  const int band = std::max(8, static_cast<int>(64 / painter.device()->devicePixelRatioF()));
  painter.save();
  for (int y = area.top(); y <= area.bottom(); y += band) {
    // Each clip replaces the last and the bands do not overlap, so no part of a translucent
    // outline is drawn twice and comes out stronger.
    painter.setClipRect(QRect(area.left(), y, area.width(), band));
    painter.drawRoundedRect(box, radius, radius);
  }
  painter.restore();
}

}  // namespace

// The chips of the strip, drawn by this one widget: a chip is a rectangle
// found by the pointer's position, and a change of look repaints its
// rectangle alone. The widget paints its own band-coloured background, so
// that every chip can be drawn in opaque colours worked out beforehand
// (translucent drawing is several times slower in Qt's raster engine) and
// nothing behind the row is painted again when a chip changes.
class DependencyTreeRow final : public QWidget {
 public:
  DependencyTreeRow(DependencyTreeWidget* tree, const QList<NlpToken>& tokens, double fontSize)
      : m_tree(tree), m_fontSize(fontSize), m_background(bandColor()),
        m_fonts{chipFont(fontSize, false), chipFont(fontSize, true)},
        m_metrics{QFontMetricsF(m_fonts[0]), QFontMetricsF(m_fonts[1])} {
    setObjectName(QStringLiteral("dependency_tree_row"));
    setMouseTracking(true);
    // Tells Qt not to clear the background first, so paintEvent has to fill the whole area it is
    // given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const auto geometry = DependencyTreeGeometry::of(tokens.size(), fontSize);
    setFixedSize(static_cast<int>(std::ceil(geometry.scrollWidth)),
                 static_cast<int>(DependencyTreeGeometry::kRowHeight));
    const double margin = 0.1 * fontSize;
    const int height = chipHeight(fontSize);
    m_chips.reserve(tokens.size());
    for (qsizetype i = 0; i < tokens.size(); ++i) {
      // Edges are rounded one by one, so rounding errors do not add up along the row. With ten
      // tokens at size 16 the slot is 60 and the margin 1.6: the first chip runs from 2 to 58, the
      // second from 62 to 118.
      const double slotLeft = static_cast<double>(i) * geometry.slotWidth;
      const int left = static_cast<int>(std::round(slotLeft + margin));
      const int right = static_cast<int>(std::round(slotLeft + geometry.slotWidth - margin));
      // The minimum width of 1 keeps the rectangle from being empty, which showTooltip would take
      // for a missing chip.
      m_chips.push_back(_buildTokenWidget(tokens[i], QRect(left, 1, std::max(1, right - left), height)));
    }
  }

  // The chip at a position, or -1.
  qsizetype chipAt(const QPoint& position) const {
    // Chips lie side by side in token order: the first whose right edge is
    // past the position is the only candidate.
    const auto it = std::lower_bound(m_chips.cbegin(), m_chips.cend(), position.x(),
                                     [](const Chip& chip, int x) { return chip.rect.right() < x; });
    if (it == m_chips.cend() || !it->rect.contains(position)) return -1;
    return it - m_chips.cbegin();
  }

  // Takes a token's own index, which need not equal its position in m_chips. chipRect and chipLook
  // take that position and do not check it, so test for -1 first.
  qsizetype chipOf(qint64 tokenIndex) const {
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
      if (m_chips[i].index == tokenIndex) return i;
    }
    return -1;
  }
  QRect chipRect(qsizetype chip) const { return m_chips[chip].rect; }
  TreeChipLook chipLook(qsizetype chip) const { return m_chips[chip].look; }

  // Gives every chip its look for the pointed token; only chips whose look
  // changes are repainted, and only those whose emphasis changes animate.
  void restyle(std::optional<qint64> hovered, const QSet<qint64>& related) {
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
      Chip& chip = m_chips[i];
      const bool pointed = hovered == chip.index;
      const TreeChipLook look{pointed, pointed || related.contains(chip.index)};
      if (look == chip.look) continue;
      const bool emphasisChanged = look.emphasised != chip.look.emphasised;
      // Stored before animate is called, which reads its target from the look.
      chip.look = look;
      if (emphasisChanged) animate(i);
      update(chip.rect);
    }
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override { pointAt(chipAt(event->position().toPoint())); }
  void leaveEvent(QEvent*) override { pointAt(-1); }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) m_pressed = chipAt(event->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const qsizetype pressed = m_pressed;
    // Cleared on the release of any button, so that a press counts for one tap at most. The tap is
    // reported only when the left button comes up over the chip it went down on.
    m_pressed = -1;
    if (event->button() != Qt::LeftButton || pressed < 0) return;
    if (chipAt(event->position().toPoint()) == pressed) m_tree->_tapToken(m_chips[pressed].index);
  }

  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    // Chips are in left-to-right order: draw those the area reaches.
    const auto first = std::lower_bound(m_chips.begin(), m_chips.end(), area.left(),
                                        [](const Chip& chip, int x) { return chip.rect.right() < x; });
    for (auto it = first; it != m_chips.end() && it->rect.left() <= area.right(); ++it) {
      if (it->rect.intersects(area)) paintChip(painter, *it);
    }
  }

 private:
  // The text as drawn at a width and weight, kept until either changes.
  struct Elided {
    qreal forWidth = -1;
    QString text;
    qreal width = 0;
  };
  // Its position in m_chips is fixed once the constructor is done; the animations and m_under rely
  // on that.
  struct Chip {
    qint64 index = 0;
    QString text;
    QColor color;
    QRect rect;
    TreeChipLook look;
    qreal progress = 0;  // 0 plain, 1 emphasised; between while changing
    QVariantAnimation* animation = nullptr;
    // Slot 0 is for the plain font, slot 1 for the emphasised one, as in m_fonts and m_metrics.
    Elided elided[2];
  };

  Chip _buildTokenWidget(const NlpToken& token, const QRect& rect) const {
    Chip chip;
    chip.index = token.tokenIndex;
    chip.text = token.text;
    chip.color = DependencyTreeWidget::_getPosColor(token.upos);
    chip.rect = rect;
    return chip;
  }

  // Acts on a change of chip and ignores moves within one. From chip to chip the new index
  // replaces the old directly, with no unhovered state between; from a chip into a gap or out of
  // the row the hover is cleared.
  void pointAt(qsizetype chip) {
    if (chip == m_under) return;
    const qsizetype left = m_under;
    m_under = chip;
    if (chip >= 0) {
      setCursor(Qt::PointingHandCursor);
      m_tree->_setHovered(m_chips[chip].index);
    } else {
      unsetCursor();
      // Cleared only if the tree still holds the index of the chip just left, so a hover set since
      // then is left alone.
      if (left >= 0 && m_tree->state()._hoveredTokenIndex == m_chips[left].index) m_tree->_setHovered(std::nullopt);
    }
  }

  // A change of emphasis moves over 200 ms while shown; the animation is made
  // the first time the chip changes and kept for its later changes.
  void animate(qsizetype i) {
    Chip& chip = m_chips[i];
    const qreal target = chip.look.emphasised ? 1.0 : 0.0;
    // A hidden row jumps to the end value. The stop comes first, so that a running animation does
    // not overwrite it.
    if (!isVisible()) {
      if (chip.animation) chip.animation->stop();
      chip.progress = target;
      return;
    }
    if (!chip.animation) {
      chip.animation = new QVariantAnimation(this);
      chip.animation->setDuration(DependencyTreeWidget::kStyleChangeMs);
      // Captures the position rather than a reference to the chip, and looks the chip up again at
      // each step.
      connect(chip.animation, &QVariantAnimation::valueChanged, this, [this, i](const QVariant& value) {
        m_chips[i].progress = value.toReal();
        update(m_chips[i].rect);
      });
    }
    chip.animation->stop();
    // Starts from the present progress, so a change halfway does not jump: a chip at 0.4 that
    // loses its emphasis goes from 0.4 to 0.
    chip.animation->setStartValue(chip.progress);
    chip.animation->setEndValue(target);
    chip.animation->start();
  }

  // The weight follows the look and switches at once, while the width follows the progress; during
  // an animation the text is therefore fitted again at each step, and later repaints use the
  // cache.
  const Elided& elided(Chip& chip, qreal width) {
    const int weight = chip.look.emphasised ? 1 : 0;
    Elided& cached = chip.elided[weight];
    if (cached.forWidth != width) {
      const QFontMetricsF& metrics = m_metrics[weight];
      cached.forWidth = width;
      cached.text = metrics.elidedText(chip.text, Qt::ElideRight, std::max<qreal>(0, width));
      cached.width = metrics.horizontalAdvance(cached.text);
    }
    return cached;
  }

  // The chip as a stroked and filled rounded box in translucent colours over
  // the band, drawn as three nested opaque shapes of the colours those give:
  // the outer half of the outline over the band, its inner half over the
  // fill, and the fill.
  void paintChip(QPainter& painter, Chip& chip) {
    const qreal t = chip.progress;
    const qreal borderWidth = 1.5 + t;
    const qreal half = borderWidth / 2;
    const qreal inset = 1.0 - t;  // the plain chip is 2 lower (its padding)
    // The box runs along the middle of the outline, half a border inside the chip's rectangle. At
    // rest the border is 1.5 and the inset 1, so the outer edge starts 1 below the rectangle's
    // top; at full emphasis the border is 2.5 and the chip fills the height.
    const QRectF box = QRectF(chip.rect).adjusted(half, half + inset, -half, -half - inset);
    const QColor border = AppColors::withOpacity(chip.color, 0.8 + 0.2 * t);
    // Opacity goes from 0.3 to 0.6 for the fill and from 0.8 to 1 for the border; blending over
    // the known background gives the opaque colours used below.
    const QColor fill = AppColors::blend(AppColors::withOpacity(chip.color, 0.3 + 0.3 * t), m_background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::blend(border, m_background));
    // The radius grows or shrinks with the shape, so the three corners stay concentric: at rest
    // 8.75, 8 and 7.25.
    painter.drawRoundedRect(box.adjusted(-half, -half, half, half), kChipRadius + half, kChipRadius + half);
    painter.setBrush(AppColors::blend(border, fill));
    painter.drawRoundedRect(box, kChipRadius, kChipRadius);
    painter.setBrush(fill);
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), kChipRadius - half, kChipRadius - half);

    // At size 16 the padding goes from 2.4 to 3.4, so text in a chip 56 wide has 49.7 at rest and
    // 46.7 when emphasised.
    const qreal padding = 0.15 * m_fontSize + t;
    const QRectF textBox = box.adjusted(padding, 0, -padding, 0);
    const Elided& text = elided(chip, textBox.width());
    const int weight = chip.look.emphasised ? 1 : 0;
    painter.setFont(m_fonts[weight]);
    painter.setPen(chip.color);
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, text.text);
    if (chip.look.pointed) {
      const QFontMetricsF& metrics = m_metrics[weight];
      // One pixel below the line of text, whose height is ascent plus descent and which is centred
      // in the box. The line is as wide as the elided text, not the chip.
      const qreal y = textBox.center().y() + metrics.ascent() / 2 + metrics.descent() / 2 + 1;
      painter.setPen(QPen(chip.color, 2));
      painter.drawLine(QPointF(textBox.center().x() - text.width / 2, y),
                       QPointF(textBox.center().x() + text.width / 2, y));
    }
  }

  DependencyTreeWidget* m_tree;
  double m_fontSize;
  QColor m_background;
  // Declared before m_metrics, which the constructor builds from these fonts; members are
  // initialised in the order of declaration.
  QFont m_fonts[2];
  QFontMetricsF m_metrics[2];
  QList<Chip> m_chips;
  qsizetype m_under = -1;
  qsizetype m_pressed = -1;
};

namespace {

// The tooltip box: drawn inside the window, never a window of its own, and
// transparent to the pointer. The title glows in the token's colour; every
// text is inserted as characters, never parsed.
class TreeTooltipBox final : public QWidget {
 public:
  // The size is set once from the measured texts, with no wrapping, so buildBody has to fill the
  // document before it is asked for its width. A document with no lines still has the height of
  // one, which is why its height counts only when there are lines.
  TreeTooltipBox(const TreeTooltipMessage& message, QWidget* parent) : QWidget(parent), m_message(message) {
    setObjectName(QStringLiteral("dependency_tree_tooltip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    TextStyle title;
    title.size = 18;
    title.weight = 700;
    title.letterSpacing = 1.2;
    m_titleFont = title.font();
    buildBody();
    const QFontMetricsF metrics(m_titleFont);
    m_titleHeight = metrics.height();
    const qreal width = std::max(metrics.horizontalAdvance(m_message.title), m_body.idealWidth());
    setFixedSize(static_cast<int>(std::ceil(width)) + 2 * kPadding,
                 static_cast<int>(std::ceil(m_titleHeight + (m_message.lines.isEmpty() ? 0 : m_body.size().height()))) +
                     2 * kPadding);
  }

  QString plainText() const { return m_message.title + u'\n' + m_body.toPlainText(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::withOpacity(m_message.color, 0.6), 2));
    painter.setBrush(AppColors::withOpacity(AppColors::rgb(0xFF1A1D29), 0.96));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    painter.setFont(m_titleFont);
    const QRectF titleBox(kPadding, kPadding, width() - 2 * kPadding, m_titleHeight);
    // A soft glow: the title faintly around itself, then sharp on top.
    painter.setPen(AppColors::withOpacity(m_message.color, 0.18));
    for (const QPointF offset : {QPointF(-1.5, 0), QPointF(1.5, 0), QPointF(0, -1.5), QPointF(0, 1.5)}) {
      painter.drawText(titleBox.translated(offset), Qt::AlignLeft | Qt::AlignVCenter, m_message.title);
    }
    painter.setPen(m_message.color);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, m_message.title);
    if (m_message.lines.isEmpty()) return;
    painter.translate(kPadding, kPadding + m_titleHeight);
    m_body.drawContents(&painter);
  }

 private:
  static constexpr int kPadding = 12;

  void buildBody() {
    TextStyle base;
    base.size = 12;
    base.color = AppColors::white();
    m_body.setDefaultFont(base.font());
    m_body.setDocumentMargin(0);
    QTextCursor cursor(&m_body);
    QTextCharFormat plain;
    plain.setForeground(AppColors::white());
    TextStyle labelStyle;
    labelStyle.size = 13;
    labelStyle.weight = 600;
    QTextCharFormat label;
    label.setFont(labelStyle.font());
    label.setForeground(MaterialColors::grey300());
    bool first = true;
    for (const TreeTooltipLine& line : m_message.lines) {
      // A new document already has one block; the first line uses it, which avoids an empty line
      // at the top.
      if (!first) cursor.insertBlock();
      first = false;
      cursor.insertText(line.emoji, plain);
      cursor.insertText(line.label, label);
      TextStyle valueStyle;
      valueStyle.size = 13;
      QTextCharFormat value;
      QFont font = valueStyle.font();
      font.setItalic(line.italic);
      font.setUnderline(line.underline);
      value.setFont(font);
      value.setForeground(line.valueColor);
      cursor.insertText(line.value, value);
    }
  }

  TreeTooltipMessage m_message;
  QFont m_titleFont;
  qreal m_titleHeight = 0;
  QTextDocument m_body;
};

// A rounded fill behind its children; painted, not styled, so that the
// strip stays cheap to build and to repaint.
class FilledBox final : public QWidget {
 public:
  FilledBox(const QColor& color, qreal radius) : m_color(color), m_radius(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
  }

 private:
  QColor m_color;
  qreal m_radius;
};

// Plain text, so markup in the text shows as written. The label has no parent yet; the layout it
// is added to gives it one.
QLabel* plainLabel(const QString& text, const TextStyle& style, const QColor& color) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setFont(style.font());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

}  // namespace

// A time of zero or less puts back the default for that timer.
void DependencyTreeWidget::setTooltipTimesForTesting(std::chrono::milliseconds wait,
                                                     std::chrono::milliseconds stay) {
  g_waitMs = wait.count() > 0 ? wait : std::chrono::milliseconds(kTooltipWaitMs);
  g_stayMs = stay.count() > 0 ? stay : std::chrono::milliseconds(kTooltipStayMs);
}

DependencyTreeWidget::DependencyTreeWidget(const SubtitleLine& subtitle, std::function<void(qint64)> onTokenTap,
                                           double fontSize, QWidget* parent)
    : QWidget(parent), m_subtitle(subtitle), m_onTokenTap(std::move(onTokenTap)), m_fontSize(fontSize),
      m_tokens(sortedTreeTokens(subtitle)), m_waitTimer(new QTimer(this)), m_stayTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("dependency_tree"));
  ensurePlayerIcons();
  m_waitTimer->setSingleShot(true);
  m_stayTimer->setSingleShot(true);
  connect(m_waitTimer, &QTimer::timeout, this, &DependencyTreeWidget::showTooltip);
  connect(m_stayTimer, &QTimer::timeout, this, &DependencyTreeWidget::hideTooltip);
  auto* column = new QVBoxLayout(this);
  if (m_tokens.isEmpty()) {
    // No tokens: nothing drawn, no space taken.
    column->setContentsMargins(0, 0, 0, 0);
    setFixedHeight(0);
    // Without tokens no row or band is built, so restyle and the chip queries test m_row, and
    // paintEvent returns before it reads m_band.
    return;
  }
  column->setContentsMargins(kFramePadding, kFramePadding, kFramePadding, kFramePadding);
  column->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new IconView(QStringLiteral("filled/account_tree"), MaterialColors::blueAccent(), 20));
  TextStyle titleStyle;
  titleStyle.size = 16;
  titleStyle.weight = 700;
  header->addWidget(plainLabel(tr("Dependency Tree"), titleStyle, AppColors::white()));
  header->addStretch(1);
  header->addWidget(_buildLegend());
  column->addLayout(header);
  column->addWidget(_buildTreeLayout());
}

// The window owns the tooltip, so it would outlive the tree if left.
DependencyTreeWidget::~DependencyTreeWidget() { hideTooltip(); }

QColor DependencyTreeWidget::_getPosColor(const std::optional<QString>& tag) {
  return partOfSpeechColor(tag).value_or(MaterialColors::grey());
}

QWidget* DependencyTreeWidget::_buildLegend() {
  auto* legend = new QWidget;
  auto* row = new QHBoxLayout(legend);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (const char* tag : {"NOUN", "VERB", "ADJ", "ADV"}) {
    const QString name = QString::fromLatin1(tag);
    row->addWidget(_buildLegendItem(_getPosColor(name), name));
  }
  return legend;
}

QWidget* DependencyTreeWidget::_buildLegendItem(const QColor& color, const QString& tag) {
  auto* item = new QWidget;
  auto* row = new QHBoxLayout(item);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* dot = new FilledBox(color, 6);
  dot->setFixedSize(12, 12);
  row->addWidget(dot, 0, Qt::AlignVCenter);
  TextStyle style;
  style.size = 10;
  row->addWidget(plainLabel(tag, style, MaterialColors::grey400()), 0, Qt::AlignVCenter);
  return item;
}

// Nests the row in a scroll area and that in the band, a plain widget whose geometry tells
// paintEvent where to draw the colour. Fills m_row, m_scroll and m_band.
QWidget* DependencyTreeWidget::_buildTreeLayout() {
  m_row = new DependencyTreeRow(this, m_tokens, m_fontSize);
  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("dependency_tree_strip"));
  m_scroll->setWidget(m_row);
  m_scroll->setWidgetResizable(false);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->setAutoFillBackground(false);
  m_scroll->viewport()->setAutoFillBackground(false);
  // Room for the scroll bar is added, so that it does not cut into the row's 80.
  m_scroll->setFixedHeight(static_cast<int>(DependencyTreeGeometry::kRowHeight) +
                           m_scroll->horizontalScrollBar()->sizeHint().height());
  // The slightly lighter band under the chips, painted by the frame.
  m_band = new QWidget;
  m_band->setObjectName(QStringLiteral("dependency_tree_band"));
  auto* inner = new QVBoxLayout(m_band);
  inner->setContentsMargins(8, 8, 8, 0);
  inner->addWidget(m_scroll);
  return m_band;
}

QWidget* DependencyTreeWidget::row() const { return m_row; }

QRect DependencyTreeWidget::chipRect(qint64 tokenIndex) const {
  const qsizetype chip = m_row ? m_row->chipOf(tokenIndex) : -1;
  return chip < 0 ? QRect() : m_row->chipRect(chip);
}

std::optional<TreeChipLook> DependencyTreeWidget::chipLook(qint64 tokenIndex) const {
  const qsizetype chip = m_row ? m_row->chipOf(tokenIndex) : -1;
  if (chip < 0) return std::nullopt;
  return m_row->chipLook(chip);
}

// Called by the row as the pointer enters a chip or leaves the chips. The state is set before
// restyle, which reads it.
void DependencyTreeWidget::_setHovered(std::optional<qint64> tokenIndex) {
  if (tokenIndex == m_state._hoveredTokenIndex) return;
  m_state._hoveredTokenIndex = tokenIndex;
  restyle();
  if (tokenIndex) {
    // Another chip replaces the tooltip at once; a rest brings its own.
    hideTooltip();
    // Each new chip starts the wait afresh, so a quick sweep over the row shows no tooltip.
    m_waitTimer->start(g_waitMs);
  } else {
    m_waitTimer->stop();
    // The tooltip stays for g_stayMs after the pointer has left; hideTooltip stops this timer if
    // another chip is entered first.
    if (m_tooltip) m_stayTimer->start(g_stayMs);
  }
}

void DependencyTreeWidget::_tapToken(qint64 tokenIndex) {
  if (m_onTokenTap) m_onTokenTap(tokenIndex);
}

void DependencyTreeWidget::restyle() {
  if (!m_row) return;
  QSet<qint64> related;
  if (m_state._hoveredTokenIndex) related = _getRelatedTokenIndices(*m_state._hoveredTokenIndex, m_tokens);
  m_row->restyle(m_state._hoveredTokenIndex, related);
}

TreeTooltipMessage DependencyTreeWidget::_buildRichTooltipMessage(const NlpToken& token, const QColor& color) {
  TreeTooltipMessage message;
  message.title = token.text.toUpper();
  message.color = color;
  if (token.upos && !token.upos->isEmpty()) {
    message.lines.push_back({QStringLiteral("📋 "), tr("Type: "), _getPosDescription(*token.upos), color, true, false});
  }
  if (token.deprel && !token.deprel->isEmpty()) {
    message.lines.push_back({QStringLiteral("🔗 "), tr("Role: "), _getDeprelDescription(*token.deprel),
                             MaterialColors::blueAccent(), true, false});
  }
  // The base form is shown when it differs by more than case: cat is listed for Cats, but the is
  // not listed for The.
  if (token.lemma && !token.lemma->isEmpty() && token.lemma->compare(token.text, Qt::CaseInsensitive) != 0) {
    message.lines.push_back(
        {QStringLiteral("📖 "), tr("Base form: "), *token.lemma, MaterialColors::tealAccent(), false, true});
  }
  return message;
}

void DependencyTreeWidget::showTooltip() {
  hideTooltip();
  if (!m_state._hoveredTokenIndex || !isVisible()) return;
  const QRect chip = chipRect(*m_state._hoveredTokenIndex);
  QWidget* host = window();
  if (chip.isEmpty() || !host) return;
  // The result needs no end check: a non-empty rectangle means the row holds a chip made from this
  // same list.
  const auto token = std::find_if(m_tokens.cbegin(), m_tokens.cend(),
                                  [&](const NlpToken& t) { return t.tokenIndex == *m_state._hoveredTokenIndex; });
  auto* box = new TreeTooltipBox(_buildRichTooltipMessage(*token, _getPosColor(token->upos)), host);
  // mapTo goes through the scrolled view, so the point is where the chip now shows in the window.
  const QPoint chipTop = m_row->mapTo(host, QPoint(chip.left() + chip.width() / 2, chip.top()));
  const int gap = 8;
  // A box of 180 by 90 over a chip whose top middle is at (300, 200) lands at (210, 102). With the
  // chip's top at 40 the box would start at -58, so it goes below instead.
  QPoint at(chipTop.x() - box->width() / 2, chipTop.y() - gap - box->height());
  // Kept inside the window (and so the screen); below the chip only when
  // there is no room above.
  if (at.y() < 0) at.setY(m_row->mapTo(host, chip.bottomLeft()).y() + 1 + gap);
  // The inner max keeps the upper limit from falling below 0, which std::clamp does not allow; a
  // box larger than the window starts at 0.
  at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - box->width())));
  at.setY(std::clamp(at.y(), 0, std::max(0, host->height() - box->height())));
  box->move(at);
  box->show();
  box->raise();
  m_tooltip = box;
  // The filter watches the window for loss of focus. It is installed once and moved when the tree
  // turns up in another window.
  if (m_window != host) {
    if (m_window) m_window->removeEventFilter(this);
    m_window = host;
    host->installEventFilter(this);
  }
}

// Leaves the wait timer running; callers that also want to call off a coming tooltip stop it
// themselves.
void DependencyTreeWidget::hideTooltip() {
  m_stayTimer->stop();
  if (m_tooltip) delete m_tooltip.data();
}

void DependencyTreeWidget::paintEvent(QPaintEvent* event) {
  if (m_tokens.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(frameFill());
  painter.drawRoundedRect(frame, kFrameRadius, kFrameRadius);
  painter.setPen(QPen(AppColors::withOpacity(MaterialColors::blueAccent(), 0.3), 1));
  painter.setBrush(Qt::NoBrush);
  strokeInBands(painter, frame, kFrameRadius, event->rect());
  // The band lies wholly on the opaque frame: one opaque colour.
  painter.setPen(Qt::NoPen);
  painter.setBrush(bandColor());
  // m_band is a direct child, so its geometry is already in this widget's coordinates.
  painter.drawRoundedRect(QRectF(m_band->geometry()), 12, 12);
}

void DependencyTreeWidget::hideEvent(QHideEvent* event) {
  // Calls off a tooltip still to come; the present one is removed next, as the window would go on
  // showing it.
  m_waitTimer->stop();
  hideTooltip();
  QWidget::hideEvent(event);
}

bool DependencyTreeWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window && event->type() == QEvent::WindowDeactivate) {
    m_waitTimer->stop();
    hideTooltip();
  }
  // The event is watched, not consumed: the base class returns false and the window still gets it.
  return QWidget::eventFilter(watched, event);
}
