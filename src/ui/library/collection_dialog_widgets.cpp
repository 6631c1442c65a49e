/*
 * Two controls that hold a picked value but leave the decision to their owner. The tile lays out
 * and paints itself from its selected flag, which is changed through setSelected() and not by a
 * click here. The drop-down keeps an optional id next to the text shown for it; a click or key on
 * its read-only line goes through the event filter to a modal menu, and the picked entry passes
 * through choose(), which updates the field and then emits the signal. The offered choices must be
 * set before the menu or choose() can find anything.
 */
#include "ui/library/collection_dialog_widgets.h"

#include "ui/kit/form_fields.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"
#include "ui/library/library_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kTilePadding = 14;
constexpr int kTileIcon = 22;
constexpr int kTileIconGap = 12;
constexpr qreal kTileRadius = 12;
}  // namespace

VisibilityTile::VisibilityTile(const QString& value, const QString& icon, const QString& title,
                               const QString& description, QWidget* parent)
    : HoverClickWidget(parent), m_value(value) {
  ensureLibraryIcons();
  setObjectName(QStringLiteral("visibility-") + value);
  setAccessibleName(title);
  setSelectable(true);
  setFocusRingRadius(kTileRadius);
  setCursor(Qt::PointingHandCursor);
  m_icon = new IconView(icon, AppColors::secondaryText(), kTileIcon, this);
  m_title = new TextView(title, TextStyles::titleSmall().primary(), this);
  m_description =
      new TextView(description, TextStyles::bodySmall().withColor(AppColors::secondaryText()), this);
  // The icon and texts cover much of the tile, so they let the mouse through; otherwise a click on
  // the title would land on the label and not on the tile.
  for (QWidget* part : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_title),
                        static_cast<QWidget*>(m_description)}) {
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The descriptions wrap, so a layout has to ask for the height at the width it gives; it does so
  // only when the policy carries this flag.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Must come after m_icon is created, because setSelected() recolours it.
  setSelected(false);
}

void VisibilityTile::setSelected(bool selected) {
  m_selected = selected;
  setSelectedItem(selected);
  m_icon->setColor(selected ? AppColors::accent() : AppColors::secondaryText());
  update();
}

int VisibilityTile::heightForWidth(int width) const {
  // At a width of 240 the text gets 240 - 28 - 22 - 12 = 178 pixels. The floor of 1 keeps the
  // width positive when the tile is narrower than its paddings and icon.
  const int textWidth = std::max(1, width - 2 * kTilePadding - kTileIcon - kTileIconGap);
  const int text = m_title->heightForWidth(textWidth) + 2 + m_description->heightForWidth(textWidth);
  // With a title of 20 and a description of 32 pixels the text is 54 high and the tile 28 + 54 =
  // 82. Text shorter than the icon leaves the icon to set the height.
  return 2 * kTilePadding + std::max(kTileIcon, text);
}

QSize VisibilityTile::sizeHint() const { return QSize(240, heightForWidth(240)); }

void VisibilityTile::resizeEvent(QResizeEvent* event) {
  HoverClickWidget::resizeEvent(event);
  // These sums must match heightForWidth(): the same text width and the same gap of 2 below the
  // title, or the description would be cut off or leave a gap.
  const int textLeft = kTilePadding + kTileIcon + kTileIconGap;
  const int textWidth = std::max(1, width() - textLeft - kTilePadding);
  const int titleHeight = m_title->heightForWidth(textWidth);
  m_icon->setGeometry(kTilePadding, kTilePadding, kTileIcon, kTileIcon);
  m_title->setGeometry(textLeft, kTilePadding, textWidth, titleHeight);
  m_description->setGeometry(textLeft, kTilePadding + titleHeight + 2, textWidth,
                             m_description->heightForWidth(textWidth));
}

void VisibilityTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so the box is pulled in by half the border: 1 pixel for the
  // selected tile, 0.5 for the others. Without it the outer half of the line would be clipped.
  const qreal borderWidth = m_selected ? 2 : 1;
  const QRectF box =
      QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
  QColor fill = m_selected ? AppColors::withOpacity(AppColors::accent(), 0.16)
                           : AppColors::withOpacity(AppColors::white(), isHovered() ? 0.06 : 0.03);
  QColor border = m_selected ? AppColors::accent() : AppColors::hairline();
  painter.setBrush(fill);
  painter.setPen(QPen(border, borderWidth));
  painter.drawRoundedRect(box, kTileRadius, kTileRadius);
}

ParentCollectionDropdown::ParentCollectionDropdown(QWidget* parent) : QWidget(parent) {
  ensureLibraryIcons();
  setObjectName(QStringLiteral("parent-collection"));
  m_field = new AppTextField(AppTextField::Options{.label = QStringLiteral("Parent collection")}, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_field);
  QLineEdit* line = m_field->lineEdit();
  line->setReadOnly(true);
  line->setCursor(Qt::PointingHandCursor);
  line->installEventFilter(this);
  m_field->setTrailingWidget(
      new IconView(QStringLiteral("round/arrow_drop_down"), AppTheme::iconColor(), 24));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ParentCollectionDropdown::setChoices(const QList<Choice>& choices) { m_choices = choices; }

// Emits nothing, so the owner can write its state back here without setting off another choice.
void ParentCollectionDropdown::setValue(std::optional<QString> id, const QString& shownText) {
  m_value = std::move(id);
  m_field->setText(shownText);
}

QString ParentCollectionDropdown::shownText() const { return m_field->text(); }

void ParentCollectionDropdown::choose(const std::optional<QString>& id) {
  if (!isEnabled()) return;
  // An id that is not offered changes nothing and emits nothing. Ids are compared as optionals, so
  // an empty id matches a choice that has none.
  for (const Choice& choice : std::as_const(m_choices)) {
    if (choice.id == id) {
      setValue(choice.id, choice.title);
      Q_EMIT chosen(choice.id);
      return;
    }
  }
}

void ParentCollectionDropdown::openMenu() {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("parent-collection-menu"));
  for (int i = 0; i < m_choices.size(); ++i) {
    // A title is the teacher's text: "&" is not a shortcut mark.
    QAction* action = menu.addAction(QString(m_choices.at(i).title).replace(u'&', QStringLiteral("&&")));
    // The entry carries its index and not its id, since the id may be absent; the index leads back
    // to the choice after the menu closes.
    action->setData(i);
    action->setCheckable(true);
    action->setChecked(m_choices.at(i).id == m_value);
  }
  menu.setMinimumWidth(m_field->width());
  // exec() blocks until the menu closes and returns null when it is dismissed, in which case the
  // value stays as it was. The menu opens at the lower edge of the field's box.
  if (QAction* picked = menu.exec(m_field->mapToGlobal(QPoint(0, m_field->box()->height())))) {
    choose(m_choices.value(picked->data().toInt()).id);
  }
}

bool ParentCollectionDropdown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_field->lineEdit() && isEnabled()) {
    if (AppForm::opensDropdown(event)) {
      openMenu();
      // Returning true stops the line edit from handling the event that opened the menu.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
