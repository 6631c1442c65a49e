/*
 * Builds the widget tree that fits the view-model's state and swaps it in whole on rebuild(). An
 * open folder decides between the root and the collection forms, and the presence of content
 * between the filled and the empty one. Cards send their actions to the view-model or the screen
 * through callbacks. Between rebuilds, applyCounts() and applyCutState() walk the cells through
 * the grid pointers, which are null for the forms that lack them. The banner outlives the forms
 * and is laid over whichever is current.
 */
#include "ui/studio/studio_collections_view.h"

#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/pull_to_refresh.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/studio/studio_folder_card.h"
#include "ui/studio/studio_slots.h"
#include "ui/studio/studio_widgets.h"
#include "ui/studio/teacher_dashboard_screen.h"
#include "ui/studio/teacher_dashboard_view_model.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kListInset = 24;

TextView* sectionHeading(const QString& text, const QString& name) {
  auto* heading = new TextView(text, TextStyles::titleMedium().bold().withColor(AppColors::white()));
  heading->setObjectName(name);
  return heading;
}

// A lesson card from the slot, in a cell of its own that dims while the
// lesson is the cut item, whatever the card draws.
class LessonCell final : public QWidget {
 public:
  // Without a card the cell is still made, only empty. The effect belongs to the widget once set,
  // and starts disabled so that an uncut lesson is drawn directly.
  LessonCell(QString videoId, QWidget* card) : m_videoId(std::move(videoId)) {
    setObjectName(QStringLiteral("studio-lesson-cell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (card) layout->addWidget(card);
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setEnabled(false);
    setGraphicsEffect(m_opacity);
  }
  const QString& videoId() const { return m_videoId; }
  void setCut(bool cut) {
    m_opacity->setOpacity(cut ? StudioFolderCard::kCutOpacity : 1.0);
    m_opacity->setEnabled(cut);
  }

 private:
  QString m_videoId;
  QGraphicsOpacityEffect* m_opacity;
};

}  // namespace

// The banner has to exist before rebuild(), which sets its target and places it. The clipboard
// connection has this view as its context and ends with it.
StudioCollectionsView::StudioCollectionsView(TeacherDashboardViewModel* vm, TeacherDashboardScreen* screen,
                                             QWidget* parent)
    : QWidget(parent), m_vm(vm), m_screen(screen) {
  setObjectName(QStringLiteral("studio-collections"));
  m_banner = new MoveClipboardBanner(
      QStringLiteral("creator"), std::nullopt, m_vm->moveTargetTitle(),
      [vm = m_vm] { return vm->_moveClipboardItemHere(); }, this);
  m_banner->setObjectName(QStringLiteral("studio-move-banner"));
  connect(&MoveClipboardController::instance(), &MoveClipboardController::changed, this, [this] {
    applyCutState();
    // The banner's size hint is read again here, so a height that changed with the clipboard takes
    // effect.
    placeChildren();
  });
  rebuild();
}

// The grid pointers refer to children of the old form, so they are cleared first; the builder then
// sets only those its form has. The update methods rely on the others being null.
void StudioCollectionsView::rebuild() {
  m_rootGrid = nullptr;
  m_subfolders = nullptr;
  m_lessons = nullptr;
  // Deletion waits for the event loop, so a rebuild started from a card's own handler does not
  // destroy that card while the handler runs. Hiding takes the old form out of sight until then.
  if (m_view) {
    m_view->hide();
    m_view->deleteLater();
  }
  QWidget* view = nullptr;
  if (!m_vm->currentFolder()) {
    const bool any = !m_vm->_topLevelFolders().isEmpty();
    m_form = any ? QStringLiteral("root-grid") : QStringLiteral("root-empty");
    view = any ? buildRootGrid() : buildRootEmpty();
  } else {
    // Subcollections alone or lessons alone are enough for the filled form.
    const bool any = !m_vm->subfolders().isEmpty() || !m_vm->videos().isEmpty();
    m_form = any ? QStringLiteral("collection") : QStringLiteral("collection-empty");
    view = any ? buildCollection() : buildCollectionEmpty();
  }
  // The builders return widgets without a parent. Setting one leaves the widget hidden, hence the
  // show() below, which comes after the placing so that the form first appears at its final size.
  view->setParent(this);
  m_view = view;
  m_banner->setTarget(m_vm->currentFolderId(), m_vm->moveTargetTitle());
  placeChildren();
  view->show();
  m_banner->raise();
}

// The folder list is copied into the cell builder, so the count given to reset() and the indexes
// stay in step even if the view-model's list changes before the next rebuild.
QWidget* StudioCollectionsView::buildRootGrid() {
  const QList<TeacherFolder> folders = m_vm->_topLevelFolders();
  auto* grid = new CardGrid;
  grid->setObjectName(QStringLiteral("studio-root-grid"));
  grid->setAspectRatio(1.2);
  // The columns follow the width of the window, not that of the grid.
  grid->setColumnRule([grid](int) { return AppTheme::gridColumnCount(windowWidthOf(grid)); });
  grid->setPadding(mainNavigationScrollPadding(this, QMargins()));
  grid->setCellBuilder([this, folders](int index) -> QWidget* {
    if (index < 0 || index >= folders.size()) return nullptr;
    return folderCard(folders.at(index));
  });
  connect(grid, &CardGrid::refreshRequested, m_vm, [vm = m_vm] { vm->launch(vm->_loadData(), "pull"); });
  grid->reset(int(folders.size()));
  m_rootGrid = grid;
  return grid;
}

QWidget* StudioCollectionsView::buildRootEmpty() {
  auto* empty = new StudioEmptyState(
      QStringLiteral("round/folder"), QStringLiteral("No collections yet"),
      QStringLiteral("Create your first collection to start publishing lessons."),
      StudioEmptyState::Button{QStringLiteral("New Collection"), QStringLiteral("round/add"), [vm = m_vm] {
                                 // The callback holds the view-model and not this view, so it does
                                 // not depend on a form that a rebuild replaces.
                                 vm->launch(vm->_createFolder(std::nullopt),
                                            QStringLiteral("create collection"));
                               }});
  empty->setObjectName(QStringLiteral("studio-root-empty"));
  return empty;
}

// Wraps the content of both collection forms in a vertical scroll area with pull to refresh. The
// content is resized with the viewport, so a stretch inside it can fill the visible height.
QScrollArea* StudioCollectionsView::scrollingColumn(const QString& name, QWidget* content) {
  auto* area = new QScrollArea;
  area->setObjectName(name);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->setAutoFillBackground(false);
  area->setWidget(content);
  // setWidget fills the content's background; the page's gradient shows through.
  content->setAutoFillBackground(false);
  auto* pull = new PullToRefresh(area, QStringLiteral("studio-refresh-indicator"));
  // The folder is looked up at each pull, not when the form is built. The lambda only returns the
  // view-model's task and is no coroutine itself, so its captures need not outlive the call.
  pull->setAction([vm = m_vm]() -> QCoro::Task<void> {
    if (!vm->currentFolder()) return vm->_loadData();
    return vm->_loadFolderDetail(vm->currentFolder()->id);
  });
  return area;
}

// The scroll area is made before the column is filled because each grid section takes it as an
// argument. A section and its heading are added only when there is something to show, so the
// matching pointer stays null otherwise.
QWidget* StudioCollectionsView::buildCollection() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("studio-collection-content"));
  auto* column = new QVBoxLayout(content);
  const QMargins padding = mainNavigationScrollPadding(this, QMargins(kListInset, kListInset, kListInset, 0));
  // The bottom margin is 0 because the space for the navigation is added as the last spacing of
  // the column.
  column->setContentsMargins(padding.left(), padding.top(), padding.right(), 0);
  column->setSpacing(16);
  QScrollArea* area = scrollingColumn(QStringLiteral("studio-collection-list"), content);
  column->addWidget(new StudioFolderHeader(*m_vm->currentFolder()));
  const QList<TeacherFolder> subfolders = m_vm->subfolders();
  if (!subfolders.isEmpty()) {
    column->addWidget(
        sectionHeading(QStringLiteral("Collections"), QStringLiteral("studio-heading-collections")));
    // This section works on a copy of the list, while the lesson section below reads the
    // view-model by index each time it builds a cell.
    m_subfolders = new StudioGridSection(
        area, int(subfolders.size()),
        [this, subfolders](int index) -> QWidget* { return folderCard(subfolders.at(index)); });
    m_subfolders->setObjectName(QStringLiteral("studio-subfolder-grid"));
    column->addWidget(m_subfolders);
  }
  if (!m_vm->videos().isEmpty()) {
    column->addWidget(sectionHeading(QStringLiteral("Lessons"), QStringLiteral("studio-heading-lessons")));
    m_lessons = new StudioGridSection(area, int(m_vm->videos().size()),
                                      [this](int index) -> QWidget* { return lessonCell(index); });
    m_lessons->setObjectName(QStringLiteral("studio-lesson-grid"));
    column->addWidget(m_lessons);
  }
  column->addSpacing(mainNavigationBottomInsetOf(this));
  // Takes up the spare height, so that a short collection stays at the top instead of spreading
  // out.
  column->addStretch();
  return area;
}

QWidget* StudioCollectionsView::buildCollectionEmpty() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("studio-collection-empty-content"));
  auto* column = new QVBoxLayout(content);
  // Here the bottom inset is part of the margins, unlike in buildCollection(), so the empty state
  // is centred or stretched only within the space left above it.
  column->setContentsMargins(
      mainNavigationScrollPadding(this, QMargins(kListInset, kListInset, kListInset, kListInset)));
  column->setSpacing(16);
  column->addWidget(new StudioFolderHeader(*m_vm->currentFolder()));
  auto* empty = new StudioEmptyState(
      QStringLiteral("filled/folder_open"), QStringLiteral("This collection is empty"),
      QStringLiteral("Add a lesson or a nested collection."),
      StudioEmptyState::Button{
          QStringLiteral("Create Post"), QStringLiteral("round/video_call"), [vm = m_vm] {
            vm->launch(vm->_createPost(vm->currentFolderId()), QStringLiteral("create post"));
          }});
  empty->setObjectName(QStringLiteral("studio-collection-empty-state"));
  // The stretch factor of 1 gives the empty state all the height the header leaves.
  column->addWidget(empty, 1);
  return scrollingColumn(QStringLiteral("studio-collection-empty"), content);
}

// The callbacks hold their own copy of the folder, since the reference may be gone by the time of
// a click. The cut state is set here because applyCutState() reaches only cells that exist when
// the clipboard changes.
QWidget* StudioCollectionsView::folderCard(const TeacherFolder& folder) {
  StudioFolderCard::Params params;
  params.folder = folder;
  params.videoCount = m_vm->videoCount(folder.id);
  params.subfolderCount = m_vm->subfolderCount(folder.id);
  params.onOpen = [vm = m_vm, folder] { vm->_openFolder(folder); };
  params.onMenu = [screen = m_screen, folder](const QString& value) { screen->onFolderMenu(folder, value); };
  auto* card = new StudioFolderCard(std::move(params));
  card->setCut(MoveClipboardController::instance().isCut(folder.id));
  return card;
}

QWidget* StudioCollectionsView::lessonCell(int index) {
  // The view-model may hold fewer lessons by now than when the section was given its count.
  if (index < 0 || index >= m_vm->videos().size()) return nullptr;
  const Video video = m_vm->videos().at(index);
  StudioLessonCardArgs args;
  args.video = video;
  args.onOpen = [screen = m_screen, id = video.id] { screen->_openVideo(id); };
  args.onEdit = [vm = m_vm, video] { vm->launch(vm->_editVideo(video), QStringLiteral("edit lesson")); };
  args.onCut = [vm = m_vm, video] { vm->_cutVideo(video); };
  args.onDelete = [vm = m_vm, video] {
    vm->launch(vm->_deleteVideo(video), QStringLiteral("delete lesson"));
  };
  // The slot supplies the card itself; the cell around it keeps the lesson's id, by which
  // applyCutState() finds the cut lesson.
  auto* cell = new LessonCell(video.id, StudioSlots::instance().lessonCard(std::move(args)));
  cell->setCut(MoveClipboardController::instance().isCut(video.id));
  return cell;
}

void StudioCollectionsView::applyCounts() { applyCountsOf(std::nullopt); }

// With an id only the matching card is updated, without one each card in the grids. A cell that is
// null or no folder card fails the cast and is skipped; lesson cells show no counts and are not
// visited.
void StudioCollectionsView::applyCountsOf(const std::optional<QString>& folderId) {
  const auto update = [this, &folderId](QWidget* cell) {
    auto* card = qobject_cast<StudioFolderCard*>(cell);
    if (!card || (folderId && card->folder().id != *folderId)) return;
    card->setCounts(m_vm->videoCount(card->folder().id), m_vm->subfolderCount(card->folder().id));
  };
  if (m_rootGrid) {
    for (int i = 0; i < m_rootGrid->count(); ++i) update(m_rootGrid->cellAt(i));
  }
  if (m_subfolders) {
    for (int i = 0; i < m_subfolders->count(); ++i) update(m_subfolders->cellAt(i));
  }
}

void StudioCollectionsView::applyCutState() {
  const auto& clipboard = MoveClipboardController::instance();
  const auto apply = [&clipboard](QWidget* cell) {
    if (auto* card = qobject_cast<StudioFolderCard*>(cell)) card->setCut(clipboard.isCut(card->folder().id));
    // LessonCell has no Q_OBJECT, so qobject_cast cannot be used for it.
    if (auto* lesson = dynamic_cast<LessonCell*>(cell)) lesson->setCut(clipboard.isCut(lesson->videoId()));
  };
  if (m_rootGrid) {
    for (int i = 0; i < m_rootGrid->count(); ++i) apply(m_rootGrid->cellAt(i));
  }
  // The root grid and these two sections belong to different forms, so a pass finds either the one
  // or the others.
  for (StudioGridSection* section : {m_subfolders, m_lessons}) {
    if (!section) continue;
    for (int i = 0; i < section->count(); ++i) apply(section->cellAt(i));
  }
}

void StudioCollectionsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
}

// The form fills the whole view and the banner lies over its lower part. With a height of 800, a
// banner of 64 and an inset of 80, the banner starts at 656. It is raised each time because a new
// form is added above it in the stacking order.
void StudioCollectionsView::placeChildren() {
  if (m_view) m_view->setGeometry(rect());
  const int bannerHeight = m_banner->sizeHint().height();
  const int inset = mainNavigationBottomInsetOf(this);
  m_banner->setGeometry(0, height() - bannerHeight - inset, width(), bannerHeight);
  m_banner->raise();
}
