/*
 * Shows the view model's state as a scrolling page and sends the user's choices back to it. The
 * constructor builds the fixed header, an empty content layout and the busy layer, hands the view
 * model its dialogs as callbacks, and starts the first load. From then on the changed() signal
 * drives redraw(), which updates the header and lets rebuildContent() pick spinner, error, empty
 * card or list. The list builds its tiles in batches as the user scrolls. Clicks launch view model
 * tasks, and those that need an answer first come back here through editCard(), confirmReject() or
 * confirmAcceptAll().
 */
#include "ui/practice/suggested_cards_view.h"

#include "core/base/dialog_task.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/practice/mcp_token_dialog.h"
#include "ui/practice/practice_list.h"
#include "ui/practice/practice_states.h"
#include "ui/practice/suggested_card_tile.h"
#include "ui/practice/suggested_cards_icons.h"
#include "ui/practice/suggested_cards_view_model.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace suggested_cards_detail {

// The tiles of the list, built in order as the viewport comes near the last
// one built; a placeholder of the estimated height of the others keeps the
// views below the list (and the scroll bar) about where they will be.
class LazyTiles final : public QWidget {
 public:
  using Build = std::function<SuggestedCardTile*(const AISuggestedCard&)>;

  // The placeholder has to be in the column before the first fill(), which measures and resizes
  // it. That call builds the first batch at once, so a new list is never empty on screen while it
  // waits for a scroll or resize.
  LazyTiles(QList<AISuggestedCard> cards, QScrollArea* scroll, Build build)
      : m_cards(std::move(cards)), m_scroll(scroll), m_build(std::move(build)) {
    setObjectName(QStringLiteral("suggested-cards-tiles"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kGap);
    m_rest = new QWidget;
    m_rest->setObjectName(QStringLiteral("suggested-cards-rest"));
    m_column->addWidget(m_rest);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    scroll->viewport()->installEventFilter(this);
    fill();
  }

  int built() const { return static_cast<int>(m_tiles.size()); }
  const QList<SuggestedCardTile*>& tiles() const { return m_tiles; }

  // Reaches only the tiles built so far. Those built later take the busy state from the build
  // callback, which asks the view model at that moment.
  void setBusy(bool busy) {
    for (SuggestedCardTile* tile : std::as_const(m_tiles)) tile->setBusy(busy);
  }

  // Builds the next few tiles when the viewport reaches within a screen of
  // the last one built, then looks again once they are laid out.
  void fill() {
    // A list replaced by a newer one is hidden until it is deleted.
    const bool retired = testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden();
    // isHidden() is also true for a widget that was never shown, so the test above asks for an
    // explicit hide as well; otherwise the first batch would never be built.
    if (retired || built() >= m_cards.size()) return;
    const QWidget* viewport = m_scroll->viewport();
    // Not yet placed in the list: the first batch is built regardless.
    const int restTop = viewport->isAncestorOf(m_rest) ? m_rest->mapTo(viewport, QPoint(0, 0)).y() : 0;
    // restTop is measured from the top of the viewport, so two heights mean one screen below its
    // lower edge. With a viewport of 800 px, building goes on while the placeholder starts at 1600
    // or higher up, including a negative value after a jump past it.
    if (built() > 0 && restTop > 2 * viewport->height()) return;
    // The last batch may be short: 20 cards are built up to 6, 12, 18 and then 20.
    const int end = std::min<int>(static_cast<int>(m_cards.size()), built() + kBatch);
    for (int i = built(); i < end; ++i) {
      SuggestedCardTile* tile = m_build(m_cards.at(i));
      // Tiles hold the layout's indexes from 0 in card order, so inserting at i keeps the
      // placeholder last.
      m_column->insertWidget(i, tile);
      m_tiles.append(tile);
    }
    estimateRest();
    // Queued rather than called directly, so that the event loop can lay out the new tiles and
    // move the placeholder before it is measured again. The chain ends once the placeholder is far
    // enough away or no cards are left, and a pending call is dropped if this widget is destroyed.
    QMetaObject::invokeMethod(
        this, [this] { fill(); }, Qt::QueuedConnection);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A taller viewport can bring the placeholder within reach without any scrolling. The event is
    // only observed, and the base class's result is passed on.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) fill();
    return QWidget::eventFilter(watched, event);
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    fill();
  }

 private:
  static constexpr int kGap = 12;
  static constexpr int kBatch = 6;
  static constexpr int kGuessedTileHeight = 180;

  // Sizes the placeholder for the tiles still to come, from the average height of those already
  // placed. With 20 cards, 6 built and an average of 200, the 14 left take 14 * (200 + 12) - 12 =
  // 2956 px. One gap comes off because 14 tiles have only 13 gaps between them; the gap above the
  // first is the column's own spacing.
  void estimateRest() {
    const int left = static_cast<int>(m_cards.size()) - built();
    int measured = 0;
    int count = 0;
    for (const SuggestedCardTile* tile : std::as_const(m_tiles)) {
      // Only a tile the layout has placed has its real height.
      if (!tile->testAttribute(Qt::WA_Resized) || tile->height() <= 0) continue;
      measured += tile->height();
      ++count;
    }
    // Right after the first batch no tile has been placed yet, so the guess stands in, which also
    // avoids a division by zero.
    const int each = count > 0 ? measured / count : kGuessedTileHeight;
    m_rest->setFixedHeight(left > 0 ? left * (each + kGap) - kGap : 0);
    // Hidden at the end because the column would still put its spacing before a visible widget of
    // height 0.
    m_rest->setVisible(left > 0);
  }

  QList<AISuggestedCard> m_cards;
  QScrollArea* m_scroll;
  Build m_build;
  QVBoxLayout* m_column;
  QWidget* m_rest;
  QList<SuggestedCardTile*> m_tiles;
};

// Black at 12 % with a spinner in the middle, over the whole view; it also
// takes every click while a change runs.
class BusyLayer final : public QWidget {
 public:
  // Starts hidden and belongs to no layout of its parent: redraw() shows it and the view's
  // resizeEvent() gives it its size.
  explicit BusyLayer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("suggested-cards-busy"));
    auto* column = new QVBoxLayout(this);
    auto* spinner = new ProgressRing(40, 4, AppColors::primary());
    column->addWidget(spinner, 0, Qt::AlignCenter);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), AppColors::withOpacity(AppColors::black(), 0.12));
  }
};

}  // namespace suggested_cards_detail

namespace {

using suggested_cards_detail::BusyLayer;
using suggested_cards_detail::LazyTiles;

// Compares the id and the texts that a tile shows, in order. Lists of different lengths are
// unequal, and so are the same cards in another order, since the tiles would then stand wrongly.
bool sameCards(const QList<AISuggestedCard>& a, const QList<AISuggestedCard>& b) {
  return std::equal(
      a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const AISuggestedCard& x, const AISuggestedCard& y) {
        return x.id == y.id && x.frontText == y.frontText && x.backText == y.backText &&
               x.suggestedDeckName == y.suggestedDeckName && x.source == y.source && x.examples == y.examples;
      });
}

// The surface card of the empty state.
class SurfaceCard final : public QWidget {
 public:
  SurfaceCard() = default;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::hairline(), 1));
    painter.setBrush(AppColors::surface());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

// Builds a two-button dialog whose answer is false for Cancel and true for the action button. The
// callers show it and read that value.
AlertDialog* confirmation(const QString& title, const QString& text, const QString& key, const QString& label,
                          const QColor& background) {
  auto* content = new TextView(text, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  content->setWordWrap(true);
  auto* dialog = new AlertDialog(
      {.title = title,
       .content = content,
       .actions = {{.key = QStringLiteral("suggested-dialog-cancel"),
                    .label = QStringLiteral("Cancel"),
                    .value = false},
                   {.key = key, .label = label, .value = true, .isPrimary = true, .background = background}},
       .contentWidth = 360});
  return dialog;
}

}  // namespace

// Only the count callback is moved out of args here, so args.trailing is still intact for the loop
// below.
SuggestedCardsView::SuggestedCardsView(SuggestedCardsViewArgs args, QWidget* parent)
    : QWidget(parent), m_vm(new SuggestedCardsViewModel(std::move(args.onPendingCountChanged), this)) {
  ensureSuggestedCardsIcons();
  setObjectName(QStringLiteral("suggested-cards"));
  auto* content = new QWidget;
  m_column = new QVBoxLayout(content);
  m_column->setSpacing(0);
  // Provisional margins; showEvent() replaces them with ones that allow for the navigation.
  m_column->setContentsMargins(16, 16, 16, 16);
  m_column->addWidget(buildHeader());
  m_column->addSpacing(12);
  m_content = new QVBoxLayout;
  m_content->setContentsMargins(0, 0, 0, 0);
  m_column->addLayout(m_content);
  // The trailing widgets sit beside m_content, not in it, so clearing the content on a rebuild
  // leaves them alone.
  for (QWidget* trailing : std::as_const(args.trailing)) m_column->addWidget(trailing);
  m_column->addStretch(1);
  m_scroll = practiceScrollList(QStringLiteral("suggested-cards-view"), content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_scroll);
  m_busyLayer = new BusyLayer(this);

  // Callbacks and connections come before start(), so that the first load's signals already find a
  // listener. The scroll area, header and busy layer must exist by then too, because redraw() uses
  // all of them.
  SuggestedCardsSeams seams;
  seams.editCard = [this](AISuggestedCard card) { return editCard(std::move(card)); };
  seams.confirmReject = [this](AISuggestedCard card) { return confirmReject(std::move(card)); };
  seams.confirmAcceptAll = [this](int count) { return confirmAcceptAll(count); };
  seams.openTokenManager = [this] { m_vm->launch(showMcpTokenDialog(this), QStringLiteral("links dialog")); };
  m_vm->setSeams(std::move(seams));
  connect(m_vm, &SuggestedCardsViewModel::changed, this, &SuggestedCardsView::redraw);
  connect(m_vm, &SuggestedCardsViewModel::noticeRequested, this,
          [this](const QString& message) { GlassNotification::show(this, message); });
  m_vm->start();
  // Draws the current state directly too. If a signal has already done so, rebuildContent() finds
  // nothing changed, or builds an error card anew.
  redraw();
}

SuggestedCardsView::~SuggestedCardsView() = default;

// m_tiles is null while the spinner, error or empty card is shown, which counts as 0 tiles.
int SuggestedCardsView::builtTileCount() const { return m_tiles ? m_tiles->built() : 0; }

// Creates the subtitle, refresh and accept-all widgets that redraw() updates without null checks,
// so it has to run before the first redraw. The subtitle stays empty until then.
QWidget* SuggestedCardsView::buildHeader() {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("suggested-cards-header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new TextView(QStringLiteral("AI suggestions"), TextStyles::titleMedium().bold().primary());
  title->setObjectName(QStringLiteral("suggested-cards-title"));
  texts->addWidget(title);
  m_subtitle = new TextView(QString(), TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  m_subtitle->setObjectName(QStringLiteral("suggested-cards-subtitle"));
  texts->addWidget(m_subtitle);
  row->addLayout(texts, 1);

  m_refresh = new IconButton(QStringLiteral("round/refresh"), QStringLiteral("Refresh"));
  m_refresh->setObjectName(QStringLiteral("suggested-cards-refresh"));
  connect(m_refresh, &IconButton::clicked, this,
          [this] { m_vm->launch(m_vm->_loadCards(), QStringLiteral("refresh")); });
  row->addWidget(m_refresh, 0, Qt::AlignVCenter);
  auto* connectChat = new IconButton(QStringLiteral("round/hub"), QStringLiteral("Connect AI chat (MCP)"));
  connectChat->setObjectName(QStringLiteral("suggested-cards-connect"));
  connect(connectChat, &IconButton::clicked, this, [this] { m_vm->_openTokenManager(); });
  row->addWidget(connectChat, 0, Qt::AlignVCenter);

  // The tonal filled button: the primary container's fill.
  m_acceptAll = new StyledButton(AppTheme::primaryButtonStyle().withBackground(AppColors::primaryContainer()),
                                 QStringLiteral("Accept all"));
  m_acceptAll->setObjectName(QStringLiteral("suggested-cards-accept-all"));
  m_acceptAll->setIconName(QStringLiteral("round/done_all"), 18);
  connect(m_acceptAll, &QAbstractButton::clicked, this,
          [this] { m_vm->launch(m_vm->_acceptAll(), QStringLiteral("accept all")); });
  row->addWidget(m_acceptAll, 0, Qt::AlignVCenter);
  return header;
}

// Brings the whole view in line with the view model. It runs on each changed() signal, so it must
// stay cheap and repeatable when little or nothing has changed.
void SuggestedCardsView::redraw() {
  const int count = static_cast<int>(m_vm->cards().size());
  m_subtitle->setText(SuggestedCardsViewModel::headerSubtitle(count));
  m_refresh->setEnabled(!m_vm->isLoading());
  m_acceptAll->setVisible(count > 0);
  m_acceptAll->setEnabled(!m_vm->isBusy());
  rebuildContent();
  // Comes after rebuildContent(), which may have replaced the tiles or kept the old ones, whose
  // buttons still have the previous busy state.
  if (m_tiles) m_tiles->setBusy(m_vm->isBusy());
  m_busyLayer->setVisible(m_vm->isBusy());
  // Raised each time, so that a sibling created after the layer does not cover it.
  if (m_vm->isBusy()) m_busyLayer->raise();
}

void SuggestedCardsView::rebuildContent() {
  Shown shown = Shown::list;
  // The order is a priority: loading hides an earlier error or list, an error hides cards from an
  // earlier load, and only then does the number of cards count.
  if (m_vm->isLoading()) {
    shown = Shown::loading;
  } else if (m_vm->errorText()) {
    shown = Shown::error;
  } else if (m_vm->cards().isEmpty()) {
    shown = Shown::empty;
  }
  // The error's text can change between two failed loads; a list is built
  // again only when its cards changed.
  if (shown == m_shown && shown != Shown::error) {
    // Starting an accept, for example, signals a busy change with the same cards: the tiles and
    // the scroll position stay, and redraw() only disables the buttons.
    if (shown != Shown::list || sameCards(m_shownCards, m_vm->cards())) return;
  }
  m_shown = shown;
  clearPracticeLayout(m_content);
  // Set to null by hand because the old list may live on for a while after the layout is cleared,
  // and the QPointer would point to it until then.
  m_tiles = nullptr;
  m_shownCards.clear();
  switch (shown) {
    // The value before the first build only. The choice above never yields it, so the first call
    // always gets past the early return.
    case Shown::none:
    case Shown::loading: {
      auto* spinner = new ProgressRing(36, 3.5, AppColors::primary());
      spinner->setObjectName(QStringLiteral("suggested-cards-spinner"));
      m_content->addSpacing(48);
      m_content->addWidget(spinner, 0, Qt::AlignHCenter);
      m_content->addSpacing(48);
      return;
    }
    case Shown::error:
      m_content->addWidget(buildErrorCard(*m_vm->errorText()));
      return;
    case Shown::empty:
      m_content->addWidget(buildEmptyCard());
      return;
    case Shown::list:
      break;
  }
  // Kept to compare with the next signal's cards; in the other states it stays empty.
  m_shownCards = m_vm->cards();
  // Called by the list whenever it reaches a new card, possibly long after this method has
  // returned. Each action therefore holds its own copy of the card, so a click acts on the
  // suggestion the tile shows even if the view model's list has changed since.
  const auto build = [this](const AISuggestedCard& card) {
    SuggestedCardTileActions actions;
    actions.onAccept = [this, card] { m_vm->launch(m_vm->_accept(card), QStringLiteral("accept")); };
    actions.onEdit = [this, card] {
      m_vm->launch(m_vm->_editAndAccept(card), QStringLiteral("edit and accept"));
    };
    actions.onReject = [this, card] { m_vm->launch(m_vm->_reject(card), QStringLiteral("reject")); };
    return new SuggestedCardTile(card, m_vm->isBusy(), std::move(actions));
  };
  auto* tiles = new LazyTiles(m_shownCards, m_scroll, build);
  m_tiles = tiles;
  m_content->addWidget(tiles);
}

QWidget* SuggestedCardsView::buildErrorCard(const QString& message) {
  auto* card =
      new InlineError(message, [this] { m_vm->launch(m_vm->_loadCards(), QStringLiteral("retry")); });
  card->setObjectName(QStringLiteral("suggested-cards-error"));
  // The retry button belongs to InlineError and is found by its object name; without a match the
  // card simply keeps its look.
  if (auto* retry = card->findChild<StyledButton*>(QStringLiteral("practice-inline-error-retry")))
    retry->setIconName(QStringLiteral("round/refresh"), 18);
  return card;
}

QWidget* SuggestedCardsView::buildEmptyCard() {
  auto* card = new SurfaceCard;
  card->setObjectName(QStringLiteral("suggested-cards-empty"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(new IconView(QStringLiteral("round/auto_awesome"), AppColors::disabled(), 24), 0,
                 Qt::AlignVCenter);
  row->addWidget(
      new TextView(QStringLiteral("No pending AI suggestions."), TextStyles::titleSmall().primary()), 1,
      Qt::AlignVCenter);
  column->addLayout(row);
  auto* explanation =
      new TextView(QStringLiteral("Chat with a connected AI (ChatGPT, Claude, …) and it can propose "
                                  "flashcards for you to review here."),
                   TextStyles::bodySmall().withSize(12.5).withColor(AppColors::secondaryText()));
  explanation->setWordWrap(true);
  column->addWidget(explanation);
  auto* connectChat =
      new StyledButton(AppTheme::secondaryButtonStyle(), QStringLiteral("Connect an AI chat"));
  connectChat->setObjectName(QStringLiteral("suggested-cards-empty-connect"));
  connectChat->setIconName(QStringLiteral("round/hub"), 18);
  connect(connectChat, &QAbstractButton::clicked, this, [this] { m_vm->_openTokenManager(); });
  column->addWidget(connectChat, 0, Qt::AlignLeft);
  return card;
}

void SuggestedCardsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the busy layer, so it would keep its old size and leave part of the view
  // uncovered without this.
  m_busyLayer->setGeometry(rect());
}

void SuggestedCardsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The floating navigation's inset is known once the view is in the shell.
  m_column->setContentsMargins(mainNavigationScrollPadding(this, QMargins(16, 16, 16, 16)));
}

// Shows the edit dialog and returns the texts as typed, without trimming or checking them. The
// card is taken by value because the coroutine is suspended while the dialog is open, when a
// reference to the caller's card might no longer be valid.
DialogTask<std::optional<EditedCardTexts>> SuggestedCardsView::editCard(AISuggestedCard card) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  AppTextField::Options front;
  front.label = QStringLiteral("Front");
  front.minLines = 1;
  front.maxLines = 2;
  auto* frontField = new AppTextField(front);
  frontField->setObjectName(QStringLiteral("suggested-edit-front"));
  frontField->setText(card.frontText);
  AppTextField::Options back;
  back.label = QStringLiteral("Back");
  back.minLines = 1;
  back.maxLines = 3;
  auto* backField = new AppTextField(back);
  backField->setObjectName(QStringLiteral("suggested-edit-back"));
  backField->setText(card.backText);
  column->addWidget(frontField);
  column->addWidget(backField);

  AppDialog::Params params;
  params.title = QStringLiteral("Edit before accepting");
  params.icon = QStringLiteral("round/edit");
  params.child = body;
  params.dismissible = true;
  params.scrollable = false;
  params.width = 480;
  auto* dialog = new AppDialog(std::move(params));
  dialog->setObjectName(QStringLiteral("suggested-edit-dialog"));
  // The texts are read when "Accept" closes the dialog, while its fields exist.
  auto texts = std::make_shared<std::optional<EditedCardTexts>>();
  // The button's callback and this coroutine share the holder, so the texts outlast the dialog and
  // its fields. They are stored before the dialog is closed with true, so a true answer implies
  // that they are set.
  dialog->setActions({{.key = QStringLiteral("suggested-edit-cancel"),
                       .label = QStringLiteral("Cancel"),
                       .onPressed = [dialog] { closeAppDialog(dialog, false); }},
                      {.key = QStringLiteral("suggested-edit-accept"),
                       .label = QStringLiteral("Accept"),
                       .icon = QStringLiteral("round/check"),
                       .onPressed =
                           [dialog, frontField, backField, texts] {
                             *texts = EditedCardTexts{frontField->text(), backField->text()};
                             closeAppDialog(dialog, true);
                           },
                       .isPrimary = true}});
  auto showing = showAppDialog<bool>(this, dialog);
  const std::optional<bool> answer = co_await showing;
  // Cancel answers false, and a dialog closed without an answer gives an empty optional; both mean
  // that nothing is accepted.
  if (!answer.value_or(false)) co_return std::nullopt;
  co_return *texts;
}

// Returns true only for the Reject button. The front text is quoted in the question: a front of
// Haus reads "Haus" will be discarded.
DialogTask<bool> SuggestedCardsView::confirmReject(AISuggestedCard card) {
  AlertDialog* dialog = confirmation(
      QStringLiteral("Reject card?"), u'"' + card.frontText + QStringLiteral("\" will be discarded."),
      QStringLiteral("suggested-dialog-reject"), QStringLiteral("Reject"), AppColors::error());
  auto showing = showAlertDialog(this, dialog);
  const QVariant answer = co_await showing;
  // An invalid QVariant means that no button gave an answer, which counts as a no.
  co_return answer.isValid() && answer.toBool();
}

// The count is that of the ids the view model collected just before asking. A refresh while the
// dialog is open changes neither this number nor the cards that a yes accepts.
DialogTask<bool> SuggestedCardsView::confirmAcceptAll(int count) {
  AlertDialog* dialog =
      confirmation(QStringLiteral("Accept all ") + QString::number(count) + QStringLiteral(" cards?"),
                   QStringLiteral("Every pending suggestion will be added to its deck."),
                   QStringLiteral("suggested-dialog-accept-all"), QStringLiteral("Accept all"),
                   AppTheme::primaryButtonStyle().background);
  auto showing = showAlertDialog(this, dialog);
  const QVariant answer = co_await showing;
  co_return answer.isValid() && answer.toBool();
}
