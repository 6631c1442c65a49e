#pragma once

// The state and the operations of the settings screen, without widgets: the
// current tab and which tabs reload when shown, the data and loading flags of
// every tab (subtitles, workspace, decks and labels, storage, languages, AI),
// their loads and the preference writes. The pages bind to it; outcomes the
// user must see leave through noticeRequested.

#include "core/ai/ai_chat_provider.h"
#include "core/ai/ai_service.h"
#include "core/ai/ai_usage_summary.h"
#include "core/base/async.h"
#include "core/decks/deck.h"
#include "core/decks/deck_service.h"
#include "core/labels/label.h"
#include "core/labels/label_service.h"
#include "core/library/quota_service.h"
#include "core/library/storage_quota.h"
#include "core/subtitles/subtitle_settings_service.h"
#include "core/workspace/workspace_service.h"
#include "core/workspace/workspace_sync.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

enum class SettingsNoticeKind { info, success, error };

class LabelSettingsViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LabelSettingsViewModel)

 public:
  static constexpr int kTabCount = 7;
  enum Tab { subtitlesTab, workspaceTab, decksAndLabelsTab, storageTab, languagesTab, aiTab, teacherTab };

  // The index is kept within 0 to 6.
  explicit LabelSettingsViewModel(int initialTabIndex, QObject* parent = nullptr);
  ~LabelSettingsViewModel() override;

  static int clampTabIndex(int index);

  // Takes the languages from the user and begins the six loads side by side;
  // once only.
  void start();

  int currentTabIndex() const { return m_currentTab; }
  // Moves to `index`; showing tab 1, 2, 3 or 5 reloads its data unless that
  // data is loading already. The current tab again does nothing.
  void selectTab(int index);

  // Tab 0.
  SubtitleFontSize subtitleFontSize() const { return m_subtitleFontSize; }
  void chooseSubtitleFontSize(SubtitleFontSize size);

  // Tab 1 (its page and operations come with the workspace tab).
  const std::optional<QString>& workspaceFolderPath() const { return m_workspaceFolderPath; }
  bool isWorkspaceLoading() const { return m_workspaceLoading; }
  bool isFolderSaving() const { return m_folderSaving; }
  bool isSyncPanelShown() const { return m_syncPanelShown; }
  bool isAnalysing() const { return m_analysing; }
  bool isExecuting() const { return m_executing; }
  const std::optional<WorkspaceSyncResult>& syncPlan() const { return m_syncPlan; }

  // Tab 2 (its page and operations come with the decks and labels tab).
  const QList<LabelHint>& labels() const { return m_labels; }
  const QList<Deck>& decks() const { return m_decks; }
  const std::optional<QString>& decksAndLabelsFailure() const { return m_decksAndLabelsFailure; }
  bool isBusy() const { return m_busy; }
  bool isDecksAndLabelsLoading() const { return m_decksAndLabelsLoading; }
  void refreshLabels() { m_tasks.launch(_refreshLabels(), QStringLiteral("refresh labels")); }

  // Tab 3.
  const std::optional<StorageQuota>& storageQuota() const { return m_storageQuota; }
  const std::optional<QString>& storageFailure() const { return m_storageFailure; }
  bool isStorageLoading() const { return m_storageLoading; }
  void reloadStorageQuota() { m_tasks.launch(_loadStorageQuota(), QStringLiteral("load storage quota")); }

  // Tab 4.
  const QString& studyLanguage() const { return m_studyLanguage; }
  const QString& translationLanguage() const { return m_translationLanguage; }
  bool areLanguagesTaken() const { return m_languagesTaken; }
  bool isSavingLanguages() const { return m_savingLanguages; }
  bool languagesDiffer() const { return m_studyLanguage != m_translationLanguage; }
  bool canSaveLanguages() const { return languagesDiffer() && !m_savingLanguages; }
  void setStudyLanguage(const QString& code);
  void setTranslationLanguage(const QString& code);
  void saveLanguagePreferences() {
    m_tasks.launch(_saveLanguagePreferences(), QStringLiteral("save language preferences"));
  }

  // Tab 5.
  const std::optional<AiUsageSummary>& aiUsage() const { return m_aiUsage; }
  const std::optional<QString>& usageFailure() const { return m_usageFailure; }
  bool isUsageLoading() const { return m_usageLoading; }
  AiChatProvider askAiProvider() const { return m_askAiProvider; }
  void reloadAiUsage() { m_tasks.launch(_loadAiUsage(), QStringLiteral("load AI usage")); }
  void chooseAskAiProvider(AiChatProvider provider) {
    m_tasks.launch(_saveAskAiProvider(provider), QStringLiteral("save Ask AI provider"));
  }
  void setInternalAi(bool on) { m_tasks.launch(_onInternalAiToggled(on), QStringLiteral("toggle internal AI")); }

  QCoro::Task<void> _loadLabels();
  QCoro::Task<void> _refreshLabels();
  QCoro::Task<void> _loadSubtitleSettings();
  QCoro::Task<void> _saveSubtitleFontSize(SubtitleFontSize size);
  QCoro::Task<void> _loadWorkspaceFolderPath();
  QCoro::Task<void> _loadStorageQuota();
  QCoro::Task<void> _saveLanguagePreferences();
  QCoro::Task<void> _loadAiUsage();
  QCoro::Task<void> _loadAskAiProvider();
  QCoro::Task<void> _saveAskAiProvider(AiChatProvider provider);
  QCoro::Task<void> _onInternalAiToggled(bool on);

 Q_SIGNALS:
  // Any field changed: the pages rebuild what they show.
  void changed();
  void currentTabChanged(int index);
  void noticeRequested(const QString& text, SettingsNoticeKind kind);

 private:
  // The first time a user is present, the two languages become theirs.
  void takeLanguagesFromUser();
  void notify(const QString& text, SettingsNoticeKind kind) { Q_EMIT noticeRequested(text, kind); }

  LabelService m_labelService;
  DeckService m_deckService;
  SubtitleSettingsService m_subtitleSettings;
  WorkspaceService m_workspace;
  QuotaService m_quotaService;
  AiService m_aiService;
  AiChatSettingsService m_aiChatSettings;

  int m_currentTab = 0;
  bool m_started = false;

  SubtitleFontSize m_subtitleFontSize = SubtitleFontSize::medium;

  std::optional<QString> m_workspaceFolderPath;
  bool m_workspaceLoading = true;
  bool m_folderSaving = false;
  bool m_syncPanelShown = false;
  bool m_analysing = false;
  bool m_executing = false;
  std::optional<WorkspaceSyncResult> m_syncPlan;

  QList<LabelHint> m_labels;
  QList<Deck> m_decks;
  std::optional<QString> m_decksAndLabelsFailure;
  bool m_busy = false;
  bool m_decksAndLabelsLoading = true;

  std::optional<StorageQuota> m_storageQuota;
  std::optional<QString> m_storageFailure;
  bool m_storageLoading = true;

  QString m_studyLanguage = QStringLiteral("en");
  QString m_translationLanguage = QStringLiteral("fa");
  bool m_languagesTaken = false;
  bool m_savingLanguages = false;

  std::optional<AiUsageSummary> m_aiUsage;
  std::optional<QString> m_usageFailure;
  bool m_usageLoading = true;
  AiChatProvider m_askAiProvider = AiChatProvider::chatGpt;

  // One scope per section: a newer load of a section replaces only that
  // section's older one, whose answer is then dropped.
  TaskScope m_tasks{QStringLiteral("LabelSettingsViewModel")};
  TaskScope m_labelLoads{QStringLiteral("LabelSettingsViewModel labels")};
  TaskScope m_workspaceLoads{QStringLiteral("LabelSettingsViewModel workspace")};
  TaskScope m_storageLoads{QStringLiteral("LabelSettingsViewModel storage")};
  TaskScope m_usageLoads{QStringLiteral("LabelSettingsViewModel usage")};
};
