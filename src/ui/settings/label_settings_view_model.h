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
#include "core/settings/deck_label_changes.h"
#include "core/subtitles/subtitle_settings_service.h"
#include "core/workspace/workspace_service.h"
#include "core/workspace/workspace_sync.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

enum class SettingsNoticeKind { info, success, error };

// What the deck and label dialogs close with.
struct DeckDialogResult {
  QString name;                        // trimmed, never empty
  std::optional<QString> description;  // trimmed; none when blank
};
struct LabelDialogResult {
  quint32 color = 0;  // 0xAARRGGBB
  QString deckId;
  QString header;  // trimmed, never empty
};

// The dialogs of the decks and labels tab. The screen sets them; tests
// answer them directly. Each completes once its dialog has closed, with
// none when it was dismissed or cancelled; an unset one answers none.
struct DecksLabelsDialogs {
  // None: create mode.
  std::function<DialogTask<std::optional<DeckDialogResult>>(std::optional<Deck>)> showDeckDialog;
  // The label (none: create mode), the preset deck id, the decks offered, the palette.
  std::function<DialogTask<std::optional<LabelDialogResult>>(std::optional<LabelHint>, std::optional<QString>,
                                                             QList<Deck>, QList<quint32>)>
      showLabelDialog;
  // The message, the title and the name to type: true only when confirmed,
  // false after "Cancel".
  std::function<DialogTask<std::optional<bool>>(QString, QString, QString)> confirmDestructive;
  // The deck, every label and the label ids ticked at first: the ticked ids.
  std::function<DialogTask<std::optional<QStringList>>(Deck, QList<LabelHint>, QStringList)> chooseDeckLabels;
  // The label, every deck and the deck ids ticked at first: the ticked ids.
  std::function<DialogTask<std::optional<QStringList>>(LabelHint, QList<Deck>, QStringList)> chooseLabelDecks;
};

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

  // Tab 1.
  const std::optional<QString>& workspaceFolderPath() const { return m_workspaceFolderPath; }
  bool isWorkspaceLoading() const { return m_workspaceLoading; }
  bool isFolderSaving() const { return m_folderSaving; }
  bool isSyncPanelShown() const { return m_syncPanelShown; }
  bool isAnalysing() const { return m_analysing; }
  bool isExecuting() const { return m_executing; }
  // The plan of the last successful analysis of the folder now chosen; never
  // one whose analysis failed.
  const std::optional<WorkspaceSyncResult>& syncPlan() const { return m_syncPlan; }
  // Raised each time another plan is held (or none).
  quint64 syncPlanVersion() const { return m_planVersion; }
  // Whether the held plan has been carried out already: it stays on show
  // until an analysis replaces it, but is not offered again.
  bool isSyncPlanApplied() const { return m_planApplied; }
  // "Apply Sync" stands in the panel: a plan with something to do that was
  // not carried out yet. It takes presses while no plan is being carried out.
  bool isApplySyncOffered() const { return m_syncPlan && !m_syncPlan->isEmpty() && !m_planApplied; }
  bool canAnalyzeSync() const { return !m_analysing && m_workspaceFolderPath.has_value(); }
  // What the buttons run; each does nothing while its own work runs.
  void selectWorkspaceFolder();
  void analyzeSync();
  void executeSync();
  // "Sync completed: 2 copied, 0 deleted, 1 moved, 1 folders deleted"; a
  // missing count reads 0 and the folders part shows only above 0.
  static QString syncCompletedText(const QMap<QString, int>& counts);

  // Tab 2 (its page and operations come with the decks and labels tab).
  const QList<LabelHint>& labels() const { return m_labels; }
  const QList<Deck>& decks() const { return m_decks; }
  const std::optional<QString>& decksAndLabelsFailure() const { return m_decksAndLabelsFailure; }
  bool isBusy() const { return m_busy; }
  bool isDecksAndLabelsLoading() const { return m_decksAndLabelsLoading; }
  void refreshLabels() { m_tasks.launch(_refreshLabels(), QStringLiteral("refresh labels")); }
  const QList<quint32>& palette() const { return m_palette; }
  // Raised each time a load replaces the two lists.
  quint64 decksAndLabelsVersion() const { return m_listsVersion; }
  void setDecksLabelsDialogs(DecksLabelsDialogs dialogs) { m_dialogs = std::move(dialogs); }
  // The tab's changes, each asked for through its dialog first; a change
  // asked for while another runs is dropped.
  void createDeck();
  void editDeck(const Deck& deck);
  void deleteDeck(const Deck& deck);
  void createLabel(const std::optional<QString>& deckId);
  void editLabel(const LabelHint& label);
  void deleteLabel(const LabelHint& label);
  void manageDeckLabels(const Deck& deck);
  void manageLabelConnections(const LabelHint& label);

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
  void setInternalAi(bool on) {
    m_tasks.launch(_onInternalAiToggled(on), QStringLiteral("toggle internal AI"));
  }

  QCoro::Task<void> _loadLabels();
  QCoro::Task<void> _refreshLabels();
  QCoro::Task<void> _createDeck();
  QCoro::Task<void> _editDeck(Deck deck);
  QCoro::Task<void> _deleteDeck(Deck deck);
  QCoro::Task<void> _createLabel(std::optional<QString> deckId);
  QCoro::Task<void> _editLabel(LabelHint label);
  QCoro::Task<void> _deleteLabel(LabelHint label);
  QCoro::Task<void> _manageDeckLabels(Deck deck);
  QCoro::Task<void> _manageLabelConnections(LabelHint label);
  // Counts the calls of one change that reached the service; the change
  // fills it, the screen reads it once the change has ended.
  using LandedCalls = std::shared_ptr<int>;
  // One change at a time: the change's calls run to their end even when the
  // screen closes meanwhile; the lists reload after a success (and after a
  // failure that came after a call had landed), and the outcome is told,
  // while the screen is there.
  using ChangeAction = std::function<QCoro::Task<void>(LandedCalls)>;
  QCoro::Task<void> _runMutation(ChangeAction action, QString errorPrefix, QString successMessage);
  QCoro::Task<void> _loadSubtitleSettings();
  QCoro::Task<void> _saveSubtitleFontSize(SubtitleFontSize size);
  QCoro::Task<void> _loadWorkspaceFolderPath();
  QCoro::Task<void> _selectWorkspaceFolder();
  QCoro::Task<void> _analyzeSync();
  QCoro::Task<void> _executeSync();
  QCoro::Task<void> _loadStorageQuota();
  QCoro::Task<void> _saveLanguagePreferences();
  // Study and translation language codes.
  using LanguagePair = std::pair<QString, QString>;
  static QCoro::Task<LanguagePair> sendLanguages(LanguagePair opened, LanguagePair chosen);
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
  void holdSyncPlan(std::optional<WorkspaceSyncResult> plan);
  void notify(const QString& text, SettingsNoticeKind kind) { Q_EMIT noticeRequested(text, kind); }
  // Awaits a dialog through TaskScope::afterDialog, then runs the change its
  // answer confirms (none: no change) through _runMutation. The answer comes
  // once the dialog has faded out: when the screen closed meanwhile (Back
  // pressed at once), the calls of the change the user confirmed still go
  // out, and nothing follows them. `self` is used only while `alive`.
  template <typename Answer>
  static QCoro::Task<void> afterDialog(LabelSettingsViewModel* self, TaskScope::Alive alive,
                                       DialogTask<std::optional<Answer>> dialog,
                                       std::function<std::optional<ChangeAction>(Answer)> change,
                                       QString errorPrefix, QString successMessage);
  // The change an answer asks for (none: no change), with the screen there
  // or without it.
  QCoro::Task<void> runChange(std::optional<ChangeAction> action, QString errorPrefix,
                              QString successMessage);
  static QCoro::Task<void> runChangeAlone(std::optional<ChangeAction> action);
  // The typed-name confirmation of a deletion, then the deletion.
  QCoro::Task<void> confirmDeletion(QString message, QString name, ChangeAction deletion, QString errorPrefix,
                                    QString successMessage);
  // The service calls of the tab's changes, one after another, on copies of
  // the services: they touch nothing of the screen. Each call that lands is
  // counted, so that a change failing half-way reloads. A change of a label
  // by hand settles a "New label in this deck" in doubt that may have made
  // it (LabelService::settleCreateOf), before anything is sent.
  static QCoro::Task<void> sendCreateDeck(DeckService decks, DeckDialogResult deck, HeldIds held,
                                          LandedCalls landed);
  // `opened` is what the dialog showed, `edited` what it closed with.
  static QCoro::Task<void> sendUpdateDeck(DeckService decks, QString id, DeckDialogResult opened,
                                          DeckDialogResult edited, LandedCalls landed);
  static QCoro::Task<void> sendDeleteDeck(DeckService decks, QString id, LandedCalls landed);
  static QCoro::Task<void> sendCreateLabel(LabelService labels, LabelDialogResult label, HeldIds held,
                                           LandedCalls landed);
  static QCoro::Task<void> connectLabel(LabelService labels, QString labelId, QString deckId, LandedCalls landed);
  static QCoro::Task<void> sendUpdateLabel(LabelService labels, LabelHint opened, LabelDialogResult edited,
                                           LandedCalls landed);
  static QCoro::Task<void> sendDeleteLabel(LabelService labels, LabelHint label, LandedCalls landed);
  // The checklists: `shown` is what was ticked when the dialog opened,
  // `chosen` what was ticked when it closed.
  static QCoro::Task<void> sendDeckLabelChanges(LabelService labels, QString deckId, QStringList shown,
                                                QStringList chosen, LandedCalls landed);
  static QCoro::Task<void> sendLabelDecks(LabelService labels, LabelHint label, QStringList shown,
                                          QStringList chosen, LandedCalls landed);

  // The workspace folder of the account signed in now; none is set for an
  // account that did not choose it.
  static WorkspaceService accountWorkspace();

  LabelService m_labelService;
  DeckService m_deckService;
  SubtitleSettingsService m_subtitleSettings;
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
  quint64 m_planVersion = 0;
  bool m_planApplied = false;

  QList<LabelHint> m_labels;
  QList<Deck> m_decks;
  std::optional<QString> m_decksAndLabelsFailure;
  bool m_busy = false;
  bool m_decksAndLabelsLoading = true;
  QList<quint32> m_palette;
  quint64 m_listsVersion = 0;
  DecksLabelsDialogs m_dialogs;

  std::optional<StorageQuota> m_storageQuota;
  std::optional<QString> m_storageFailure;
  bool m_storageLoading = true;

  QString m_studyLanguage = QStringLiteral("en");
  QString m_translationLanguage = QStringLiteral("fa");
  bool m_languagesTaken = false;
  // The two languages as the page last took them from the account (or sent them).
  LanguagePair m_takenLanguages;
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
  // The newest analysis decides; a change of folder replaces them all.
  TaskScope m_analyses{QStringLiteral("LabelSettingsViewModel sync analysis")};
  TaskScope m_storageLoads{QStringLiteral("LabelSettingsViewModel storage")};
  TaskScope m_usageLoads{QStringLiteral("LabelSettingsViewModel usage")};
};
