/*
 * Builds the dialog that shows one deck and translates the value it closes with into a choice.
 * buildDeckDialog() stacks the texts, chips and card list in one content widget; DeckCardList
 * shows its rows through DeckCardListModel and paints them with a delegate, so a card costs no
 * widget of its own. The footer actions carry fixed words as values, while a card's menu entry
 * closes the dialog with a text made of a prefix, the entry's value and the row.
 * deckDialogChoice() reads both forms back and needs the deck the dialog was built from, because a
 * row number alone identifies the card.
 */
#include "ui/practice/deck_dialog.h"

#include "core/practice/leitner_boxes.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"
#include "ui/practice/practice_icons.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace {

// Written by openMenu() and parsed by deckDialogChoice(); sharing the constant keeps the two sides
// in agreement.
const QString kCardPrefix = QStringLiteral("card:");

// Paints a whole row by hand: box number in a circle, two lines of text and the menu icon. The
// icon is only a picture; presses on it are recognised by DeckCardList from the pointer's
// position, so both must use kMenuWidth.
class DeckCardDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(0, DeckCardList::kRowHeight);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (option.state & QStyle::State_MouseOver) painter->fillRect(row, AppColors::faintSurface());

    const int box = index.data(DeckCardListModel::BoxRole).toInt();
    const QColor color = QColor::fromRgba(practice::_getBucketColor(box));
    QColor fill = color;
    fill.setAlphaF(0.2);
    // The + 1 makes up for QRect::center() rounding down: a 60 px row from y 0 has its centre at
    // 29, so the circle starts at 29 - 18 + 1 = 12 and ends at 48, leaving 12 px above and below.
    const QRectF circle(row.left() + 8, row.center().y() - 18 + 1, 36, 36);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawEllipse(circle);
    painter->setPen(color);
    painter->setFont(TextStyles::bodyMedium().bold().font());
    painter->drawText(circle, Qt::AlignCenter, QString::number(box));

    // Text starts 16 px after the circle (8 + 36 + 16 = 60) and stops before the menu column. Both
    // lines are elided to that width, so a long card text cannot run under the icon.
    const int textLeft = row.left() + 60;
    const int textRight = row.right() - DeckCardList::kMenuWidth;
    const QRect title(textLeft, row.top() + 9, textRight - textLeft, 22);
    const QRect subtitle(textLeft, row.top() + 32, textRight - textLeft, 18);
    const QFont titleFont = TextStyles::bodyLarge().font();
    painter->setFont(titleFont);
    painter->setPen(AppColors::white());
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                         title.width()));
    const QFont subtitleFont = TextStyles::bodySmall().font();
    painter->setFont(subtitleFont);
    painter->setPen(AppColors::secondaryText());
    painter->drawText(subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(subtitleFont)
                          .elidedText(index.data(DeckCardListModel::SubtitleRole).toString(), Qt::ElideRight,
                                      subtitle.width()));
    AppAssets::paintIcon(*painter, QStringLiteral("round/more_vert"), AppColors::secondaryText(),
                         QRectF(row.right() - DeckCardList::kMenuWidth, row.top(), DeckCardList::kMenuWidth,
                                row.height()),
                         22);
    painter->restore();
  }
};

// Returns a box without a parent; the caller has to put it into a layout or widget that takes it
// over. With no icon name the chip holds the text alone.
QWidget* chip(const QString& text, const QString& icon = QString()) {
  auto* box = new DecoratedBox(BoxDecoration{
      .radius = 16, .color = AppColors::faintSurface(), .border = BorderSide{AppColors::hairline(), 1}});
  box->setObjectName(QStringLiteral("deck-dialog-chip"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(10, 5, 12, 5);
  row->setSpacing(6);
  if (!icon.isEmpty()) row->addWidget(new IconView(icon, AppColors::secondaryText(), 16));
  auto* label = new TextView(text, TextStyles::bodySmall().primary());
  label->setObjectName(QStringLiteral("deck-dialog-chip-text"));
  row->addWidget(label);
  return box;
}

QWidget* chipRow(const QList<QWidget*>& chips) {
  auto* holder = new QWidget;
  auto* flow = new FlowLayout(holder, 8, 8);
  for (QWidget* c : chips) flow->addWidget(c);
  return holder;
}

}  // namespace

DeckCardListModel::DeckCardListModel(QList<ReviewCard> cards, QDateTime now, QObject* parent)
    : QAbstractListModel(parent), m_cards(std::move(cards)), m_now(std::move(now)) {}

int DeckCardListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a card, and cards have no children.
  return parent.isValid() ? 0 : static_cast<int>(m_cards.size());
}

// Subtitles are worked out on request against the m_now given at construction, so all rows refer
// to the same moment however long the dialog stays open. Unknown roles and rows past the end give
// an empty QVariant.
QVariant DeckCardListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_cards.size()) return {};
  const ReviewCard& card = m_cards.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return card.frontText;
    case SubtitleRole:
      return deck_dialog::cardSubtitle(card, m_now);
    case BoxRole:
      return card.bucket;
    default:
      return {};
  }
}

// Keeps its own copy of the deck, which openMenu() needs long after the constructor's reference
// may have gone. The model and the delegate get the list as parent, because a view does not take
// ownership of either.
DeckCardList::DeckCardList(const DeckDetail& deck, QDateTime now, QWidget* parent)
    : QListView(parent), m_deck(deck), m_model(new DeckCardListModel(deck.cards, std::move(now), this)) {
  setObjectName(QStringLiteral("deck-dialog-cards"));
  setModel(m_model);
  setItemDelegate(new DeckCardDelegate(this));
  // Lets the view take one row's size for all of them instead of asking for each, which matters
  // with thousands of cards. It holds because the delegate's height is constant.
  setUniformItemSizes(true);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  // The dialog's content scrolls as a whole; the list shows every row.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  // Exactly as high as its rows, for example 3 cards give 180 px, so nothing is left for the list
  // itself to scroll. The height is set once; the model offers no way to change its cards.
  setFixedHeight(static_cast<int>(m_model->rowCount()) * kRowHeight);
}

QSize DeckCardList::sizeHint() const { return QSize(680, static_cast<int>(m_model->rowCount()) * kRowHeight); }

// Tests the x position only: in a viewport 680 px wide, everything from x 636 on counts. Callers
// must check with indexAt() that there is a row at that height.
bool DeckCardList::onMenuButton(const QPoint& viewportPos) const {
  return viewportPos.x() >= viewport()->width() - kMenuWidth;
}

void DeckCardList::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && event->button() == Qt::LeftButton && onMenuButton(event->position().toPoint())) {
    openMenu(index.row());
    // The press ends here; the base class sees only presses outside the menu column, off the rows
    // or with another button.
    event->accept();
    return;
  }
  QListView::mousePressEvent(event);
}

bool DeckCardList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (indexAt(help->pos()).isValid() && onMenuButton(help->pos())) {
      QToolTip::showText(help->globalPos(), QStringLiteral("Card actions"), viewport());
    } else {
      QToolTip::hideText();
    }
    // Handled in either case, so the base class does not go on to ask the delegate for a tooltip.
    return true;
  }
  return QListView::viewportEvent(event);
}

// Shows the menu with popup(), which returns at once, so the choice arrives later through the
// action's signal. The last menu stays in m_menu after it closes and is replaced on the next call.
// A row out of range gives nullptr and leaves the current menu alone.
QMenu* DeckCardList::openMenu(int row) {
  if (row < 0 || row >= m_model->rowCount()) return nullptr;
  // Deleted later rather than now, in case one of its own signals is still being handled.
  if (m_menu) m_menu->deleteLater();
  m_menu = new QMenu(this);
  m_menu->setObjectName(QStringLiteral("deck-card-menu"));
  m_menu->setToolTip(QStringLiteral("Card actions"));
  // An entry that is not offered must look so ("Change label" without a word).
  m_menu->setStyleSheet(QStringLiteral("QMenu::item:disabled { color: %1; }").arg(AppColors::mutedText().name()));
  for (const DeckCardMenuEntry& entry : deck_dialog::cardMenu(m_model->card(row), m_deck)) {
    QAction* action = m_menu->addAction(entry.label);
    action->setEnabled(entry.enabled);
    // An entry without a value is only a line of text: it gets no connection and cannot close the
    // dialog.
    if (!entry.value) continue;
    action->setData(*entry.value);
    // An entry value "x" on row 2 becomes "card:x:2". The value itself must not contain a colon,
    // or deckDialogChoice() finds too many parts and rejects the text. The lambda holds a copy,
    // since the entry is gone once the loop ends.
    const QString value = kCardPrefix + *entry.value + QLatin1Char(':') + QString::number(row);
    connect(action, &QAction::triggered, this, [this, value] { closeAppDialog(this, value); });
  }
  const QRect rowRect = visualRect(m_model->index(row));
  m_menu->popup(viewport()->mapToGlobal(QPoint(viewport()->width() - kMenuWidth, rowRect.bottom())));
  return m_menu;
}

// Only builds the dialog; showing it and reading its result are left to the caller. The
// description and the label chips are left out when the deck has none, and an empty deck gets a
// text in place of the card list.
AlertDialog* buildDeckDialog(const DeckDetail& deck, const QDateTime& now) {
  ensurePracticeIcons();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("deck-dialog-content"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  if (deck.description && !deck.description->isEmpty()) {
    auto* description = new TextView(*deck.description, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    description->setObjectName(QStringLiteral("deck-dialog-description"));
    description->setWordWrap(true);
    column->addWidget(description);
  }
  auto* panel = new DecoratedBox(BoxDecoration{.radius = 12, .color = AppColors::faintSurface(),
                                               .border = BorderSide{AppColors::hairline(), 1}});
  auto* panelRow = new QHBoxLayout(panel);
  panelRow->setContentsMargins(12, 10, 12, 10);
  auto* panelText = new TextView(QString::fromUtf8(deck_dialog::kPanelText),
                                 TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  panelText->setObjectName(QStringLiteral("deck-dialog-panel"));
  panelText->setWordWrap(true);
  panelRow->addWidget(panelText);
  column->addWidget(panel);
  if (!deck.labels.isEmpty()) {
    QList<QWidget*> labels;
    for (const LabelHint& label : deck.labels) labels << chip(label.header, QStringLiteral("round/label"));
    column->addWidget(chipRow(labels));
  }
  QList<QWidget*> counts;
  for (const QString& text : deck_dialog::chips(deck)) counts << chip(text);
  column->addWidget(chipRow(counts));
  auto* line = new DecoratedBox(BoxDecoration{.color = AppColors::hairline()});
  line->setFixedHeight(1);
  column->addWidget(line);
  if (deck.cards.isEmpty()) {
    auto* empty = new TextView(QString::fromUtf8(deck_dialog::kEmptyText),
                               TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    empty->setObjectName(QStringLiteral("deck-dialog-empty"));
    column->addWidget(empty);
  } else {
    column->addWidget(new DeckCardList(deck, now));
  }
  column->addStretch(1);

  // The values must match the words compared in deckDialogChoice(). Close carries none, so it
  // leads to no choice. Review shows the due count in its label and is disabled when that count is
  // 0.
  QList<AlertDialogAction> actions{
      {.key = QStringLiteral("create-manual-card-in-deck"), .label = QStringLiteral("Create flashcard"),
       .icon = QStringLiteral("round/add_card"), .value = QStringLiteral("create")},
      {.key = QStringLiteral("deck-dialog-manage"), .label = QStringLiteral("Manage cards"),
       .icon = QStringLiteral("round/add"), .value = QStringLiteral("manage")},
      {.key = QStringLiteral("deck-dialog-close"), .label = QStringLiteral("Close")},
      {.key = QStringLiteral("deck-dialog-review"), .label = QStringLiteral("Review %1").arg(deck.due),
       .icon = QStringLiteral("round/play_arrow"), .value = QStringLiteral("review"), .isPrimary = true,
       .enabled = deck.due > 0},
  };
  auto* dialog = new AlertDialog({.title = deck.name,
                                  .icon = QStringLiteral("round/style"),
                                  .content = content,
                                  .actions = std::move(actions),
                                  .contentWidth = 680,
                                  .maxContentHeightFactor = 0.68});
  dialog->setObjectName(QStringLiteral("deck-dialog"));
  return dialog;
}

// Fixed words are matched first, then the card form. Text that fits neither, or a malformed card
// text, gives nullopt instead of a guess.
std::optional<DeckDialogChoice> deckDialogChoice(const QVariant& value, const DeckDetail& deck) {
  const QString text = value.toString();
  if (text == QLatin1String("create")) return DeckDialogChoice{DeckDialogChoice::Kind::createFlashcard, {}, {}};
  if (text == QLatin1String("manage")) return DeckDialogChoice{DeckDialogChoice::Kind::manageCards, {}, {}};
  if (text == QLatin1String("review")) return DeckDialogChoice{DeckDialogChoice::Kind::review, {}, {}};
  if (!text.startsWith(kCardPrefix)) return std::nullopt;
  const QStringList parts = text.mid(kCardPrefix.size()).split(QLatin1Char(':'));
  bool ok = false;
  // value(1) gives an empty string when the row part is missing, so the conversion fails instead
  // of reading past the list. "card:x:2" passes only if the deck has at least 3 cards; "card:x"
  // and "card:x:y:2" are rejected.
  const int row = parts.value(1).toInt(&ok);
  if (parts.size() != 2 || !ok || row < 0 || row >= deck.cards.size()) return std::nullopt;
  return DeckDialogChoice{DeckDialogChoice::Kind::cardAction, parts.first(), deck.cards.at(row)};
}
