#include "ui/settings/label_settings_view_model.h"

#include "core/auth/auth_service.h"
#include "core/base/edit_merge.h"

#include "core/auth/auth_provider.h"
#include "core/base/exceptions.h"
#include "core/settings/label_color_text.h"

#include <algorithm>
#include <exception>

LabelSettingsViewModel::LabelSettingsViewModel(int initialTabIndex, QObject* parent)
    : QObject(parent), m_currentTab(clampTabIndex(initialTabIndex)), m_palette(LabelColorText::palette()) {}

LabelSettingsViewModel::~LabelSettingsViewModel() = default;

int LabelSettingsViewModel::clampTabIndex(int index) { return std::clamp(index, 0, kTabCount - 1); }

void LabelSettingsViewModel::start() {
  if (m_started) return;
  m_started = true;
  takeLanguagesFromUser();
  connect(&AuthProvider::instance(), &AuthProvider::changed, this, &LabelSettingsViewModel::takeLanguagesFromUser);
  // Every tab has its data in hand whichever is shown first.
  m_tasks.launch(_loadLabels(), QStringLiteral("load labels"));
  m_tasks.launch(_loadSubtitleSettings(), QStringLiteral("load subtitle settings"));
  m_tasks.launch(_loadWorkspaceFolderPath(), QStringLiteral("load workspace folder path"));
  m_tasks.launch(_loadStorageQuota(), QStringLiteral("load storage quota"));
  m_tasks.launch(_loadAiUsage(), QStringLiteral("load AI usage"));
  m_tasks.launch(_loadAskAiProvider(), QStringLiteral("load Ask AI provider"));
}

WorkspaceService LabelSettingsViewModel::accountWorkspace() {
  const auto& user = AuthProvider::instance().user();
  return WorkspaceService(user ? user->id : QString());
}

void LabelSettingsViewModel::takeLanguagesFromUser() {
  if (m_languagesTaken) return;
  const auto& user = AuthProvider::instance().user();
  if (!user) return;
  m_studyLanguage = user->studyLanguage;
  m_translationLanguage = user->translationLanguage;
  m_takenLanguages = {m_studyLanguage, m_translationLanguage};
  m_languagesTaken = true;
  Q_EMIT changed();
}

void LabelSettingsViewModel::selectTab(int index) {
  index = clampTabIndex(index);
  if (index == m_currentTab) return;
  m_currentTab = index;
  Q_EMIT currentTabChanged(index);
  Q_EMIT changed();
  // The loading flags are the only guard against a second load of one tab.
  if (index == decksAndLabelsTab && !m_decksAndLabelsLoading) {
    m_tasks.launch(_loadLabels(), QStringLiteral("load labels"));
  }
  if (index == workspaceTab && !m_workspaceLoading) {
    m_tasks.launch(_loadWorkspaceFolderPath(), QStringLiteral("load workspace folder path"));
  }
  if (index == storageTab && !m_storageLoading) reloadStorageQuota();
  if (index == aiTab && !m_usageLoading) reloadAiUsage();
}

// Both lists are fetched side by side; the answers of a load that a newer one
// replaced are dropped, and the loading flag follows the newest load.
QCoro::Task<void> LabelSettingsViewModel::_loadLabels() {
  const TaskScope::Load load = m_labelLoads.startLoad();
  m_decksAndLabelsLoading = true;
  Q_EMIT changed();
  auto labelsRequest = m_labelService.listLabels();
  auto decksRequest = m_deckService.listDecks();
  std::exception_ptr failure;
  QList<LabelHint> labels;
  QList<Deck> decks;
  try {
    labels = co_await labelsRequest;
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    decks = co_await decksRequest;
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!load.isLatest()) co_return;
  if (failure) {
    m_decksAndLabelsFailure = QStringLiteral("Failed to load labels and decks: ") + exceptionText(failure);
  } else {
    m_labels = std::move(labels);
    m_decks = std::move(decks);
    ++m_listsVersion;
    m_decksAndLabelsFailure.reset();
  }
  m_decksAndLabelsLoading = false;
  Q_EMIT changed();
}

QCoro::Task<void> LabelSettingsViewModel::_refreshLabels() {
  auto load = _loadLabels();
  co_await load;
}

QCoro::Task<void> LabelSettingsViewModel::_loadSubtitleSettings() {
  auto read = m_subtitleSettings.getFontSize();
  const SubtitleFontSize size = co_await m_tasks.guarded(std::move(read));
  m_subtitleFontSize = size;
  Q_EMIT changed();
}

void LabelSettingsViewModel::chooseSubtitleFontSize(SubtitleFontSize size) {
  m_tasks.launch(_saveSubtitleFontSize(size), QStringLiteral("save subtitle font size"));
}

// Shown as chosen only once stored: a refused write leaves the last choice.
QCoro::Task<void> LabelSettingsViewModel::_saveSubtitleFontSize(SubtitleFontSize size) {
  auto write = m_subtitleSettings.setFontSize(size);
  co_await m_tasks.guarded(std::move(write));
  m_subtitleFontSize = size;
  Q_EMIT changed();
}

// A failed read is silent: the path keeps its value.
QCoro::Task<void> LabelSettingsViewModel::_loadWorkspaceFolderPath() {
  const TaskScope::Load load = m_workspaceLoads.startLoad();
  m_workspaceLoading = true;
  Q_EMIT changed();
  std::optional<QString> path;
  bool read = false;
  try {
    const WorkspaceService workspace = accountWorkspace();
    auto request = workspace.getWorkspaceFolderPath();
    path = co_await request;
    read = true;
  } catch (const std::exception&) {
  }
  if (!load.isLatest()) co_return;
  if (read) m_workspaceFolderPath = std::move(path);
  m_workspaceLoading = false;
  Q_EMIT changed();
}

QCoro::Task<void> LabelSettingsViewModel::_loadStorageQuota() {
  const TaskScope::Load load = m_storageLoads.startLoad();
  m_storageLoading = true;
  m_storageFailure.reset();
  Q_EMIT changed();
  try {
    auto request = m_quotaService.getMyVideoQuota();
    StorageQuota quota = co_await TaskScope::latest(load, std::move(request));
    m_storageQuota = quota;
  } catch (const std::exception& e) {
    // The last quota stays; the page shows the failure while there is one.
    m_storageFailure = exceptionText(e);
  }
  m_storageLoading = false;
  Q_EMIT changed();
}

void LabelSettingsViewModel::setStudyLanguage(const QString& code) {
  if (m_savingLanguages || code == m_studyLanguage) return;
  m_studyLanguage = code;
  Q_EMIT changed();
}

void LabelSettingsViewModel::setTranslationLanguage(const QString& code) {
  if (m_savingLanguages || code == m_translationLanguage) return;
  m_translationLanguage = code;
  Q_EMIT changed();
}

QCoro::Task<void> LabelSettingsViewModel::_saveLanguagePreferences() {
  if (!canSaveLanguages()) co_return;
  m_savingLanguages = true;
  Q_EMIT changed();
  try {
    // Runs to its end even when the screen closes meanwhile; only what
    // follows is dropped.
    auto update = sendLanguages(m_takenLanguages, {m_studyLanguage, m_translationLanguage});
    const LanguagePair sent = co_await m_tasks.guarded(std::move(update));
    m_studyLanguage = sent.first;
    m_translationLanguage = sent.second;
    m_takenLanguages = sent;
    notify(QStringLiteral("Language preferences updated"), SettingsNoticeKind::info);
  } catch (const std::exception& e) {
    notify(QStringLiteral("Could not update language preferences: ") + exceptionText(e), SettingsNoticeKind::info);
  }
  m_savingLanguages = false;
  Q_EMIT changed();
}

// The request sets both languages. The page took them from the user when it
// opened, possibly long ago: a language the user did not change here is
// sent as the account holds it now, so that a change made on another device
// since stays. Should that make the two equal, both are sent as chosen here.
QCoro::Task<LabelSettingsViewModel::LanguagePair> LabelSettingsViewModel::sendLanguages(LanguagePair opened,
                                                                                     LanguagePair chosen) {
  const AuthService auth;
  auto read = auth.getCurrentUser();
  const std::optional<User> current = co_await read;
  LanguagePair sent = chosen;
  if (current) {
    sent = {editedOr(opened.first, chosen.first, current->studyLanguage),
            editedOr(opened.second, chosen.second, current->translationLanguage)};
    if (sent.first == sent.second) sent = chosen;
  }
  auto update = AuthProvider::instance().updateLanguagePreferences(sent.first, sent.second);
  co_await update;
  co_return sent;
}

QCoro::Task<void> LabelSettingsViewModel::_loadAiUsage() {
  const TaskScope::Load load = m_usageLoads.startLoad();
  m_usageLoading = true;
  m_usageFailure.reset();
  Q_EMIT changed();
  try {
    auto request = m_aiService.getUsage();
    AiUsageSummary usage = co_await TaskScope::latest(load, std::move(request));
    m_aiUsage = usage;
  } catch (const std::exception& e) {
    m_usageFailure = exceptionText(e);
  }
  m_usageLoading = false;
  Q_EMIT changed();
}

QCoro::Task<void> LabelSettingsViewModel::_loadAskAiProvider() {
  auto read = m_aiChatSettings.getProvider();
  const AiChatProvider provider = co_await m_tasks.guarded(std::move(read));
  m_askAiProvider = provider;
  Q_EMIT changed();
}

// A write the store refuses throws past this, after the choice shown is
// read back from the store: nothing is announced.
QCoro::Task<void> LabelSettingsViewModel::_saveAskAiProvider(AiChatProvider provider) {
  const AiChatSettingsService settings = m_aiChatSettings;
  std::exception_ptr refused;
  try {
    auto write = settings.setProvider(provider);
    co_await m_tasks.guarded(std::move(write));
  } catch (const std::exception&) {
    refused = std::current_exception();
  }
  if (refused) {
    auto read = settings.getProvider();
    const AiChatProvider stored = co_await m_tasks.guarded(std::move(read));
    if (stored != m_askAiProvider) {
      m_askAiProvider = stored;
      Q_EMIT changed();
    }
    std::rethrow_exception(refused);
  }
  m_askAiProvider = provider;
  Q_EMIT changed();
  notify(QStringLiteral("Ask AI will use ") + displayName(provider), SettingsNoticeKind::success);
}

// Switching the service's own AI off returns to the external chat used last.
QCoro::Task<void> LabelSettingsViewModel::_onInternalAiToggled(bool on) {
  AiChatProvider provider = AiChatProvider::quorvane;
  if (!on) {
    auto read = m_aiChatSettings.getExternalProvider();
    provider = co_await m_tasks.guarded(std::move(read));
  }
  auto save = _saveAskAiProvider(provider);
  co_await save;
}
