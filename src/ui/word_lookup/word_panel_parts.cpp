/*
 * Paints and drives the small widgets of the word panel and the content of its save dialog. The
 * widgets hold display state only: a click on a tab or a thumb merely emits a signal, and the look
 * changes when the owner calls back through setSelected or setRating. Changes of look run through
 * variant animations whose valueChanged handler stores a progress or scale field and repaints, so
 * a paint handler just reads the current number. Interrupted movements restart from the stored
 * value, which avoids a jump. Widths measured in the size hints and the offsets used while
 * painting are built from the same numbers and have to be changed together.
 */
#include "ui/word_lookup/word_panel_parts.h"

#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_button.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/row_bands.h"
#include "ui/theme/text_styles.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/word_lookup/word_lookup_icons.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Blends two colours channel by channel, alpha included: 0 gives `from`, 1 gives `to`. Alphas of
// 0.05 and 0.18 at progress 0.5 give 0.115. QColor::fromRgbF expects channels from 0 to 1, so the
// progress should come from a curve that stays in that range, as OutCubic does and OutBack does
// not.
QColor mix(const QColor& from, const QColor& to, qreal progress) {
  const auto t = static_cast<float>(progress);
  return QColor::fromRgbF(
      from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
      from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// Shared by the chip's size hint and its painting, so the measured text width is that of the drawn
// text. Built once, on first use.
const TextStyle& chipStyle() {
  static const TextStyle style = TextStyles::labelLarge().withWeight(600);
  return style;
}

// The owner becomes the QObject parent and deletes the animation with itself. Start and end values
// are left to the caller, which sets them before each start.
QVariantAnimation* makeAnimation(QObject* owner, int ms, QEasingCurve curve) {
  auto* animation = new QVariantAnimation(owner);
  animation->setDuration(ms);
  animation->setEasingCurve(curve);
  return animation;
}

}  // namespace

// ---- DragHandle ----

DragHandle::DragHandle(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("word_panel_handle"));
  setFixedHeight(20);
}

// Centres a 40 by 4 bar whose radius of 2, half its height, rounds the ends fully. In a widget 360
// wide it runs from x 160 to 200, and from y 8 to 12 of the fixed height of 20.
void DragHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppColors::withOpacity(AppColors::secondaryText(), 0.5));
  const QRectF bar((width() - 40) / 2.0, 8, 40, 4);
  painter.drawRoundedRect(bar, 2, 2);
}

// ---- MweBadgeView ----

MweBadgeView::MweBadgeView(MweBadge badge, QWidget* parent) : QWidget(parent), m_badge(std::move(badge)) {
  setObjectName(QStringLiteral("word_panel_badge"));
  ensureWordLookupIcons();
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Reads the member, because the parameter was already moved from in the initialiser list.
  setToolTip(m_badge.text);
}

// Left margin 10, icon 14, gap 4, the text, right margin 10. A text 50.3 wide gives 88.3, rounded
// up to 89 so that the last glyph keeps its room. The paint handler starts the text at 28, the sum
// of the first three.
QSize MweBadgeView::sizeHint() const {
  const QFontMetricsF metrics(TextStyles::labelMedium().withWeight(600).font());
  return QSize(static_cast<int>(std::ceil(10 + 14 + 4 + metrics.horizontalAdvance(m_badge.text) + 10)), 26);
}

void MweBadgeView::paintEvent(QPaintEvent*) {
  const QColor color = QColor::fromRgba(m_badge.color);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so that the 1 pixel pen, which is centred on the outline, stays inside
  // the widget.
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintInRowBands(painter, rect(), [&] {
    painter.setPen(QPen(AppColors::withOpacity(color, 0.5), 1));
    painter.setBrush(AppColors::withOpacity(color, 0.15));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  });
  AppAssets::paintIcon(painter, m_badge.icon, color, QRectF(10, (height() - 14) / 2.0, 14, 14), 14);
  const TextStyle style = TextStyles::labelMedium().withWeight(600);
  painter.setFont(style.font());
  painter.setPen(color);
  painter.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignLeft | Qt::AlignVCenter, m_badge.text);
}

// ---- SaveBookmarkButton ----

SaveBookmarkButton::SaveBookmarkButton(QWidget* parent)
    : QAbstractButton(parent),
      m_color(AppColors::secondaryText()),
      m_grow(makeAnimation(this, kAnimationMs, QEasingCurve(QEasingCurve::OutBack))),
      m_swap(makeAnimation(this, kAnimationMs, QEasingCurve(QEasingCurve::OutCubic))) {
  setObjectName(QStringLiteral("word_panel_save"));
  ensureWordLookupIcons();
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A slight overshoot only.
  QEasingCurve overshoot(QEasingCurve::OutBack);
  // Qt's default overshoot for OutBack is about 1.7; 0.8 makes the button swing less far past its
  // target. This curve replaces the one given when the animation was made.
  overshoot.setOvershoot(0.8);
  m_grow->setEasingCurve(overshoot);
  connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_scale = v.toReal();
    update();
  });
  // The icon's own scale, separate from the button's growth. The paint handler multiplies the two,
  // so both animations can run at the same time.
  connect(m_swap, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_iconScale = v.toReal();
    update();
  });
  setSaved(false, AppColors::secondaryText());
}

// Sets the whole look from one call. Only a real change of the saved state animates; a repeated
// call with the same state may still bring a new colour, which shows at once. The given colour
// counts only while saved, and grey is used otherwise.
void SaveBookmarkButton::setSaved(bool saved, const QColor& color) {
  const QColor iconColor = saved ? color : AppColors::secondaryText();
  const bool swapped = m_initialised && saved != m_saved;
  m_initialised = true;
  m_saved = saved;
  m_color = iconColor;
  // A saved button takes no more clicks, and the paint handler also drops its hover circle while
  // it is disabled.
  setEnabled(!saved);
  setToolTip(saved ? tr("Saved") : tr("Choose label & save"));
  const qreal target = saved ? kSavedScale : 1.0;
  if (swapped) {
    m_grow->stop();
    // Starts at the scale now on screen, so a change in the middle of an earlier growth carries on
    // from there. The icon swap below restarts from zero instead, as the new icon has to appear
    // from nothing.
    m_grow->setStartValue(m_scale);
    m_grow->setEndValue(target);
    m_grow->start();
    m_swap->stop();
    m_swap->setStartValue(0.0);
    m_swap->setEndValue(1.0);
    m_swap->start();
  } else if (m_grow->state() != QAbstractAnimation::Running) {
    m_scale = target;
  }
  update();
}

void SaveBookmarkButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (underMouse() && isEnabled()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.08));
    painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  }
  // At rest an unsaved icon is 24 wide and a saved one 24 * 1.12 = 26.88, within the 40 by 40
  // button. At the start of a swap the icon scale is 0, so nothing is drawn until the size passes
  // half a pixel.
  const qreal size = 24 * m_scale * m_iconScale;
  if (size <= 0.5) return;
  const QRectF box((width() - size) / 2, (height() - size) / 2, size, size);
  AppAssets::paintIcon(painter,
                       m_saved ? QStringLiteral("filled/bookmark") : QStringLiteral("filled/bookmark_border"),
                       m_color, box, size);
}

// ---- WordPanelTabSwitch ----

namespace {

// One half: icon and label over the switch's painted fill.
class TabHalf final : public QAbstractButton {
 public:
  TabHalf(int tab, const QString& icon, const QString& label, QWidget* parent)
      : QAbstractButton(parent), m_icon(icon) {
    setObjectName(QStringLiteral("word_panel_tab_%1").arg(tab));
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(40);
  }
  void setSelectedLook(bool selected) {
    m_selected = selected;
    update();
  }
  bool selectedLook() const { return m_selected; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_selected ? AppColors::white() : AppColors::secondaryText();
    const TextStyle style = TextStyles::labelLarge().withWeight(600);
    const QFontMetricsF metrics(style.font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    // Icon 18, gap 6 and text are centred as one group. With a width of 160 and a text of 80 the
    // group is 104 wide, so the icon starts at 28 and the text at 28 + 24 = 52. The 2 extra pixels
    // of the text box leave slack for rounding.
    const qreal total = 18 + 6 + textWidth;
    const qreal left = (width() - total) / 2;
    AppAssets::paintIcon(painter, m_icon, color, QRectF(left, (height() - 18) / 2.0, 18, 18), 18);
    painter.setFont(style.font());
    painter.setPen(color);
    painter.drawText(QRectF(left + 24, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  QString m_icon;
  bool m_selected = false;
};

}  // namespace

// The slide position starts on the selected tab, so the first painting shows the fill in place
// without a movement.
WordPanelTabSwitch::WordPanelTabSwitch(int selected, QWidget* parent)
    : QWidget(parent),
      m_selected(selected),
      m_position(selected),
      m_slide(makeAnimation(this, kSlideMs, QEasingCurve(QEasingCurve::OutCubic))) {
  setObjectName(QStringLiteral("word_panel_tabs"));
  ensureWordLookupIcons();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(0);
  // The place in this list serves as the tab number in tabSelected, in restyle and in the position
  // of the fill, so the order here must agree with the tab constants.
  m_halves << new TabHalf(WordPanelState::kDefinitionTab, QStringLiteral("filled/book"), tr("Definition"),
                          this)
           << new TabHalf(WordPanelState::kTranslationTab, QStringLiteral("filled/translate"),
                          tr("Translation"), this);
  for (int tab = 0; tab < m_halves.size(); ++tab) {
    row->addWidget(m_halves[tab], 1);
    // A click only reports the wish. The fill and the label colours stay as they are until
    // setSelected is called.
    connect(m_halves[tab], &QAbstractButton::clicked, this, [this, tab] { Q_EMIT tabSelected(tab); });
  }
  connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_position = v.toReal();
    update();
  });
  restyle();
}

// Emits nothing, so an owner may call it from its tabSelected handler without a loop. The label
// colours change at once while the fill is still sliding.
void WordPanelTabSwitch::setSelected(int tab) {
  if (tab == m_selected) return;
  m_selected = tab;
  m_slide->stop();
  m_slide->setStartValue(m_position);
  // Cast to qreal because QVariantAnimation interpolates only between two values of the same type,
  // and the start value is a qreal.
  m_slide->setEndValue(static_cast<qreal>(tab));
  m_slide->start();
  restyle();
}

void WordPanelTabSwitch::restyle() {
  for (int tab = 0; tab < m_halves.size(); ++tab) {
    // The cast holds because the constructor fills the list with TabHalf objects only.
    static_cast<TabHalf*>(m_halves[tab])->setSelectedLook(tab == m_selected);
  }
}

void WordPanelTabSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The 4 pixel margins match those of the row layout, which keeps the fill exactly under a half.
  // At a width of 328 each half is 160: position 0 puts the fill at x 4, position 1 at 164, and
  // 0.5, halfway through a slide, at 84. The halves are child widgets, so their icons and labels
  // are painted over it.
  const qreal halfWidth = (width() - 8) / 2.0;
  const QRectF fill(4 + m_position * halfWidth, 4, halfWidth, height() - 8);
  paintInRowBands(painter, rect(), [&] {
    painter.setPen(QPen(AppColors::hairline(), 1));
    painter.setBrush(AppColors::faintSurface());
    painter.drawRoundedRect(frame, 12, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::primary());
    painter.drawRoundedRect(fill, 9, 9);
  });
}

// ---- AiFeedbackRow ----

AiFeedbackRow::AiFeedbackRow(QWidget* parent)
    : QWidget(parent),
      m_like(new IconButton(QStringLiteral("outlined/thumb_up"), tr("Like AI result"))),
      m_dislike(new IconButton(QStringLiteral("outlined/thumb_down"), tr("Dislike AI result"))) {
  setObjectName(QStringLiteral("word_panel_feedback"));
  ensureWordLookupIcons();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 8, 0, 0);
  row->setSpacing(2);
  row->addWidget(aiPlainLabel(tr("Was this useful?"), TextStyles::bodySmall().withColor(AppColors::secondaryText())),
                 0, Qt::AlignVCenter);
  row->addStretch(1);
  // The buttons were created without a parent; adding them to the layout makes this row their
  // parent and owner.
  for (IconButton* button : {m_like, m_dislike}) {
    button->setButtonSize(32);
    button->setIconPixelSize(18);
    row->addWidget(button, 0, Qt::AlignVCenter);
  }
  m_like->setObjectName(QStringLiteral("word_panel_like"));
  m_dislike->setObjectName(QStringLiteral("word_panel_dislike"));
  // Only emits the rating. The thumbs keep their look until the owner answers with setRating.
  connect(m_like, &QAbstractButton::clicked, this, [this] { Q_EMIT rated(QString::fromLatin1(kLike)); });
  connect(m_dislike, &QAbstractButton::clicked, this, [this] { Q_EMIT rated(QString::fromLatin1(kDislike)); });
  setRating(std::nullopt, false);
}

// Sets both thumbs completely on each call, so nothing of an earlier rating remains. An empty
// optional equals neither string and leaves both outlined, as does any other text.
void AiFeedbackRow::setRating(const std::optional<QString>& rating, bool inFlight) {
  const bool liked = rating == QLatin1String(kLike);
  const bool disliked = rating == QLatin1String(kDislike);
  m_like->setIconName(liked ? QStringLiteral("filled/thumb_up") : QStringLiteral("outlined/thumb_up"));
  m_like->setIconColor(liked ? AppColors::success() : AppColors::secondaryText());
  m_dislike->setIconName(disliked ? QStringLiteral("filled/thumb_down") : QStringLiteral("outlined/thumb_down"));
  m_dislike->setIconColor(disliked ? AppColors::error() : AppColors::secondaryText());
  m_like->setEnabled(!inFlight);
  m_dislike->setEnabled(!inFlight);
}

// ---- LabelChip ----

LabelChip::LabelChip(const QString& header, const QColor& color, QWidget* parent)
    : QAbstractButton(parent),
      m_color(color),
      m_fade(makeAnimation(this, 150, QEasingCurve(QEasingCurve::OutCubic))) {
  setObjectName(QStringLiteral("word_panel_label_chip"));
  setText(header);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_progress = v.toReal();
    update();
  });
}

// Keeps two states: m_chosen switches at once and decides the width and the check icon, while
// m_progress follows in the fade and decides the colours. A chip that loses the choice therefore
// drops its check immediately and then fades to grey.
void LabelChip::setChosen(bool chosen) {
  if (chosen == m_chosen) return;
  m_chosen = chosen;
  m_fade->stop();
  if (!isVisible()) {
    // A chip drawn for the first time starts in its state.
    m_progress = chosen ? 1.0 : 0.0;
    updateGeometry();
    update();
    return;
  }
  m_fade->setStartValue(m_progress);
  m_fade->setEndValue(chosen ? 1.0 : 0.0);
  m_fade->start();
  // The check icon takes room.
  updateGeometry();
}

// A text 60 wide gives 88, or 110 when chosen: the check of 16 and its gap of 6 add the same 22 by
// which the paint handler shifts the text.
QSize LabelChip::sizeHint() const {
  const QFontMetricsF metrics(chipStyle().font());
  const qreal check = m_chosen ? 16 + 6 : 0;
  return QSize(static_cast<int>(std::ceil(14 + check + metrics.horizontalAdvance(text()) + 14)), 34);
}

void LabelChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal t = m_progress;
  const QColor grey = AppColors::secondaryText();
  const QColor fill =
      mix(AppColors::withOpacity(AppColors::white(), 0.05), AppColors::withOpacity(m_color, 0.18), t);
  const QColor border = mix(AppColors::withOpacity(grey, 0.35), m_color, t);
  // Grows from 1 to 1.5 with the fade. The outline is inset by half of the current width, so the
  // border stays inside the widget at every step.
  const qreal borderWidth = 1.0 + 0.5 * t;
  const QRectF chip =
      QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
  painter.setPen(QPen(border, borderWidth));
  painter.setBrush(fill);
  painter.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
  const QColor textColor = mix(grey, AppColors::white(), t);
  qreal left = 14;
  if (m_chosen) {
    AppAssets::paintIcon(painter, QStringLiteral("filled/check"),
                         AppColors::withOpacity(AppColors::white(), t),
                         QRectF(left, (height() - 16) / 2.0, 16, 16), 16);
    left += 22;
  }
  painter.setFont(chipStyle().font());
  painter.setPen(textColor);
  // Drawn as plain text: a header never reads as markup.
  painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- LinesLabel ----

LinesLabel::LinesLabel(QString text, int maxLines, QWidget* parent)
    : QLabel(parent), m_full(std::move(text)), m_maxLines(maxLines) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setText(m_full);
}

// Lays the full text out line by line at the given width. Lines before the last allowed one are
// taken as they are; the last one takes all the remaining text and is elided to the width. With
// two lines, line one stays whole and line two ends in the ellipsis if more text follows.
QString LinesLabel::elided(int width) const {
  if (width <= 0) return m_full;
  QTextLayout layout(m_full, font());
  layout.beginLayout();
  QStringList lines;
  int end = 0;
  for (int n = 0; n < m_maxLines; ++n) {
    QTextLine line = layout.createLine();
    // No valid line means the text was used up before the line limit.
    if (!line.isValid()) break;
    line.setLineWidth(width);
    end = line.textStart() + line.textLength();
    if (n < m_maxLines - 1)
      lines << m_full.mid(line.textStart(), line.textLength());
    else
      lines << QFontMetrics(font()).elidedText(m_full.mid(line.textStart()), Qt::ElideRight, width);
  }
  layout.endLayout();
  // The last laid out line reached the end of the text, so nothing was cut and the original is
  // returned unchanged.
  if (end >= m_full.size()) return m_full;
  // The pieces follow one another in the full text and still hold the spaces at their ends, so
  // they need no separator. The label wraps the result again itself.
  return lines.join(QString());
}

// Derives the line count from the width of the full text set on a single line, so the height does
// not depend on the form now shown. At a width of 300, a text of 500 counts as 2 lines, and one of
// 1000 as 4, held to the limit of 2. Empty text still gets one line, and a width of 0 counts as 1
// to avoid dividing by zero.
int LinesLabel::heightForWidth(int width) const {
  const int lines = std::max(
      1, std::min(m_maxLines, static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full) /
                                                         std::max(1, width)))));
  return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * lines)) + 2;
}

void LinesLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  const QString shown = elided(contentsRect().width());
  // Set only when it differs, since a new text can cause another layout pass and with it another
  // resize.
  if (shown != text()) setText(shown);
}

// ---- WordSaveDialogBody ----

WordSaveDialogBody::WordSaveDialogBody(const QString& displayWord, const std::optional<QString>& sentence,
                                       const LabelColors& colors, std::optional<QString> choice,
                                       QWidget* parent)
    : QWidget(parent), m_choice(std::move(choice)) {
  setObjectName(QStringLiteral("word_save_dialog_body"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* word = aiPlainLabel(displayWord, TextStyles::headlineSmall().bold().withColor(AppColors::white()));
  word->setObjectName(QStringLiteral("word_save_dialog_word"));
  word->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(word);
  if (sentence) {
    auto* quoted = new LinesLabel(QStringLiteral("“") + *sentence + QStringLiteral("”"), 2);
    quoted->setObjectName(QStringLiteral("word_save_dialog_sentence"));
    QFont font = TextStyles::bodyMedium().font();
    font.setItalic(true);
    // Set before the label is laid out, because the cut and the height are both measured with the
    // label's current font.
    quoted->setFont(font);
    QPalette palette = quoted->palette();
    palette.setColor(QPalette::WindowText, AppColors::secondaryText());
    palette.setColor(QPalette::Text, AppColors::secondaryText());
    quoted->setPalette(palette);
    column->addWidget(quoted);
  }
  column->addSpacing(4);
  column->addWidget(aiContextLabel(tr("Label"), AppColors::secondaryText()));
  // Without labels there are no chips to click, so choice() keeps whatever the caller passed in.
  if (colors.isEmpty()) {
    auto* none = aiPlainLabel(tr("No labels configured"),
                              TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    none->setObjectName(QStringLiteral("word_save_dialog_no_labels"));
    column->addWidget(none);
    return;
  }
  auto* chips = new QWidget;
  auto* flow = new FlowLayout(chips, 8, 8);
  for (const QString& header : colors.headers()) {
    auto* chip = new LabelChip(
        header, QColor::fromRgba(colors.colorOf(header).value_or(WordPanelState::kDefaultLabelColor)));
    // The chip is not visible yet, so it takes its state without a fade. An empty choice matches
    // no header, and a choice that is not among the headers stays in choice() with no chip marked.
    chip->setChosen(m_choice == header);
    // The header is captured by value, as the loop's reference is gone by the time of a click.
    connect(chip, &QAbstractButton::clicked, this, [this, header] { choose(header); });
    flow->addWidget(chip);
    m_chips << chip;
  }
  column->addWidget(chips);
}

// Allows one choice at a time. Each chip is told its state, but setChosen ignores an unchanged
// one, so only the old and the new choice fade. Clicking the chosen chip again keeps it chosen;
// there is no way back to no choice.
void WordSaveDialogBody::choose(const QString& header) {
  m_choice = header;
  for (LabelChip* chip : m_chips) chip->setChosen(chip->text() == header);
}
