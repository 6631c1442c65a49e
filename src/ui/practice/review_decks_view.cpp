/*
 * Builds the Decks tab and its cards, and keeps them in step with the args the page hands in.
 * setArgs() is the way in: it stores the args, picks the spinner or the list, and rebuilds the
 * body only when something shown there has changed. Header, scroll area and refresh control are
 * made once in the constructor and survive these rebuilds. Since cards may therefore outlive the
 * args they were built from, their callbacks carry only a deck id and look up the deck and the
 * page's function in m_args when tapped.
 */
#include "ui/practice/review_decks_view.h"

#include "core/labels/label_service.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/pull_to_refresh.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/practice/column_grid.h"
#include "ui/practice/practice_icons.h"
#include "ui/practice/practice_list.h"
#include "ui/practice/practice_states.h"
#include "ui/practice/review_decks_model.h"
#include "ui/practice/review_insights_view.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// A number over its caption.
QWidget* countLabel(int count, const QString& caption, const QString& name) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* number = new TextView(QString::number(count), TextStyles::titleLarge().bold().primary());
  // The name sits on the number itself, not on the box around it, so a lookup by name yields the
  // count's text view.
  number->setObjectName(name);
  column->addWidget(number);
  column->addWidget(new TextView(caption, TextStyles::bodySmall().withColor(AppColors::captionGrey())));
  return box;
}

QWidget* labelChip(const LabelHint& label) {
  auto* chip = new QWidget;
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(8, 3, 10, 3);
  row->setSpacing(4);
  row->addWidget(new IconView(QStringLiteral("round/label"), QColor::fromRgba(deckLabelColor(label.color)), 16));
  auto* header = new TextView(label.header, TextStyles::labelMedium().primary());
  // One line and at most 220 pixels, so a long label cannot stretch its chip without limit.
  header->setMaxLines(1);
  header->setMaximumWidth(220);
  row->addWidget(header);
  return chip;
}

// A deck without labels gets a plain line of text instead of the flow, and that text carries no
// "deck-labels-" name.
QWidget* labelsOf(const DeckDetail& deck) {
  if (deck.labels.isEmpty()) {
    return new TextView(QStringLiteral("No connected label hints"),
                        TextStyles::bodySmall().withColor(AppColors::captionGrey()));
  }
  auto* labels = new QWidget;
  labels->setObjectName(QStringLiteral("deck-labels-") + deck.id);
  auto* flow = new FlowLayout(labels, 6, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const LabelHint& label : deck.labels) flow->addWidget(labelChip(label));
  return labels;
}

}  // namespace

DeckSummaryCard::DeckSummaryCard(const DeckDetail& deck, std::function<void()> onOpen, std::function<void()> onReview,
                                 std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), m_onOpen(std::move(onOpen)), m_onEdit(std::move(onEdit)), m_onDelete(std::move(onDelete)) {
  // The deck's id ends the names of the card and its main parts, which keeps them apart when many
  // cards share a grid.
  setObjectName(QStringLiteral("deck-") + deck.id);
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(new IconView(QStringLiteral("round/style"), AppColors::deckBlue(), 22));
  auto* name = new TextView(deck.name, TextStyles::titleMedium().bold().primary());
  name->setObjectName(QStringLiteral("deck-name-") + deck.id);
  name->setMaxLines(1);
  // The stretch gives the name all spare width and so pushes the lock or the menu button to the
  // right edge.
  top->addWidget(name, 1);
  // A system deck shows a lock in place of the menu button, and m_menuButton stays null for it.
  if (deck.isSystem) {
    auto* lock = new IconView(QStringLiteral("round/lock"), AppColors::secondaryText(), 18);
    lock->setObjectName(QStringLiteral("deck-system-lock-") + deck.id);
    ModernTooltip::attach(lock, QStringLiteral("System deck: it cannot be edited or removed"));
    top->addWidget(lock);
  } else {
    m_menuButton = new IconButton(QStringLiteral("round/more_vert"));
    m_menuButton->setObjectName(QStringLiteral("deck-menu-") + deck.id);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
      QMenu* menu = buildMenu();
      // Each click builds a new menu, which is a child of the card; without this attribute the
      // closed ones would pile up until the card is deleted.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      // popup() returns at once instead of waiting for a choice. The point is the button's lower
      // left corner, so the menu opens beneath it.
      menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    });
    top->addWidget(m_menuButton);
  }
  column->addLayout(top);
  column->addSpacing(10);
  column->addWidget(labelsOf(deck));

  // A missing and an empty description are treated alike: neither the text nor the gap above it is
  // added.
  if (deck.description && !deck.description->isEmpty()) {
    column->addSpacing(8);
    auto* description = new TextView(*deck.description, TextStyles::bodyMedium().withColor(AppColors::captionGrey()));
    description->setObjectName(QStringLiteral("deck-description-") + deck.id);
    description->setWordWrap(true);
    description->setMaxLines(2);
    column->addWidget(description);
  }

  column->addSpacing(14);
  auto* counts = new QHBoxLayout;
  counts->setSpacing(8);
  counts->addWidget(countLabel(deck.total, QStringLiteral("cards"), QStringLiteral("deck-total-") + deck.id), 1);
  counts->addWidget(countLabel(deck.due, QStringLiteral("due"), QStringLiteral("deck-due-") + deck.id), 1);
  auto* review = new StyledButton(AppTheme::secondaryButtonStyle(), QStringLiteral("Review"));
  review->setObjectName(QStringLiteral("deck-review-") + deck.id);
  review->setIconName(QStringLiteral("round/play_arrow"), 18);
  // Has to be read before the next statement moves onReview into the click handler, which may
  // leave it empty.
  review->setEnabled(bool(onReview));
  connect(review, &QAbstractButton::clicked, this, [onReview = std::move(onReview)] {
    if (onReview) onReview();
  });
  counts->addWidget(review, 0, Qt::AlignVCenter);
  column->addLayout(counts);
  column->addSpacing(14);
  column->addWidget(new DistributionBar(deck.boxDistribution));
}

QMenu* DeckSummaryCard::buildMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("deck-card-options"));
  // Each entry holds its own copy of the callback, and an empty callback makes the entry do
  // nothing. With the card as the connection's context, the handler goes when the card does.
  const auto add = [&](const QString& label, const QString& value, const std::function<void()>& action) {
    QAction* entry = menu->addAction(label);
    // The data identifies the entry independently of the label shown to the user.
    entry->setData(value);
    connect(entry, &QAction::triggered, this, [action] {
      if (action) action();
    });
  };
  add(QStringLiteral("Edit"), QStringLiteral("edit"), m_onEdit);
  add(QStringLiteral("Delete"), QStringLiteral("delete"), m_onDelete);
  return menu;
}

void DeckSummaryCard::paintEvent(QPaintEvent*) { paintPracticeCard(this); }

// Opens the deck on release rather than on press. The release also arrives after the pointer was
// dragged off the card, so the position check lets the user back out of a click.
void DeckSummaryCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen) m_onOpen();
}

ReviewDecksView::ReviewDecksView(QWidget* parent) : QWidget(parent) {
  ensurePracticeIcons();
  // Holds two pages, the spinner and the scrolling list; setArgs() chooses which one shows.
  m_stack = new QStackedLayout(this);
  m_spinner = new QWidget;
  auto* centre = new QVBoxLayout(m_spinner);
  auto* ring = new ProgressRing(36, 3.5, AppColors::primary());
  ring->setObjectName(QStringLiteral("review-decks-spinner"));
  centre->addWidget(ring, 0, Qt::AlignCenter);
  m_stack->addWidget(m_spinner);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setSpacing(0);
  column->addWidget(buildHeader());
  // A layout of its own, so that rebuildBody() can clear it while the header above stays in place.
  m_body = new QVBoxLayout;
  m_body->setSpacing(0);
  column->addLayout(m_body);
  // Takes up the spare height, so a short list stays at the top.
  column->addStretch(1);
  m_scroll = practiceScrollList(QStringLiteral("review-decks-view"), content);
  m_stack->addWidget(m_scroll);
  // The viewport is watched rather than this view, because its width also changes when a scroll
  // bar comes or goes. The header already exists here, which arrangeHeader() needs.
  m_scroll->viewport()->installEventFilter(this);

  m_refresh = new PullToRefresh(m_scroll, QStringLiteral("review-decks-refresh-indicator"));
  m_refresh->enableRefreshKey();
  // The callback is read from m_args at each pull, so new args take effect without setting the
  // action again. Without a callback, an empty coroutine supplies a task that is finished at once.
  m_refresh->setAction([this]() -> QCoro::Task<void> {
    return m_args.onRefresh ? m_args.onRefresh() : []() -> QCoro::Task<void> { co_return; }();
  });
}

QWidget* ReviewDecksView::buildHeader() {
  auto* header = new QWidget;
  m_header = new QBoxLayout(QBoxLayout::LeftToRight, header);
  m_header->setContentsMargins(0, 0, 0, 0);
  m_header->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* title = new TextView(QStringLiteral("Your decks"), TextStyles::headlineSmall().bold().primary());
  title->setMaxLines(1);
  texts->addWidget(title);
  auto* caption = new TextView(QStringLiteral("Organize one shared practice collection without duplicating card progress."),
                               TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  caption->setWordWrap(true);
  texts->addWidget(caption);
  m_header->addLayout(texts, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* create = new StyledButton(AppTheme::secondaryButtonStyle(), QStringLiteral("Create flashcard"));
  create->setObjectName(QStringLiteral("create-manual-card-decks"));
  create->setIconName(QStringLiteral("round/add_card"));
  // Both buttons get the same fixed width, so they match whatever the length of their text.
  create->setFixedWidth(190);
  // The handler reads m_args at the click, so the header never has to be rebuilt for new
  // callbacks.
  connect(create, &QAbstractButton::clicked, this, [this] {
    if (m_args.onCreateFlashcard) m_args.onCreateFlashcard();
  });
  auto* deck = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("New deck"));
  deck->setObjectName(QStringLiteral("create-deck"));
  deck->setIconName(QStringLiteral("round/add"));
  deck->setFixedWidth(190);
  connect(deck, &QAbstractButton::clicked, this, [this] {
    if (m_args.onCreateDeck) m_args.onCreateDeck();
  });
  buttons->addWidget(create);
  buttons->addWidget(deck);
  m_header->addLayout(buttons);
  // Beneath the text the buttons start at the left rather than spreading.
  m_header->setAlignment(buttons, Qt::AlignLeft);
  return header;
}

void ReviewDecksView::arrangeHeader() {
  // Takes off the 16 pixels that setArgs() asks for on each side. A viewport of 652 leaves 620 and
  // gives one row; 651 leaves 619 and stacks the buttons under the text.
  const int width = m_scroll->viewport()->width() - 32;
  const bool oneRow = decks::headerInOneRow(width);
  m_header->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Item 0 is the text column. Stretch works along the layout's direction, so when stacked it
  // would claim height instead of width and is switched off.
  m_header->setStretch(0, oneRow ? 1 : 0);
}

bool ReviewDecksView::eventFilter(QObject* watched, QEvent* event) {
  // Only reacts to the resize and then falls through to the base class, so the viewport still
  // handles the event itself.
  if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) arrangeHeader();
  return QWidget::eventFilter(watched, event);
}

namespace {

// What a deck card shows: the page hands the decks in again on every change
// of its cards, and the grid is built again only when one of these differs.
bool sameCards(const QList<DeckDetail>& a, const QList<DeckDetail>& b) {
  // With both end iterators given, std::equal also compares the lengths, so an added, removed or
  // moved deck counts as a change. A field newly shown on the card has to be added here, or the
  // card would keep its old value.
  return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const DeckDetail& x, const DeckDetail& y) {
    return x.id == y.id && x.name == y.name && x.description == y.description && x.isSystem == y.isSystem &&
           x.labels == y.labels && x.total == y.total && x.due == y.due && x.boxDistribution == y.boxDistribution;
  });
}

}  // namespace

void ReviewDecksView::setArgs(ReviewDecksViewArgs args) {
  // Compared before the move below overwrites the old args. m_built forces the first build: empty
  // args equal the initial ones, and without it the "No decks yet" state would not appear.
  const bool same = m_built && m_args.errorMessage == args.errorMessage && sameCards(m_args.decks, args.decks);
  m_args = std::move(args);
  m_scroll->widget()->layout()->setContentsMargins(mainNavigationScrollPadding(this, QMargins(16, 16, 16, 16)));
  // The spinner replaces the list only while there is nothing to show; loading again with decks
  // present leaves the list visible.
  const bool spinnerOnly = m_args.isLoading && m_args.decks.isEmpty();
  m_stack->setCurrentWidget(spinnerOnly ? m_spinner : static_cast<QWidget*>(m_scroll));
  // When skipped, the existing cards still reach the new callbacks, because they look them up in
  // m_args.
  if (!same) rebuildBody();
  m_built = true;
  // Called here as well, since new args need not come with a resize of the viewport.
  arrangeHeader();
}

void ReviewDecksView::rebuildBody() {
  clearPracticeLayout(m_body);
  // The error stands above the decks and does not replace them, so cards from an earlier load
  // remain usable. With no decks, the error and the empty state both appear.
  if (m_args.errorMessage) {
    m_body->addSpacing(16);
    m_body->addWidget(new InlineError(*m_args.errorMessage, [this] {
      // The returned task is dropped on purpose of nothing more than starting it: a QCoro::Task
      // begins at the call and runs on without being awaited.
      if (m_args.onRefresh) m_args.onRefresh();
    }));
  }
  m_body->addSpacing(20);
  if (m_args.decks.isEmpty()) {
    m_body->addWidget(new EmptyState(QStringLiteral("round/style"), QStringLiteral("No decks yet"),
                                     QStringLiteral("Create a deck, then add cards directly or connect label hints.")));
    return;
  }
  auto* grid = new ColumnGrid([](int width) { return decks::deckColumns(width); }, 16);
  grid->setObjectName(QStringLiteral("review-decks-grid"));
  for (const DeckDetail& deck : m_args.decks) {
    // The page's callback and the deck as they are at the time of the tap.
    const auto bound = [this, id = deck.id](std::function<void(DeckDetail)> ReviewDecksViewArgs::*callback) {
      // Captures the id and a pointer to the member of the args, not the function or the deck, so
      // both are resolved at the tap. If the deck has left the list by then, the tap does nothing.
      return std::function<void()>([this, id, callback] {
        const auto& call = m_args.*callback;
        for (const DeckDetail& current : m_args.decks) {
          if (current.id == id) {
            if (call) call(current);
            return;
          }
        }
      });
    };
    // With nothing due the review callback is empty, which disables the button. As the due count
    // is part of sameCards(), a change to it rebuilds the card.
    grid->addCell(new DeckSummaryCard(deck, bound(&ReviewDecksViewArgs::onOpenDeck),
                                      deck.due != 0 ? bound(&ReviewDecksViewArgs::onStartDeck) : std::function<void()>(),
                                      bound(&ReviewDecksViewArgs::onEditDeck),
                                      bound(&ReviewDecksViewArgs::onDeleteDeck)));
  }
  m_body->addWidget(grid);
}
