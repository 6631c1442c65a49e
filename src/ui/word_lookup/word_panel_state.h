#pragma once

// The state of the word panel of one clicked word: the user's languages, the
// label colours, the dictionary entry, the AI explanation in its two display
// maps (stored, asked of the service's AI, or pasted from an external AI
// chat), its ratings, the saved mark, and the operations that load and save
// them. QtCore only, so that it is tested without widgets: the clipboard, the
// browser and the return to the foreground are reached through their
// platform interfaces, the save dialog is a seam and notifications leave by
// noticeRequested. Late answers go through
// the TaskScope (nothing applies once the state is gone) and the two request
// counters (nothing applies for an older word, older languages or an older
// request).

#include "core/ai/ai_service.h"
#include "core/base/async.h"
#include "core/base/json.h"
#include "core/dictionary/dictionary_service.h"
#include "core/labels/label_service.h"
#include "core/review/review_repository.h"
#include "core/subtitles/highlight_service.h"
#include "core/subtitles/subtitle_line.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the player hands the panel about the clicked word and its line.
struct WordPanelArguments {
  QString word;
  std::optional<QString> sentence;
  QString videoId;
  std::optional<QString> subtitleId;
  std::optional<QString> subtitleContextId;
  std::optional<qint64> wordIndex;
  std::optional<qint64> tokenIndex;
  // Token index (as decimal text) -> {"text", "tokenIndex"}.
  std::optional<Json> tokens;
  std::optional<MweMap> tokenToMwe;
  // Called with the saved word once it was saved under a label.
  std::function<void(const QString&)> onSaved;
};

// The expression badge: its text, icon and colour (0xAARRGGBB).
struct MweBadge {
  QString text;
  QString icon;
  quint32 color = 0;

  static MweBadge forType(const std::optional<QString>& type);
};

enum class WordPanelNotice { success, info, error };

// What the Ask-AI button offers.
enum class AiActionMode {
  asking,          // a request or an import runs: disabled, with a spinner
  importResponse,  // an external answer is awaited: "Import copied response"
  askAi,           // "Ask AI"
};

struct WordPanelSeams {
  // Shows the save dialog starting at `selected`; the chosen header, or none
  // for Cancel, a tap outside or Save without a choice.
  std::function<DialogTask<std::optional<QString>>(std::optional<QString> selected)> showSaveDialog;
};

class WordPanelState final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WordPanelState)

 public:
  static constexpr quint32 kDefaultLabelColor = 0xFF6366F1;  // indigo
  static constexpr int kDefinitionTab = 0;
  static constexpr int kTranslationTab = 1;

  explicit WordPanelState(WordPanelArguments args, WordPanelSeams seams = {}, QObject* parent = nullptr);
  void setSeams(WordPanelSeams seams) { m_seams = std::move(seams); }

  // Loads the label colours, runs the first dependency pass and follows the
  // AuthProvider from then on.
  void start();
  // New arguments from the player: a new word or sentence starts afresh; the
  // same word and sentence change nothing but the arguments kept.
  void setArguments(WordPanelArguments args);
  const WordPanelArguments& arguments() const { return m_args; }

  const QString& studyLanguage() const { return m_studyLanguage; }
  const QString& translationLanguage() const { return m_translationLanguage; }
  bool languagesLoaded() const { return m_languagesLoaded; }
  const LabelColors& labelColors() const { return m_labelColors; }
  const std::optional<QString>& selectedLabel() const { return m_selectedLabel; }
  const std::optional<DictionaryLookupResult>& dictionaryResult() const { return m_dictionaryResult; }
  // The failure's text is kept for the log only; the panel never shows it.
  const std::optional<QString>& dictionaryError() const { return m_dictionaryError; }
  bool isLoadingDictionary() const { return m_isLoadingDictionary; }
  int dictionaryRequestId() const { return m_dictionaryRequestId; }
  const std::optional<Json>& definitionData() const { return m_definitionData; }
  const std::optional<Json>& translationData() const { return m_translationData; }
  bool isLoadingDefinition() const { return m_isLoadingDefinition; }
  bool isLoadingTranslation() const { return m_isLoadingTranslation; }
  int aiRequestId() const { return m_aiRequestId; }
  int selectedTab() const { return m_selectedTab; }
  const QHash<QString, QString>& feedbackByResultId() const { return m_feedbackByResultId; }
  const QSet<QString>& feedbackInFlight() const { return m_feedbackInFlight; }
  bool awaitingExternalAi() const { return m_awaitingExternalAi; }
  bool importingExternalAi() const { return m_importingExternalAi; }
  const std::optional<QString>& lastClipboardText() const { return m_lastClipboardText; }
  const std::optional<int>& externalRequestId() const { return m_externalRequestId; }
  const std::optional<QString>& externalProviderName() const { return m_externalProviderName; }
  bool isSaved() const { return m_isSaved; }
  int scrollPosition() const { return m_scrollPosition; }
  void setScrollPosition(int position) { m_scrollPosition = position; }

  // The tab switch shows while an explanation loads or exists.
  bool showsTabs() const;
  void selectTab(int tab);

  QString _getSearchWord() const;
  QString _getDisplayWord() const;
  bool _isPartOfMwe() const;
  // The badge's type: the explanation's "expression_type" unless "word",
  // else the clicked token's expression's "mwe_type"; none without a badge.
  std::optional<QString> _mweType() const;
  MweBadge _getMweInfo() const;
  quint32 _getLabelColor(const std::optional<QString>& header) const;

  AiActionMode aiActionMode() const;
  // The Ask-AI button's press in its current mode; nothing while asking.
  void pressAiAction();
  // The rating of the explanation shown in `map` ("like" or "dislike").
  void submitFeedback(const Json& map, const QString& rating);
  // The rating stored for the map's result, or none.
  std::optional<QString> ratingOf(const Json& map) const;
  // Whether the map's result has a rating on its way to the service.
  bool isRatingInFlight(const Json& map) const;

  QCoro::Task<void> _askAi();
  QCoro::Task<void> _loadContent();
  // Reading the clipboard is synchronous here, so the import runs in one go.
  void _importExternalAiResponse();
  QCoro::Task<void> _persistExternalAiResult(Json details, int requestId, QString providerName);
  QCoro::Task<void> _submitFeedback(Json map, QString rating);

  // The save button's press: the dialog, then the save of the chosen label.
  void requestSave();
  QCoro::Task<void> _showSaveDialog();
  // Once the dialog has closed with a label, the save runs to its end on the
  // service and in the offline review state whatever becomes of the panel
  // (also when the panel closed while the dialog faded out); only what the
  // panel shows of it needs the panel. `labelId` is the id of the chip the
  // dialog showed for `header` (none when it showed none).
  QCoro::Task<void> _saveWord(QString header, std::optional<QString> labelId);

  QCoro::Task<void> _loadLabelColors();
  QCoro::Task<void> _loadDictionary();
  // The answer of the lookup `requestId`; nothing unless it is the current one.
  void _applyDictionaryResult(std::optional<DictionaryLookupResult> result, int requestId);
  QCoro::Task<void> _loadStoredAiResult();
  // Throws FormatError for details of an unexpected shape; false when the
  // request id is no longer current.
  bool _applyWordDetails(const Json& details, int requestId);
  // The dependency pass: the user's languages, the first loads, a change.
  void _didChangeDependencies();

 Q_SIGNALS:
  void changed();
  void noticeRequested(const QString& message, WordPanelNotice kind);

 private:
  // The state's tests start a request's loading flags, which only asking the
  // AI sets, to see a reset end them.
  friend class TestWordPanelState;

  // What a save needs of the panel, taken while the panel is there.
  struct WordSave {
    HighlightService highlights;
    ReviewRepository repository;
    std::optional<QString> userId;
    QString contextId;
    qint64 wordIndex = 0;
    QString displayWord;
  };
  // None when the line has no context id or the word no index.
  std::optional<WordSave> _wordSave() const;
  // The highlight under `labelId` and its card in the offline state, on
  // copies of the services: it touches nothing of the panel.
  static QCoro::Task<void> storeSavedWord(WordSave save, std::optional<QString> labelId);
  // The same once the panel is gone: nothing when the line gave no context.
  static QCoro::Task<void> storePreparedWord(std::optional<WordSave> save, std::optional<QString> labelId);
  const Json* _expression() const;
  void _clearExplanation();
  void _clearExternalWait();
  void _onResumed();
  void _startLoads();
  // Changes inside one batch reach the view as one redraw.
  void beginBatch() { ++m_batch; }
  void endBatch();
  void notify();

  WordPanelArguments m_args;
  WordPanelSeams m_seams;
  AiService m_aiService;
  DictionaryService m_dictionaryService;
  HighlightService m_highlightService;
  LabelService m_labelService;
  ReviewRepository m_reviewRepository;

  QString m_studyLanguage = QStringLiteral("en");
  QString m_translationLanguage = QStringLiteral("fa");
  bool m_languagesLoaded = false;
  LabelColors m_labelColors;
  std::optional<QString> m_selectedLabel;
  std::optional<DictionaryLookupResult> m_dictionaryResult;
  std::optional<QString> m_dictionaryError;
  bool m_isLoadingDictionary = false;
  int m_dictionaryRequestId = 0;
  std::optional<Json> m_definitionData;
  std::optional<Json> m_translationData;
  bool m_isLoadingDefinition = false;
  bool m_isLoadingTranslation = false;
  int m_aiRequestId = 0;
  int m_selectedTab = kDefinitionTab;
  QHash<QString, QString> m_feedbackByResultId;
  QSet<QString> m_feedbackInFlight;
  bool m_awaitingExternalAi = false;
  bool m_importingExternalAi = false;
  std::optional<QString> m_lastClipboardText;
  std::optional<int> m_externalRequestId;
  std::optional<QString> m_externalProviderName;
  bool m_isSaved = false;
  quint64 m_wordGeneration = 0;  // raised by every new word
  int m_scrollPosition = 0;
  bool m_following = false;

  int m_batch = 0;
  bool m_dirty = false;
  TaskScope m_tasks{QStringLiteral("WordPanelState")};
};
