/*
 * Shows the subtitle line chosen by the model as a box of word widgets near the bottom of the
 * parent, and passes hover and clicks on them back to the model. A new line, font size or set of
 * label colours reaches rebuildWords through the model's signals; it brings the widgets in step
 * with the line and then calls relayout. That sets the word positions, group rectangles, box and
 * mask, and paintEvent only reads what those two left behind. Hover changes repaint the words
 * without a rebuild. Label colours and font size come from two coroutines launched by the
 * constructor, each ending in a model setter.
 */
#include "ui/player/subtitle_overlay.h"

#include "core/labels/label_service.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/text_styles.h"

#include <QEnterEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr double kLineHeight = 1.3;
constexpr double kLetterSpacing = 0.5;
constexpr double kGroupPadX = 4.0;
constexpr double kBoxPadX = 12.0;
constexpr double kBoxPadY = 8.0;
constexpr double kRowGap = 2.0;
constexpr int kBoxFadeMs = 300;
constexpr int kGroupFadeMs = 200;

// The size is set in pixels because the word view multiplies pixelSize(), which Qt reports as -1
// for a font sized in points.
QFont wordFont(SubtitleFontSize size) {
  QFont font(kTextFontFamily);
  font.setPixelSize(subtitleFontPixelSize(size));
  font.setWeight(QFont::Medium);
  font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
  return font;
}

}  // namespace

// One displayed word: its text, its colour by hover and mark, and the pointer.
class SubtitleWordView final : public Hoverable<QWidget> {
 public:
  // Index and text are fixed for the life of a view; rebuildWords keeps one only where the same
  // word stands at the same position.
  SubtitleWordView(SubtitleOverlayModel& model, qsizetype index, QString text, QWidget* parent)
      : Hoverable<QWidget>(parent), m_model(model), m_index(index), m_text(std::move(text)) {
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("subtitle_word_%1").arg(index));
    setAccessibleName(m_text);
  }

  QString text() const { return m_text; }
  void setMark(const GroupMark& mark) {
    m_mark = mark;
    update();
  }
  // Measures the word for relayout, which goes by wordSize() alone. The height is 1.3 times the
  // pixel size, so a 20 px font gives 26 px. No repaint is asked for here: rebuildWords calls
  // setMark straight afterwards, and that does it.
  void setFont(const QFont& font) {
    m_font = font;
    const QFontMetricsF metrics(m_font);
    m_size = QSizeF(metrics.horizontalAdvance(m_text), m_font.pixelSize() * kLineHeight);
  }
  QSizeF wordSize() const { return m_size; }

 protected:
  // The hover state is kept in the model, not in the view, because one hovered word can light up
  // others of the same expression.
  void hoverChanged(bool hovered) override {
    if (hovered) {
      m_model.hoverWord(m_index);
    } else {
      m_model.clearHover();
    }
  }
  // A release outside the word is no tap, so the pointer can be dragged off to cancel the click.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      m_model.tapWord(m_index);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    const bool hovered = m_model.isWordHovered(m_index);
    // Hover goes before the caller's word, and that before a label colour; a word with none of
    // them stays white.
    QColor colour = Qt::white;
    if (hovered) {
      colour = SubtitleOverlayModel::kCyanAccent;
    } else if (m_mark.given) {
      colour = SubtitleOverlayModel::kOrangeAccent;
    } else if (m_mark.label) {
      colour = *m_mark.label;
    }
    const QRectF area = rect();
    // The dark shadow keeps light words readable over bright frames.
    painter.setPen(QColor(0, 0, 0, 190));
    painter.drawText(area.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    if (hovered) painter.fillRect(QRectF(0, area.height() - 2, area.width(), 2), colour);
  }

 private:
  SubtitleOverlayModel& m_model;
  qsizetype m_index;
  QString m_text;
  QFont m_font;
  QSizeF m_size;
  GroupMark m_mark;
};

SubtitleOverlay::SubtitleOverlay(VideoPlayerController* controller, QList<SubtitleLine> lines,
                                 WordTapCallback onWordTap, std::optional<QString> highlightWord,
                                 QWidget* parent)
    : QWidget(parent), m_boxFade(new QVariantAnimation(this)) {
  AppAssets::ensureLoaded();
  setAttribute(Qt::WA_TranslucentBackground);
  m_boxFade->setDuration(kBoxFadeMs);
  m_boxFade->setStartValue(0.0);
  m_boxFade->setEndValue(1.0);
  m_boxFade->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_boxFade, &QVariantAnimation::valueChanged, this, [this] { update(); });
  m_groupFade = new QVariantAnimation(this);
  m_groupFade->setDuration(kGroupFadeMs);
  m_groupFade->setStartValue(0.0);
  m_groupFade->setEndValue(1.0);
  connect(m_groupFade, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // The model must exist before the overlay takes its first geometry below, since a resize runs
  // relayout and that reads the model.
  m_model = std::make_unique<SubtitleOverlayModel>(controller, std::move(lines), std::move(onWordTap),
                                                   std::move(highlightWord));
  connect(m_model.get(), &SubtitleOverlayModel::lineChanged, this, &SubtitleOverlay::rebuildWords);
  connect(m_model.get(), &SubtitleOverlayModel::fontSizeChanged, this, &SubtitleOverlay::rebuildWords);
  connect(m_model.get(), &SubtitleOverlayModel::labelColorsChanged, this, &SubtitleOverlay::rebuildWords);
  connect(m_model.get(), &SubtitleOverlayModel::hoverChanged, this, [this] {
    for (auto* word : std::as_const(m_words)) word->update();
  });
  if (parent) {
    // The filter keeps the overlay at the parent's size after this first fit; without a parent it
    // keeps the size it is given.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }
  // The model looked up its first line inside its own constructor, before the connections above
  // existed, so the first build is started by hand.
  rebuildWords();
  m_tasks.launch(loadLabelColors(), QStringLiteral("label colours"));
  m_tasks.launch(loadFontSize(), QStringLiteral("subtitle size"));
}

SubtitleOverlay::~SubtitleOverlay() {
  // The word views call into the model; they go before it.
  qDeleteAll(m_words);
  m_words.clear();
}

void SubtitleOverlay::setLines(QList<SubtitleLine> lines) { m_model->setLines(std::move(lines)); }

void SubtitleOverlay::reloadFontSize() { m_tasks.launch(loadFontSize(), QStringLiteral("subtitle size")); }

// The word class is defined only in this source, so callers get plain widgets. The overlay owns
// them, and the next rebuild may delete or replace them, so the pointers should not be kept.
QList<QWidget*> SubtitleOverlay::wordViews() const {
  QList<QWidget*> out;
  for (auto* word : m_words) out.push_back(word);
  return out;
}

QCoro::Task<void> SubtitleOverlay::loadLabelColors() {
  const LabelService service;
  const LabelColors colors = co_await m_tasks.guarded(service.getLabelsByHeader());
  QHash<QString, QColor> byHeader;
  for (const QString& header : colors.headers()) {
    // A header without a colour of its own gets the service's default here, while a label that is
    // not in this table at all is drawn in the model's blue.
    byHeader.insert(header, QColor::fromRgba(colors.colorOf(header).value_or(LabelService::kDefaultColor)));
  }
  m_model->setLabelColors(std::move(byHeader));
}

QCoro::Task<void> SubtitleOverlay::loadFontSize() {
  const SubtitleSettingsService settings;
  const SubtitleFontSize size = co_await m_tasks.guarded(settings.getFontSize());
  m_model->setFontSize(size);
}

// The order matters: spans and marks come first, then the views with their font, and relayout
// last, because it needs the spans and every word's measured size.
void SubtitleOverlay::rebuildWords() {
  const bool hadBox = !m_box.isEmpty();
  const QStringList words = m_model->displayedWords();
  m_spans = m_model->_computeWordSpans();
  const QList<GroupMark> before = m_marks;
  const std::optional<qint64> lineId =
      m_model->shownLine() ? std::optional<qint64>(m_model->shownLine()->id) : std::nullopt;
  m_marks.clear();
  for (const auto& span : std::as_const(m_spans)) m_marks.push_back(m_model->markOf(span));
  // New marks on the same line grow in; another line is drawn at once.
  m_changedGroups.clear();
  // Marks are compared by position, which has a meaning only for the same line with the same
  // number of groups.
  if (lineId == m_marksLineId && before.size() == m_marks.size()) {
    for (qsizetype s = 0; s < m_marks.size(); ++s) {
      if (m_marks[s].given != before[s].given || m_marks[s].label != before[s].label)
        m_changedGroups.insert(s);
    }
  }
  m_marksLineId = lineId;
  if (!m_changedGroups.isEmpty()) m_groupFade->start();
  // Word views are kept while the count allows, so a new line costs no widgets.
  while (m_words.size() > words.size()) delete m_words.takeLast();
  const QFont font = wordFont(m_model->fontSize());
  for (qsizetype i = 0; i < words.size(); ++i) {
    if (i < m_words.size() && m_words[i]->text() == words[i]) continue;
    auto* view = new SubtitleWordView(*m_model, i, words[i], this);
    if (i < m_words.size()) {
      delete m_words[i];
      m_words[i] = view;
    } else {
      m_words.push_back(view);
    }
  }
  for (qsizetype s = 0; s < m_spans.size(); ++s) {
    // The spans cover the words without gaps or overlaps, so this visits each view once and gives
    // it the mark of its whole group.
    for (qsizetype i = m_spans[s].first; i <= m_spans[s].last; ++i) {
      m_words[i]->setFont(font);
      m_words[i]->setMark(m_marks[s]);
      // Subtitle text is shown as it stands: the kit's tooltip draws plain text.
      const QString tip = m_model->tooltipOf(i);
      if (!tip.isEmpty()) {
        ModernTooltip::attach(m_words[i], tip, PreferredPosition::above);
      } else if (auto* existing = ModernTooltip::of(m_words[i])) {
        // A kept view may still carry the tooltip of an earlier line, so its text is emptied.
        existing->setMessage(QString());
      }
    }
  }
  relayout();
  // A child created under a visible parent stays hidden until it is shown; doing it after relayout
  // keeps new words from appearing at a wrong place.
  for (auto* word : std::as_const(m_words)) word->show();
  // The box fades in only when there was none before; one line following another directly swaps
  // without a fade.
  if (!hadBox && !m_box.isEmpty()) m_boxFade->start();
}

// Fills rows greedily with whole groups, then centres each row in a box that stands kBottomGap
// above the lower edge. It also runs on every resize, using the spans and word sizes of the last
// rebuild.
void SubtitleOverlay::relayout() {
  const double spacing = SubtitleOverlayModel::groupSpacing(m_model->fontSize());
  const double available = std::max(0.0, width() - 2.0 * kSideGap - 2.0 * kBoxPadX);
  struct Placed {
    qsizetype span;
    double width;
  };
  QList<QList<Placed>> rows(1);
  QList<double> rowWidths{0.0};
  double rowHeight = 0.0;
  for (qsizetype s = 0; s < m_spans.size(); ++s) {
    // With spacing 1, an expression of two words 40 and 30 wide takes 8 + 40 + 30 + 2 = 80, and 82
    // with its outer spacing.
    double groupWidth = 2.0 * kGroupPadX;
    for (qsizetype i = m_spans[s].first; i <= m_spans[s].last; ++i) {
      groupWidth += m_words[i]->wordSize().width() + (i > m_spans[s].first ? 2.0 * spacing : 0.0);
      rowHeight = std::max(rowHeight, m_words[i]->wordSize().height());
    }
    const double outer = groupWidth + 2.0 * spacing;
    // A group is never split. One wider than the space still goes into an empty row, so no row is
    // left without a group.
    if (!rows.last().isEmpty() && rowWidths.last() + outer > available) {
      rows.push_back({});
      rowWidths.push_back(0.0);
    }
    rows.last().push_back({s, groupWidth});
    rowWidths.last() += outer;
  }
  m_groupRects = QList<QRectF>(m_spans.size());
  if (m_spans.isEmpty()) {
    m_box = QRect();
    clearMask();
    // Without a line there is no mask to limit the widget, so it must let the pointer through as a
    // whole.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    update();
    return;
  }
  const double contentWidth = *std::max_element(rowWidths.cbegin(), rowWidths.cend());
  // Two rows of 26 px give 2 * 26 + 2 = 54, and a box of 70 with its padding; in a widget 600 high
  // its top is at 600 - 80 - 70 = 450.
  const double contentHeight = rows.size() * rowHeight + (rows.size() - 1) * kRowGap;
  const double boxWidth = std::min(contentWidth + 2.0 * kBoxPadX, width() - 2.0 * kSideGap);
  const double boxHeight = contentHeight + 2.0 * kBoxPadY;
  const QRectF box((width() - boxWidth) / 2.0, height() - kBottomGap - boxHeight, boxWidth, boxHeight);
  double y = box.top() + kBoxPadY;
  for (qsizetype r = 0; r < rows.size(); ++r) {
    double x = box.center().x() - rowWidths[r] / 2.0;
    for (const auto& placed : rows[r]) {
      x += spacing;
      m_groupRects[placed.span] = QRectF(x, y, placed.width, rowHeight);
      double wx = x + kGroupPadX;
      for (qsizetype i = m_spans[placed.span].first; i <= m_spans[placed.span].last; ++i) {
        if (i > m_spans[placed.span].first) wx += 2.0 * spacing;
        const QSizeF size = m_words[i]->wordSize();
        // Rounding outwards to whole pixels keeps a fractional width from cutting off the edge of
        // a word.
        m_words[i]->setGeometry(QRectF(wx, y, size.width(), rowHeight).toAlignedRect());
        wx += size.width();
      }
      x += placed.width + spacing;
    }
    y += rowHeight + kRowGap;
  }
  m_box = box.toAlignedRect();
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  // Outside the mask the widget neither paints nor takes the pointer. The 2 px leave a little room
  // around the box.
  setMask(QRegion(m_box.adjusted(-2, -2, 2, 2)));
  update();
}

void SubtitleOverlay::paintEvent(QPaintEvent*) {
  if (m_box.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A fade that is not running counts as complete, so resting boxes are drawn at full opacity.
  const double fade =
      m_boxFade->state() == QAbstractAnimation::Running ? m_boxFade->currentValue().toDouble() : 1.0;
  painter.setOpacity(fade);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 150));
  painter.drawRoundedRect(QRectF(m_box), 8, 8);
  for (qsizetype s = 0; s < m_spans.size(); ++s) {
    const GroupMark& mark = m_marks[s];
    if (!mark.given && !mark.label) continue;
    const QColor colour = mark.given ? SubtitleOverlayModel::kOrangeAccent : *mark.label;
    const bool growing = m_changedGroups.contains(s) && m_groupFade->state() == QAbstractAnimation::Running;
    const double t = growing ? m_groupFade->currentValue().toDouble() : 1.0;
    // A changed group grows with t while it fades in: halfway through, the caller's word is at 1 +
    // 0.05 * 0.5 = 1.025 of its size. Groups that did not change use t = 1 at once.
    const double scale = 1.0 + ((mark.given ? 1.05 : 1.02) - 1.0) * t;
    const double border = mark.given ? 2.0 : 1.5;
    painter.setOpacity(fade * t);
    QColor fill = colour;
    fill.setAlphaF(mark.given ? 0.4 : 0.3);
    const QRectF rect = m_groupRects[s];
    const QSizeF grown = rect.size() * scale;
    const QRectF scaled(rect.center().x() - grown.width() / 2, rect.center().y() - grown.height() / 2,
                        grown.width(), grown.height());
    painter.setBrush(fill);
    painter.setPen(QPen(colour, border));
    // The pen is centred on the outline, so pulling it in by half its width keeps the border
    // inside the scaled rectangle.
    painter.drawRoundedRect(scaled.adjusted(border / 2, border / 2, -border / 2, -border / 2), 4, 4);
  }
}

void SubtitleOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

bool SubtitleOverlay::eventFilter(QObject* watched, QEvent* event) {
  // The overlay covers its parent; only its box takes the pointer.
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}
