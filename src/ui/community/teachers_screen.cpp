/*
 * Shows a searchable grid of collections, with separate pages for loading, failure and an empty
 * result. The four pages are built once and kept in a stack; on each changed() from the view
 * model, _buildResults picks one by bodyState() and refreshes its content. Typing in the search
 * field, retrying and pressing a card go to the view model, and the outcome comes back through its
 * signals. The cards are built by index from the view model's current list and replaced only when
 * its version number moves on.
 */
#include "ui/community/teachers_screen.h"

#include "core/routing/nav_sections.h"
#include "core/routing/router.h"
#include "ui/community/collection_card.h"
#include "ui/community/community_icons.h"
#include "ui/community/teachers_view_model.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/expandable_search_field.h"
#include "ui/kit/icon_view.h"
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

#include <QApplication>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

TeachersScreen::TeachersScreen(QWidget* parent) : QWidget(parent), m_vm(new TeachersViewModel(this)) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("teachers-screen"));
  // The fields and pages come before the signals are connected, since _buildResults uses the
  // search field, the stack and its pages without testing them for null.
  m_search = _buildSearchField();
  m_stack = new QStackedWidget;
  m_loading = buildLoading();
  m_failure = buildFailure();
  m_empty = buildEmpty();
  m_results = buildResultsPage();
  for (QWidget* page : {m_loading, m_failure, m_empty, m_results}) m_stack->addWidget(page);

  DesktopLayoutParams params;
  params.body = m_stack;
  params.title = QStringLiteral("Discover");
  params.showBackButton = true;
  // The grid reaches the edges; only the bottom navigation's inset stays clear.
  params.bodyInsets = QMargins();
  params.breadcrumb = new SectionBreadcrumb(NavSections::discover());
  params.searchField = m_search;
  m_frame = new DesktopLayout(std::move(params), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);

  installShortcuts();
  // Connected before loadCollections() so that a signal sent while that call still runs is not
  // missed. The direct _buildResults() call at the end draws the first state even when no signal
  // came.
  connect(m_vm, &TeachersViewModel::changed, this, &TeachersScreen::_buildResults);
  connect(m_vm, &TeachersViewModel::navigationRequested, this, [this](const QString& location) {
    // The router is looked up at the moment of navigation; when there is none, the request is
    // dropped.
    if (Router* router = Router::of(this)) router->push(location);
  });
  m_vm->loadCollections();
  _buildResults();
}

TeachersScreen::~TeachersScreen() = default;

ExpandableSearchField* TeachersScreen::_buildSearchField() {
  ExpandableSearchField::Params params;
  params.hintText = QStringLiteral("Search collections or teachers");
  // Only the starting value: _buildResults sets it from the view model, first at the end of the
  // constructor.
  params.isLoading = true;
  params.showShortcutHint = true;
  params.height = 40;
  params.startsOpen = true;
  auto* field = new ExpandableSearchField(params);
  field->setObjectName(QStringLiteral("teachers-search-field"));
  connect(field, &ExpandableSearchField::changed, m_vm, &TeachersViewModel::_onSearchChanged);
  connect(field, &ExpandableSearchField::submitted, m_vm, &TeachersViewModel::_onSearchSubmitted);
  connect(field, &ExpandableSearchField::cleared, m_vm, &TeachersViewModel::onSearchCleared);
  return field;
}

void TeachersScreen::installShortcuts() {
  // A text field takes "/" as a character before a shortcut sees it, so "/"
  // focuses the search only outside text fields. The keys count while the
  // focus is within the screen, or nowhere (as after the field collapsed).
  const QList<QKeySequence> keys = {QKeySequence(Qt::Key_Slash), QKeySequence(Qt::CTRL | Qt::Key_K),
                                    QKeySequence(Qt::META | Qt::Key_K)};
  for (const QKeySequence& key : keys) {
    auto* shortcut = new QShortcut(key, this);
    // The window context lets the keys fire wherever the focus is in the window. The handler then
    // narrows this down: with the focus in a widget outside this screen, nothing happens.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
      QWidget* focus = QApplication::focusWidget();
      if (!focus || isAncestorOf(focus)) _focusSearch();
    });
  }
}

void TeachersScreen::_focusSearch() {
  // While the field is not visible, for instance because the screen is hidden, the shortcut must
  // not open it.
  if (!m_search->isVisible()) return;
  m_search->expand();
}

QWidget* TeachersScreen::buildLoading() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("teachers-loading"));
  auto* ring = new ProgressRing(40, 4, AppColors::primary());
  ring->setObjectName(QStringLiteral("teachers-spinner"));
  (new QVBoxLayout(view))->addWidget(ring, 0, Qt::AlignCenter);
  return view;
}

QWidget* TeachersScreen::buildFailure() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("teachers-failure"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  // This stretch and the one at the end share the spare height, which keeps the icon, text and
  // button together in the middle.
  column->addStretch();
  column->addWidget(new IconView(QStringLiteral("cloud_off"), AppColors::secondaryText(), 42), 0,
                    Qt::AlignHCenter);
  auto* text = new TextView(QStringLiteral("Could not load collections."),
                            TextStyles::bodyLarge().withColor(AppColors::white()));
  text->setObjectName(QStringLiteral("teachers-failure-text"));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  auto* retry = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Try again"));
  retry->setObjectName(QStringLiteral("teachers-retry"));
  // The button changes nothing on the screen itself; the page switches once the view model reports
  // its new state.
  connect(retry, &StyledButton::clicked, m_vm, &TeachersViewModel::retry);
  m_retry = retry;
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch();
  return view;
}

QWidget* TeachersScreen::buildEmpty() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("teachers-empty"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 24, 24, 24);
  // Left blank here, because _buildResults sets the text just before it shows this page.
  m_emptyText = new TextView(QString(), TextStyles::bodyLarge().withColor(AppColors::secondaryText()));
  m_emptyText->setObjectName(QStringLiteral("teachers-empty-text"));
  m_emptyText->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_emptyText, 0, Qt::AlignCenter);
  return view;
}

QWidget* TeachersScreen::buildResultsPage() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("teachers-results"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_resultLine =
      new TextView(QString(), TextStyles::bodySmall().withSize(13).withColor(AppColors::secondaryText()));
  m_resultLine->setObjectName(QStringLiteral("teachers-result-line"));
  m_resultLine->setMaxLines(1);
  // The line has a row widget of its own so that hiding the row also removes its margins of 12
  // above and 10 below; hiding the text alone would leave them as a gap.
  m_resultRow = new QWidget;
  auto* lineRow = new QVBoxLayout(m_resultRow);
  lineRow->setContentsMargins(16, 12, 16, 10);
  lineRow->addWidget(m_resultLine);
  column->addWidget(m_resultRow);
  m_grid = new CardGrid;
  m_grid->setObjectName(QStringLiteral("teachers-grid"));
  m_grid->setPullEnabled(false);
  // Only the index is passed on. The collection is read when the cell is built, so the grid holds
  // no copy of the list.
  m_grid->setCellBuilder([this](int index) { return _buildCard(index); });
  // The stretch factor gives the grid all the height that the result line leaves.
  column->addWidget(m_grid, 1);
  return view;
}

QString TeachersScreen::bodyState() const { return m_vm->bodyState(); }

// Brings the whole screen in line with the view model. It keeps no record of the previous state,
// so it can be called at any time and repeated.
void TeachersScreen::_buildResults() {
  // Done before the state is looked at, so the field shows a running search on whichever page is
  // up.
  m_search->setLoading(m_vm->isLoading());
  const QString state = bodyState();
  if (state == QLatin1String("loading")) {
    m_stack->setCurrentWidget(m_loading);
  } else if (state == QLatin1String("failed")) {
    m_stack->setCurrentWidget(m_failure);
  } else if (state == QLatin1String("empty")) {
    m_emptyText->setText(m_vm->emptyText());
    m_stack->setCurrentWidget(m_empty);
  } else {
    // No line is different from an empty one: without a value the whole row is hidden and the grid
    // moves up.
    const std::optional<QString> line = m_vm->resultLine();
    m_resultLine->setText(line.value_or(QString()));
    m_resultRow->setVisible(line.has_value());
    // The grid is set up before its page is brought to the front, so the page does not appear with
    // the previous cards.
    _buildGrid();
    m_stack->setCurrentWidget(m_results);
  }
}

void TeachersScreen::_buildGrid() {
  // Columns follow the window's width, not the grid's.
  m_grid->setColumnRule([this](int) { return gridColumnCount(window()->width()); });
  m_grid->setAspectRatio(kCellRatio);
  m_grid->setSpacing(0);
  // Read again on each pass, because the inset can change after the screen was built.
  m_grid->setPadding(mainNavigationScrollPadding(this, QMargins()));
  // Typing redraws the texts only; the cards change with a search's answer.
  if (m_gridVersion != m_vm->collectionsVersion()) {
    // Remembering the version lets a resize or a show pass through here without resetting the
    // grid.
    m_gridVersion = m_vm->collectionsVersion();
    m_grid->reset(int(m_vm->collections().size()));
  }
}

QWidget* TeachersScreen::_buildCard(int index) {
  // The index is checked against the list as it is now, which may be shorter than when the grid
  // was reset. Without a collection there is no card.
  if (index < 0 || index >= m_vm->collections().size()) return nullptr;
  const TeacherFolder& collection = m_vm->collections().at(index);
  auto* card = new CollectionCard(collection);
  // The lambda takes its own copy of the collection. The reference points into the view model's
  // list, which a later search may replace while the card still exists.
  connect(card, &CollectionCard::clicked, this, [this, collection] { m_vm->openCollection(collection); });
  return card;
}

void TeachersScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The other pages have no columns to work out. If the window changes size while one of them is
  // up, the next switch to the results runs _buildGrid anyway.
  if (m_stack->currentWidget() == m_results) _buildGrid();
}

void TeachersScreen::showEvent(QShowEvent* event) {
  // Showing can come long after the constructor, so the grid's padding and columns are worked out
  // again here.
  QWidget::showEvent(event);
  // The bottom navigation's inset is known once the shell holds the page.
  if (m_stack->currentWidget() == m_results) _buildGrid();
}
