/*
 * Shows the manual cards under a header with a search field and a create button, on one of three
 * stacked pages: no cards, the list, or no match. setArgs() and setQuery() both end in
 * refreshBody(), which filters the cards, fills the list model and sizes the body to the page. The
 * header is laid out again there and when a resize crosses 560 pixels. Rows are painted by a
 * delegate, so clicks and tooltips on their actions button are found by geometry, through
 * menuRect().
 */
#include "ui/practice/manual_flashcards_section.h"

#include "ui/kit/expandable_search_field.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/practice/manual_flashcards_model.h"
#include "ui/practice/practice_icons.h"
#include "ui/practice/practice_states.h"
#include "ui/practice/review_insights_view.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kRowHeight = 68;
constexpr int kRowGap = 8;
constexpr int kMenuSide = 36;

// The square of the actions button, used by painting, tooltip and click alike so that they agree.
// `row` includes the gap below the card, which is left out of the centring: for a row 600 wide and
// 76 high at 0,0, right() is 599, so x is 599 - 12 - 36 = 551 and y is (76 - 8 - 36) / 2 = 16.
QRect menuRect(const QRect& row) {
  return QRect(row.right() - 12 - kMenuSide, row.top() + (row.height() - kRowGap - kMenuSide) / 2, kMenuSide,
               kMenuSide);
}

// One row: a card with the box circle, the front text, the subtitle and the
// actions button, painted rather than built.
class ManualCardDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The width may be 0: a top-to-bottom list view stretches its rows to the viewport.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, kRowHeight + kRowGap}; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The gap is cut from the bottom of the row, and half a pixel on each side puts the one-pixel
    // outline on pixel centres, which keeps it sharp.
    const QRectF card = QRectF(option.rect.adjusted(0, 0, 0, -kRowGap)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(AppColors::hairline());
    painter->setBrush(AppColors::surface());
    painter->drawRoundedRect(card, 14, 14);

    const QRectF circle(card.left() + 14, card.center().y() - 18, 36, 36);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppColors::primaryContainer());
    painter->drawEllipse(circle);
    painter->setPen(AppColors::white());
    painter->setFont(TextStyles::titleSmall().bold().font());
    painter->drawText(circle, Qt::AlignCenter, index.data(ManualCardsListModel::boxRole).toString());

    const QRect menu = menuRect(option.rect);
    const qreal left = circle.right() + 14;
    // The text runs from 14 past the circle to 8 before the button: in a row 600 wide, from 64.5
    // to 543, so 478.5. Longer texts are elided.
    const qreal textWidth = menu.left() - 8 - left;
    const QFont title = TextStyles::bodyLarge().bold().font();
    const QFont subtitle = TextStyles::bodySmall().font();
    painter->setFont(title);
    painter->setPen(AppColors::white());
    const QFontMetrics titleMetrics(title);
    painter->drawText(QRectF(left, card.center().y() - titleMetrics.height() - 1, textWidth, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, int(textWidth)));
    painter->setFont(subtitle);
    painter->setPen(AppColors::secondaryText());
    const QFontMetrics subtitleMetrics(subtitle);
    painter->drawText(QRectF(left, card.center().y() + 1, textWidth, subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      subtitleMetrics.elidedText(index.data(ManualCardsListModel::subtitleRole).toString(),
                                                 Qt::ElideRight, int(textWidth)));
    AppAssets::paintIcon(*painter, QStringLiteral("round/more_vert"), AppColors::secondaryText(),
                         menu.adjusted(7, 7, -7, -7), 22);
    painter->restore();
  }

  // The button is only painted, so it has no tooltip of its own; the test on its rectangle
  // supplies one.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (menuRect(option.rect).contains(event->pos())) {
      QToolTip::showText(event->globalPos(), QStringLiteral("Flashcard actions"), view);
      return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
};

}  // namespace

ManualFlashcardsSection::ManualFlashcardsSection(QWidget* parent) : QWidget(parent) {
  ensurePracticeIcons();
  setObjectName(QStringLiteral("manual-flashcards-section"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_header = new QWidget;
  auto* headerColumn = new QVBoxLayout(m_header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(8);
  m_titleRow = new QHBoxLayout;
  m_titleRow->setSpacing(0);
  auto* title = new TextView(QStringLiteral("My flashcards"), TextStyles::titleMedium().bold().primary());
  title->setMaxLines(1);
  m_titleRow->addWidget(title, 1, Qt::AlignVCenter);
  // Parented from the start: without cards it stands in no layout.
  m_search = new ExpandableSearchField({QStringLiteral("Search my flashcards"), false, false, 36, std::nullopt, true},
                                       m_header);
  m_search->setObjectName(QStringLiteral("manual-cards-search-field"));
  // All three signals lead to setQuery(), which ignores a query it already has, so a submit that
  // repeats the last change filters nothing again.
  connect(m_search, &ExpandableSearchField::changed, this, &ManualFlashcardsSection::setQuery);
  connect(m_search, &ExpandableSearchField::submitted, this, &ManualFlashcardsSection::setQuery);
  connect(m_search, &ExpandableSearchField::cleared, this, [this] { setQuery(QString()); });
  auto* create = new StyledButton(AppTheme::secondaryButtonStyle(), QStringLiteral("Create flashcard"));
  create->setObjectName(QStringLiteral("create-manual-card-flashcards"));
  create->setIconName(QStringLiteral("round/add_card"), 18);
  connect(create, &QAbstractButton::clicked, this, [this] {
    if (m_args.onCreate) m_args.onCreate();
  });
  m_create = create;
  m_titleRow->addWidget(m_create);
  headerColumn->addLayout(m_titleRow);
  column->addWidget(m_header);
  column->addSpacing(4);
  column->addWidget(new TextView(QStringLiteral("Cards you created in the app."),
                                 TextStyles::bodySmall().withColor(AppColors::secondaryText())));
  column->addSpacing(8);

  m_body = new QStackedWidget;
  m_empty = new EmptyState(QStringLiteral("round/add_card"), QStringLiteral("No flashcards yet"),
                           QStringLiteral("Create one here, or accept cards suggested by a connected AI chat above."));
  m_body->addWidget(m_empty);

  m_model = new ManualCardsListModel(this);
  m_list = new QListView;
  m_list->setObjectName(QStringLiteral("manual-cards-list"));
  m_list->setModel(m_model);
  m_list->setItemDelegate(new ManualCardDelegate(m_list));
  m_list->setUniformItemSizes(true);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The tab's own list scrolls; this one is as high as its rows.
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  m_list->setMouseTracking(true);
  m_list->viewport()->setAutoFillBackground(false);
  // An item view's mouse events go to its viewport, so the filter must sit there.
  m_list->viewport()->installEventFilter(this);
  m_body->addWidget(m_list);

  m_noMatch = new QWidget;
  auto* noMatchRow = new QHBoxLayout(m_noMatch);
  noMatchRow->setContentsMargins(16, 16, 16, 16);
  noMatchRow->setSpacing(12);
  noMatchRow->addWidget(new IconView(QStringLiteral("round/search_off"), AppColors::secondaryText(), 22));
  m_noMatchText = new TextView(QString(), TextStyles::bodyMedium().primary());
  m_noMatchText->setObjectName(QStringLiteral("manual-cards-no-match"));
  m_noMatchText->setWordWrap(true);
  noMatchRow->addWidget(m_noMatchText, 1);
  m_noMatch->installEventFilter(this);
  m_body->addWidget(m_noMatch);
  column->addWidget(m_body);
  // The section filters its own events to see its resizes. This comes last, once the members
  // eventFilter() reads are set.
  installEventFilter(this);
}

void ManualFlashcardsSection::setArgs(ManualFlashcardsSectionArgs args) {
  m_args = std::move(args);
  refreshBody();
}

void ManualFlashcardsSection::setQuery(const QString& query) {
  if (query == m_query) return;
  m_query = query;
  refreshBody();
}

// Picks the page and gives the body that page's height; a stacked widget would otherwise ask for
// room for its tallest page.
void ManualFlashcardsSection::refreshBody() {
  const bool hasCards = !m_args.cards.isEmpty();
  arrangeHeader();
  m_search->setVisible(hasCards);
  if (!hasCards) {
    // The model is emptied while the list is hidden, so no row of earlier cards is left for
    // buildMenu().
    m_model->setCards({});
    m_body->setCurrentWidget(m_empty);
    m_body->setFixedHeight(m_empty->sizeHint().height());
    return;
  }
  QList<ReviewCard> visible = manual_cards::_visibleCards(m_args.cards, m_query);
  if (visible.isEmpty()) {
    m_model->setCards({});
    m_noMatchText->setText(manual_cards::noMatchText(m_query));
    m_body->setCurrentWidget(m_noMatch);
    m_body->setFixedHeight(m_noMatch->sizeHint().height());
    return;
  }
  const int rows = static_cast<int>(visible.size());
  m_model->setCards(std::move(visible));
  m_body->setCurrentWidget(m_list);
  // The list does not scroll, so it needs the height of every row: 3 cards take 3 * 76 = 228.
  m_body->setFixedHeight(rows * (kRowHeight + kRowGap));
}

// Takes the search field and the button out of the header and puts them back for the current
// width. With cards and at least 560 pixels the row is title, 14, search, 12, button; when
// narrower, the search goes below the row. Without cards it is in no layout, and refreshBody()
// hides it.
void ManualFlashcardsSection::arrangeHeader() {
  const bool wide = width() >= 560;
  auto* headerColumn = static_cast<QVBoxLayout*>(m_header->layout());
  m_titleRow->removeWidget(m_search);
  headerColumn->removeWidget(m_search);
  m_titleRow->removeWidget(m_create);
  while (m_titleRow->count() > 1) delete m_titleRow->takeAt(1);
  // Only the title is left in the row by now, at index 0, as the old spacings after it are
  // deleted. It takes the free width unless the search field is about to.
  m_titleRow->setStretch(0, wide && !m_args.cards.isEmpty() ? 0 : 1);
  if (wide && !m_args.cards.isEmpty()) {
    m_titleRow->addSpacing(14);
    m_titleRow->addWidget(m_search, 1);
    m_titleRow->addSpacing(12);
  } else if (!m_args.cards.isEmpty()) {
    headerColumn->addWidget(m_search);
  }
  m_titleRow->addWidget(m_create);
  m_wide = wide;
}

bool ManualFlashcardsSection::eventFilter(QObject* watched, QEvent* event) {
  // Only crossing the limit lays the header out again: 600 to 570 does nothing, 570 to 550 moves
  // the search field.
  if (watched == this && event->type() == QEvent::Resize && (width() >= 560) != m_wide) arrangeHeader();
  if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
    // visualRect() is the rectangle the delegate paints the row in, so this hits the drawn button.
    // Returning true keeps the release from the list.
    if (index.isValid() && menuRect(m_list->visualRect(index)).contains(mouse->position().toPoint())) {
      QMenu* menu = buildMenu(index.row());
      // popup() returns at once, so the menu must delete itself on closing; as a child of the
      // section it would otherwise live as long as that.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(mouse->globalPosition().toPoint());
      return true;
    }
  }
  if (watched == m_noMatch && event->type() == QEvent::Paint) {
    paintPracticeCard(m_noMatch);
    return false;
  }
  return QWidget::eventFilter(watched, event);
}

QMenu* ManualFlashcardsSection::buildMenu(int row) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("manual-card-options"));
  // `row` counts the visible cards, not those of the args, and must be in range. The actions hold
  // copies of the card and of the callback, so a setArgs() while the menu is open does not change
  // what they act on.
  const ReviewCard card = m_model->cards().at(row);
  QAction* edit = menu->addAction(AppAssets::icon(QStringLiteral("round/edit"), AppColors::white()), QStringLiteral("Edit flashcard"));
  edit->setData(QStringLiteral("edit"));
  connect(edit, &QAction::triggered, this, [onEdit = m_args.onEdit, card] {
    if (onEdit) onEdit(card);
  });
  QAction* remove =
      menu->addAction(AppAssets::icon(QStringLiteral("round/delete"), AppColors::white()), QStringLiteral("Delete flashcard"));
  remove->setData(QStringLiteral("delete"));
  connect(remove, &QAction::triggered, this, [onDelete = m_args.onDelete, card] {
    if (onDelete) onDelete(card);
  });
  return menu;
}
