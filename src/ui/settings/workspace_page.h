#pragma once

// Tab 1 of the settings screen: the workspace folder (the stored path, the
// folder dialog) and its synchronisation with the library (the plan of the
// last analysis, section by section, and "Apply Sync"). The page shows a
// WorkspaceTabView, taken from the view-model on every change; the buttons
// run the view-model's operations.

#include "core/workspace/workspace_sync.h"
#include "ui/settings/settings_pages.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QLabel;

// What the page shows, as one value.
struct WorkspaceTabView {
  std::optional<QString> folderPath;
  bool loading = false;
  bool saving = false;
  bool analysing = false;
  bool executing = false;
  bool panelShown = false;
  std::optional<WorkspaceSyncResult> plan;
  quint64 planVersion = 0;  // the panel is rebuilt when it changes
  bool applyOffered = false;

  static WorkspaceTabView of(const LabelSettingsViewModel& vm);
};

class WorkspacePage final : public SettingsScrollPage {
  Q_OBJECT

 public:
  // Rows a section shows at most; the rest is counted in one line.
  static constexpr int kShownItems = 10;

  explicit WorkspacePage(LabelSettingsViewModel* vm, QWidget* parent = nullptr);
  void refresh();
  // Shows `view` (refresh() shows the view-model's).
  void showView(const WorkspaceTabView& view);

  // One section of videos: the heading in `color` with `icon`, the first
  // rows and the count of the others.
  static QWidget* _buildSyncSection(const QString& title, const QList<WorkspaceSyncItem>& items,
                                    const QColor& color, const QString& icon);
  static QWidget* _buildSyncFoldersSection(const QList<WorkspaceSyncFolderItem>& items);

 private:
  void _buildWorkspaceTab();
  QWidget* _buildSyncPanel(const WorkspaceTabView& view);
  void showFolder(const WorkspaceTabView& view);
  void showPanel(const WorkspaceTabView& view);

  LabelSettingsViewModel* m_vm;
  QVBoxLayout* m_folderSlot = nullptr;
  QString m_folderKey;
  StyledButton* m_select = nullptr;
  StyledButton* m_sync = nullptr;
  QWidget* m_panelHolder = nullptr;
  QVBoxLayout* m_panelSlot = nullptr;
  QString m_panelKey;
  StyledButton* m_apply = nullptr;
};
