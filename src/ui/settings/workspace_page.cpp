/*
 * Builds the workspace tab and keeps it in step with the settings view-model. The fixed parts
 * (heading, folder card, two buttons, info box) are made once, while the folder box and the sync
 * panel sit in slots that are emptied and filled again. A refresh takes one WorkspaceTabView from
 * the view-model and passes it to showView, which updates the buttons and compares a text key per
 * slot to decide whether that slot must be rebuilt. Clicks go straight to the view-model's
 * operations, and their effect comes back through the next refresh. The page connects to no change
 * signal itself, so its owner has to call refresh() after a change.
 */
#include "ui/settings/workspace_page.h"

#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/settings/label_settings_view_model.h"
#include "ui/settings/settings_widgets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/text_styles.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A rounded box holding a column (or a row), filled and outlined as given.
QWidget* tintedBox(const QString& name, const QColor& fill, const QColor& border, qreal radius,
                   QBoxLayout* layout, const QMargins& padding) {
  // The box starts without a parent; the layout or widget it is later added to takes ownership.
  auto* box = new QWidget;
  box->setObjectName(name);
  box->setAttribute(Qt::WA_StyledBackground);
  // The rule is tied to the object name, so the children do not inherit the border and background.
  // The colours are written as #AARRGGBB because the fills and borders are partly transparent. All
  // four values go into one arg() call, so a percent sign in a value is not taken for another
  // placeholder.
  box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                         .arg(name, fill.name(QColor::HexArgb), border.name(QColor::HexArgb),
                              QString::number(radius)));
  // Callers fill the layout before it has a widget. Setting it here makes the box the parent of
  // the layout and of the widgets already in it.
  box->setLayout(layout);
  layout->setContentsMargins(padding);
  return box;
}

QWidget* darkBox(const QString& name, QBoxLayout* layout) {
  return tintedBox(name, AppColors::withOpacity(AppColors::black(), 0.25), AppColors::hairline(), 10, layout,
                   QMargins(14, 12, 14, 12));
}

// Text on one line, cut with an ellipsis to the width it is given; the cut
// is made again at every size.
TextView* oneLine(const QString& text, const TextStyle& style) {
  auto* view = new TextView(text, style);
  view->setWordWrap(false);
  view->setMaxLines(1);
  // With the width ignored, a long path cannot force the page wider: the text takes what the row
  // gives it and is cut there.
  view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  return view;
}

// A missing path still gives a line to read, so a move with no known source shows "From: Unknown".
// A present path is shown with the platform's separators, for display only.
QString shownPath(const std::optional<QString>& path) {
  return path ? QDir::toNativeSeparators(*path) : QStringLiteral("Unknown");
}

TextStyle detailStyle() { return TextStyles::bodySmall().withColor(AppColors::secondaryText()); }

// The count is the full number of items, not the number of rows built below it: 23 videos give
// "Videos to Copy (23)" above ten rows.
QWidget* sectionHeading(const QString& title, int count, const QColor& color, const QString& icon) {
  auto* heading = new QWidget;
  auto* row = new QHBoxLayout(heading);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new IconView(icon, color, 20));
  auto* text = new TextView(title + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'),
                            TextStyles::titleSmall().withSize(15).bold().withColor(color));
  text->setObjectName(QStringLiteral("workspace-section-heading"));
  row->addWidget(text, 1);
  return heading;
}

// "... and N more" for the items beyond the rows shown.
QLabel* moreLine(qsizetype total) {
  // The caller must pass a total above kShownItems, otherwise the number would be zero or
  // negative. A total of 13 with 10 rows shown gives "... and 3 more".
  const TextStyle style = TextStyles::bodySmall().withColor(AppColors::secondaryText());
  auto* label = new QLabel(QStringLiteral("... and ") + QString::number(total - WorkspacePage::kShownItems) +
                           QStringLiteral(" more"));
  label->setObjectName(QStringLiteral("workspace-section-more"));
  label->setTextFormat(Qt::PlainText);
  QFont italic = style.font();
  italic.setItalic(true);
  label->setFont(italic);
  // The palette is copied, changed and set again, because a label hands out its palette read-only.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, style.color);
  label->setPalette(palette);
  return label;
}

// Gives two results: the section widget is returned, and its layout comes out through `column` for
// the caller to fill. The layout belongs to the section, so the caller must not delete it.
QWidget* sectionColumn(QVBoxLayout** column) {
  auto* section = new QWidget;
  *column = new QVBoxLayout(section);
  (*column)->setContentsMargins(0, 0, 0, 0);
  (*column)->setSpacing(8);
  return section;
}

// One box per video: the title, the folder when there is one, then the paths that matter for the
// action. A move shows both ends; other actions show one path, or none when the item has no
// expected path.
QWidget* itemRow(const WorkspaceSyncItem& item) {
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* title =
      new TextView(item.title, TextStyles::bodyMedium().withWeight(500).withColor(AppColors::white()));
  title->setObjectName(QStringLiteral("workspace-item-title"));
  column->addWidget(title);
  if (item.folderTitle)
    column->addWidget(oneLine(QStringLiteral("Folder: ") + *item.folderTitle, detailStyle()));
  // A move prints both lines even if a path is absent, with shownPath putting "Unknown" in the
  // gap. The other branch leaves the line out instead.
  if (item.action == SyncAction::move) {
    column->addWidget(oneLine(QStringLiteral("From: ") + shownPath(item.currentPath), detailStyle()));
    column->addWidget(oneLine(QStringLiteral("To: ") + shownPath(item.expectedPath), detailStyle()));
  } else if (item.expectedPath) {
    column->addWidget(oneLine(QStringLiteral("Path: ") + shownPath(item.expectedPath), detailStyle()));
  }
  return darkBox(QStringLiteral("workspace-item"), column);
}

// The button has no text yet. showView sets it, which is why the constructor must refresh after
// building.
StyledButton* fullWidthButton(const ButtonStyle& style, const QString& name, const QString& icon) {
  auto* button = new StyledButton(style);
  button->setObjectName(name);
  button->setIconName(icon, 20);
  button->setFixedButtonHeight(48);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

// Starts from the theme's secondary style and overrides a few values. The style is a local copy,
// so the changes stay with this button.
ButtonStyle syncButtonStyle() {
  ButtonStyle style = AppTheme::secondaryButtonStyle();
  style.background = AppColors::withOpacity(MaterialColors::blueAccent(), 0.06);
  style.foreground = MaterialColors::blueAccent();
  style.outline = MaterialColors::blueAccent();
  style.compact = false;
  return style;
}

ButtonStyle applyButtonStyle() {
  ButtonStyle style = AppTheme::primaryButtonStyle().withBackground(AppColors::success());
  style.padding = {18, 10};
  style.radius = 10;
  return style;
}

// Empties a slot for its next content. It removes widgets only, so a slot must be filled through
// addWidget: the widgets of a nested layout would be left behind.
void clearLayout(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Deletion waits for the event loop, because the refresh that clears a slot can be running
    // inside a click of a button in that very slot.
    if (QWidget* widget = item->widget()) widget->deleteLater();
    // takeAt hands over the layout item, and deleting it does not delete the widget it held.
    delete item;
  }
}

}  // namespace

// Copies all the values at one moment, so the show methods work on one consistent state even if
// the view-model changes afterwards. A new value shown by the page has to be added here too.
WorkspaceTabView WorkspaceTabView::of(const LabelSettingsViewModel& vm) {
  WorkspaceTabView view;
  view.folderPath = vm.workspaceFolderPath();
  view.loading = vm.isWorkspaceLoading();
  view.saving = vm.isFolderSaving();
  view.analysing = vm.isAnalysing();
  view.executing = vm.isExecuting();
  view.panelShown = vm.isSyncPanelShown();
  view.plan = vm.syncPlan();
  view.planVersion = vm.syncPlanVersion();
  view.applyOffered = vm.isApplySyncOffered();
  return view;
}

WorkspacePage::WorkspacePage(LabelSettingsViewModel* vm, QWidget* parent)
    : SettingsScrollPage(std::nullopt, parent), m_vm(vm) {
  // The view-model is stored as a plain pointer and read at each refresh, so it must not be null
  // and must outlive the page.
  setObjectName(QStringLiteral("settings-page-workspace"));
  ensureSettingsIcons();
  // Creates the slots and buttons that refresh() writes to without checking them for null, so it
  // has to run first.
  _buildWorkspaceTab();
  refresh();
}

void WorkspacePage::_buildWorkspaceTab() {
  // Index 0 puts the heading above whatever the base page already holds in its column.
  column()->insertWidget(
      0, buildSectionHeader(
             QStringLiteral("Workspace Folder"),
             QStringLiteral("Select a folder where your videos will be automatically copied when you "
                            "add them to the app. The folder structure in your workspace will match "
                            "your app folders."),
             QStringLiteral("folder")));
  QVBoxLayout* card = nullptr;
  QWidget* folderCard = settingsCard(&card);
  card->setSpacing(16);
  auto* title = new QHBoxLayout;
  title->setSpacing(8);
  title->addWidget(new IconView(QStringLiteral("folder"), AppColors::primary(), 20));
  title->addWidget(new TextView(QStringLiteral("Current Workspace Folder"),
                                TextStyles::titleMedium().withColor(AppColors::white())),
                   1);
  card->addLayout(title);
  // An empty slot in the middle of the card. showFolder fills it, so the title above and the
  // buttons below stay in place when the folder changes.
  m_folderSlot = new QVBoxLayout;
  m_folderSlot->setContentsMargins(0, 0, 0, 0);
  card->addLayout(m_folderSlot);
  m_select = fullWidthButton(AppTheme::primaryButtonStyle(), QStringLiteral("workspace-select-folder"),
                             QStringLiteral("folder_open"));
  m_select->setRingColor(AppColors::white());
  // Connected once, since this button and the sync button live as long as the page. The view-model
  // itself ignores a click while a folder is being saved.
  connect(m_select, &QAbstractButton::clicked, m_vm, &LabelSettingsViewModel::selectWorkspaceFolder);
  card->addWidget(m_select);
  m_sync = fullWidthButton(syncButtonStyle(), QStringLiteral("workspace-sync"), QStringLiteral("sync"));
  m_sync->setRingColor(MaterialColors::blueAccent());
  connect(m_sync, &QAbstractButton::clicked, m_vm, &LabelSettingsViewModel::analyzeSync);
  card->addWidget(m_sync);
  body()->addWidget(folderCard);

  // The panel has a holder of its own that can be hidden: a hidden widget takes neither room nor
  // spacing in the column, while an empty visible one would leave a gap.
  m_panelHolder = new QWidget;
  m_panelSlot = new QVBoxLayout(m_panelHolder);
  m_panelSlot->setContentsMargins(0, 0, 0, 0);
  m_panelHolder->hide();
  body()->addWidget(m_panelHolder);

  // The icon keeps to the top while the text column takes the remaining width, so the icon stays
  // beside the heading when the text wraps.
  auto* info = new QHBoxLayout;
  info->setSpacing(12);
  info->addWidget(new IconView(QStringLiteral("info"), MaterialColors::blueAccent(), 22), 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(6);
  lines->addWidget(new TextView(QStringLiteral("How it works"),
                                TextStyles::titleSmall().bold().withColor(MaterialColors::blueAccent())));
  auto* text = new TextView(
      QStringLiteral(
          "When you add a video to the app, it will be automatically copied to your workspace folder. If "
          "the video is in a folder, the workspace will create matching folder structure to keep your "
          "videos organized."),
      TextStyles::bodyMedium().withColor(AppColors::withOpacity(AppColors::white(), 0.8)));
  text->setObjectName(QStringLiteral("workspace-how-it-works"));
  lines->addWidget(text);
  info->addLayout(lines, 1);
  body()->addWidget(tintedBox(
      QStringLiteral("workspace-info"), AppColors::withOpacity(MaterialColors::blueAccent(), 0.1),
      AppColors::withOpacity(MaterialColors::blueAccent(), 0.3), 12, info, QMargins(16, 16, 16, 16)));
  // The stretch has to come last: it takes the spare height and keeps the cards at the top at
  // their natural size.
  body()->addStretch();
}

void WorkspacePage::refresh() { showView(WorkspaceTabView::of(*m_vm)); }

// Can be called with any state in any order, since each call sets the texts, the loading state and
// the panels from `view` alone. It changes nothing in the view-model.
void WorkspacePage::showView(const WorkspaceTabView& view) {
  showFolder(view);
  // Each flag stops only the button that would start the same work again.
  m_select->setText(view.saving ? QStringLiteral("Saving...") : QStringLiteral("Select Workspace Folder"));
  m_select->setLoading(view.saving);
  // The enabled state is written only after loading has ended, so this line never interferes with
  // what setLoading does during a save.
  if (!view.saving) m_select->setEnabled(true);
  m_sync->setText(view.analysing ? QStringLiteral("Analyzing...") : QStringLiteral("Sync Workspace"));
  m_sync->setLoading(view.analysing);
  // Without a folder there is nothing to analyse, so the sync button waits for a path. The select
  // button has no such condition, as it is the way to get one.
  if (!view.analysing) m_sync->setEnabled(view.folderPath.has_value());
  showPanel(view);
}

// The box is rebuilt only when its key changes, so a refresh caused by a save or an analysis
// leaves the widgets alone. Loading wins over a path that is already known.
void WorkspacePage::showFolder(const WorkspaceTabView& view) {
  // The "path:" prefix keeps a path from matching one of the two fixed words: a path "none" gives
  // "path:none". The key is never empty, while m_folderKey starts empty, so the first call always
  // builds.
  const QString key = view.loading      ? QStringLiteral("loading")
                      : view.folderPath ? QStringLiteral("path:") + *view.folderPath
                                        : QStringLiteral("none");
  if (key == m_folderKey) return;
  m_folderKey = key;
  clearLayout(m_folderSlot);
  if (view.loading) {
    // The spinner stands alone in the slot, without the dark box of the other two states.
    m_folderSlot->addWidget(centredSpinner());
    return;
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  if (!view.folderPath) {
    row->addWidget(new IconView(QStringLiteral("outlined/folder"), MaterialColors::grey(), 24));
    auto* none = new TextView(QStringLiteral("No workspace folder selected"),
                              TextStyles::bodyMedium().withColor(MaterialColors::grey()));
    none->setObjectName(QStringLiteral("workspace-no-folder"));
    row->addWidget(none, 1);
  } else {
    row->addWidget(new IconView(QStringLiteral("folder"), MaterialColors::blueAccent(), 24));
    auto* path = oneLine(QDir::toNativeSeparators(*view.folderPath),
                         TextStyles::bodyMedium().withColor(AppColors::white()));
    path->setObjectName(QStringLiteral("workspace-folder-path"));
    row->addWidget(path, 1);
  }
  m_folderSlot->addWidget(darkBox(QStringLiteral("workspace-folder-box"), row));
}

void WorkspacePage::showPanel(const WorkspaceTabView& view) {
  // Both are needed: the panel can be asked for while no plan is held, and _buildSyncPanel reads
  // the plan without checking.
  const bool shown = view.panelShown && view.plan;
  const QString key =
      shown ? QStringLiteral("%1:%2").arg(view.planVersion).arg(view.applyOffered) : QString();
  // Version 3 with the apply button gives "3:1", and the same plan without it gives "3:0", so the
  // panel is rebuilt to drop the button. A hidden panel has the empty key, which is also the
  // starting value, so nothing happens until the first plan is shown.
  if (key != m_panelKey) {
    m_panelKey = key;
    clearLayout(m_panelSlot);
    // The old button goes with the cleared panel. The pointer must be reset before the rebuild,
    // because _buildSyncPanel sets it only when applying is offered and it would otherwise point
    // to a deleted button.
    m_apply = nullptr;
    if (shown) m_panelSlot->addWidget(_buildSyncPanel(view));
    m_panelHolder->setVisible(shown);
  }
  // Execution is not part of the key, so its start and end change the existing button instead of
  // rebuilding the panel.
  if (m_apply) {
    m_apply->setText(view.executing ? QStringLiteral("Syncing...") : QStringLiteral("Apply Sync"));
    m_apply->setLoading(view.executing);
    if (!view.executing) m_apply->setEnabled(true);
  }
}

QWidget* WorkspacePage::_buildSyncPanel(const WorkspaceTabView& view) {
  // Refers into `view`, so it is good only during this call; the widgets copy the texts they need.
  // The caller has checked that a plan is present.
  const WorkspaceSyncResult& plan = *view.plan;
  QVBoxLayout* column = nullptr;
  QWidget* panel = settingsCard(&column);
  panel->setObjectName(QStringLiteral("workspace-sync-panel"));
  // The name in the selector must equal the object name set above, or the rule matches nothing.
  // The surface colour is written without alpha, the border with it.
  panel->setStyleSheet(QStringLiteral("#workspace-sync-panel { background: %1; border: 1px solid %2; "
                                      "border-radius: 16px; }")
                           .arg(AppColors::surface().name(), AppColors::hairline().name(QColor::HexArgb)));
  column->setSpacing(16);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  heading->addWidget(new IconView(QStringLiteral("sync"), MaterialColors::blueAccent(), 22), 0,
                     Qt::AlignVCenter);
  heading->addWidget(new TextView(QStringLiteral("Workspace Sync Status"),
                                  TextStyles::titleMedium().withColor(AppColors::white())),
                     1, Qt::AlignVCenter);
  if (view.applyOffered) {
    m_apply = new StyledButton(applyButtonStyle(), QStringLiteral("Apply Sync"));
    m_apply->setObjectName(QStringLiteral("workspace-apply-sync"));
    m_apply->setIconName(QStringLiteral("check"), 18);
    m_apply->setRingColor(AppColors::white());
    // Connected anew at each build, because the button is part of the panel and goes away with it.
    connect(m_apply, &QAbstractButton::clicked, m_vm, &LabelSettingsViewModel::executeSync);
    heading->addWidget(m_apply);
  }
  column->addLayout(heading);
  // An empty plan ends here with a single message box, so the sections below are considered only
  // when there is something to do.
  if (plan.isEmpty()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(QStringLiteral("check_circle"), MaterialColors::green(), 22));
    auto* text = new TextView(QStringLiteral("Workspace is in sync!"),
                              TextStyles::bodyMedium().withWeight(500).withColor(MaterialColors::green()));
    text->setObjectName(QStringLiteral("workspace-in-sync"));
    row->addWidget(text, 1);
    column->addWidget(tintedBox(
        QStringLiteral("workspace-in-sync-box"), AppColors::withOpacity(MaterialColors::green(), 0.1),
        AppColors::withOpacity(MaterialColors::green(), 0.3), 10, row, QMargins(14, 12, 14, 12)));
    return panel;
  }
  // Each list gets a section only if it has items, so no heading with a count of 0 appears.
  if (!plan.videosToCopy.isEmpty()) {
    column->addWidget(_buildSyncSection(QStringLiteral("Videos to Copy"), plan.videosToCopy,
                                        MaterialColors::blueAccent(), QStringLiteral("file_copy")));
  }
  if (!plan.videosToMove.isEmpty()) {
    column->addWidget(_buildSyncSection(QStringLiteral("Videos to Move"), plan.videosToMove,
                                        MaterialColors::orange(), QStringLiteral("drive_file_move")));
  }
  if (!plan.videosToDelete.isEmpty()) {
    column->addWidget(_buildSyncSection(QStringLiteral("Videos to Delete"), plan.videosToDelete,
                                        MaterialColors::red(), QStringLiteral("delete")));
  }
  if (!plan.foldersToDelete.isEmpty()) column->addWidget(_buildSyncFoldersSection(plan.foldersToDelete));
  return panel;
}

// Only the rows shown are built, however long the list.
QWidget* WorkspacePage::_buildSyncSection(const QString& title, const QList<WorkspaceSyncItem>& items,
                                          const QColor& color, const QString& icon) {
  QVBoxLayout* column = nullptr;
  QWidget* section = sectionColumn(&column);
  section->setObjectName(QStringLiteral("workspace-section"));
  column->addWidget(sectionHeading(title, int(items.size()), color, icon));
  // The type is named because the list size and kShownItems are different integer types, which
  // std::min cannot deduce together. With 4 items all 4 rows are built and no closing line
  // follows; with 23 there are 10 rows and "... and 13 more".
  const qsizetype shown = std::min<qsizetype>(items.size(), kShownItems);
  for (qsizetype i = 0; i < shown; ++i) column->addWidget(itemRow(items[i]));
  if (items.size() > kShownItems) column->addWidget(moreLine(items.size()));
  return section;
}

// Like the video sections, but folders are another item type with a plain name and path, so the
// rows are built here instead of by itemRow.
QWidget* WorkspacePage::_buildSyncFoldersSection(const QList<WorkspaceSyncFolderItem>& items) {
  QVBoxLayout* column = nullptr;
  QWidget* section = sectionColumn(&column);
  section->setObjectName(QStringLiteral("workspace-section"));
  column->addWidget(sectionHeading(QStringLiteral("Folders to Delete"), int(items.size()),
                                   MaterialColors::red(), QStringLiteral("folder_delete")));
  const qsizetype shown = std::min<qsizetype>(items.size(), kShownItems);
  for (qsizetype i = 0; i < shown; ++i) {
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* name =
        new TextView(items[i].name, TextStyles::bodyMedium().withWeight(500).withColor(AppColors::white()));
    name->setObjectName(QStringLiteral("workspace-item-title"));
    lines->addWidget(name);
    auto* path =
        new TextView(QStringLiteral("Path: ") + QDir::toNativeSeparators(items[i].path), detailStyle());
    // A folder path may take two lines, unlike the one-line paths of the videos. Its width is
    // still ignored, so a long path does not widen the page.
    path->setMaxLines(2);
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(path);
    column->addWidget(darkBox(QStringLiteral("workspace-item"), lines));
  }
  if (items.size() > kShownItems) column->addWidget(moreLine(items.size()));
  return section;
}
