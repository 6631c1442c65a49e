/*
 * Fills the grid area with one card for each top-level folder, or with an empty view that offers
 * to create the first one, and adds the move banner. The view-model supplies the folders, their
 * counts and the handling of drops, while the screen carries out opening, menu choices and folder
 * creation. A change of the move clipboard only updates the cut marks of existing cells and lays
 * the area out again. A changed folder list needs rebuildGrid(), which asks for new cells through
 * buildCell().
 */
#include "ui/library/library_content.h"

#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/library/folder_card.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/library/move_drop_cell.h"
#include "ui/library/my_library_screen.h"
#include "ui/library/my_library_view_model.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The base insets; mainNavigationScrollPadding() turns them into the padding the grid gets.
constexpr QMargins kLibraryGridInsets{16, 16, 16, 16};

}  // namespace

LibraryContent::LibraryContent(MyLibraryViewModel* vm, MyLibraryScreen* screen, QWidget* parent)
    : PanelSplitContent(vm, vm, {QStringLiteral("library"), AppColors::schemeBackground(), std::nullopt},
                        parent),
      m_vm(vm),
      m_screen(screen) {
  setObjectName(QStringLiteral("library-content"));
  QWidget* area = gridArea();
  m_grid = new CardGrid(area);
  m_grid->setAspectRatio(1.2);
  // The columns follow the window's width, as the cards of every screen do.
  m_grid->setColumnRule([this](int) { return AppTheme::gridColumnCount(windowWidthOf(this)); });
  // The builder reads the view-model's list at the moment of the call, so an index refers to the
  // folders as they are then, not as they were at the last reset.
  m_grid->setCellBuilder([this](int index) { return buildCell(index); });
  connect(m_grid, &CardGrid::refreshRequested, m_vm, &MyLibraryViewModel::loadData);
  m_empty = buildEmptyView();
  m_empty->setParent(area);
  // No folder id means the top level; "Library" is just the name that the banner's hint quotes.
  // The banner must be made before the connections below, because Qt runs the slots of a signal in
  // the order they were connected.
  m_banner = new MoveClipboardBanner(
      QStringLiteral("library"), std::nullopt, QStringLiteral("Library"),
      [vm = m_vm] { return vm->_moveClipboardItemHere(); }, area);
  setGridLayers({m_grid, m_empty}, m_banner);
  connect(&MoveClipboardController::instance(), &MoveClipboardController::changed, this,
          &LibraryContent::applyCutState);
  // After the banner (connected first) has followed the clipboard.
  connect(&MoveClipboardController::instance(), &MoveClipboardController::changed, this,
          [this] { relayoutGridArea(); });
  // The signals above report later changes only, so the first state is taken over here.
  rebuildGrid();
  sync();
}

// Returns the view without a parent, which the constructor then sets. The stretches at both ends
// keep the column in the middle of the height.
QWidget* LibraryContent::buildEmptyView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("library-empty"));
  auto* column = new QVBoxLayout(view);
  column->setSpacing(12);
  column->addStretch();
  auto* icon = new IconView(QStringLiteral("round/folder"), AppColors::mutedText(), 96);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = new TextView(QStringLiteral("Your library is empty"),
                             TextStyles::headlineSmall().withColor(AppColors::white()));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* create = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Create Your First Folder"));
  create->setObjectName(QStringLiteral("library-create-first-folder"));
  create->setIconName(QStringLiteral("round/create_new_folder"));
  connect(create, &StyledButton::clicked, this, [this] {
    m_screen->launchTask(m_screen->_createFolder(std::nullopt), QStringLiteral("create folder"));
  });
  column->addWidget(create, 0, Qt::AlignHCenter);
  // TextStyle has no italic; a plain label carries the one italic caption.
  const TextStyle captionStyle = TextStyles::bodySmall().withColor(AppColors::secondaryText());
  auto* caption = new QLabel(QStringLiteral("Create a folder to add videos"));
  caption->setObjectName(QStringLiteral("library-empty-caption"));
  caption->setTextFormat(Qt::PlainText);
  QFont italic = captionStyle.font();
  italic.setItalic(true);
  caption->setFont(italic);
  // A QLabel paints plain text with the WindowText role, so the caption's colour goes there.
  QPalette palette = caption->palette();
  palette.setColor(QPalette::WindowText, captionStyle.color);
  caption->setPalette(palette);
  column->addWidget(caption, 0, Qt::AlignHCenter);
  column->addStretch();
  return view;
}

// Wraps a folder's card in a cell that can be dragged and can take drops. An index outside the
// list gives null.
QWidget* LibraryContent::buildCell(int index) {
  const QList<TeacherFolder>& folders = m_vm->topLevelFolders();
  if (index < 0 || index >= folders.size()) return nullptr;
  // Copied, because the callbacks below outlive this call and the view-model may replace its list
  // meanwhile. They act on the folder as it was when the cell was built.
  const TeacherFolder folder = folders.at(index);
  FolderCard::Params card;
  card.folder = folder;
  card.videoCount = m_vm->videoCount(folder.id);
  card.subfolderCount = m_vm->subfolderCount(folder.id);
  card.onOpen = [this, folder] { m_screen->_openFolder(folder); };
  card.onMenu = [this, folder](const QString& value) { m_screen->onCardMenu(folder, value); };
  MoveDropCell::Params cell;
  cell.card = new FolderCard(std::move(card));
  // The cell is both source and destination: this payload describes the folder being dragged away,
  // while the payload that onDrop receives describes what was dropped onto it.
  cell.payload = moveDragPayload(MoveClipboardItemType::folder, folder.id);
  cell.dropFolderId = folder.id;
  cell.onDrop = [this, id = folder.id](const QString& payload) { m_vm->dropOnFolder(payload, id); };
  auto* widget = new MoveDropCell(std::move(cell));
  // A cell built while an item is already cut gets no signal for it, so it takes its mark here.
  widget->setCut(MoveClipboardController::instance().isCut(folder.id));
  return widget;
}

// Updates the marks in place, without a reset of the grid. An index whose cell is null or of
// another type fails the cast and is skipped; a cell without a FolderCard counts as not cut.
void LibraryContent::applyCutState() {
  const auto& clipboard = MoveClipboardController::instance();
  for (int i = 0; i < m_grid->count(); ++i) {
    if (auto* cell = qobject_cast<MoveDropCell*>(m_grid->cellAt(i))) {
      auto* card = qobject_cast<FolderCard*>(cell->card());
      cell->setCut(card && clipboard.isCut(card->folder().id));
    }
  }
}

// Gives the grid only a count and leaves exactly one of the two layers switched on: 3 folders show
// the grid with a count of 3, none resets it to 0 and shows the empty view.
void LibraryContent::rebuildGrid() {
  const bool empty = m_vm->topLevelFolders().isEmpty();
  m_grid->setPadding(mainNavigationScrollPadding(this, kLibraryGridInsets));
  m_grid->reset(int(m_vm->topLevelFolders().size()));
  m_grid->setVisible(!empty);
  m_empty->setVisible(empty);
}
