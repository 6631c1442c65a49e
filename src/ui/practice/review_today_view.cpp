/*
 * Shows the Today tab and keeps it current while grades change the cards. setArgs stores the new
 * arguments, derives a TodayModel from them and compares what the upper widgets and the insights
 * would show with the keys of the last build; widgets are built again only on a difference.
 * Otherwise the counts above the boxes are changed in place through m_showCounts. The five box
 * tiles live as long as the view, are updated every time and are positioned by hand in placeTiles.
 * Button callbacks go through m_args and m_model, so they use the latest data even when their
 * widget is older.
 */
#include "ui/practice/review_today_view.h"

#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/pull_to_refresh.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/practice/practice_icons.h"
#include "ui/practice/practice_list.h"
#include "ui/practice/practice_states.h"
#include "ui/practice/review_insights_view.h"
#include "ui/practice/review_today_model.h"
#include "ui/practice/review_today_widgets.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include "ui/theme/app_assets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {

TextView* caption(const QString& text) {
  auto* view = new TextView(text, TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  view->setWordWrap(true);
  return view;
}

TextView* heading(const QString& text) {
  auto* view = new TextView(text, TextStyles::titleMedium().bold().primary());
  view->setMaxLines(1);
  return view;
}

// A card of one fill colour with rounded corners.
class FilledCard : public QWidget {
 public:
  explicit FilledCard(QColor fill) : m_fill(fill) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(AppColors::hairline());
    painter.setBrush(m_fill);
    // A pen one pixel wide is centred on the path; the inset of half a pixel keeps the border
    // inside the widget and on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  }

 private:
  QColor m_fill;
};

class CalendarTile final : public QWidget {
 public:
  CalendarTile() { setFixedSize(54, 54); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 54, 54);
    gradient.setColorAt(0, QColor::fromRgb(0xFF6366F1));
    gradient.setColorAt(1, QColor::fromRgb(0xFF8B5CF6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
    // The icon of 24 is centred in the tile of 54: (54 - 24) / 2 = 15 on each side.
    AppAssets::paintIcon(painter, QStringLiteral("round/calendar_today"), AppColors::white(), QRectF(15, 15, 24, 24), 24);
  }
};

QWidget* failedNotice(int count) {
  auto* card = new FilledCard(AppColors::tertiaryContainer());
  card->setObjectName(QStringLiteral("today-failed-notice"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  // Aligned to the top, so the icon stays beside the first line when the title or the caption
  // wraps.
  row->addWidget(new IconView(QStringLiteral("round/sync_problem"), AppColors::white(), 22), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* title = new TextView(today::failedNoticeTitle(count), TextStyles::bodyMedium().bold().primary());
  title->setObjectName(QStringLiteral("today-failed-notice-title"));
  title->setWordWrap(true);
  column->addWidget(title);
  column->addWidget(caption(QStringLiteral("Your cards were refreshed from the server. You can continue practicing.")));
  row->addLayout(column, 1);
  return card;
}

// The hero: one row from 780, else the buttons wrap beneath, right-aligned.
class TodayHero final : public FilledCard {
 public:
  TodayHero(const TodayModel& model, std::function<void()> onCreate, std::function<void()> onStart)
      : FilledCard(AppColors::surface()) {
    setObjectName(QStringLiteral("today-hero"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    m_row = new QHBoxLayout;
    m_row->setSpacing(16);
    m_row->addWidget(new CalendarTile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextView(QStringLiteral("TODAY"), TextStyles::labelSmall().bold().withColor(AppColors::secondaryText())));
    m_due = new TextView(model.dueText(), TextStyles::headlineSmall().bold().primary());
    m_due->setObjectName(QStringLiteral("today-due-count"));
    m_due->setMaxLines(1);
    texts->addWidget(m_due);
    m_scope = new TextView(model.scopeLine(), TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    m_scope->setObjectName(QStringLiteral("today-scope"));
    m_scope->setMaxLines(1);
    texts->addWidget(m_scope);
    m_row->addLayout(texts, 1);
    column->addLayout(m_row);

    // Created without a parent on purpose of the first arrange() call, which recognises by the
    // missing parent that the buttons have not been placed yet.
    m_buttons = new QWidget;
    auto* flow = new FlowLayout(m_buttons, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setRunAlignment(Qt::AlignRight);
    auto* create = new StyledButton(AppTheme::secondaryButtonStyle(), QStringLiteral("Create flashcard"));
    create->setObjectName(QStringLiteral("create-manual-card-today"));
    create->setIconName(QStringLiteral("round/add_card"));
    create->setFixedWidth(200);
    // The button is also the context object, so the connection ends with it.
    QObject::connect(create, &QAbstractButton::clicked, create, std::move(onCreate));
    m_start = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Start review"));
    m_start->setObjectName(QStringLiteral("start-today-review"));
    m_start->setIconName(QStringLiteral("round/play_arrow"));
    m_start->setFixedWidth(200);
    // With nothing due there is nothing to start; showCounts applies the same rule on later
    // updates.
    m_start->setEnabled(!model.dueCards.isEmpty());
    QObject::connect(m_start, &QAbstractButton::clicked, m_start, std::move(onStart));
    flow->addWidget(create);
    flow->addWidget(m_start);
    // arrange() uses m_row, m_column and m_buttons, so it may run only after all three are set.
    m_column = column;
    arrange();
  }

  // The counts of a new update in place (a grade changes them every time).
  void showCounts(const TodayModel& model) {
    m_due->setText(model.dueText());
    m_scope->setText(model.scopeLine());
    m_start->setEnabled(!model.dueCards.isEmpty());
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    arrange();
    FilledCard::resizeEvent(event);
  }

 private:
  // Moves the buttons between the text row and the column below it when the width crosses 780. The
  // parent check lets the first call through: m_wide starts as false, so a narrow hero would
  // otherwise return here with its buttons in no layout.
  void arrange() {
    const bool wide = width() >= 780;
    if (wide == m_wide && m_buttons->parentWidget()) return;
    m_wide = wide;
    // Removing a widget from a layout that does not hold it has no effect, so both are cleared
    // without asking which one had it.
    m_row->removeWidget(m_buttons);
    m_column->removeWidget(m_buttons);
    if (wide) {
      // 410 is the two buttons of 200 and the gap of 10, just enough for a single line.
      m_buttons->setFixedWidth(410);
      m_row->addWidget(m_buttons, 0, Qt::AlignVCenter);
    } else {
      // Lifts the fixed width of the wide form, which had set both minimum and maximum; otherwise
      // the buttons would stay 410 wide and could not wrap in a narrower hero.
      m_buttons->setMinimumWidth(0);
      m_buttons->setMaximumWidth(QWIDGETSIZE_MAX);
      m_column->addWidget(m_buttons);
    }
  }

  QHBoxLayout* m_row;
  QVBoxLayout* m_column;
  QWidget* m_buttons;
  TextView* m_due;
  TextView* m_scope;
  StyledButton* m_start;
  bool m_wide = false;
};

// `chips` receives the "All cards" chip first, then one per deck in order.
QWidget* deckFilter(const TodayModel& model, const ReviewTodayViewArgs& args,
                    const std::function<void(std::optional<QString>)>& onSelected, QList<DeckChip*>& chips) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(heading(QStringLiteral("Practice by deck")));
  column->addWidget(caption(QStringLiteral("Pick a deck to focus today's review on its cards.")));
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("today-deck-filter"));
  auto* flow = new FlowLayout(row, 8, 8);
  flow->setContentsMargins(0, 6, 0, 0);
  // The lambda holds its own copy of onSelected, because the chip outlives this call and the
  // reference passed to it.
  auto* all = new DeckChip(QStringLiteral("round/grid_view"), QStringLiteral("All cards"), model.allDue,
                           !args.selectedDeckId, [onSelected] {
                             if (onSelected) onSelected(std::nullopt);
                           });
  all->setObjectName(QStringLiteral("today-deck-chip-all"));
  flow->addWidget(all);
  chips.push_back(all);
  for (const DeckDetail& deck : args.decks) {
    auto* chip = new DeckChip(QStringLiteral("round/style"), deck.name, deck.due, args.selectedDeckId == deck.id,
                              [onSelected, id = deck.id] {
                                if (onSelected) onSelected(id);
                              });
    chip->setObjectName(QStringLiteral("today-deck-chip-") + deck.id);
    flow->addWidget(chip);
    chips.push_back(chip);
  }
  column->addWidget(row);
  if (args.decks.isEmpty()) {
    auto* none = caption(QStringLiteral("No decks yet — create one from the Decks tab to focus your review."));
    none->setObjectName(QStringLiteral("today-no-decks"));
    column->addWidget(none);
  }
  return box;
}

}  // namespace

ReviewTodayView::ReviewTodayView(QWidget* parent) : QWidget(parent) {
  ensurePracticeIcons();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  m_top = new QVBoxLayout;
  m_top->setSpacing(16);
  column->addLayout(m_top);
  auto* boxesHeading = new QVBoxLayout;
  boxesHeading->setSpacing(4);
  boxesHeading->addWidget(heading(QStringLiteral("Leitner boxes")));
  boxesHeading->addWidget(caption(QStringLiteral("A correct answer moves a card to the next box; a miss sends it back to Box 1.")));
  column->addLayout(boxesHeading);
  m_boxesColumn = new QVBoxLayout;
  m_boxesScroll = new QScrollArea;
  m_boxesScroll->setFrameShape(QFrame::NoFrame);
  m_boxesScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_boxesScroll->viewport()->setAutoFillBackground(false);
  // 198 is the height placeTiles gives the tiles and their row; 14 more stay free beneath them.
  m_boxesScroll->setFixedHeight(198 + 14);
  // The tiles are in no layout, so the view has to watch the scroll area's resize events to place
  // them again.
  m_boxesScroll->installEventFilter(this);
  m_boxesRow = new QWidget;
  // Created once and kept; rebuildTop only changes their content. Box n is at index n - 1.
  for (int box = 1; box <= 5; ++box) m_tiles[box - 1] = new BoxTile(box, m_boxesRow);
  m_boxesScroll->setWidget(m_boxesRow);
  // Has to follow setWidget, which turns the background fill on for the widget it receives.
  m_boxesRow->setAutoFillBackground(false);
  m_boxesColumn->addWidget(m_boxesScroll);
  column->addLayout(m_boxesColumn);
  column->addWidget(heading(QStringLiteral("Insights")));
  m_bottom = new QVBoxLayout;
  m_bottom->setSpacing(12);
  column->addLayout(m_bottom);
  column->addStretch(1);
  m_scroll = practiceScrollList(QStringLiteral("review-today-view"), content);
  outer->addWidget(m_scroll);
  m_refresh = new PullToRefresh(m_scroll, QStringLiteral("review-today-refresh-indicator"));
  m_refresh->enableRefreshKey();
  // Reads onRefresh at the time of the pull, so a later setArgs is respected. Without a callback
  // it returns a task that finishes at once, so the refresh has something to await. That inner
  // lambda captures nothing, so its coroutine does not depend on the temporary lambda object.
  m_refresh->setAction([this]() -> QCoro::Task<void> {
    return m_args.onRefresh ? m_args.onRefresh() : []() -> QCoro::Task<void> { co_return; }();
  });
}

// What the widgets above the boxes show. A grade changes the cards on every
// update of the page; the widgets are built again only when what they show
// changes, and their actions read the view's current args and model.
struct ReviewTodayView::TopKey {
  std::optional<QString> errorMessage;
  int failedEventCount = 0;
  std::optional<QString> selectedDeckId;
  // The decks' due counts are not part of the key: if only they change, m_showCounts updates the
  // chips and nothing is rebuilt.
  QList<std::pair<QString, QString>> decks;  // id, name
  // These two decide whether the boxes or an empty state appear, and which text the empty state
  // has.
  bool hasCards = false;
  bool deckSelected = false;
  bool operator==(const TopKey&) const = default;
};

// What the insights show (the actions are read at the time of a tap).
struct ReviewTodayView::BottomKey {
  std::optional<ReviewStats> stats;
  std::optional<ReviewHistoryPage> historyPage;
  bool isLoading = false;
  std::optional<QString> errorMessage;
  // A std::function cannot be compared with another, so the key records only whether each paging
  // callback is set.
  bool hasPrevious = false;
  bool hasNext = false;
  bool operator==(const BottomKey&) const = default;
};

// Defined here, where TopKey and BottomKey are complete types, as the unique pointers need that to
// delete them.
ReviewTodayView::~ReviewTodayView() = default;

void ReviewTodayView::setArgs(ReviewTodayViewArgs args) {
  // Stored first, because the rebuild steps below and the widgets' callbacks read m_args.
  m_args = std::move(args);
  m_scroll->widget()->layout()->setContentsMargins(
      mainNavigationScrollPadding(this, QMargins(16, 16, 16, 16)));
  rebuildTop();
  const ReviewInsightsViewArgs& insights = m_args.insights;
  BottomKey bottom{insights.stats,        insights.historyPage,           insights.isLoading,
                   insights.errorMessage, bool(insights.onPreviousPage), bool(insights.onNextPage)};
  // The first call has no key yet and so always builds the insights.
  if (!m_bottomKey || !(*m_bottomKey == bottom)) {
    m_bottomKey = std::make_unique<BottomKey>(std::move(bottom));
    rebuildBottom();
  }
}

void ReviewTodayView::rebuildTop() {
  m_model = TodayModel::derive(m_args.cards, m_args.decks, m_args.selectedDeckId);
  const TodayModel& model = m_model;
  TopKey top{m_args.errorMessage, m_args.failedEventCount, m_args.selectedDeckId, {},
             !model.scopeCards.isEmpty(), model.selectedDeck.has_value()};
  // The names are in the key along with the ids, so renaming, adding or reordering decks rebuilds
  // the chips.
  for (const DeckDetail& deck : m_args.decks) top.decks.push_back({deck.id, deck.name});
  if (!m_topKey || !(*m_topKey == top)) {
    m_topKey = std::make_unique<TopKey>(std::move(top));
    rebuildTopWidgets();
  } else {
    // m_showCounts is set by now: a key is stored only together with a call of rebuildTopWidgets,
    // which assigns it.
    m_showCounts();
  }
  for (int box = 1; box <= 5; ++box) {
    std::function<void()> tap;
    // A box without due cards gets an empty tap. With a deck selected, a tap starts that whole
    // deck; otherwise it reviews just the due cards of this box. Callback and cards are captured
    // as copies, which stay current because each update hands the tiles a new tap.
    if (model.boxDues[box - 1] > 0) {
      if (model.selectedDeck) {
        tap = [onStart = m_args.onStartDeck, deck = *model.selectedDeck] {
          if (onStart) onStart(deck);
        };
      } else {
        tap = [onReview = m_args.onReviewCards, cards = model.dueCardsOfBox(box)] {
          if (onReview) onReview(cards);
        };
      }
    }
    m_tiles[box - 1]->update(model.boxTotals[box - 1], model.boxDues[box - 1], std::move(tap));
  }
  placeTiles();
}

void ReviewTodayView::rebuildTopWidgets() {
  // Destroys the hero and chips that the old m_showCounts points to, so this method must go on to
  // replace that function before anyone calls it.
  clearPracticeLayout(m_top);
  const TodayModel& model = m_model;
  if (m_args.errorMessage) {
    m_top->addWidget(new InlineError(*m_args.errorMessage, [this] {
      if (m_args.onRefresh) m_args.onRefresh();
    }));
  }
  if (m_args.failedEventCount > 0) m_top->addWidget(failedNotice(m_args.failedEventCount));
  auto* hero = new TodayHero(
      model,
      [this] {
        if (m_args.onCreateFlashcard) m_args.onCreateFlashcard();
      },
      [this] {
        if (m_model.selectedDeck) {
          if (m_args.onStartDeck) m_args.onStartDeck(*m_model.selectedDeck);
        } else if (m_args.onReviewCards) {
          m_args.onReviewCards(m_model.dueCards);
        }
      });
  m_top->addWidget(hero);
  QList<DeckChip*> chips;
  // deckFilter fills `chips` during this call; the lambda below copies the finished list.
  m_top->addWidget(deckFilter(
      model, m_args,
      [this](const std::optional<QString>& id) {
        if (m_args.onDeckSelected) m_args.onDeckSelected(id);
      },
      chips));
  m_showCounts = [this, hero, chips] {
    hero->showCounts(m_model);
    chips.first()->setCount(m_model.allDue);
    // Chip 0 is "All cards", so chip i belongs to deck i - 1. The index stays valid because a
    // change in the deck list alters the key and leads to a rebuild instead.
    for (qsizetype i = 1; i < chips.size(); ++i) chips[i]->setCount(m_args.decks.at(i - 1).due);
  };

  const bool hasCards = !model.scopeCards.isEmpty();
  m_boxesScroll->setVisible(hasCards);
  // The empty state sits in m_boxesColumn, not in m_top, so clearing m_top does not remove it. The
  // pointer is reset because deleteLater destroys the widget only afterwards.
  if (m_boxesEmpty) {
    m_boxesColumn->removeWidget(m_boxesEmpty);
    m_boxesEmpty->deleteLater();
    m_boxesEmpty = nullptr;
  }
  if (!hasCards) {
    m_boxesEmpty = model.selectedDeck
                       ? new EmptyState(QStringLiteral("round/style"), QStringLiteral("No cards in this deck yet"),
                                        QStringLiteral("Add cards to this deck from the Decks tab."))
                       : new EmptyState(QStringLiteral("round/menu_book"), QStringLiteral("No practice cards here"),
                                        QStringLiteral("Create a flashcard here or highlight words while watching videos."));
    m_boxesColumn->addWidget(m_boxesEmpty);
  }
}

void ReviewTodayView::rebuildBottom() {
  clearPracticeLayout(m_bottom);
  // The view gets a copy whose callbacks look up m_args.insights when tapped, so new callbacks
  // take effect without a rebuild. The paging wrappers are set only where the original is;
  // wrapping an empty one would make a missing page look available.
  ReviewInsightsViewArgs shown = m_args.insights;
  shown.onRetry = [this] {
    if (m_args.insights.onRetry) m_args.insights.onRetry();
  };
  if (shown.onPreviousPage) {
    shown.onPreviousPage = [this] {
      if (m_args.insights.onPreviousPage) m_args.insights.onPreviousPage();
    };
  }
  if (shown.onNextPage) {
    shown.onNextPage = [this] {
      if (m_args.insights.onNextPage) m_args.insights.onNextPage();
    };
  }
  for (QWidget* section : ReviewInsightsView(std::move(shown)).buildEmbeddedSections()) m_bottom->addWidget(section);
}

bool ReviewTodayView::eventFilter(QObject* watched, QEvent* event) {
  // Only reacts to the resize and passes the event on, so the scroll area still handles it.
  if (watched == m_boxesScroll && event->type() == QEvent::Resize) placeTiles();
  return QWidget::eventFilter(watched, event);
}

// Wide areas share their width among five tiles with four gaps of 12: 600 gives (600 - 48) / 5 =
// 110.4 each. Below 600 the tiles keep 118 with gaps of 10, which makes a row of 630 that has to
// scroll.
void ReviewTodayView::placeTiles() {
  const int available = m_boxesScroll->width();
  // Before the first layout there may be no width to divide; the resize event brings another call.
  if (available <= 0) return;
  const bool wide = available >= 600;
  m_boxesScroll->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  const double tileWidth = wide ? (available - 4 * 12.0) / 5 : 118;
  const double gap = wide ? 12 : 10;
  // Each position is computed from the unrounded width and cut to whole pixels only at the end, so
  // rounding does not add up: at 600 the last tile starts at 489 and ends at 599.
  for (int i = 0; i < 5; ++i) m_tiles[i]->setGeometry(int(i * (tileWidth + gap)), 0, int(tileWidth), 198);
  m_boxesRow->resize(wide ? available : int(5 * 118 + 4 * 10), 198);
}
