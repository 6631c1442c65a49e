#include "ui/player/dependency_tree_widget.h"

#include "ui/kit/icon_view.h"
#include "ui/player/dependency_tree_rules.h"
#include "ui/player/player_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/text_styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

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

// One token: its text in the part-of-speech colour on a rounded chip. The
// look moves between plain and emphasised over 200 ms.
class TreeChip final : public QWidget {
 public:
  TreeChip(const NlpToken& token, const QColor& color, double fontSize, DependencyTreeWidget* tree,
           QWidget* parent)
      : QWidget(parent), m_index(token.tokenIndex), m_text(token.text), m_color(color), m_fontSize(fontSize),
        m_tree(tree) {
    setObjectName(QStringLiteral("dependency_tree_token_%1").arg(token.tokenIndex));
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    m_fonts[0] = chipFont(fontSize, false);
    m_fonts[1] = chipFont(fontSize, true);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(DependencyTreeWidget::kStyleChangeMs);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      m_progress = v.toReal();
      update();
    });
  }

  qint64 index() const { return m_index; }
  bool isPointed() const { return m_pointed; }
  bool isEmphasised() const { return m_emphasised; }

  // Height of the emphasised chip, the larger one.
  static int chipHeight(double fontSize) {
    return static_cast<int>(std::ceil(fontSize * 1.3 + 2 * (0.15 * fontSize - 1) + 2 * 2.5));
  }

  void setLook(bool pointed, bool emphasised) {
    if (pointed == m_pointed && emphasised == m_emphasised) return;
    m_pointed = pointed;
    const bool changed = emphasised != m_emphasised;
    m_emphasised = emphasised;
    if (changed) {
      m_anim->stop();
      m_anim->setStartValue(m_progress);
      m_anim->setEndValue(emphasised ? 1.0 : 0.0);
      if (isVisible()) {
        m_anim->start();
      } else {
        m_progress = emphasised ? 1.0 : 0.0;
      }
    }
    update();
  }

 protected:
  void enterEvent(QEnterEvent*) override { m_tree->_setHovered(m_index); }
  void leaveEvent(QEvent*) override {
    if (m_tree->state()._hoveredTokenIndex == m_index) m_tree->_setHovered(std::nullopt);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) m_pressed = true;
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap) m_tree->_tapToken(m_index);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_progress;
    const qreal borderWidth = 1.5 + t;
    const qreal inset = 1.0 - t;  // the plain chip is 2 lower (its padding)
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2 + inset, -borderWidth / 2,
                                               -borderWidth / 2 - inset);
    painter.setPen(QPen(AppColors::withOpacity(m_color, 0.8 + 0.2 * t), borderWidth));
    painter.setBrush(AppColors::withOpacity(m_color, 0.3 + 0.3 * t));
    painter.drawRoundedRect(box, kChipRadius, kChipRadius);

    const qreal padding = 0.15 * m_fontSize + t;
    const QRectF textBox = box.adjusted(padding, 0, -padding, 0);
    const Elided& text = elided(textBox.width());
    painter.setFont(m_fonts[m_emphasised ? 1 : 0]);
    painter.setPen(m_color);
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, text.text);
    if (m_pointed) {
      const qreal width = text.width;
      const qreal y = textBox.center().y() + text.ascent / 2 + text.descent / 2 + 1;
      painter.setPen(QPen(m_color, 2));
      painter.drawLine(QPointF(textBox.center().x() - width / 2, y), QPointF(textBox.center().x() + width / 2, y));
    }
  }

 private:
  // The text as drawn at a width, kept until the width or the weight changes.
  struct Elided {
    qreal forWidth = -1;
    bool emphasised = false;
    QString text;
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
  };
  const Elided& elided(qreal width) {
    if (m_elided.forWidth != width || m_elided.emphasised != m_emphasised) {
      const QFontMetricsF metrics(m_fonts[m_emphasised ? 1 : 0]);
      m_elided.forWidth = width;
      m_elided.emphasised = m_emphasised;
      m_elided.text = metrics.elidedText(m_text, Qt::ElideRight, std::max<qreal>(0, width));
      m_elided.width = metrics.horizontalAdvance(m_elided.text);
      m_elided.ascent = metrics.ascent();
      m_elided.descent = metrics.descent();
    }
    return m_elided;
  }

  qint64 m_index;
  QString m_text;
  QFont m_fonts[2];
  Elided m_elided;
  QColor m_color;
  double m_fontSize;
  DependencyTreeWidget* m_tree;
  QVariantAnimation* m_anim;
  qreal m_progress = 0;
  bool m_pointed = false;
  bool m_emphasised = false;
  bool m_pressed = false;
};

// The tooltip box: drawn inside the window, never a window of its own, and
// transparent to the pointer. The title glows in the token's colour; every
// text is inserted as characters, never parsed.
class TreeTooltipBox final : public QWidget {
 public:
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

QWidget* DependencyTreeWidget::_buildTreeLayout() {
  const auto geometry = DependencyTreeGeometry::of(m_tokens.size(), m_fontSize);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("dependency_tree_row"));
  content->setFixedSize(static_cast<int>(std::ceil(geometry.scrollWidth)),
                        static_cast<int>(DependencyTreeGeometry::kRowHeight));
  const double margin = 0.1 * m_fontSize;
  const int chipHeight = TreeChip::chipHeight(m_fontSize);
  for (qsizetype i = 0; i < m_tokens.size(); ++i) {
    QWidget* chip = _buildTokenWidget(m_tokens[i], content);
    const double slotLeft = static_cast<double>(i) * geometry.slotWidth;
    const int left = static_cast<int>(std::round(slotLeft + margin));
    const int right = static_cast<int>(std::round(slotLeft + geometry.slotWidth - margin));
    chip->setGeometry(left, 1, std::max(1, right - left), chipHeight);
    m_chips.push_back(chip);
  }
  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("dependency_tree_strip"));
  m_scroll->setWidget(content);
  m_scroll->setWidgetResizable(false);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->setAutoFillBackground(false);
  m_scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  m_scroll->setFixedHeight(static_cast<int>(DependencyTreeGeometry::kRowHeight) +
                           m_scroll->horizontalScrollBar()->sizeHint().height());
  // The slightly lighter band under the chips.
  auto* band = new FilledBox(stripFill(), 12);
  band->setObjectName(QStringLiteral("dependency_tree_band"));
  auto* inner = new QVBoxLayout(band);
  inner->setContentsMargins(8, 8, 8, 0);
  inner->addWidget(m_scroll);
  return band;
}

QWidget* DependencyTreeWidget::_buildTokenWidget(const NlpToken& token, QWidget* parent) {
  return new TreeChip(token, _getPosColor(token.upos), m_fontSize, this, parent);
}

QWidget* DependencyTreeWidget::chipOf(qint64 tokenIndex) const {
  for (QWidget* chip : m_chips) {
    if (static_cast<TreeChip*>(chip)->index() == tokenIndex) return chip;
  }
  return nullptr;
}

void DependencyTreeWidget::_setHovered(std::optional<qint64> tokenIndex) {
  if (tokenIndex == m_state._hoveredTokenIndex) return;
  m_state._hoveredTokenIndex = tokenIndex;
  restyle();
  if (tokenIndex) {
    // Another chip replaces the tooltip at once; a rest brings its own.
    hideTooltip();
    m_waitTimer->start(g_waitMs);
  } else {
    m_waitTimer->stop();
    if (m_tooltip) m_stayTimer->start(g_stayMs);
  }
}

void DependencyTreeWidget::_tapToken(qint64 tokenIndex) {
  if (m_onTokenTap) m_onTokenTap(tokenIndex);
}

void DependencyTreeWidget::restyle() {
  QSet<qint64> related;
  if (m_state._hoveredTokenIndex) related = _getRelatedTokenIndices(*m_state._hoveredTokenIndex, m_tokens);
  for (QWidget* widget : m_chips) {
    auto* chip = static_cast<TreeChip*>(widget);
    const bool pointed = m_state._hoveredTokenIndex == chip->index();
    chip->setLook(pointed, pointed || related.contains(chip->index()));
  }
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
  if (token.lemma && !token.lemma->isEmpty() && token.lemma->compare(token.text, Qt::CaseInsensitive) != 0) {
    message.lines.push_back(
        {QStringLiteral("📖 "), tr("Base form: "), *token.lemma, MaterialColors::tealAccent(), false, true});
  }
  return message;
}

void DependencyTreeWidget::showTooltip() {
  hideTooltip();
  if (!m_state._hoveredTokenIndex || !isVisible()) return;
  QWidget* chip = chipOf(*m_state._hoveredTokenIndex);
  QWidget* host = window();
  if (!chip || !host) return;
  const auto token = std::find_if(m_tokens.cbegin(), m_tokens.cend(),
                                  [&](const NlpToken& t) { return t.tokenIndex == *m_state._hoveredTokenIndex; });
  auto* box = new TreeTooltipBox(_buildRichTooltipMessage(*token, _getPosColor(token->upos)), host);
  const QPoint chipTop = chip->mapTo(host, QPoint(chip->width() / 2, 0));
  const int gap = 8;
  QPoint at(chipTop.x() - box->width() / 2, chipTop.y() - gap - box->height());
  // Kept inside the window (and so the screen); below the chip only when
  // there is no room above.
  if (at.y() < 0) at.setY(chip->mapTo(host, QPoint(0, chip->height())).y() + gap);
  at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - box->width())));
  at.setY(std::clamp(at.y(), 0, std::max(0, host->height() - box->height())));
  box->move(at);
  box->show();
  box->raise();
  m_tooltip = box;
  if (m_window != host) {
    if (m_window) m_window->removeEventFilter(this);
    m_window = host;
    host->installEventFilter(this);
  }
}

void DependencyTreeWidget::hideTooltip() {
  m_stayTimer->stop();
  if (m_tooltip) delete m_tooltip.data();
}

void DependencyTreeWidget::paintEvent(QPaintEvent*) {
  if (m_tokens.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::withOpacity(MaterialColors::blueAccent(), 0.3), 1));
  painter.setBrush(frameFill());
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFrameRadius, kFrameRadius);
}

void DependencyTreeWidget::hideEvent(QHideEvent* event) {
  m_waitTimer->stop();
  hideTooltip();
  QWidget::hideEvent(event);
}

bool DependencyTreeWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window && event->type() == QEvent::WindowDeactivate) {
    m_waitTimer->stop();
    hideTooltip();
  }
  return QWidget::eventFilter(watched, event);
}
