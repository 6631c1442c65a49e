/*
 * Draws the shadowing panel and its buttons over the video and passes each press to a callback;
 * recording and playback happen elsewhere. The overlay's constructor only stores its state, and
 * the child widgets are built when the panel is first measured or shown, because their arrangement
 * depends on the window's width. The recording phase gets one row with a pulsing dot and a stop
 * button, while any other phase gets the wide or the compact review. When the width class changes,
 * ensureContent discards all children and builds them again, so no pointer to a child should be
 * kept across that call.
 */
#include "ui/player/shadowing_overlay.h"

#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/kit/text_view.h"
#include "ui/player/player_icons.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

QColor indigo() { return AppColors::primary(); }

QColor whiteAt(qreal opacity) { return AppColors::withOpacity(AppColors::white(), opacity); }

// Empties a panel before it is rebuilt. The old layout has to be deleted because Qt does not
// install a second layout on a widget that already has one, and deleting a layout leaves its
// widgets alive, so those are deleted separately.
void clearLayout(QWidget* widget) {
  if (QLayout* old = widget->layout()) {
    while (QLayoutItem* item = old->takeAt(0)) {
      // Nested layouts go here; their widgets are the panel's children below.
      if (QLayout* inner = item->layout()) {
        // A nested layout is its own layout item, so this one delete frees both.
        delete inner;
      } else {
        delete item;
      }
    }
    delete old;
  }
  // Direct children only: deleting a child also deletes its own children, so a recursive list
  // would come to hold dangling pointers.
  for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    delete child;
  }
}

// The sentence as all three arrangements show it, under one object name. The caller picks the line
// limit, 3 for recording and wide review and 4 for compact review, so that a long sentence cannot
// make the panel grow without bound.
TextView* lineView(const QString& text, int maxLines, int size, QWidget* parent) {
  auto* view = new TextView(
      text,
      TextStyles::bodyMedium().withSize(size).withWeight(500).withColor(AppColors::white()).withHeight(1.35),
      parent);
  view->setObjectName(QStringLiteral("shadowing-text"));
  view->setMaxLines(maxLines);
  return view;
}

}  // namespace

// ---- ShadowActionButton ----

ShadowActionButton::ShadowActionButton(const QString& icon, const QString& label,
                                       std::function<void()> onPressed, bool isPrimary,
                                       std::optional<QColor> accentColor, bool expand, QWidget* parent)
    : QAbstractButton(parent),
      m_icon(icon),
      m_onPressed(std::move(onPressed)),
      m_isPrimary(isPrimary),
      m_accent(accentColor.value_or(indigo())),
      m_expand(expand) {
  ensurePlayerIcons();
  setText(label);
  setCursor(Qt::PointingHandCursor);
  // An expanding button takes the spare width of its row; otherwise it keeps the width of
  // sizeHint. The height is fixed either way.
  setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Calling an empty std::function would throw, so a button without a callback ignores the
    // press.
    if (m_onPressed) m_onPressed();
  });
}

// The accent colours only a primary button; for the others the value passed in has no effect on
// the fill, the border or the content.
QColor ShadowActionButton::fillColor() const {
  return m_isPrimary ? AppColors::withOpacity(m_accent, 0.30) : whiteAt(0.10);
}

QColor ShadowActionButton::borderColor() const {
  return m_isPrimary ? AppColors::withOpacity(m_accent, 0.55) : whiteAt(0.18);
}

QColor ShadowActionButton::contentColor() const { return m_isPrimary ? AppColors::white() : whiteAt(0.88); }

// Must use the same font, icon size and gap as paintEvent, or the label would no longer fit the
// width asked for here. The 14 on each side is padding.
QSize ShadowActionButton::sizeHint() const {
  const QFontMetrics metrics(TextStyles::labelLarge().withSize(kLabelSize).withWeight(600).font());
  const int textWidth = metrics.horizontalAdvance(text());
  return {14 + kIconSize + kGap + textWidth + 14, 40};
}

void ShadowActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1-pixel border on whole pixels and keeps it inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = fillColor();
  // A press adds 0.12 to the opacity, so a primary fill goes from 0.30 to 0.42 and a plain one
  // from 0.10 to 0.22.
  if (isDown()) fill = AppColors::withOpacity(fill, std::min(1.0, fill.alphaF() + 0.12));
  painter.setPen(QPen(borderColor(), 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, kRadius, kRadius);

  const TextStyle style = TextStyles::labelLarge().withSize(kLabelSize).withWeight(600);
  const QFontMetrics metrics(style.font());
  const int contentWidth = kIconSize + kGap + metrics.horizontalAdvance(text());
  // Icon, gap and label are centred as one block: with a width of 120 and a content of 90 the icon
  // starts at 15. If the button is narrower than its content this turns negative and both ends are
  // cut.
  const int left = (width() - contentWidth) / 2;
  const QRectF iconRect(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  AppAssets::paintIcon(painter, m_icon, contentColor(), iconRect, kIconSize);
  painter.setFont(style.font());
  painter.setPen(contentColor());
  painter.drawText(QRect(left + kIconSize + kGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
}

// ---- ShadowIconButton ----

ShadowIconButton::ShadowIconButton(const QString& icon, const QString& tooltip,
                                   std::function<void()> onPressed, bool isLarge, bool isSelected,
                                   QWidget* parent)
    : QAbstractButton(parent),
      m_icon(icon),
      m_tooltip(tooltip),
      m_onPressed(std::move(onPressed)),
      m_isLarge(isLarge),
      m_isSelected(isSelected) {
  ensurePlayerIcons();
  setFixedSize(side(), side());
  setAccessibleName(tooltip);
  // The button stays enabled without a callback so that its tooltip still
  // shows; a press then does nothing.
  setCursor(m_onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
  ModernTooltip::attach(this, tooltip, PreferredPosition::above);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (m_onPressed) m_onPressed();
  });
}

// Being selected changes only the fill and the border; the icon's colour depends on whether the
// button can act.
QColor ShadowIconButton::fillColor() const {
  return m_isSelected ? AppColors::withOpacity(indigo(), 0.28) : whiteAt(0.10);
}

QColor ShadowIconButton::borderColor() const {
  return m_isSelected ? AppColors::withOpacity(indigo(), 0.55) : whiteAt(0.18);
}

void ShadowIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The painter's opacity multiplies everything drawn after it, so an unselected fill of 0.10 ends
  // up at 0.04.
  if (!isActionable()) painter.setOpacity(0.4);
  painter.setPen(QPen(borderColor(), 1));
  // The press highlight is left out when the button cannot act, since the press does nothing. No
  // upper limit is needed: the strongest fill is 0.28, which becomes 0.40.
  painter.setBrush(isDown() && isActionable()
                       ? AppColors::withOpacity(fillColor(), fillColor().alphaF() + 0.12)
                       : fillColor());
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  const QColor iconColor = isActionable() ? AppColors::white() : whiteAt(0.6);
  AppAssets::paintIcon(painter, m_icon, iconColor, QRectF(rect()), iconSize());
}

// ---- PulsingRecDot ----

PulsingRecDot::PulsingRecDot(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSize, kSize);
  setObjectName(QStringLiteral("shadowing-rec-dot"));
}

// Creates and starts the pulse on the first call and returns the same animation afterwards. The
// dot owns it as its parent, so it ends with the dot.
QVariantAnimation* PulsingRecDot::_controller() {
  if (!m_controller) {
    // One period up and one back: 0.25 -> 1.0 -> 0.25, repeated.
    auto* animation = new QVariantAnimation(this);
    // One loop holds both the rise and the fall, hence twice the period. Starting and ending at
    // the same value makes the repeat seamless; a quarter of the way through, the opacity is
    // 0.625.
    animation->setDuration(2 * kPeriodMs);
    animation->setKeyValueAt(0.0, kLowest);
    animation->setKeyValueAt(0.5, 1.0);
    animation->setKeyValueAt(1.0, kLowest);
    // A count of -1 repeats until the animation is stopped or destroyed.
    animation->setLoopCount(-1);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      m_opacity = value.toDouble();
      update();
    });
    animation->start();
    m_controller = animation;
  }
  return m_controller;
}

// The pulse waits for the first show, so a dot that is built but never shown runs no timer.
void PulsingRecDot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _controller();
}

void PulsingRecDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(m_opacity);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppColors::recording());
  painter.drawEllipse(QRectF(rect()));
}

// ---- ShadowingOverlay ----

ShadowingOverlay::ShadowingOverlay(ShadowingPhase phase, std::optional<SubtitleLine> line, int takeCount,
                                   bool hasTake, std::function<void()> onRecord, std::function<void()> onNext,
                                   std::function<void()> onPlayMyVoice,
                                   std::function<void()> onReplayOriginal, std::function<void()> onExit,
                                   std::function<void()> onStopEarly, bool isPlayingVoice, bool hasPrevious,
                                   std::function<void()> onPrevious, QWidget* parent)
    : QWidget(parent),
      m_phase(phase),
      m_line(std::move(line)),
      m_takeCount(takeCount),
      m_hasTake(hasTake),
      m_onRecord(std::move(onRecord)),
      m_onNext(std::move(onNext)),
      m_onPlayMyVoice(std::move(onPlayMyVoice)),
      m_onReplayOriginal(std::move(onReplayOriginal)),
      m_onExit(std::move(onExit)),
      m_onStopEarly(std::move(onStopEarly)),
      m_isPlayingVoice(isPlayingVoice),
      m_hasPrevious(hasPrevious),
      m_onPrevious(std::move(onPrevious)) {
  // No children are made here: the panel may not have a parent yet, and the window's width decides
  // which arrangement is built.
  setObjectName(QStringLiteral("shadowing_overlay"));
  ensurePlayerIcons();
}

// Centres the panel in the area, with its bottom edge kAboveBottom over the area's bottom. The
// margin depends on the window's width, while the panel's width is measured against the area,
// which may be narrower than the window.
QRect ShadowingOverlay::placement(QSize area, int windowWidth, int height) {
  const int margin = isCompactFor(windowWidth) ? kCompactMargin : kWideMargin;
  // An area narrower than its two margins would give a negative width, so the result stops at 0.
  const int width = std::max(0, std::min(kMaxWidth, area.width() - 2 * margin));
  return {(area.width() - width) / 2, area.height() - kAboveBottom - height, width, height};
}

// Without a parent, window() is the panel itself, so the answer can change once the panel is
// placed in the page; ensureContent then rebuilds at its next call.
bool ShadowingOverlay::isCompact() const { return isCompactFor(window()->width()); }

QColor ShadowingOverlay::accentColor() const {
  return m_phase == ShadowingPhase::recording ? AppColors::recording() : indigo();
}

// A missing line and a line with empty text look the same to the builders, which then leave the
// sentence out or show a title in its place.
QString ShadowingOverlay::lineText() const { return m_line ? m_line->text : QString(); }

// The content has to exist before it can be measured, so this may build or rebuild the children.
// The height includes the layout's margins.
int ShadowingOverlay::preferredHeight(int width) {
  ensureContent();
  return layout()->totalHeightForWidth(width);
}

void ShadowingOverlay::showEvent(QShowEvent* event) {
  // Built before the base class handles the event, for a panel that is shown without having been
  // measured.
  ensureContent();
  QWidget::showEvent(event);
}

void ShadowingOverlay::ensureContent() {
  const bool compact = isCompact();
  // Repeated calls are cheap: a rebuild happens only when the window has crossed between wide and
  // compact since the last build.
  if (m_builtCompact == compact) return;
  clearLayout(this);
  m_builtCompact = compact;
  if (m_phase == ShadowingPhase::recording) {
    buildRecording(compact);
  } else if (compact) {
    buildCompactReview();
  } else {
    buildWideReview();
  }
  // Built while the panel may already be shown: its children show at once
  // rather than a frame later.
  for (QWidget* child : findChildren<QWidget*>()) child->show();
  // Positions the children now instead of waiting for the layout request that Qt would deliver
  // later through the event loop.
  layout()->activate();
}

// The dot and the stop button keep their own widths, and the text column between them has the
// stretch, so a long sentence wraps there instead of pushing the button out.
void ShadowingOverlay::buildRecording(bool compact) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(compact ? 14 : 18, 12, 12, 12);
  row->setSpacing(0);
  row->addWidget(new PulsingRecDot(this), 0, Qt::AlignVCenter);
  row->addSpacing(compact ? 8 : 10);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* label = new TextView(QStringLiteral("Shadowing \u2013 repeat out loud"),
                             TextStyles::labelMedium().withWeight(600).withColor(accentColor()), this);
  label->setObjectName(QStringLiteral("shadowing-recording-label"));
  column->addWidget(label);
  if (!lineText().isEmpty()) column->addWidget(lineView(lineText(), 3, compact ? 14 : 15, this));
  row->addLayout(column, 1);
  row->addSpacing(8);
  // The two flags are the large size and the selected look: the stop button is large only in the
  // compact arrangement.
  auto* stop = new ShadowIconButton(QStringLiteral("stop"), QStringLiteral("Stop early & review"),
                                    m_onStopEarly, compact, false, this);
  stop->setObjectName(QStringLiteral("shadowing-stop"));
  row->addWidget(stop, 0, Qt::AlignVCenter);
}

// The sentence on top and a flowing row of labelled buttons below, which may break onto further
// runs. Buttons that do not apply, such as Prev on a first sentence, are left out entirely, unlike
// in the compact review.
void ShadowingOverlay::buildWideReview() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 12, 14, 12);
  column->setSpacing(10);
  const QString text = lineText();
  column->addWidget(lineView(text.isEmpty() ? QStringLiteral("Shadowing") : text, 3, 15, this));

  auto* row = new FlowLayout(nullptr, 8, 4);
  row->setRunAlignment(Qt::AlignJustify);
  // Names and adds in one step. The buttons already have the panel as parent, which clearLayout
  // relies on to find them.
  const auto add = [row](ShadowActionButton* button, const char* name) {
    button->setObjectName(QLatin1String(name));
    row->addWidget(button);
  };
  if (m_hasPrevious) {
    add(new ShadowActionButton(QStringLiteral("skip_previous"), QStringLiteral("Prev"), m_onPrevious, false,
                               {}, false, this),
        "shadowing-prev");
  }
  // The first take still reads "Record"; from a count of 2 on it reads "Retry".
  add(new ShadowActionButton(QStringLiteral("record_voice_over"),
                             m_takeCount < 2 ? QStringLiteral("Record") : QStringLiteral("Retry"), m_onRecord,
                             true, accentColor(), false, this),
      "shadowing-record");
  // There is nothing to hear without a take. One callback serves both starting and stopping, and
  // only the icon and label follow the playing state.
  if (m_hasTake) {
    add(new ShadowActionButton(m_isPlayingVoice ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                               m_isPlayingVoice ? QStringLiteral("Stop me") : QStringLiteral("Hear me"),
                               m_onPlayMyVoice, false, {}, false, this),
        "shadowing-voice");
  }
  add(new ShadowActionButton(QStringLiteral("graphic_eq"), QStringLiteral("Original"), m_onReplayOriginal,
                             false, {}, false, this),
      "shadowing-original");

  // "Next" and the exit button stay together on one run.
  auto* group = new QWidget(this);
  group->setObjectName(QStringLiteral("shadowing-next-group"));
  auto* groupRow = new QHBoxLayout(group);
  groupRow->setContentsMargins(0, 0, 0, 0);
  groupRow->setSpacing(6);
  auto* next = new ShadowActionButton(QStringLiteral("skip_next"), QStringLiteral("Next"), m_onNext, false,
                                      {}, false, group);
  next->setObjectName(QStringLiteral("shadowing-next"));
  groupRow->addWidget(next);
  auto* exit = new IconButton(QStringLiteral("close"), QStringLiteral("Exit shadowing"), group);
  exit->setObjectName(QStringLiteral("shadowing-exit"));
  exit->setButtonSize(32);
  exit->setIconPixelSize(18);
  exit->setIconColor(whiteAt(0.7));
  connect(exit, &IconButton::clicked, this, [this] {
    if (m_onExit) m_onExit();
  });
  groupRow->addWidget(exit);
  // Has to come after both buttons are added, as the hint is computed from them; fixing the size
  // stops the flow from squeezing or stretching the pair.
  group->setFixedSize(group->sizeHint());
  row->addWidget(group);
  column->addLayout(row);
}

// Mostly icon buttons, to fit a narrow window; only the record button keeps a label. The row
// always has the same five places, so the controls do not move as a take or a previous sentence
// comes and goes.
void ShadowingOverlay::buildCompactReview() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 10, 10, 12);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  header->addWidget(new IconView(QStringLiteral("record_voice_over"), accentColor(), 16, this), 0,
                    Qt::AlignVCenter);
  auto* title = new TextView(
      QStringLiteral("SHADOWING"),
      TextStyles::labelSmall().withWeight(700).withLetterSpacing(1.0).withColor(accentColor()), this);
  title->setObjectName(QStringLiteral("shadowing-header"));
  header->addWidget(title, 0, Qt::AlignVCenter);
  // Shown from the second take on, in step with the record button's change to "Retry sentence".
  if (m_takeCount > 1) {
    auto* take = new TextView(QStringLiteral("Take ") + QString::number(m_takeCount),
                              TextStyles::labelSmall().withColor(whiteAt(0.55)), this);
    take->setObjectName(QStringLiteral("shadowing-take"));
    header->addSpacing(4);
    header->addWidget(take, 0, Qt::AlignVCenter);
  }
  header->addStretch(1);
  auto* exit = new ShadowIconButton(QStringLiteral("close"), QStringLiteral("Exit shadowing"), m_onExit, true,
                                    false, this);
  exit->setObjectName(QStringLiteral("shadowing-exit"));
  header->addWidget(exit);
  column->addLayout(header);

  if (!lineText().isEmpty()) column->addWidget(lineView(lineText(), 4, 14, this));

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  // With no previous sentence the button stays in place but gets an empty callback, so a press
  // does nothing and the cursor remains an arrow.
  auto* previous =
      new ShadowIconButton(QStringLiteral("skip_previous"), QStringLiteral("Previous sentence"),
                           m_hasPrevious ? m_onPrevious : std::function<void()>(), true, false, this);
  previous->setObjectName(QStringLiteral("shadowing-prev"));
  row->addWidget(previous);
  auto* record =
      new ShadowActionButton(QStringLiteral("record_voice_over"),
                             m_takeCount < 2 ? QStringLiteral("Record") : QStringLiteral("Retry sentence"),
                             m_onRecord, true, accentColor(), true, this);
  record->setObjectName(QStringLiteral("shadowing-record"));
  // Raises the button above the 40 pixels of its size hint, to the height of the blank slot used
  // below.
  record->setMinimumHeight(44);
  row->addWidget(record, 1);
  if (m_hasTake) {
    // The last flag marks the button as selected while the voice plays, which stands in for the
    // label that the wide button changes.
    auto* voice = new ShadowIconButton(
        m_isPlayingVoice ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
        m_isPlayingVoice ? QStringLiteral("Stop my voice") : QStringLiteral("Hear my voice"), m_onPlayMyVoice,
        true, m_isPlayingVoice, this);
    voice->setObjectName(QStringLiteral("shadowing-voice"));
    row->addWidget(voice);
  } else {
    // An empty widget holds the voice button's place until there is a take; otherwise the
    // stretching record button would take over the room.
    auto* slot = new QWidget(this);
    slot->setObjectName(QStringLiteral("shadowing-voice-slot"));
    slot->setFixedSize(44, 44);
    row->addWidget(slot);
  }
  auto* original = new ShadowIconButton(QStringLiteral("graphic_eq"), QStringLiteral("Hear the original"),
                                        m_onReplayOriginal, true, false, this);
  original->setObjectName(QStringLiteral("shadowing-original"));
  row->addWidget(original);
  auto* next = new ShadowIconButton(QStringLiteral("skip_next"), QStringLiteral("Next sentence"), m_onNext,
                                    true, false, this);
  next->setObjectName(QStringLiteral("shadowing-next"));
  row->addWidget(next);
  column->addLayout(row);
}

// Only the card is painted here, and the child widgets draw themselves on top of it.
void ShadowingOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(card, kCardRadius, kCardRadius);
  // A translucent dark fill stands in for a blur of the video behind.
  painter.fillPath(shape, AppColors::withOpacity(AppColors::deepSurface(), 0.84));
  painter.setPen(QPen(whiteAt(0.12), 1));
  painter.drawPath(shape);
  // The clip is set after the border is drawn, since it would cut off the outer half of that line.
  // It is needed for the accent strip, a plain rectangle at the left edge that would otherwise
  // stick out past the rounded corners.
  painter.setClipPath(shape);
  painter.fillRect(QRectF(0, 0, kEdgeWidth, height()), accentColor());
}
