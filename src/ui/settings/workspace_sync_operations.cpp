// The workspace tab's operations on the settings view-model: choosing the
// folder, analysing it against the library and carrying a plan out. The tab
// only drives WorkspaceService: it copies, moves and removes nothing itself,
// and its one look at the disk is whether a chosen path is a directory.

#include "core/base/exceptions.h"
#include "ui/pickers/file_picker.h"
#include "ui/settings/label_settings_view_model.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <stdexcept>

void LabelSettingsViewModel::selectWorkspaceFolder() {
  if (m_folderSaving) return;
  m_tasks.launch(_selectWorkspaceFolder(), QStringLiteral("select workspace folder"));
}

void LabelSettingsViewModel::analyzeSync() {
  if (!canAnalyzeSync()) return;
  m_tasks.launch(_analyzeSync(), QStringLiteral("analyze workspace sync"));
}

void LabelSettingsViewModel::executeSync() {
  if (m_executing || !isApplySyncOffered()) return;
  m_tasks.launch(_executeSync(), QStringLiteral("execute workspace sync"));
}

QString LabelSettingsViewModel::syncCompletedText(const QMap<QString, int>& counts) {
  QString text = QStringLiteral("Sync completed: %1 copied, %2 deleted, %3 moved")
                     .arg(counts.value(QStringLiteral("copied"), 0))
                     .arg(counts.value(QStringLiteral("deleted"), 0))
                     .arg(counts.value(QStringLiteral("moved"), 0));
  const int folders = counts.value(QStringLiteral("folders_deleted"), 0);
  if (folders > 0) text += QStringLiteral(", %1 folders deleted").arg(folders);
  return text;
}

void LabelSettingsViewModel::holdSyncPlan(std::optional<WorkspaceSyncResult> plan) {
  m_syncPlan = std::move(plan);
  m_planApplied = false;
  ++m_planVersion;
}

// The service is copied into the frame: a step that is still running when
// the screen closes must not reach into the view-model's members.
QCoro::Task<void> LabelSettingsViewModel::_selectWorkspaceFolder() {
  std::optional<QString> chosen;
  bool isDirectory = false;
  try {
    auto dialog = FilePicker::getDirectoryPath();
    chosen = co_await m_tasks.guarded(std::move(dialog));
    if (!chosen) co_return;
    isDirectory = QFileInfo(*chosen).isDir();
  } catch (const std::exception& e) {
    notify(QStringLiteral("Failed to select folder: ") + exceptionText(e), SettingsNoticeKind::error);
    co_return;
  }
  if (!isDirectory) {
    notify(QStringLiteral("Selected folder does not exist"), SettingsNoticeKind::error);
    co_return;
  }
  m_folderSaving = true;
  Q_EMIT changed();
  const WorkspaceService workspace = accountWorkspace();
  QString stored;
  try {
    auto update = workspace.updateWorkspaceFolderPath(*chosen);
    stored = co_await m_tasks.guarded(std::move(update));
  } catch (const std::exception& e) {
    m_folderSaving = false;
    Q_EMIT changed();
    notify(QStringLiteral("Failed to update workspace folder path: ") + exceptionText(e),
           SettingsNoticeKind::error);
    co_return;
  }
  const bool otherFolder =
      !m_workspaceFolderPath || QDir::cleanPath(*m_workspaceFolderPath) != QDir::cleanPath(stored);
  m_workspaceFolderPath = stored;
  m_folderSaving = false;
  if (otherFolder) {
    // A plan names the files of the folder it was made for: carried out
    // after the change it would act on the old folder. Analyses of the old
    // folder still running are dropped with it.
    holdSyncPlan(std::nullopt);
    m_syncPanelShown = false;
    m_analyses.startLoad();
    m_analysing = false;
  }
  Q_EMIT changed();
  notify(QStringLiteral("Workspace folder path updated successfully"), SettingsNoticeKind::success);
}

// A plan whose analysis could not finish is reported and never held: it is
// neither "in sync" nor something to apply. The newest analysis decides.
QCoro::Task<void> LabelSettingsViewModel::_analyzeSync() {
  const TaskScope::Load load = m_analyses.startLoad();
  m_analysing = true;
  Q_EMIT changed();
  const WorkspaceService workspace = accountWorkspace();
  std::optional<WorkspaceSyncResult> plan;
  QString failure;
  try {
    auto analysis = workspace.analyzeWorkspaceSync();
    plan = co_await analysis;
    if (plan->failure) failure = *plan->failure;
  } catch (const std::exception& e) {
    failure = exceptionText(e);
    plan.reset();
  }
  if (!load.isLatest()) co_return;
  m_analysing = false;
  const bool failed = !plan || plan->failure;
  if (!failed) {
    holdSyncPlan(std::move(plan));
    m_syncPanelShown = true;
  }
  Q_EMIT changed();
  if (failed) notify(QStringLiteral("Failed to analyze sync: ") + failure, SettingsNoticeKind::error);
}

// The held plan is carried out as it was analysed; the execution runs to
// its end in the service even when the screen closes meanwhile.
QCoro::Task<void> LabelSettingsViewModel::_executeSync() {
  if (!m_syncPlan) co_return;
  const WorkspaceSyncResult plan = *m_syncPlan;
  const quint64 version = m_planVersion;
  const TaskScope::Alive alive = m_tasks.alive();
  m_executing = true;
  Q_EMIT changed();
  const WorkspaceService workspace = accountWorkspace();
  QMap<QString, int> counts;
  try {
    auto execution = workspace.executeSync(plan);
    counts = co_await m_tasks.guarded(std::move(execution));
  } catch (const std::exception& e) {
    m_executing = false;
    Q_EMIT changed();
    notify(QStringLiteral("Failed to execute sync: ") + exceptionText(e), SettingsNoticeKind::error);
    co_return;
  }
  m_executing = false;
  // Once carried out, the plan is not offered again, even when the analysis
  // that follows fails and leaves it on show.
  if (m_planVersion == version) m_planApplied = true;
  Q_EMIT changed();
  auto analysis = _analyzeSync();
  co_await analysis;
  if (!alive) co_return;
  notify(syncCompletedText(counts), SettingsNoticeKind::success);
}
