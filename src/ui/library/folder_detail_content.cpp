/*
 * Fills the folder screen's body with a grid of folder and video cells, or with an empty view, and
 * puts the move banner in the same area. rebuildGrid copies the view model's items and resets the
 * grid, which then asks buildCell for cells by index into that copy, so copy and grid count must
 * change together. Card clicks and menus go to the screen, while drops and the banner's paste go
 * straight to the view model. A clipboard change takes a lighter path that only marks existing
 * cells again.
 */
#include "ui/library/folder_detail_content.h"

#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/library/folder_card.h"
#include "ui/library/folder_detail_screen.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/library/move_drop_cell.h"
#include "ui/library/video_card.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr QMargins kGridInsets{0, 0, 0, 0};

}  // namespace

// The grid, the empty view and the banner must all exist before rebuildGrid runs at the end, since
// it uses the three of them without a null check.
FolderDetailContent::FolderDetailContent(FolderDetailViewModel* vm, FolderDetailScreen* screen,
                                         QWidget* parent)
    : PanelSplitContent(vm, vm,
                        {QStringLiteral("folder"), AppColors::schemeBackground().darker(140),
                         QStringLiteral("No videos in this folder")},
                        parent),
      m_vm(vm),
      m_screen(screen) {
  setObjectName(QStringLiteral("folder-content"));
  QWidget* area = gridArea();
  m_grid = new CardGrid(area);
  m_grid->setObjectName(QStringLiteral("folder-grid"));
  // The same ratio as kFeedbackSize in the header, where 260 / 1.2 gives a height of about 217.
  // Change both together, or the drag picture no longer has the shape of a cell.
  m_grid->setAspectRatio(1.2);
  // The argument is ignored: the column count follows the width of the whole window.
  m_grid->setColumnRule([this](int) { return AppTheme::gridColumnCount(windowWidthOf(this)); });
  m_grid->setCellBuilder([this](int index) { return buildCell(index); });
  m_grid->refreshIndicator()->setStrokeWidth(2.5);
  connect(m_grid, &CardGrid::refreshRequested, m_vm, &FolderDetailViewModel::loadFolderData);
  m_empty = buildEmptyView();
  m_empty->setParent(area);
  // The folder is null until a first load has been applied, so the banner starts with neutral
  // words and rebuildGrid gives it the real title later.
  const QString title = m_vm->folder() ? m_vm->folder()->title : QStringLiteral("this folder");
  m_banner = new MoveClipboardBanner(
      QStringLiteral("library"), m_vm->folderId(), title,
      [vm = m_vm] { return vm->_moveClipboardItemHere(); }, area);
  setGridLayers({m_grid, m_empty}, m_banner);
  // The controller is shared and outlives this widget; passing this as context ends the connection
  // when the widget is destroyed.
  connect(&MoveClipboardController::instance(), &MoveClipboardController::changed, this, [this] {
    applyCutState();
    // The banner's height changes as it appears.
    relayoutGridArea();
  });
  rebuildGrid();
  sync();
}

// Returns the view without a parent; the constructor then puts it under the grid area, which owns
// it from there on.
QWidget* FolderDetailContent::buildEmptyView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("folder-empty"));
  auto* column = new QVBoxLayout(view);
  column->setSpacing(12);
  column->addStretch();
  column->addWidget(new IconView(QStringLiteral("round/folder"), AppColors::mutedText(), 64), 0,
                    Qt::AlignHCenter);
  auto* title = new TextView(QStringLiteral("This folder is empty"),
                             TextStyles::titleMedium().withColor(AppColors::secondaryText()));
  title->setObjectName(QStringLiteral("folder-empty-text"));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addStretch();
  auto* create = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Create Subfolder"));
  create->setObjectName(QStringLiteral("folder-empty-create"));
  create->setIconName(QStringLiteral("round/create_new_folder"));
  // The folder id is read at the click, not when the button is built, so it follows a later
  // setFolderId.
  connect(create, &StyledButton::clicked, this, [this] {
    m_screen->launchTask(m_screen->_createSubfolder(m_vm->folderId()), QStringLiteral("create subfolder"));
  });
  auto* add = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Add Video"));
  add->setObjectName(QStringLiteral("folder-empty-add-video"));
  add->setIconName(QStringLiteral("round/add"));
  connect(add, &StyledButton::clicked, this, [this] {
    m_screen->launchTask(m_screen->_addVideo(m_vm->folderId()), QStringLiteral("add video"));
  });
  row->addWidget(create);
  row->addWidget(add);
  row->addStretch();
  column->addLayout(row);
  column->addStretch();
  return view;
}

// Returns null for an index outside m_items and for an item that holds neither a folder nor a
// video.
QWidget* FolderDetailContent::buildCell(int index) {
  if (index < 0 || index >= m_items.size()) return nullptr;
  const FolderItem& item = m_items.at(index);
  MoveDropCell::Params cell;
  cell.feedbackSize = kFeedbackSize;
  cell.keepGrabPoint = true;
  QString id;
  if (item.folder) {
    // A copy, because the callbacks below run later, when rebuildGrid may already have replaced
    // m_items.
    const TeacherFolder folder = *item.folder;
    id = folder.id;
    FolderCard::Params card;
    card.folder = folder;
    card.videoCount = item.videoCount.value_or(0);
    card.subfolderCount = item.subfolderCount.value_or(0);
    card.style = FolderCard::Style::folderScreen;
    card.onOpen = [this, folder] { m_screen->_openSubfolder(folder); };
    card.onMenu = [this, folder](const QString& value) { m_screen->onSubfolderMenu(folder, value); };
    cell.card = new FolderCard(std::move(card));
    // The payload names the item's type and id as text; _dropOnFolder in the view model parses it
    // back when this card is dropped on a folder.
    cell.payload = moveDragPayload(MoveClipboardItemType::folder, folder.id);
    cell.dropFolderId = folder.id;
    cell.onDrop = [this, fid = folder.id](const QString& payload) { m_vm->dropOnFolder(payload, fid); };
  } else if (item.video) {
    const Video video = *item.video;
    id = video.id;
    VideoCard::Params card;
    card.video = video;
    card.onOpen = [this, vid = video.id] { m_screen->_openVideo(vid); };
    card.onMenu = [this, video](const QString& value) { m_screen->onVideoMenu(video, value); };
    cell.card = new VideoCard(std::move(card));
    // A video cell can be dragged but is no drop target: dropFolderId and onDrop keep their
    // defaults.
    cell.payload = moveDragPayload(MoveClipboardItemType::video, video.id);
  } else {
    return nullptr;
  }
  auto* widget = new MoveDropCell(std::move(cell));
  // Marked here as well as in applyCutState, which runs on clipboard changes and would miss a cell
  // built after the cut.
  widget->setCut(MoveClipboardController::instance().isCut(id));
  return widget;
}

void FolderDetailContent::applyCutState() {
  const auto& clipboard = MoveClipboardController::instance();
  // Bounded by both counts, so a grid and a snapshot of different lengths cannot lead to a read
  // past the end.
  for (int i = 0; i < m_grid->count() && i < m_items.size(); ++i) {
    auto* cell = qobject_cast<MoveDropCell*>(m_grid->cellAt(i));
    if (!cell) continue;
    const FolderItem& item = m_items.at(i);
    // The video can be read without a check: buildCell makes a MoveDropCell only for an item with
    // a folder or a video.
    cell->setCut(clipboard.isCut(item.folder ? item.folder->id : item.video->id));
  }
}

void FolderDetailContent::rebuildGrid() {
  // The snapshot is replaced before the reset, because the cells built for the new count read from
  // it.
  m_items = m_vm->items();
  const bool empty = m_items.isEmpty();
  m_banner->setTarget(m_vm->folderId(),
                      m_vm->folder() ? m_vm->folder()->title : QStringLiteral("this folder"));
  m_grid->setPadding(mainNavigationScrollPadding(this, kGridInsets));
  m_grid->reset(int(m_items.size()));
  m_grid->setVisible(!empty);
  m_empty->setVisible(empty);
}
