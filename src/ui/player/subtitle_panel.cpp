/*
 * Draws the card that shows the current subtitle line as wrapping word chips, with a header, an
 * optional dependency tree and an empty state. The model holds the state: its changed signal
 * replaces the whole content widget, while hoverChanged only restyles the existing chips. Pointer
 * events go from a chip to the model, which signals back, and each chip then asks for its new look
 * and animates towards it. Chips do not paint themselves; the surrounding area paints them. Since
 * chips hold a plain reference to the model, they must be destroyed before it.
 */
#include "ui/player/subtitle_panel.h"

#include "ui/kit/flow_layout.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/kit/text_view.h"
#include "ui/player/dependency_tree_widget.h"
#include "ui/player/player_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/text_styles.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int kCardPadding = 16;
constexpr int kChipSpacing = 6;
constexpr int kRunSpacing = 8;
// Both paddings count twice in the size of a chip, once per side.
constexpr int kChipPaddingX = 12;
constexpr int kChipPaddingY = 6;
constexpr qreal kChipRadius = 10;
constexpr qreal kChipLetterSpacing = 0.5;
constexpr qreal kChipLineHeight = 1.4;
constexpr int kLookChangeMs = 200;
// Room around the chips for the largest scale (1.1) of a chip at an edge.
constexpr int kScaleRoom = 8;

// Everything needed to draw a chip at one moment. Keeping it in one value lets two looks be
// compared and blended as a whole. The field order matters, because styleOf and mix fill it by
// position.
struct ChipStyle {
  QColor background;
  QColor border;
  qreal borderWidth = 1.0;
  qreal scale = 1.0;
  QColor text;
  int weight = 600;

  bool operator==(const ChipStyle&) const = default;
};

// The colour counts for the coloured look alone. A pointed chip is blue whatever its label or part
// of speech, so the pointer stays visible on coloured words.
ChipStyle styleOf(WordChipLook look, const std::optional<QColor>& color) {
  switch (look) {
    case WordChipLook::pointed:
      return {AppColors::withOpacity(MaterialColors::blueAccent(), 0.30),
              MaterialColors::blueAccent(),
              2.5,
              1.1,
              MaterialColors::blueAccent100(),
              700};
    case WordChipLook::coloured: {
      // lookOf reports coloured when colorOf has a value, so grey merely covers a call without
      // one.
      const QColor c = color.value_or(MaterialColors::grey());
      return {AppColors::withOpacity(c, 0.25), c, 2.0, 1.05, c, 700};
    }
    // Plain leaves the switch for the return below, which also gives the function a result on
    // every path.
    case WordChipLook::plain:
      break;
  }
  return {AppColors::withOpacity(MaterialColors::grey(), 0.15),
          AppColors::withOpacity(MaterialColors::grey(), 0.30),
          1.0,
          1.0,
          AppColors::white(),
          600};
}

// Blends each channel linearly, alpha included, since the backgrounds differ mainly in opacity:
// plain 0.15 to pointed 0.30 gives 0.225 at t = 0.5. t has to stay within 0 to 1, or the channels
// could leave the range fromRgbF accepts.
QColor mix(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                          static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Halfway from plain to pointed the border is 1.75 wide and the scale 1.05. The weight is not
// blended but switches at t = 0.5, so the text jumps from 600 to 700 there.
ChipStyle mix(const ChipStyle& a, const ChipStyle& b, qreal t) {
  return {mix(a.background, b.background, t),
          mix(a.border, b.border, t),
          a.borderWidth + (b.borderWidth - a.borderWidth) * t,
          a.scale + (b.scale - a.scale) * t,
          mix(a.text, b.text, t),
          t < 0.5 ? a.weight : b.weight};
}

QFont chipFont(int weight) {
  return TextStyle{}
      .withSize(SubtitlePanel::kChipFontSize)
      .withWeight(weight)
      .withLetterSpacing(kChipLetterSpacing)
      .withHeight(kChipLineHeight)
      .font();
}

// The ease-in-out curve of the look changes.
QEasingCurve easeInOut() {
  // The end point of the segment has to be (1, 1) for the curve to finish at full progress. Both
  // control points lie between 0 and 1 vertically, so the progress does not overshoot.
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  return curve;
}

// The rounded "Tap words" badge of the header.
class TapBadge final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(MaterialColors::blueAccent(), 0.2));
    // A corner radius of half the height turns the short sides into half circles at whatever size
    // the layout gives.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  }
};

}  // namespace

// One word: takes the pointer and the taps; the area draws it, so that a
// chip grown by its scale is not cut at its own edges.
class WordChip final : public Hoverable<QWidget> {
 public:
  // Index is the position in the model's word list and stays valid for the life of the chip,
  // because a change of line builds new chips.
  WordChip(SubtitlePanelModel& model, qsizetype index, QString text, QWidget* parent)
      : Hoverable<QWidget>(parent), m_model(model), m_index(index), m_text(std::move(text)) {
    setObjectName(QStringLiteral("subtitle_panel_word_%1").arg(index));
    setAccessibleName(m_text);
    // Measured at the heaviest weight the styles use, so the text still fits when a look turns
    // bold and the chip never needs a new size.
    const QFontMetricsF metrics(chipFont(700));
    // The height follows from the constants: 17 * 1.4 = 23.8, rounded up to 24, plus twice 6 gives
    // 36 pixels.
    m_size = QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * kChipPaddingX,
                   static_cast<int>(std::ceil(kChipFontSize() * kChipLineHeight)) + 2 * kChipPaddingY);
    // The first look is taken over without an animation. After a rebuild the chips therefore
    // appear in their final colours at once, and m_to equals that look, so refreshLook starts
    // nothing until something differs.
    m_look = m_model.lookOf(m_index);
    m_style = styleOf(m_look, m_model.colorOf(m_index));
    m_to = m_style;
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kLookChangeMs);
    m_animation->setEasingCurve(easeInOut());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      m_style = mix(m_from, m_to, value.toReal());
      // The parent is repainted, not the chip, because the area does the drawing and a scaled chip
      // reaches beyond its own rectangle.
      if (parentWidget()) parentWidget()->update();
    });
  }

  // The scale is left out on purpose of layout: a growing chip overlaps its neighbours instead of
  // pushing them around.
  QSize sizeHint() const override { return m_size; }
  QString text() const { return m_text; }
  const ChipStyle& style() const { return m_style; }
  WordChipLook look() const { return m_look; }

  // Called for all chips on each hover change, so it has to be cheap for those that keep their
  // look.
  void refreshLook() {
    const WordChipLook look = m_model.lookOf(m_index);
    const ChipStyle target = styleOf(look, m_model.colorOf(m_index));
    m_look = look;
    // Compares with the target, not with the style on screen. A running animation towards the same
    // look goes on undisturbed instead of starting over.
    if (target == m_to) return;
    // Starts from what is on screen now, so a change in the middle of an animation does not jump.
    m_from = m_style;
    m_to = target;
    // Starting an animation that is already running has no effect in Qt, so it is stopped first.
    m_animation->stop();
    m_animation->start();
  }

  // Expects a painter in the coordinates of the parent, as geometry() is relative to it. The
  // origin moves to the chip's centre so that the scale grows it evenly to all sides.
  void paintChip(QPainter& painter) const {
    const QRectF box = QRectF(geometry());
    painter.save();
    painter.translate(box.center());
    painter.scale(m_style.scale, m_style.scale);
    const QRectF local(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    // The pen is centred on the outline, so half its width is taken off each side to keep the
    // border inside the box: 1.25 for a border of 2.5.
    const qreal inset = m_style.borderWidth / 2;
    painter.setPen(QPen(m_style.border, m_style.borderWidth));
    painter.setBrush(m_style.background);
    painter.drawRoundedRect(local.adjusted(inset, inset, -inset, -inset), kChipRadius, kChipRadius);
    painter.setFont(chipFont(m_style.weight));
    painter.setPen(m_style.text);
    painter.drawText(local, Qt::AlignCenter, m_text);
    painter.restore();
  }

 protected:
  void hoverChanged(bool hovered) override {
    if (hovered) {
      m_model.hoverWord(m_index);
    } else {
      m_model.clearHover();
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press that is dragged off the chip before release does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      m_model._onWordTap(m_index);
      // The tap may have led to a rebuild that detached this chip, so nothing more is done with it
      // here.
      return;
    }
    QWidget::mouseReleaseEvent(event);
  }

 private:
  static constexpr int kChipFontSize() { return SubtitlePanel::kChipFontSize; }

  // Not owned; the panel deletes its content before the model goes.
  SubtitlePanelModel& m_model;
  qsizetype m_index;
  QString m_text;
  QSize m_size;
  WordChipLook m_look = WordChipLook::plain;
  ChipStyle m_style;
  ChipStyle m_from;
  ChipStyle m_to;
  QVariantAnimation* m_animation;
};

// Lays the chips out and paints them all itself, which lets a grown chip extend over the gaps and
// its neighbours. The chips remain child widgets for pointer input.
class WordChipsArea final : public QWidget {
 public:
  explicit WordChipsArea(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("subtitle_panel_words"));
    m_flow = new FlowLayout(this, kChipSpacing, kRunSpacing);
    // A chip 36 pixels high grows by 1.8 at top and bottom at scale 1.1, so half the room is
    // enough vertically. Horizontal growth depends on the word's length and gets the full room.
    m_flow->setContentsMargins(kScaleRoom, kScaleRoom / 2, kScaleRoom, kScaleRoom / 2);
  }
  // The order of the calls is the word order that chips() hands out.
  void addChip(WordChip* chip) {
    m_chips.push_back(chip);
    m_flow->addWidget(chip);
  }
  const QList<WordChip*>& chips() const { return m_chips; }
  void refreshLooks() {
    for (WordChip* chip : std::as_const(m_chips)) chip->refreshLook();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Grown chips go over their neighbours.
    for (const WordChip* chip : std::as_const(m_chips)) {
      // The two passes split at exactly 1.0, so each chip is drawn once. A chip moves to the
      // second pass as soon as its animation lifts it above 1.0, and within a pass word order
      // decides who is on top.
      if (chip->style().scale <= 1.0) chip->paintChip(painter);
    }
    for (const WordChip* chip : std::as_const(m_chips)) {
      if (chip->style().scale > 1.0) chip->paintChip(painter);
    }
  }

 private:
  FlowLayout* m_flow;
  QList<WordChip*> m_chips;
};

SubtitlePanel::SubtitlePanel(VideoPlayerController* controller, QList<SubtitleLine> subtitles,
                             PlayerWordTap onWordTap, bool isPaused, QWidget* parent)
    : QWidget(parent),
      m_model(std::make_unique<SubtitlePanelModel>(controller, std::move(subtitles), std::move(onWordTap),
                                                   isPaused)) {
  ensurePlayerIcons();
  setObjectName(QStringLiteral("subtitle_panel"));
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
  connect(m_model.get(), &SubtitlePanelModel::changed, this, &SubtitlePanel::rebuild);
  // Hovering must not rebuild: that would replace the very chip under the pointer and cut off its
  // animation.
  connect(m_model.get(), &SubtitlePanelModel::hoverChanged, this, [this] {
    if (m_chips) m_chips->refreshLooks();
  });
  // The layout and both connections have to exist by now, because start() can emit changed at once
  // when the position is on a line.
  m_model->start();
  // If start() emitted nothing, no content exists yet and the first state is built here.
  if (!m_content) rebuild();
}

SubtitlePanel::SubtitlePanel(const SubtitlePanelArgs& args, QWidget* parent)
    : SubtitlePanel(args.controller, args.subtitles, args.onWordTap, args.isPaused, parent) {}

// Left to Qt, the child widgets would be deleted in the QWidget destructor, which runs after the
// members and thus the model are gone.
SubtitlePanel::~SubtitlePanel() {
  // The chips call into the model; they go before it.
  delete m_content;
}

// Empty while no line is shown, because rebuild() clears m_chips in that case.
QList<QWidget*> SubtitlePanel::wordChips() const {
  QList<QWidget*> out;
  if (m_chips) {
    for (WordChip* chip : m_chips->chips()) out.push_back(chip);
  }
  return out;
}

void SubtitlePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.setBrush(AppColors::surface());
  // Half a pixel of inset puts the one pixel pen on whole pixels and keeps it inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// Builds the content anew from the model's present state, so the builders below read flags such as
// isPaused once and need no update paths of their own.
void SubtitlePanel::rebuild() {
  // A rebuild may come from a chip's own handler (a tap that pauses).
  if (m_content) {
    m_content->hide();
    m_content->setParent(nullptr);
    // Deletion waits for the event loop, so the sender of the current event outlives its handler.
    m_content->deleteLater();
  }
  // The old area still exists until its deferred deletion, so the guarded pointer would not be
  // null by itself and a hover change would reach the old chips.
  m_chips = nullptr;
  if (!m_model->currentSubtitle()) {
    m_content = buildEmptyState();
    m_layout->addWidget(m_content);
    return;
  }
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildHeader());
  column->addSpacing(16);
  if (m_model->showsTree()) {
    // The callback checks a guarded pointer, so a tap that arrives after the model is gone does
    // nothing.
    QPointer<SubtitlePanelModel> model(m_model.get());
    auto* tree = new DependencyTreeWidget(
        *m_model->currentSubtitle(),
        [model](qint64 tokenIndex) {
          if (model) model->onTreeTokenTap(tokenIndex);
        },
        m_model->treeFontSize());
    column->addWidget(tree);
    column->addSpacing(kRunSpacing);
  }
  auto* chips = new WordChipsArea;
  const QStringList& words = m_model->words();
  // The cast to WordChip holds because _buildWord creates nothing else; the header declares it
  // with QWidget to keep the chip class private to this source.
  for (qsizetype i = 0; i < words.size(); ++i)
    chips->addChip(static_cast<WordChip*>(_buildWord(words[i], i)));
  m_chips = chips;
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("subtitle_panel_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The chips wrap to the available width, so the area scrolls vertically alone.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(chips);
  // setWidget fills the widget's background; the card shows through.
  chips->setAutoFillBackground(false);
  // The chips take all the height that the header and the tree leave over.
  column->addWidget(scroll, 1);
  m_content = content;
  m_layout->addWidget(content);
}

QWidget* SubtitlePanel::_buildWord(const QString& word, qsizetype position) {
  auto* chip = new WordChip(*m_model, position, word, nullptr);
  // The cursor is set once: a change of the paused state emits changed, which builds new chips.
  chip->setCursor(m_model->isPaused() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const QString tooltip = m_model->tooltipOf(position);
  if (!tooltip.isEmpty()) ModernTooltip::attach(chip, tooltip, PreferredPosition::above);
  return chip;
}

QWidget* SubtitlePanel::buildHeader() {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("subtitle_panel_header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new IconView(QStringLiteral("subtitles"), MaterialColors::blueAccent(), 20), 0,
                 Qt::AlignVCenter);
  auto* title = new TextView(QStringLiteral("Current Subtitle"),
                             TextStyle{}.withSize(14).withWeight(600).withColor(AppColors::white()));
  title->setObjectName(QStringLiteral("subtitle_panel_title"));
  row->addWidget(title, 0, Qt::AlignVCenter);
  row->addStretch(1);
  // The toggle is missing for a line without tokens, as there would be no tree to draw.
  if (m_model->hasTreeToggle()) {
    const bool on = m_model->showDependencyTree();
    auto* toggle =
        new IconButton(on ? QStringLiteral("account_tree") : QStringLiteral("outlined/account_tree"),
                       QStringLiteral("Show dependency tree"));
    toggle->setObjectName(QStringLiteral("subtitle_panel_tree_toggle"));
    toggle->setIconColor(on ? MaterialColors::blueAccent() : MaterialColors::grey());
    toggle->setIconPixelSize(20);
    toggle->setButtonSize(32);
    QPointer<SubtitlePanelModel> model(m_model.get());
    // The click makes the model emit changed, so the rebuild replaces this button during its own
    // click and draws the new icon and colour.
    connect(toggle, &QAbstractButton::clicked, this, [model] {
      if (model) model->toggleDependencyTree();
    });
    row->addWidget(toggle);
  }
  // Shown under the same condition that lets _onWordTap accept a tap.
  if (m_model->isPaused()) {
    auto* badge = new TapBadge;
    badge->setObjectName(QStringLiteral("subtitle_panel_tap_badge"));
    auto* inner = new QHBoxLayout(badge);
    inner->setContentsMargins(8, 4, 10, 4);
    inner->setSpacing(4);
    inner->addWidget(new IconView(QStringLiteral("touch_app"), MaterialColors::blueAccent(), 14), 0,
                     Qt::AlignVCenter);
    inner->addWidget(
        new TextView(QStringLiteral("Tap words"),
                     TextStyle{}.withSize(12).withWeight(500).withColor(MaterialColors::blueAccent())));
    row->addWidget(badge);
  }
  return header;
}

QWidget* SubtitlePanel::buildEmptyState() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("subtitle_panel_empty"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // This stretch and the one at the end share the spare height and so centre the icon and text.
  column->addStretch(1);
  const bool paused = m_model->isPaused();
  auto* icon = new IconView(paused ? QStringLiteral("pause") : QStringLiteral("subtitles"),
                            AppColors::mutedText(), 40);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* text = new TextView(paused ? QStringLiteral("Video paused - Tap words to learn")
                                   : QStringLiteral("No subtitle at current time"),
                            TextStyles::body());
  text->setObjectName(QStringLiteral("subtitle_panel_empty_text"));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return box;
}
