/*
 * Shows one of five pages in a stacked widget, chosen from the state of the view model, which does
 * the loading and decides where a tap leads. The constructor builds the pages, connects the
 * signals and starts the load; from then on each changed signal runs redraw(), which renews the
 * breadcrumb and switches the page. The grid is filled when it becomes the current page, and the
 * folder content is built once and then kept. The parts that depend on the window or the shell,
 * such as padding, bottom inset and the side panel, are worked out again on resize or show.
 */
#include "ui/community/teacher_content_screen.h"

#include "core/routing/nav_sections.h"
#include "core/routing/router.h"
#include "ui/community/community_icons.h"
#include "ui/community/teacher_content_view_model.h"
#include "ui/community/teacher_content_views.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/library/library_embedded_views.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/responsive.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

// The view model is a child of the screen and is destroyed with it.
TeacherContentScreen::TeacherContentScreen(QString teacherId, std::optional<QString> folderId,
                                           QWidget* parent)
    : QWidget(parent), m_vm(new TeacherContentViewModel(std::move(teacherId), std::move(folderId), this)) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("teacher-content-screen"));
  m_stack = new QStackedWidget;
  m_loading = buildLoading();
  m_failure = buildFailure();
  m_emptyList = buildEmptyList();
  m_grid = new CardGrid;
  m_grid->setObjectName(QStringLiteral("teacher-folders-grid"));
  m_grid->setPullEnabled(false);
  m_grid->setCellHeight(kCardHeight);
  m_grid->setSpacing(kGridGap);
  m_grid->setColumnRule(
      [](int width) { return columnCountForMaxWidth(width - 2 * kGridPadding, kMaxColumnWidth, kGridGap); });
  m_grid->setCellBuilder([this](int index) { return _folderCard(index); });
  m_content = new QWidget;
  m_content->setObjectName(QStringLiteral("teacher-folder-page"));
  auto* row = new QHBoxLayout(m_content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The first page added to a QStackedWidget becomes the current one, so the loading page comes
  // first. The stack also takes ownership of the pages.
  for (QWidget* page : {m_loading, m_failure, m_emptyList, static_cast<QWidget*>(m_grid), m_content})
    m_stack->addWidget(page);

  // The frame gets this host and keeps it, while rebuildBreadcrumb() replaces the breadcrumb
  // inside it. It has to be made before the frame's parameters are filled.
  m_breadcrumbHost = new QWidget;
  m_breadcrumbHost->setObjectName(QStringLiteral("teacher-breadcrumb-host"));
  m_breadcrumbRow = new QHBoxLayout(m_breadcrumbHost);
  m_breadcrumbRow->setContentsMargins(0, 0, 0, 0);
  rebuildBreadcrumb();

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

  // The signals are connected before load() so that nothing emitted during the load is missed. The
  // redraw() at the end shows the current state even if no signal has come yet.
  connect(m_vm, &TeacherContentViewModel::changed, this, &TeacherContentScreen::redraw);
  connect(m_vm, &TeacherContentViewModel::navigationRequested, this, [this](const QString& location) {
    // With no router found for this widget the request is dropped.
    if (Router* router = Router::of(this)) router->push(location);
  });
  connect(m_vm, &TeacherContentViewModel::noticeRequested, this,
          [this](const QString& text) { GlassNotification::show(this, text, GlassNotificationType::info); });
  m_vm->load();
  redraw();
}

TeacherContentScreen::~TeacherContentScreen() = default;

QWidget* TeacherContentScreen::buildLoading() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("teacher-content-loading"));
  auto* ring = new ProgressRing(40, 4, AppColors::primary());
  ring->setObjectName(QStringLiteral("teacher-content-spinner"));
  (new QVBoxLayout(view))->addWidget(ring, 0, Qt::AlignCenter);
  return view;
}

QWidget* TeacherContentScreen::buildFailure() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("teacher-content-failure"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 24, 24, 24);
  // Left empty here; redraw() sets the text just before it shows the page.
  m_failureText = new TextView(QString(), TextStyles::bodyLarge().withColor(AppColors::secondaryText()));
  m_failureText->setObjectName(QStringLiteral("teacher-content-failure-text"));
  m_failureText->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_failureText, 0, Qt::AlignCenter);
  return view;
}

QWidget* TeacherContentScreen::buildEmptyList() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("teacher-folders-empty"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 24, 24, 24);
  auto* text = new TextView(QStringLiteral("This creator has no published collections yet."),
                            TextStyles::bodyLarge().withColor(AppColors::secondaryText()));
  text->setObjectName(QStringLiteral("teacher-folders-empty-text"));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text, 0, Qt::AlignCenter);
  return view;
}

// Splits the view model's "list" in two. Only collections without a parent count, so a teacher
// whose collections all have one still gets "list-empty".
QString TeacherContentScreen::bodyState() const {
  const QString state = m_vm->bodyState();
  if (state == QLatin1String("list") && m_vm->topLevelCollections().isEmpty())
    return QStringLiteral("list-empty");
  return state;
}

void TeacherContentScreen::redraw() {
  rebuildBreadcrumb();
  const QString state = bodyState();
  if (state == QLatin1String("loading")) {
    m_stack->setCurrentWidget(m_loading);
  } else if (state == QLatin1String("failed")) {
    m_failureText->setText(m_vm->failureText());
    m_stack->setCurrentWidget(m_failure);
  } else if (state == QLatin1String("list-empty")) {
    m_stack->setCurrentWidget(m_emptyList);
  } else if (state == QLatin1String("list")) {
    _buildFolderList();
  } else {
    // What remains is "content", which the view model reports only with a folder id, after a load
    // that ended without failure.
    _buildFolderContent();
  }
}

// Runs on every redraw but replaces the widget only when one of the two texts has changed. Before
// the load the texts are "Creator" and "Collections"; once the profile is there, the first becomes
// the teacher's name.
void TeacherContentScreen::rebuildBreadcrumb() {
  const QString teacher = m_vm->teacherCrumb();
  const QString collection = m_vm->collectionCrumb();
  // The line break keeps the two texts apart in the key: without it "ab" with "c" would look the
  // same as "a" with "bc".
  const QString shown = teacher + QLatin1Char('\n') + collection;
  if (m_breadcrumb && shown == m_crumbsShown) return;
  m_crumbsShown = shown;
  // Only the teacher crumb has an action; the collection crumb stands for the current page.
  QList<NavCrumb> crumbs{NavCrumb{teacher, [this] { m_vm->openTeacher(); }}, NavCrumb{collection, {}}};
  // Deleting the widget also takes it out of the row. On the first run the pointer is null and the
  // delete does nothing.
  delete m_breadcrumb;
  m_breadcrumb = new SectionBreadcrumb(NavSections::discover(), crumbs);
  m_breadcrumb->setObjectName(QStringLiteral("teacher-breadcrumb"));
  m_breadcrumbRow->addWidget(m_breadcrumb);
}

// The padding is renewed on each call, but the grid is reset only when it is not yet the current
// page. A later redraw or show therefore leaves the existing cards alone.
void TeacherContentScreen::_buildFolderList() {
  m_grid->setPadding(
      mainNavigationScrollPadding(this, QMargins(kGridPadding, kGridPadding, kGridPadding, kGridPadding)));
  if (m_stack->currentWidget() != m_grid) {
    m_folderCards.clear();
    m_grid->reset(int(m_vm->topLevelCollections().size()));
    m_stack->setCurrentWidget(m_grid);
  }
}

QWidget* TeacherContentScreen::_folderCard(int index) {
  const QList<TeacherFolder> collections = m_vm->topLevelCollections();
  // The index refers to the filtered list of top-level collections, the same one whose size was
  // given to reset(). An index outside it yields no card.
  if (index < 0 || index >= collections.size()) return nullptr;
  const TeacherFolder collection = collections.at(index);
  auto* card = new TeacherFolderCard(collection);
  // The lambda holds its own copy of the collection, so a click does not depend on the index or
  // the list any more.
  connect(card, &TeacherFolderCard::clicked, this, [this, collection] { m_vm->openCollection(collection); });
  return card;
}

// The first call builds the list from the view model's values at that moment. Later calls only
// bring the page forward and adapt the width, so a value that changes afterwards does not reach
// the list through here.
void TeacherContentScreen::_buildFolderContent() {
  if (m_list) {
    m_stack->setCurrentWidget(m_content);
    applyWidth();
    return;
  }
  // Needs a loaded folder. That holds in the "content" state, because the view model stores the
  // folder before it ends the loading state.
  const TeacherFolder& folder = *m_vm->currentFolder();
  FolderContentParts parts;
  parts.profile = m_vm->profile();
  parts.description = folder.description;
  parts.locked = m_vm->isLocked();
  parts.requestPending = m_vm->isRequestPending();
  parts.subfolders = m_vm->subfolders();
  parts.lessonCount = int(m_vm->lessons().size());
  parts.onProfile = [this] { m_vm->openProfile(); };
  parts.onRequestMembership = [this] { m_vm->requestMembership(); };
  parts.onSubfolder = [this](const TeacherFolder& subfolder) { m_vm->openCollection(subfolder); };
  m_list = new FolderContentList(parts, [this](int index) { return lessonRow(index); });
  auto* row = static_cast<QHBoxLayout*>(m_content->layout());
  row->addWidget(m_list, 3);
  m_stack->setCurrentWidget(m_content);
  applyWidth();
}

// Builds a row when the content list asks for one. An index outside the lessons gives nullptr, and
// the click handler keeps its own copy of the lesson.
QWidget* TeacherContentScreen::lessonRow(int index) {
  if (index < 0 || index >= m_vm->lessons().size()) return nullptr;
  const Video lesson = m_vm->lessons().at(index);
  auto* row =
      new ContentRow(lessonPlaceholder(), TeacherContentViewModel::lessonTitle(lesson), lesson.description);
  row->setObjectName(QStringLiteral("teacher-lesson-") + lesson.id);
  connect(row, &ContentRow::clicked, this, [this, lesson] { m_vm->openLesson(lesson); });
  return row;
}

// isHidden() reflects the panel's own flag, which applyWidth() sets, and not whether the screen
// around it is visible.
bool TeacherContentScreen::isPanelShown() const { return m_panel && !m_panel->isHidden(); }

void TeacherContentScreen::applyWidth() {
  // Resize and show events can come before the folder content is built; there is nothing to adapt
  // then.
  if (!m_list) return;
  m_list->setBottomInset(mainNavigationBottomInsetOf(this));
  // The width of the whole window counts, not that of this screen: at 999 there is no panel, at
  // 1000 there is one. A locked collection or one without lessons never gets it.
  const bool wide =
      !m_vm->isLocked() && !m_vm->lessons().isEmpty() && window()->width() >= kPanelMinWindowWidth;
  // Made the first time it is needed and afterwards only hidden or shown, so narrowing the window
  // does not discard it. The divider is made in the same step, so a panel implies a divider.
  if (wide && !m_panel) {
    auto* row = static_cast<QHBoxLayout*>(m_content->layout());
    m_divider = new QWidget;
    m_divider->setObjectName(QStringLiteral("teacher-panel-divider"));
    m_divider->setFixedWidth(1);
    // A plain QWidget does not fill its background by itself; with this flag it paints the Window
    // colour of the palette set below.
    m_divider->setAutoFillBackground(true);
    QPalette palette = m_divider->palette();
    palette.setColor(QPalette::Window, AppColors::hairline());
    m_divider->setPalette(palette);
    row->addWidget(m_divider);
    VocabularyPanelArgs args;
    args.key = QStringLiteral("teacher_content_") + m_vm->folderId().value_or(QString());
    args.videos = m_vm->lessons();
    // The chosen line opens its lesson at the line's start; the word stays behind.
    args.onNavigate = [this](const Video& lesson, double start, const QString&) {
      m_vm->openLesson(lesson, start);
    };
    m_panel = LibraryEmbeddedViews::instance().createVocabularyPanel(args);
    // A name the panel already has is kept; the default fills in only for an empty one.
    m_panel->setObjectName(m_panel->objectName().isEmpty() ? QStringLiteral("teacher-vocabulary-panel")
                                                           : m_panel->objectName());
    // With 3 for the list and 2 for the panel, 1000 of shared width splits into about 600 and 400,
    // as far as their size limits allow.
    row->addWidget(m_panel, 2);
  }
  if (m_panel) {
    m_panel->setVisible(wide);
    m_divider->setVisible(wide);
  }
}

void TeacherContentScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidth();
}

void TeacherContentScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The padding depends on the shell around the screen, which may not have been there when the
  // constructor ran. The grid is already current here, so the call renews the padding without
  // resetting the cards.
  if (m_stack->currentWidget() == m_grid) _buildFolderList();
  applyWidth();
}
