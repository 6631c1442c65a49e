/*
 * Supplies the tiles, logos and small composed widgets the settings pages are put together from.
 * The tiles share SelectableTile, which eases a selected amount and a hover amount between 0 and
 * 1. Each step calls the subclass's lookChanged(), which recolours the child widgets and asks for
 * a repaint; paintEvent() then mixes fill and border from the same two amounts. The free functions
 * return new widgets that the caller must place in a layout or otherwise own.
 */
#include "ui/settings/settings_widgets.h"

#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <utility>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initSettingsIconResources() { Q_INIT_RESOURCE(settings_icons); }

// Can be called any number of times: the static is initialised once, and the comma expression does
// the registering as a side effect. Call it before something from these resources is looked up, as
// ProviderLogo and buildSectionHeader() do.
void ensureSettingsIcons() {
  static const bool loaded = (initSettingsIconResources(), true);
  Q_UNUSED(loaded);
}

namespace {

constexpr int kLookMs = 150;

// Moves each channel on a straight line, alpha included, so a faint tint can fade into a stronger
// one: alpha 0.05 to 0.15 at t = 0.5 gives 0.10. t is 0 for `from` and 1 for `to`.
QColor mix(const QColor& from, const QColor& to, qreal t) {
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                          float(from.greenF() + (to.greenF() - from.greenF()) * t),
                          float(from.blueF() + (to.blueF() - from.blueF()) * t),
                          float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// Leaves its pen, brush and render hint set on the painter, so draw other things before it or set
// them again.
void paintBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
              qreal borderWidth) {
  painter.setRenderHint(QPainter::Antialiasing);
  // A stroke is centred on its outline, so the box is drawn in by half the border to keep the
  // whole stroke inside the widget. With a border of 2, a rect of 100 by 48 gives an outline of 98
  // by 46, and the stroke ends exactly at the edge.
  const QRectF box = rect.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
  // A border faded to nothing is skipped, but the inset above stays, so the fill does not shift as
  // the border fades in.
  painter.setPen(border.alpha() > 0 && borderWidth > 0 ? QPen(border, borderWidth) : Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, radius, radius);
}

// The internal provider has no artwork file and gives an empty path; ProviderLogo paints an icon
// for it and returns before asking.
QString providerAsset(AiChatProvider provider) {
  switch (provider) {
    case AiChatProvider::chatGpt:
      return QStringLiteral(":/providers/chatgpt.svg");
    case AiChatProvider::gemini:
      return QStringLiteral(":/providers/gemini.svg");
    case AiChatProvider::claude:
      return QStringLiteral(":/providers/claude.svg");
    case AiChatProvider::quorvane:
      break;
  }
  return {};
}

}  // namespace

// lookChanged() is not called here, as the subclass does not exist yet. Each subclass calls it at
// the end of its own constructor, when the icons and labels it recolours have been made.
SelectableTile::SelectableTile(QWidget* parent, QAccessible::Role role)
    : HoverClickWidget(parent, role),
      m_selectedAnimation(new QVariantAnimation(this)),
      m_hoverAnimation(new QVariantAnimation(this)) {
  setCursor(Qt::PointingHandCursor);
  for (QVariantAnimation* animation : {m_selectedAnimation, m_hoverAnimation}) {
    animation->setDuration(kLookMs);
    // One handler serves both animations; the captured pointer tells which amount the new value
    // belongs to.
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation](const QVariant& value) {
      (animation == m_selectedAnimation ? m_selectedAmount : m_hoverAmount) = value.toReal();
      lookChanged();
    });
  }
}

// Starts from the amount reached so far, not from the far end: if the pointer leaves when the
// hover is at 0.4, it fades from 0.4 to 0 without a jump. The duration stays the same however
// short the way is.
void SelectableTile::ease(QVariantAnimation* animation, qreal to) {
  // An earlier run must end first, or its next step would overwrite the amount set below.
  animation->stop();
  const qreal from = animation == m_selectedAnimation ? m_selectedAmount : m_hoverAmount;
  // A tile that was never shown takes its look at once.
  if (!isVisible() || from == to) {
    (animation == m_selectedAnimation ? m_selectedAmount : m_hoverAmount) = to;
    // No animation will report this change, so the look is updated by hand.
    lookChanged();
    return;
  }
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->start();
}

// The base class is told each time, while the fade starts only on a real change, so repeated calls
// from a page's refresh() do not disturb a running one.
void SelectableTile::setSelected(bool selected) {
  setSelectedItem(selected);
  if (selected == m_selected) return;
  // Set before easing, because lookChanged() also reads the selected state itself for parts that
  // switch at once, such as the font weight.
  m_selected = selected;
  ease(m_selectedAnimation, selected ? 1.0 : 0.0);
}

// Hover has its own animation and amount, so moving the pointer over a tile does not cut short its
// selection fade.
void SelectableTile::hoverChanged(bool hovered) { ease(m_hoverAnimation, hovered ? 1.0 : 0.0); }

// A row for the tab list: icon, label and a chevron that shows while selected.
SettingsNavItem::SettingsNavItem(const QString& icon, const QString& label, QWidget* parent)
    : SelectableTile(parent, QAccessible::PageTab) {
  setSelectable(true);
  setAccessibleName(label);
  setFixedHeight(44);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(12);
  m_icon = new IconView(icon, AppColors::secondaryText(), 20);
  m_label = new TextView(label, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  m_label->setWordWrap(false);
  m_label->setMaxLines(1);
  // The label's own width is ignored, so a long one cannot force the row wider; it gets the room
  // left between the icon and the chevron.
  m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_chevron = new IconView(QStringLiteral("chevron_right"), AppColors::primary(), 18);
  row->addWidget(m_icon, 0, Qt::AlignVCenter);
  row->addWidget(m_label, 1, Qt::AlignVCenter);
  row->addWidget(m_chevron, 0, Qt::AlignVCenter);
  setFocusRingRadius(10);
  // Must come last: it touches the icon, the label and the chevron.
  lookChanged();
}

QString SettingsNavItem::label() const { return m_label->text(); }

// Colours fade with the two amounts, while the weight and the chevron follow isSelected() and
// switch at once.
void SettingsNavItem::lookChanged() {
  // Hover brightens the text of an unselected item only. Once selected, the hover part drops to 0
  // and the colour runs from the secondary text colour to the primary one.
  const QColor plain = mix(AppColors::secondaryText(), AppColors::withOpacity(AppColors::white(), 0.7),
                           isSelected() ? 0 : hoverAmount());
  const QColor color = mix(plain, AppColors::primary(), selectedAmount());
  m_icon->setColor(color);
  m_label->setStyle(TextStyles::bodyMedium().withColor(color).withWeight(isSelected() ? 600 : 400));
  m_chevron->setVisible(isSelected());
  update();
}

void SettingsNavItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The hover tint gives way as the selection comes in: fully hovered and half selected it is 0.05
  // * 1 * 0.5 = 0.025 of white, and fully selected it is gone.
  const QColor hover = AppColors::withOpacity(AppColors::white(), 0.05 * hoverAmount() * (1 - selectedAmount()));
  const QColor fill = mix(hover, AppColors::withOpacity(AppColors::primary(), 0.15), selectedAmount());
  // At rest the opacity is 0, so paintBox() draws no border.
  const QColor border = AppColors::withOpacity(AppColors::primary(), 0.3 * selectedAmount());
  paintBox(painter, rect(), 10, fill, border, 1);
}

// A chip takes its width from its content, unlike the nav item, so the label keeps its natural
// width and no stretch.
SettingsTabChip::SettingsTabChip(const QString& icon, const QString& label, QWidget* parent)
    : SelectableTile(parent, QAccessible::PageTab) {
  setSelectable(true);
  setAccessibleName(label);
  setFixedHeight(34);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 14, 0);
  row->setSpacing(6);
  m_icon = new IconView(icon, AppColors::secondaryText(), 16);
  m_label = new TextView(label, TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  m_label->setWordWrap(false);
  m_label->setMaxLines(1);
  row->addWidget(m_icon, 0, Qt::AlignVCenter);
  row->addWidget(m_label, 0, Qt::AlignVCenter);
  setFocusRingRadius(-1);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  lookChanged();
}

// Hover plays no part in the text colour here; it shows in the fill alone.
void SettingsTabChip::lookChanged() {
  const QColor color = mix(AppColors::secondaryText(), AppColors::primary(), selectedAmount());
  m_icon->setColor(color);
  m_label->setStyle(TextStyles::bodySmall().withColor(color).withWeight(isSelected() ? 600 : 400));
  update();
}

void SettingsTabChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor fill = mix(AppColors::withOpacity(AppColors::white(), 0.04 * hoverAmount()),
                          AppColors::withOpacity(AppColors::primary(), 0.15), selectedAmount());
  // The border is there at rest too, as a hairline, and gains colour with the selection.
  const QColor border = mix(AppColors::hairline(), AppColors::withOpacity(AppColors::primary(), 0.6),
                            selectedAmount());
  // A radius of half the height, 17 for a height of 34, rounds the ends fully.
  paintBox(painter, rect(), height() / 2.0, fill, border, 1);
}

// Has no width of its own; SubtitlesPage gives its three options an equal stretch so they share
// the row.
FontSizeOption::FontSizeOption(const QString& label, QWidget* parent) : SelectableTile(parent) {
  setSelectable(true);
  setAccessibleName(label);
  setFixedHeight(48);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  m_label = new TextView(label, TextStyles::bodyMedium());
  m_label->setWordWrap(false);
  m_label->setMaxLines(1);
  row->addWidget(m_label, 0, Qt::AlignCenter);
  setFocusRingRadius(12);
  lookChanged();
}

// The text fades to the primary colour, but its weight jumps between 400 and 600 with the
// selection.
void FontSizeOption::lookChanged() {
  const QColor color =
      mix(AppColors::withOpacity(AppColors::white(), 0.7), AppColors::primary(), selectedAmount());
  m_label->setStyle(TextStyles::bodyMedium().withColor(color).withWeight(isSelected() ? 600 : 400));
  update();
}

void FontSizeOption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor fill = mix(AppColors::withOpacity(AppColors::white(), 0.03 * hoverAmount()),
                          AppColors::withOpacity(AppColors::primary(), 0.15), selectedAmount());
  const QColor border = mix(AppColors::withOpacity(AppColors::secondaryText(), 0.4), AppColors::primary(),
                            selectedAmount());
  // The border grows from 1 to 2 as the option is selected. paintBox() insets by half of it, so
  // the growth goes inwards and the outer edge stays where it is.
  paintBox(painter, rect(), 12, fill, border, 1 + selectedAmount());
}

ProviderLogo::ProviderLogo(AiChatProvider provider, int size, QWidget* parent)
    : QWidget(parent), m_provider(provider), m_size(size) {
  // The resources are registered here, ahead of the first paint that reads the artwork.
  ensureSettingsIcons();
  setFixedSize(size, size);
}

// Paints a filled circle with a mark in its middle: an icon for the internal provider, the SVG
// artwork for the others.
void ProviderLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(0, 0, m_size, m_size);
  painter.setPen(Qt::NoPen);
  if (m_provider == AiChatProvider::quorvane) {
    painter.setBrush(AppColors::withOpacity(AppColors::primary(), 0.2));
    painter.drawEllipse(circle);
    // The icon takes half the circle: at size 36 it is 18 wide and starts 9 from the edge.
    const qreal icon = m_size / 2.0;
    AppAssets::paintIcon(painter, QStringLiteral("smart_toy"), AppColors::primary(),
                         QRectF((m_size - icon) / 2, (m_size - icon) / 2, icon, icon), icon);
    return;
  }
  // This mark is painted white on a coloured circle; the other two keep their own colours on a
  // white one.
  const bool tinted = m_provider == AiChatProvider::chatGpt;
  painter.setBrush(tinted ? QColor(0x74, 0xAA, 0x9C) : AppColors::white());
  painter.drawEllipse(circle);
  const qreal dpr = devicePixelRatioF();
  // The mark is rendered in device pixels so that it stays sharp on dense screens: size 40 at a
  // ratio of 2 gives 40 * 0.6 * 2 = 48 pixels, shown 24 wide.
  const int mark = int(m_size * 0.6 * dpr);
  QImage image(mark, mark, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // Lives in a block of its own so that it has finished with the image before the image is
    // drawn.
    QPainter inner(&image);
    inner.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(providerAsset(m_provider));
    renderer.render(&inner, QRectF(0, 0, mark, mark));
    if (tinted) {
      // Drawn white whatever colours the artwork has.
      inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
      // SourceIn keeps the fill only where the mark has already been painted and with its alpha,
      // so the shape and its soft edges survive. It needs the separate image: on the widget itself
      // the circle behind the mark would be recoloured too.
      inner.fillRect(image.rect(), AppColors::white());
    }
  }
  image.setDevicePixelRatio(dpr);
  const qreal side = m_size * 0.6;
  // The target is in logical pixels: at size 40 it is 24 wide and starts 8 from each edge.
  painter.drawImage(QRectF((m_size - side) / 2, (m_size - side) / 2, side, side), image);
}

// The logo never changes after construction, so just the name is kept as a member to be restyled.
ProviderChoice::ProviderChoice(AiChatProvider provider, QWidget* parent)
    : SelectableTile(parent), m_provider(provider) {
  setSelectable(true);
  setAccessibleName(displayName(provider));
  // A fixed width keeps the tiles equal whatever the length of the names.
  setFixedWidth(130);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 14, 8, 12);
  column->setSpacing(8);
  column->addWidget(new ProviderLogo(provider, 40), 0, Qt::AlignHCenter);
  m_name = new TextView(displayName(provider), TextStyles::bodyMedium());
  m_name->setWordWrap(false);
  m_name->setMaxLines(1);
  column->addWidget(m_name, 0, Qt::AlignHCenter);
  setFocusRingRadius(14);
  lookChanged();
}

void ProviderChoice::lookChanged() {
  const QColor color = mix(AppColors::secondaryText(), AppColors::white(), selectedAmount());
  m_name->setStyle(TextStyles::bodyMedium().withColor(color).withWeight(isSelected() ? 600 : 500));
  update();
}

void ProviderChoice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // At rest the tile already has a faint fill, which hover lifts from 0.04 to 0.07 of white. The
  // selection then mixes that towards the primary tint, so a selected tile looks the same with or
  // without hover.
  const QColor plain = mix(AppColors::withOpacity(AppColors::white(), 0.04),
                           AppColors::withOpacity(AppColors::white(), 0.07), hoverAmount());
  const QColor fill = mix(plain, AppColors::withOpacity(AppColors::primary(), 0.15), selectedAmount());
  const QColor border =
      mix(AppColors::withOpacity(AppColors::white(), 0.08), AppColors::primary(), selectedAmount());
  paintBox(painter, rect(), 14, fill, border, 1 + selectedAmount());
}

// Hands back two things: the card, to be placed by the caller, and through `column` the layout to
// fill. `column` must point to a real variable, as it is written without a test.
QWidget* settingsCard(QVBoxLayout** column, QWidget* parent) {
  auto* card = new QWidget(parent);
  card->setObjectName(QStringLiteral("settings-card"));
  card->setAttribute(Qt::WA_StyledBackground);
  // The selector ties the frame to the card's object name, so child widgets do not get a frame of
  // their own; renaming a card would strip it. The hairline keeps its alpha through HexArgb, while
  // the surface colour is written without one.
  card->setStyleSheet(QStringLiteral("#settings-card { background: %1; border: 1px solid %2; border-radius: 16px; }")
                          .arg(AppColors::surface().name(), AppColors::hairline().name(QColor::HexArgb)));
  *column = new QVBoxLayout(card);
  (*column)->setContentsMargins(20, 20, 20, 20);
  (*column)->setSpacing(12);
  return card;
}

// Registers the icons before it makes the IconView, so a page can build its header first without
// any preparation.
QWidget* buildSectionHeader(const QString& title, const QString& description, const QString& icon) {
  ensureSettingsIcons();
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("section-header-icon"));
  box->setFixedSize(48, 48);
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#section-header-icon { background: %1; border-radius: 12px; }")
                         .arg(AppColors::withOpacity(AppColors::primary(), 0.15).name(QColor::HexArgb)));
  auto* boxLayout = new QHBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  boxLayout->addWidget(new IconView(icon, AppColors::primary(), 24), 0, Qt::AlignCenter);
  // Stays level with the title when the description wraps over several lines.
  row->addWidget(box, 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(4);
  lines->addWidget(new TextView(title, TextStyles::headlineSmall().withSize(24).bold().withColor(AppColors::white())));
  lines->addWidget(new TextView(description, TextStyles::bodyMedium().withSize(14).withColor(AppColors::secondaryText())));
  row->addLayout(lines, 1);
  return header;
}

// Centres the ring in whatever room the holder gets, so StoragePage adds it with a stretch to fill
// the page, and the AI page adds it without one as a small block.
QWidget* centredSpinner() {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->addWidget(new ProgressRing(40, 4, AppColors::primary()), 0, Qt::AlignCenter);
  return holder;
}

// The object name also names the parts: "storage-failure" gives "storage-failure-text" and
// "storage-failure-retry". `retry` must hold a function, since calling an empty one throws.
QWidget* failureColumn(const QString& text, std::function<void()> retry, const QString& objectName) {
  auto* holder = new QWidget;
  holder->setObjectName(objectName);
  auto* column = new QVBoxLayout(holder);
  column->setSpacing(12);
  // Together with the stretch at the end this centres the group vertically when the holder is
  // taller than its content.
  column->addStretch();
  column->addWidget(new IconView(QStringLiteral("error"), AppColors::error(), 48), 0, Qt::AlignHCenter);
  auto* message = new TextView(text, TextStyles::bodyMedium().withColor(AppColors::white()));
  message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  message->setObjectName(objectName + QStringLiteral("-text"));
  column->addWidget(message);
  auto* again = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Try again"));
  again->setIconName(QStringLiteral("refresh"));
  again->setObjectName(objectName + QStringLiteral("-retry"));
  // The holder is the context of the connection, so the stored function goes away with it and
  // cannot run after the message has been removed.
  QObject::connect(again, &QAbstractButton::clicked, holder, [retry = std::move(retry)] { retry(); });
  column->addWidget(again, 0, Qt::AlignHCenter);
  column->addStretch();
  return holder;
}

// The fixed width lines the values up whatever their length.
QWidget* quotaValue(const QString& label, const QString& value, const QColor& color) {
  auto* box = new QWidget;
  box->setFixedWidth(180);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new TextView(label, TextStyles::bodySmall().withColor(AppColors::secondaryText())));
  auto* text = new TextView(value, TextStyles::titleLarge().withSize(22).bold().withColor(color));
  // The name comes from the label, "Used" giving "quota-value-used", so changing a label changes
  // the name as well.
  text->setObjectName(QStringLiteral("quota-value-") + label.toLower());
  column->addWidget(text);
  return box;
}

// Sets a title close above its explanation, in a widget of its own so that a row can give the pair
// a stretch beside a logo or a switch.
QWidget* titledLines(const QString& title, const QString& line) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(new TextView(title, TextStyles::titleMedium().withColor(AppColors::white())));
  column->addWidget(new TextView(line, TextStyles::bodySmall().withColor(AppColors::secondaryText())));
  return box;
}
