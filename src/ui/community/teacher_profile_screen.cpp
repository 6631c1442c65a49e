/*
 * Shows a teacher's profile page by switching a stack between a spinner, a retry page and a grid
 * of collection cards. The view model holds the state: its changed signal leads to redraw, which
 * picks the page and, for a new answer, rebuilds the grid's header and cards. Clicks go to the
 * view model, and navigation and notices come back from it as signals. The insets depend on the
 * screen's size, so they are applied again on resize and on show while the grid is the current
 * page.
 */
#include "ui/community/teacher_profile_screen.h"

#include "core/routing/nav_sections.h"
#include "core/routing/router.h"
#include "ui/community/community_icons.h"
#include "ui/community/teacher_profile_view_model.h"
#include "ui/community/teacher_profile_views.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/responsive.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The spaces above and below the collections heading, and the least height the empty text may be
// given.
constexpr int kHeadingGap = 32;
constexpr int kHeadingBelow = 16;
constexpr int kEmptyMinHeight = 160;
}  // namespace

TeacherProfileScreen::TeacherProfileScreen(QString teacherId, QWidget* parent)
    : QWidget(parent), m_vm(new TeacherProfileViewModel(std::move(teacherId), this)) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("teacher-profile-screen"));
  m_stack = new QStackedWidget;
  m_loading = buildLoading();
  m_failure = buildFailure();
  m_grid = new CardGrid;
  m_grid->setObjectName(QStringLiteral("teacher-profile-grid"));
  m_grid->setPullEnabled(false);
  m_grid->setCellHeight(kCardHeight);
  m_grid->setSpacing(kGridGap);
  m_grid->setColumnRule([](int width) { return columnCountForMaxWidth(width, kMaxColumnWidth, kGridGap); });
  m_grid->setCellBuilder([this](int index) { return _collectionCard(index); });
  for (QWidget* page : {m_loading, m_failure, static_cast<QWidget*>(m_grid)}) m_stack->addWidget(page);

  m_breadcrumbHost = new QWidget;
  m_breadcrumbHost->setObjectName(QStringLiteral("teacher-profile-breadcrumb-host"));
  m_breadcrumbRow = new QHBoxLayout(m_breadcrumbHost);
  m_breadcrumbRow->setContentsMargins(0, 0, 0, 0);
  // Needs m_breadcrumbRow, and fills the host before the frame receives it.
  rebuildTitle();

  DesktopLayoutParams params;
  params.body = m_stack;
  params.title = m_vm->title();
  params.showBackButton = true;
  params.bodyInsets = QMargins();
  params.breadcrumb = m_breadcrumbHost;
  m_frame = new DesktopLayout(std::move(params), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);

  connect(m_vm, &TeacherProfileViewModel::changed, this, &TeacherProfileScreen::redraw);
  // The router is looked up at the time of the request, not at construction, when the screen may
  // not yet have its place in the widget tree. Without a router the request is dropped.
  connect(m_vm, &TeacherProfileViewModel::navigationRequested, this, [this](const QString& location) {
    if (Router* router = Router::of(this)) router->push(location);
  });
  connect(m_vm, &TeacherProfileViewModel::noticeRequested, this,
          [this](const QString& text) { GlassNotification::show(this, text, GlassNotificationType::info); });
  // Started after the signals are connected, so that a change or notice sent during the call is
  // not missed. The redraw that follows shows the current state even if no signal has come yet.
  m_vm->load();
  redraw();
}

TeacherProfileScreen::~TeacherProfileScreen() = default;

QWidget* TeacherProfileScreen::buildLoading() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("teacher-profile-loading"));
  auto* ring = new ProgressRing(40, 4, AppColors::primary());
  ring->setObjectName(QStringLiteral("teacher-profile-spinner"));
  (new QVBoxLayout(view))->addWidget(ring, 0, Qt::AlignCenter);
  return view;
}

QWidget* TeacherProfileScreen::buildFailure() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("teacher-profile-failure"));
  auto* retry = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Try again"));
  retry->setObjectName(QStringLiteral("teacher-profile-retry"));
  // Only restarts the load; the page changes when the view model signals and redraw reads the new
  // state.
  connect(retry, &StyledButton::clicked, m_vm, [this] { m_vm->load(); });
  (new QVBoxLayout(view))->addWidget(retry, 0, Qt::AlignCenter);
  return view;
}

QString TeacherProfileScreen::bodyState() const { return m_vm->bodyState(); }

// The title is refreshed in every state. Any state other than "loading" and "failed" counts as
// loaded and builds the body, which needs a profile.
void TeacherProfileScreen::redraw() {
  rebuildTitle();
  const QString state = bodyState();
  if (state == QLatin1String("loading")) {
    m_stack->setCurrentWidget(m_loading);
  } else if (state == QLatin1String("failed")) {
    m_stack->setCurrentWidget(m_failure);
  } else {
    _buildBody();
  }
}

void TeacherProfileScreen::rebuildTitle() {
  const QString title = m_vm->title();
  // The check for an existing breadcrumb lets the first call through even when the title equals
  // the initial m_titleShown.
  if (m_breadcrumb && title == m_titleShown) return;
  m_titleShown = title;
  // Deleting the widget also takes it out of the row's layout, so the new one does not end up
  // beside it. On the first call the pointer is null and the delete does nothing.
  delete m_breadcrumb;
  m_breadcrumb = new SectionBreadcrumb(NavSections::discover(), {NavCrumb{title, {}}});
  m_breadcrumb->setObjectName(QStringLiteral("teacher-profile-breadcrumb"));
  m_breadcrumbRow->addWidget(m_breadcrumb);
}

// m_header is made only in buildPageHeader, so the first loaded answer has to carry a version
// different from the initial m_versionShown; otherwise the membership button would have no header
// to go to.
void TeacherProfileScreen::_buildBody() {
  // A new answer builds the page anew; a change of the busy flag only
  // swaps the membership button.
  if (m_vm->collectionsVersion() != m_versionShown) {
    m_versionShown = m_vm->collectionsVersion();
    m_grid->setHeader(buildPageHeader());
    m_grid->reset(int(m_vm->listedCollections().size()));
  }
  m_header->setMembershipButton(m_vm->_membershipButton());
  applyInsets();
  m_stack->setCurrentWidget(m_grid);
}

// Reads the profile without a check, so it may run only once one is loaded. It also repoints
// m_header, m_available and m_empty at the new views, so its result has to become the grid's
// header.
QWidget* TeacherProfileScreen::buildPageHeader() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("teacher-profile-page-header"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(kSideMargin, kSideMargin, kSideMargin, 0);
  column->setSpacing(0);
  ProfileHeaderPanel::Actions actions;
  actions.onMembership = [this] { m_vm->pressMembershipButton(); };
  actions.onLink = [this](const QUrl& url) { m_vm->openLink(url); };
  m_header = new ProfileHeaderPanel(*m_vm->profile(), std::move(actions));
  column->addWidget(m_header);
  column->addSpacing(kHeadingGap);

  auto* heading = new QHBoxLayout;
  auto* title = new TextView(QStringLiteral("Learning collections"),
                             TextStyles::headlineSmall().withColor(AppColors::white()));
  title->setObjectName(QStringLiteral("teacher-profile-collections-heading"));
  heading->addWidget(title, 1);
  m_available = new TextView(m_vm->availableText(), TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  m_available->setObjectName(QStringLiteral("teacher-profile-available"));
  m_available->setWordWrap(false);
  heading->addWidget(m_available, 0, Qt::AlignVCenter);
  column->addLayout(heading);
  column->addSpacing(kHeadingBelow);

  // Cleared first, so that applyInsets does not touch the empty text of an earlier header when the
  // new one has none.
  m_empty = nullptr;
  if (m_vm->listedCollections().isEmpty()) {
    auto* empty = new TextView(QStringLiteral("No published collections yet."),
                               TextStyles::bodyLarge().withColor(AppColors::secondaryText()));
    empty->setObjectName(QStringLiteral("teacher-profile-empty"));
    empty->setAlignment(Qt::AlignCenter);
    m_empty = empty;
    column->addWidget(m_empty);
  }
  return page;
}

QWidget* TeacherProfileScreen::_collectionCard(int index) {
  const QList<TeacherFolder>& collections = m_vm->listedCollections();
  if (index < 0 || index >= collections.size()) return nullptr;
  // A copy, which the click handler keeps: the card opens the collection it shows even if the view
  // model's list has changed since.
  const TeacherFolder collection = collections.at(index);
  auto* card = new ProfileCollectionCard(collection);
  connect(card, &ProfileCollectionCard::clicked, this, [this, collection] { m_vm->openCollection(collection); });
  return card;
}

// Sets the grid's padding and, when there are no collections, the height of the empty text.
void TeacherProfileScreen::applyInsets() {
  const int bottom = mainNavigationBottomInsetOf(this);
  m_grid->setPadding(QMargins(kSideMargin, 0, kSideMargin, kBottomMargin + bottom));
  if (!m_empty || !m_grid->header()) return;
  // The empty text fills what the view leaves below the heading.
  QWidget* header = m_grid->header();
  // Drops the height set by the previous call before measuring; otherwise the header would include
  // it and the room would come out too small.
  m_empty->setMinimumHeight(0);
  const int rest = header->heightForWidth(m_grid->viewport()->width());
  // With a view 800 high, a header of 420 and 80 for margin and inset together, the room is 300
  // and becomes the minimum height. In a view 600 high only 100 remain, and the floor of 160
  // applies.
  const int room = m_grid->viewport()->height() - rest - kBottomMargin - bottom;
  m_empty->setMinimumHeight(std::max(kEmptyMinHeight, room));
}

void TeacherProfileScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Skipped while another page is up, since _buildBody applies the insets before it brings the
  // grid forward.
  if (m_stack->currentWidget() == m_grid) applyInsets();
}

void TeacherProfileScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The constructor already calls redraw, before the screen is shown, so insets worked out then
  // may not fit the final place and size.
  if (m_stack->currentWidget() == m_grid) applyInsets();
}
