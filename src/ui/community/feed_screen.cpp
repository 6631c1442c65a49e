/*
 * Shows the state of the view model by switching between four pages that are built once and kept
 * in a stack. Each changed() signal leads to _buildBody, which picks the page from bodyState and,
 * when there are posts, refills the grid. Actions on a card go back to the view model through
 * callbacks, and its navigation requests are passed to the router. The wide grid and the narrow
 * list are the same widget with different layout settings.
 */
#include "ui/community/feed_screen.h"

#include "core/routing/nav_sections.h"
#include "core/routing/router.h"
#include "ui/community/feed_view_model.h"
#include "ui/community/post_card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/responsive.h"
#include "ui/theme/text_styles.h"

#include <QStackedWidget>
#include <QVBoxLayout>

// The view model comes first because buildFailure connects to it, and the pages come before the
// changed() connection because _buildBody uses them. As a child of the screen, the view model is
// deleted with it.
FeedScreen::FeedScreen(QWidget* parent) : QWidget(parent), m_vm(new FeedViewModel(this)) {
  setObjectName(QStringLiteral("feed-screen"));
  m_stack = new QStackedWidget;
  m_loading = buildLoading();
  m_failure = buildFailure();
  m_empty = buildEmpty();
  m_grid = new CardGrid;
  m_grid->setObjectName(QStringLiteral("feed-grid"));
  m_grid->setCellHeight(kCardHeight);
  m_grid->refreshIndicator()->setStrokeWidth(2.5);
  m_grid->setCellBuilder([this](int index) { return _buildPostCard(index); });
  // A pull, the retry button and the first load below all run the same loadPosts.
  connect(m_grid, &CardGrid::refreshRequested, m_vm, &FeedViewModel::loadPosts);
  // The cast gives the braced list one element type; without it the type could not be deduced.
  for (QWidget* page : {m_loading, m_failure, m_empty, static_cast<QWidget*>(m_grid)})
    m_stack->addWidget(page);

  DesktopLayoutParams params;
  params.body = m_stack;
  params.title = QStringLiteral("Home");
  params.showBackButton = false;
  // The grid keeps its own margins, so that the cards scroll under them.
  params.bodyInsets = QMargins();
  params.breadcrumb = new SectionBreadcrumb(NavSections::home());
  m_frame = new DesktopLayout(std::move(params), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);

  connect(m_vm, &FeedViewModel::changed, this, &FeedScreen::_buildBody);
  connect(m_vm, &FeedViewModel::navigationRequested, this, [this](const QString& location) {
    // The router is looked up at each request, not once at construction; if none is found, the
    // request is dropped.
    if (Router* router = Router::of(this)) router->push(location);
  });
  // Started after the connections, so that no change of the first load is missed. The direct call
  // below sets the page whatever the load has emitted by then.
  m_vm->loadPosts();
  _buildBody();
}

FeedScreen::~FeedScreen() = default;

QWidget* FeedScreen::buildLoading() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("feed-loading"));
  auto* column = new QVBoxLayout(view);
  auto* ring = new ProgressRing(40, 4, AppColors::primary());
  ring->setObjectName(QStringLiteral("feed-spinner"));
  column->addWidget(ring, 0, Qt::AlignCenter);
  return view;
}

// Also sets m_failureText, which stays empty until _buildBody writes the error into it. The
// stretches above and below keep the text and the button in the middle.
QWidget* FeedScreen::buildFailure() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("feed-failure"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addStretch();
  m_failureText = new TextView(QString(), TextStyles::bodyLarge().withColor(AppColors::secondaryText()));
  m_failureText->setObjectName(QStringLiteral("feed-failure-text"));
  m_failureText->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_failureText);
  auto* retry = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Try again"));
  retry->setObjectName(QStringLiteral("feed-retry"));
  connect(retry, &StyledButton::clicked, m_vm, &FeedViewModel::loadPosts);
  m_retry = retry;
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch();
  return view;
}

QWidget* FeedScreen::buildEmpty() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("feed-empty"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 24, 24, 24);
  auto* text = new TextView(QStringLiteral("Subscribe to a creator to see their lessons here."),
                            TextStyles::bodyLarge().withColor(AppColors::secondaryText()));
  text->setObjectName(QStringLiteral("feed-empty-text"));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text, 0, Qt::AlignCenter);
  return view;
}

bool FeedScreen::isWide() const { return !isCompactWidth(this); }

// The order of the checks matters. Loading comes first, so a reload hides the old cards. Failure
// comes before empty, because after a failed first load the list is empty too and the user would
// be told to subscribe instead of seeing the error.
QString FeedScreen::bodyState() const {
  if (m_vm->isLoading()) return QStringLiteral("loading");
  if (m_vm->loadFailure()) return QStringLiteral("failed");
  if (m_vm->posts().isEmpty()) return QStringLiteral("empty");
  return isWide() ? QStringLiteral("grid") : QStringLiteral("list");
}

void FeedScreen::_buildBody() {
  const QString state = bodyState();
  if (state == QLatin1String("loading")) {
    m_stack->setCurrentWidget(m_loading);
  } else if (state == QLatin1String("failed")) {
    // The failure can be dereferenced because bodyState returns "failed" only when one is set.
    m_failureText->setText(QStringLiteral("Could not load posts: ") + *m_vm->loadFailure());
    m_stack->setCurrentWidget(m_failure);
  } else if (state == QLatin1String("empty")) {
    m_stack->setCurrentWidget(m_empty);
  } else {
    // The window may have been resized while another page was showing, and resizeEvent skips the
    // layout then, so it is worked out again before the cards are built.
    applyLayout();
    // Every load replaced the list, so every card is built anew.
    m_grid->reset(int(m_vm->posts().size()));
    m_stack->setCurrentWidget(m_grid);
  }
}

// Each branch sets the same four properties, since one grid serves both layouts; a property set in
// only one of them would keep its old value after the window crosses the width limit.
void FeedScreen::applyLayout() {
  const bool wide = isWide();
  if (wide) {
    m_grid->setColumnRule([](int width) { return columnCountForMaxWidth(width, kMaxColumnWidth, kGridGap); });
    m_grid->setSpacing(kGridGap);
    m_grid->setPadding(mainNavigationScrollPadding(this, QMargins(kGridGap, kGridGap, kGridGap, kGridGap)));
    m_grid->setPullEnabled(false);
  } else {
    m_grid->setColumnRule([](int) { return 1; });
    // The card's 16 of space below it.
    m_grid->setSpacing(kListPadding);
    m_grid->setPadding(
        mainNavigationScrollPadding(this, QMargins(kListPadding, kListPadding, kListPadding, kListPadding)));
    m_grid->setPullEnabled(true);
  }
}

// Returns null for an index outside the current list.
QWidget* FeedScreen::_buildPostCard(int index) {
  if (index < 0 || index >= m_vm->posts().size()) return nullptr;
  const Post& post = m_vm->posts().at(index);
  PostCard::Params params;
  params.post = post;
  // Each callback holds its own copy of the post, because a reload replaces the list that the
  // reference above points into. A like or a save therefore starts from the state the card was
  // built with.
  params.onOpen = [this, post] { m_vm->openPost(post); };
  params.onAuthor = [this, post] { m_vm->openAuthor(post); };
  params.onLike = [this, post] { m_vm->toggleLike(post); };
  params.onSave = [this, post] { m_vm->toggleSave(post); };
  return new PostCard(std::move(params));
}

void FeedScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Crossing the width limit changes columns, spacing, padding and pull without a reset of the
  // grid. The other pages need nothing here.
  if (m_stack->currentWidget() == m_grid) applyLayout();
}

void FeedScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The bottom navigation's inset is known once the shell holds the page.
  if (m_stack->currentWidget() == m_grid) applyLayout();
}
