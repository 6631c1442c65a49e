/*
 * Keeps what a word panel shows and runs the loads, imports, ratings and saves behind it. start()
 * and setArguments() lead to _startLoads(), which runs the dictionary lookup and the fetch of a
 * stored explanation side by side. pressAiAction() asks the service or opens an external chat,
 * whose answer comes back through the clipboard. Stored, asked and pasted explanations all go
 * through _applyWordDetails(), which fills both display maps. These requests note a counter before
 * they wait and compare it afterwards, so that a late answer cannot replace newer data. Redraws go
 * through notify(), and a batch merges several into one changed().
 */
#include "ui/word_lookup/word_panel_state.h"

#include "core/ai/ai_chat_provider.h"
#include "core/ai/ai_display_maps.h"
#include "core/ai/ai_word_details.h"
#include "core/ai/ask_ai_prompts.h"
#include "core/auth/auth_provider.h"
#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/config/languages.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/clipboard_access.h"
#include "core/review/review.h"

#include <algorithm>

namespace {

// A value as text; none when absent or null.
std::optional<QString> textAt(const Json* object, const char* key) {
  // Null is accepted, so callers can pass _expression() or the pointer to an unset display map
  // without a check of their own.
  if (!object || !object->is_object()) return std::nullopt;
  const Json* value = json::find(*object, key);
  if (!value || value->is_null()) return std::nullopt;
  return json::text(*value);
}

// The texts of the expression's tokens in token order, joined with single
// spaces; none as soon as one index is not a whole number, has no token or
// its text is empty.
std::optional<QString> tokenTexts(const Json& expression, const Json& tokens) {
  const Json* indices = json::find(expression, "token_indices");
  if (!tokens.is_object() || !indices || !indices->is_array() || indices->empty()) return std::nullopt;
  std::vector<qint64> sorted;
  for (const Json& index : *indices) {
    // A value such as 2.0 is a floating-point number in JSON and ends the join too.
    if (!index.is_number_integer()) return std::nullopt;
    sorted.push_back(index.get<qint64>());
  }
  // Sorted as numbers, not as the text keys used below, where "10" would come before "9". Indices
  // [10, 9] with the texts "up" for 10 and "give" for 9 give "give up". An index listed twice
  // repeats its text.
  std::sort(sorted.begin(), sorted.end());
  QStringList texts;
  for (qint64 index : sorted) {
    const Json* entry = json::find(tokens, std::to_string(index).c_str());
    if (!entry) return std::nullopt;
    // A token may be an object with a "text" or the bare value itself. An object without a text
    // becomes an empty string here, and the next line gives up on it.
    const QString text = entry->is_object() ? textAt(entry, "text").value_or(QString()) : json::text(*entry);
    if (text.isEmpty()) return std::nullopt;
    texts << text;
  }
  return texts.join(QLatin1Char(' '));
}

// The details' parts that the display maps are built from, each of its kind.
void expectWordDetailsShape(const Json& details) {
  // fail() throws and does not return, so each pointer checked with it can be dereferenced on the
  // lines after the check.
  const auto fail = [] { throw FormatError(QStringLiteral("Word details of an unexpected shape")); };
  if (!details.is_object()) fail();
  const Json* definition = json::find(details, "definition");
  const Json* translation = json::find(details, "translation");
  const Json* examples = json::find(details, "examples");
  if (!definition || !definition->is_object() || !translation || !translation->is_object()) fail();
  const Json* sentence = json::find(*translation, "sentence");
  if (!sentence || !sentence->is_object() || !examples || !examples->is_array()) fail();
  for (const Json& example : *examples) {
    if (!example.is_object()) fail();
  }
}

// A display map that begins with "id", "detected_term", "expression_type"
// and "feedback", followed by the rest of `built`.
Json withLeadingKeys(const Json& built, const Json& details) {
  Json out = Json::object();
  for (const char* key : {"id", "detected_term", "expression_type", "feedback"}) {
    const Json* value = json::find(details, key);
    // A key that the details lack is written as null, so all four are present in the result;
    // textAt() reads such a null as none.
    out[key] = value ? *value : Json();
  }
  for (const auto& [key, value] : built.items()) {
    // The leading keys win: if `built` has an "id" of its own, the one taken from the details
    // stays, even when that is null.
    if (!out.contains(key)) out[key] = value;
  }
  return out;
}

}  // namespace

MweBadge MweBadge::forType(const std::optional<QString>& type) {
  struct Row {
    const char* type;
    const char* text;
    const char* icon;
    quint32 color;
  };
  static const Row rows[] = {
      {"phrasal_verb", "Phrasal Verb", "round/call_split", 0xFFFF9800},
      {"idiom", "Idiom", "round/lightbulb", 0xFF9C27B0},
      {"compound", "Compound", "round/link", 0xFF2196F3},
      {"multiword_verb", "Multi-word Verb", "round/auto_fix_high", 0xFF009688},
      {"other_phrase", "Phrase", "round/format_quote", 0xFF3F51B5},
      {"semi_modal", "Semi-Modal", "round/trip_origin", 0xFF673AB7},
  };
  for (const Row& row : rows) {
    // An empty optional equals none of the names, so a missing type needs no check and ends at the
    // grey fallback below, as an unknown one does.
    if (type == QLatin1String(row.type))
      return {QString::fromLatin1(row.text), QString::fromLatin1(row.icon), row.color};
  }
  return {QStringLiteral("MWE"), QStringLiteral("round/info"), 0xFF9E9E9E};
}

// Nothing is loaded here. Until start() has run, setArguments() only replaces and resets values.
WordPanelState::WordPanelState(WordPanelArguments args, WordPanelSeams seams, QObject* parent)
    : QObject(parent), m_args(std::move(args)), m_seams(std::move(seams)) {}

void WordPanelState::start() {
  m_tasks.launch(_loadLabelColors(), QStringLiteral("label colours"));
  // Called directly as well as connected below, because the signal reports only later changes and
  // the first loads must not wait for one.
  _didChangeDependencies();
  // Guards against a second start(), which would otherwise connect the slots twice and run each of
  // them twice per signal.
  if (!m_following) {
    m_following = true;
    // Only a change of the account starts another pass: every other change
    // of the surroundings would find the languages equal.
    connect(&AuthProvider::instance(), &AuthProvider::changed, this, &WordPanelState::_didChangeDependencies);
    // Only while the state lives: a closed panel imports nothing later.
    connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, &WordPanelState::_onResumed);
  }
}

void WordPanelState::setArguments(WordPanelArguments args) {
  // Compared before the move below, which overwrites the old word and sentence.
  const bool newWord = args.word != m_args.word || args.sentence != m_args.sentence;
  m_args = std::move(args);
  if (!newWord) return;
  // The reset, the loads' own notify() calls up to their first wait and the one below reach the
  // view as a single redraw.
  beginBatch();
  _clearExplanation();
  m_isSaved = false;
  // Lets a save still under way for the old word see that it must not mark the new one as saved.
  ++m_wordGeneration;
  // Before the first dependency pass there is nothing to start: that pass calls _startLoads()
  // itself and then reads the new arguments.
  if (m_languagesLoaded) _startLoads();
  notify();
  endBatch();
}

void WordPanelState::_didChangeDependencies() {
  const std::optional<User>& user = AuthProvider::instance().user();
  const QString study = user && !user->studyLanguage.isEmpty() ? user->studyLanguage : QStringLiteral("en");
  const QString translation =
      user && !user->translationLanguage.isEmpty() ? user->translationLanguage : QStringLiteral("fa");
  // The languages start as "en" and "fa", so without the m_languagesLoaded test a user with just
  // that pair would get no first loads. Later passes with equal languages end here and keep the
  // explanation.
  if (m_languagesLoaded && study == m_studyLanguage && translation == m_translationLanguage) return;
  beginBatch();
  const bool first = !m_languagesLoaded;
  m_studyLanguage = study;
  m_translationLanguage = translation;
  m_languagesLoaded = true;
  // The saved mark stays: the word is the same.
  if (!first) _clearExplanation();
  // Must follow the clearing: _loadStoredAiResult() notes m_aiRequestId when it starts, and a
  // counter raised after that would make it drop its own answer.
  _startLoads();
  notify();
  endBatch();
}

void WordPanelState::_clearExplanation() {
  m_definitionData.reset();
  m_translationData.reset();
  m_dictionaryResult.reset();
  m_dictionaryError.reset();
  m_feedbackByResultId.clear();
  m_feedbackInFlight.clear();
  _clearExternalWait();
  // Outdates the requests under way. One that noted 4 finds 5 when its answer arrives and drops
  // it.
  ++m_aiRequestId;
  // A request still running is dropped by the raised counter, so it must not
  // leave the button waiting for it.
  m_isLoadingDefinition = false;
  m_isLoadingTranslation = false;
}

void WordPanelState::_clearExternalWait() {
  // m_importingExternalAi is left alone here, since the import that set it clears it at its own
  // end.
  m_awaitingExternalAi = false;
  // The user's clipboard is kept no longer than the wait needs it.
  m_lastClipboardText.reset();
  m_externalRequestId.reset();
  m_externalProviderName.reset();
}

void WordPanelState::_startLoads() {
  // Neither load waits for the other, and either may finish first. Each takes the search word from
  // m_args as it starts.
  m_tasks.launch(_loadDictionary(), QStringLiteral("dictionary lookup"));
  m_tasks.launch(_loadStoredAiResult(), QStringLiteral("stored explanation"));
}

void WordPanelState::endBatch() {
  // Batches may nest, and only the end of the outermost one emits. Without a notify() inside the
  // batch, nothing is emitted at all.
  if (--m_batch == 0 && m_dirty) {
    // Cleared before the signal, so that a slot which opens a batch of its own starts with a clean
    // mark.
    m_dirty = false;
    Q_EMIT changed();
  }
}

void WordPanelState::notify() {
  if (m_batch > 0) {
    m_dirty = true;
    return;
  }
  Q_EMIT changed();
}

// ---- words and badge ----

const Json* WordPanelState::_expression() const {
  // Both parts are optional, so callers must expect null. The result must not be held across a
  // co_await, because setArguments() may replace m_args meanwhile.
  if (!m_args.tokenIndex || !m_args.tokenToMwe) return nullptr;
  return m_args.tokenToMwe->find(*m_args.tokenIndex);
}

QString WordPanelState::_getSearchWord() const {
  // Takes only the arguments into account, unlike _getDisplayWord(), so an explanation that
  // arrives does not change what is looked up or stored. A click on "gave" inside an expression
  // with the text "gave up" searches for "gave up".
  const Json* expression = _expression();
  if (expression && expression->is_object()) {
    const Json* text = json::find(*expression, "text");
    if (text && text->is_string() && !text->get<std::string>().empty())
      return json::toQ(text->get<std::string>());
  }
  return m_args.word;
}

QString WordPanelState::_getDisplayWord() const {
  const Json* definition = m_definitionData ? &*m_definitionData : nullptr;
  const Json* translation = m_translationData ? &*m_translationData : nullptr;
  // The explanation's term comes first, then the expression's text, then its joined tokens and
  // last the clicked word. The translation map is asked only when the definition map has no term
  // or a null one.
  std::optional<QString> detected = textAt(definition, "detected_term");
  if (!detected) detected = textAt(translation, "detected_term");
  // Trimming serves only the test for a blank term; the term itself is returned as it came.
  if (detected && !detected->trimmed().isEmpty()) return *detected;

  const Json* expression = _expression();
  if (expression && expression->is_object()) {
    const Json* text = json::find(*expression, "text");
    if (text && text->is_string() && !text->get<std::string>().empty())
      return json::toQ(text->get<std::string>());
    if (m_args.tokens) {
      if (std::optional<QString> joined = tokenTexts(*expression, *m_args.tokens)) return *joined;
    }
  }
  return m_args.word;
}

std::optional<QString> WordPanelState::_mweType() const {
  const Json* definition = m_definitionData ? &*m_definitionData : nullptr;
  const Json* translation = m_translationData ? &*m_translationData : nullptr;
  std::optional<QString> type = textAt(definition, "expression_type");
  if (!type) type = textAt(translation, "expression_type");
  // An explanation that says "word" does not settle the matter: the expression of the clicked
  // token may still name a type.
  if (type && *type != QLatin1String("word")) return type;
  return textAt(_expression(), "mwe_type");
}

bool WordPanelState::_isPartOfMwe() const {
  const Json* definition = m_definitionData ? &*m_definitionData : nullptr;
  const Json* translation = m_translationData ? &*m_translationData : nullptr;
  std::optional<QString> type = textAt(definition, "expression_type");
  if (!type) type = textAt(translation, "expression_type");
  // An expression without an "mwe_type" counts as well. _mweType() then gives none, and the badge
  // is the general grey "MWE".
  return (type && *type != QLatin1String("word")) || _expression() != nullptr;
}

MweBadge WordPanelState::_getMweInfo() const { return MweBadge::forType(_mweType()); }

quint32 WordPanelState::_getLabelColor(const std::optional<QString>& header) const {
  if (!header) return kDefaultLabelColor;
  return m_labelColors.colorOf(*header).value_or(kDefaultLabelColor);
}

bool WordPanelState::showsTabs() const {
  return m_isLoadingDefinition || m_isLoadingTranslation || m_definitionData || m_translationData;
}

void WordPanelState::selectTab(int tab) {
  if (tab == m_selectedTab) return;
  m_selectedTab = tab;
  notify();
}

// ---- loads ----

QCoro::Task<void> WordPanelState::_loadLabelColors() {
  // The guarded wait does not resume into a state that is gone, so the lines after it may use the
  // members.
  auto reading = m_tasks.guarded(m_labelService.getLabelsByHeader());
  LabelColors colors = co_await reading;
  m_labelColors = std::move(colors);
  // A label already selected, for example by a save that finished first, is kept. The isEmpty()
  // test keeps first() from being called on an empty list.
  if (!m_selectedLabel && !m_labelColors.isEmpty()) m_selectedLabel = m_labelColors.headers().first();
  notify();
}

QCoro::Task<void> WordPanelState::_loadDictionary() {
  // Each lookup takes a new number. If lookup 1 answers after lookup 2 has started, it finds the
  // counter at 2 and changes nothing.
  const int id = ++m_dictionaryRequestId;
  const Json* expression = _expression();
  // Copied out as text before the wait, since the expression belongs to m_args and may be replaced
  // during it.
  const std::optional<QString> canonical = textAt(expression, "canonical_text");
  const std::optional<QString> type = textAt(expression, "mwe_type");
  m_isLoadingDictionary = true;
  m_dictionaryError.reset();
  notify();
  try {
    auto lookup = m_tasks.guarded(m_dictionaryService.lookup(_getSearchWord(), canonical, type));
    std::optional<DictionaryLookupResult> result = co_await lookup;
    _applyDictionaryResult(std::move(result), id);
    // _applyDictionaryResult() has already ended the loading, so the lines after the handlers
    // serve failures only.
    co_return;
  } catch (const TaskScope::TaskCancelled&) {
    // Passed on before the general handler can treat the end of the panel as a failed lookup and
    // write to its members.
    throw;
  } catch (const std::exception& failure) {
    if (id == m_dictionaryRequestId) {
      m_dictionaryError = exceptionText(failure);
      AppLogger::warning(QStringLiteral("WordPanel: Dictionary lookup failed: %1").arg(*m_dictionaryError));
    }
  }
  // A failed older lookup must leave the loading flag to the newer one, which may still be
  // running.
  if (id != m_dictionaryRequestId) co_return;
  m_isLoadingDictionary = false;
  notify();
}

QCoro::Task<void> WordPanelState::_loadStoredAiResult() {
  // Noted but not raised, so this load gives way to whatever the user asks meanwhile. If it notes
  // 3 and _loadContent() raises the counter to 4, the stored answer is dropped.
  const int noted = m_aiRequestId;
  try {
    auto load = m_tasks.guarded(m_aiService.getStoredWordDetails(_getSearchWord(), m_args.sentence));
    const std::optional<Json> details = co_await load;
    if (!details || noted != m_aiRequestId || m_definitionData || m_translationData) co_return;
    _applyWordDetails(*details, noted);
  } catch (const TaskScope::TaskCancelled&) {
    throw;
  } catch (const std::exception& failure) {
    // The tabs stay hidden until the user asks the AI.
    AppLogger::info(QStringLiteral("WordPanel: No stored explanation shown: %1").arg(exceptionText(failure)));
  }
}

void WordPanelState::_applyDictionaryResult(std::optional<DictionaryLookupResult> result, int requestId) {
  if (requestId != m_dictionaryRequestId) return;
  // An answer of none is applied too: it ends the loading and leaves the entry empty.
  m_dictionaryResult = std::move(result);
  m_isLoadingDictionary = false;
  notify();
}

bool WordPanelState::_applyWordDetails(const Json& details, int requestId) {
  // Checked before any member changes, so details of a wrong shape leave the explanation on
  // display as it was.
  expectWordDetailsShape(details);
  if (requestId != m_aiRequestId) return false;
  Json definition;
  Json translation;
  buildAiDisplayMaps(details, definition, translation);
  m_definitionData = withLeadingKeys(definition, details);
  m_translationData = withLeadingKeys(translation, details);
  // The flags end here on success, so _loadContent() has to clear them only after a failure.
  m_isLoadingDefinition = false;
  m_isLoadingTranslation = false;
  // A null rating is no rating.
  const std::optional<QString> id = textAt(&details, "id");
  const std::optional<QString> feedback = textAt(&details, "feedback");
  if (id && feedback) m_feedbackByResultId.insert(*id, *feedback);
  notify();
  return true;
}

// ---- asking the AI ----

AiActionMode WordPanelState::aiActionMode() const {
  // Tested before the wait, because during an import m_awaitingExternalAi is still set and the
  // button would otherwise offer a second one.
  if (m_isLoadingDefinition || m_isLoadingTranslation || m_importingExternalAi) return AiActionMode::asking;
  if (m_awaitingExternalAi) return AiActionMode::importResponse;
  return AiActionMode::askAi;
}

void WordPanelState::pressAiAction() {
  switch (aiActionMode()) {
    case AiActionMode::asking:
      return;
    case AiActionMode::importResponse:
      _importExternalAiResponse();
      return;
    case AiActionMode::askAi:
      m_tasks.launch(_askAi(), QStringLiteral("Ask AI"));
      return;
  }
}

void WordPanelState::_onResumed() {
  // Tries the import without a press of the button. If nothing new was copied, the user gets a
  // hint and the wait goes on.
  if (m_awaitingExternalAi) _importExternalAiResponse();
}

QCoro::Task<void> WordPanelState::_askAi() {
  auto reading = m_tasks.guarded(AiChatSettingsService().getProvider());
  const AiChatProvider provider = co_await reading;
  if (!isExternal(provider)) {
    // Ends a wait left from an earlier external chat; otherwise the next return to the foreground
    // would try to import its answer.
    _clearExternalWait();
    notify();
    auto loading = _loadContent();
    co_await loading;
    co_return;
  }

  std::optional<QString> before;
  try {
    // Read before the prompt is written, since writing replaces it. The import takes this same
    // text to mean that no answer was copied yet.
    before = ClipboardAccess::instance().readText();
  } catch (const std::exception&) {
    // An unreadable clipboard holds nothing that an import must differ from.
  }
  // Outdates a stored explanation still loading. The number is kept for the import, which is
  // applied only while it is still current.
  const int requestId = ++m_aiRequestId;
  // The wait is set up before the browser opens, so that a return to the foreground finds it in
  // place.
  m_awaitingExternalAi = true;
  m_lastClipboardText = std::move(before);
  m_externalRequestId = requestId;
  m_externalProviderName = displayName(provider);
  notify();

  bool opened = false;
  try {
    const QString prompt =
        buildWordDetailsAiPrompt(m_args.sentence, languageOption(m_studyLanguage).name,
                                 languageOption(m_translationLanguage).name, _getSearchWord());
    try {
      // The chat gets the prompt through its URL as well.
      ClipboardAccess::instance().writeText(prompt);
    } catch (const std::exception&) {
    }
    // `opened` stays false when the launch reports failure and also when building the prompt or
    // the URL throws, so both cases share the clean-up below.
    opened = launchExternalAi(buildExternalAiUri(prompt, provider));
  } catch (const std::exception& failure) {
    // The URL holds the user's sentence: only the failure is logged.
    AppLogger::warning(
        QStringLiteral("WordPanel: The external AI chat did not open: %1").arg(exceptionText(failure)));
  }
  if (opened) co_return;
  // Without this the button would go on offering to import an answer from a chat that did not
  // open.
  _clearExternalWait();
  notify();
  Q_EMIT noticeRequested(tr("Could not open %1").arg(displayName(provider)), WordPanelNotice::error);
}

QCoro::Task<void> WordPanelState::_loadContent() {
  // Raised, not just noted: the user's own request takes precedence over a stored explanation that
  // is still loading.
  const int noted = ++m_aiRequestId;
  m_isLoadingDefinition = true;
  m_isLoadingTranslation = true;
  notify();
  try {
    auto asking = m_tasks.guarded(
        m_aiService.getWordDetails(_getSearchWord(), m_args.videoId, m_args.sentence, m_args.subtitleId));
    const Json details = co_await asking;
    _applyWordDetails(details, noted);
  } catch (const TaskScope::TaskCancelled&) {
    throw;
  } catch (const std::exception& failure) {
    // A request that has been replaced fails without a notice, and the flags are no longer its to
    // clear.
    if (noted != m_aiRequestId) co_return;
    m_isLoadingDefinition = false;
    m_isLoadingTranslation = false;
    notify();
    Q_EMIT noticeRequested(tr("Failed to get AI word details: %1").arg(exceptionText(failure)),
                           WordPanelNotice::error);
  }
}

void WordPanelState::_importExternalAiResponse() {
  // The button and the return to the foreground both lead here, so a call that comes during a
  // running import ends at once.
  if (!m_awaitingExternalAi || m_importingExternalAi) return;
  m_importingExternalAi = true;
  notify();
  // Neither the clipboard's text nor any part of it is ever logged or shown:
  // the messages below are fixed or come from the schema check.
  try {
    const std::optional<QString> text = ClipboardAccess::instance().readText();
    if (!m_awaitingExternalAi) {
      // The wait was cleared while the clipboard was read.
    } else if (!text || text->trimmed().isEmpty() || text == m_lastClipboardText) {
      Q_EMIT noticeRequested(tr("Copy the full AI response, then return to Quorvane."),
                             WordPanelNotice::info);
    } else {
      // Remembered before parsing, so that an incomplete answer is reported as an error once. A
      // second try with the same text gets the hint to copy the full response.
      m_lastClipboardText = *text;
      Json details = parseAiWordDetails(*text);
      // Only the service gives a result id and its rating; pasted ones would
      // rate a result that this answer is not.
      details.erase("id");
      details.erase("feedback");
      // Both values are copied because _clearExternalWait() resets the members before the storing
      // below needs them.
      const std::optional<int> requestId = m_externalRequestId;
      const QString providerName = m_externalProviderName.value_or(QString());
      beginBatch();
      bool applied = false;
      try {
        applied = requestId && _applyWordDetails(details, *requestId);
      } catch (...) {
        // The batch must be closed on a throw as well. Otherwise m_batch would stay above zero and
        // notify() would only set the mark from then on, without a redraw.
        endBatch();
        throw;
      }
      if (applied) {
        _clearExternalWait();
        notify();
      }
      endBatch();
      // The notice follows the end of the batch, so the view has been told of the explanation
      // before the success is announced.
      if (applied) {
        Q_EMIT noticeRequested(tr("AI response imported from the clipboard."), WordPanelNotice::success);
        m_tasks.launch(_persistExternalAiResult(std::move(details), *requestId, providerName),
                       QStringLiteral("storing the imported explanation"));
      }
    }
  } catch (const FormatException& failure) {
    Q_EMIT noticeRequested(failure.message() + tr(". Copy the complete AI response and try again."),
                           WordPanelNotice::error);
  } catch (const std::exception& failure) {
    Q_EMIT noticeRequested(
        tr("Could not read the AI response from the clipboard: %1").arg(exceptionText(failure)),
        WordPanelNotice::error);
  }
  // The handlers above do not rethrow, so the button leaves its busy mode after a failed import
  // too.
  m_importingExternalAi = false;
  notify();
}

QCoro::Task<void> WordPanelState::_persistExternalAiResult(Json details, int requestId,
                                                           QString providerName) {
  try {
    auto storing = m_tasks.guarded(
        m_aiService.saveExternalWordDetails(_getSearchWord(), m_args.videoId, std::move(providerName),
                                            std::move(details), m_args.sentence, m_args.subtitleId));
    const Json answer = co_await storing;
    // The explanation is stored by now; only the panel's maps are left alone, since they may
    // belong to another request.
    if (requestId != m_aiRequestId) co_return;
    const std::optional<QString> id = textAt(&answer, "id");
    if (!id) co_return;
    const std::optional<QString> feedback = textAt(&answer, "feedback");
    // Both maps get the same id and rating, because ratingOf() and submitFeedback() work from
    // whichever map is shown.
    for (std::optional<Json>* map : {&m_definitionData, &m_translationData}) {
      Json updated = map->value_or(Json::object());
      updated["id"] = id->toStdString();
      updated["feedback"] = feedback ? Json(feedback->toStdString()) : Json();
      *map = std::move(updated);
    }
    if (feedback) m_feedbackByResultId.insert(*id, *feedback);
    notify();
  } catch (const TaskScope::TaskCancelled&) {
    throw;
  } catch (const std::exception& failure) {
    // The imported explanation stays, without a rating row.
    AppLogger::warning(
        QStringLiteral("WordPanel: The imported explanation was not stored: %1").arg(exceptionText(failure)));
    Q_EMIT noticeRequested(tr("AI result could not be saved to your account."), WordPanelNotice::error);
  }
}

// ---- feedback ----

std::optional<QString> WordPanelState::ratingOf(const Json& map) const {
  const std::optional<QString> id = textAt(&map, "id");
  if (!id) return std::nullopt;
  // Read from the table and not from the map's own "feedback", which _submitFeedback() does not
  // update.
  const auto found = m_feedbackByResultId.constFind(*id);
  if (found == m_feedbackByResultId.constEnd()) return std::nullopt;
  return *found;
}

bool WordPanelState::isRatingInFlight(const Json& map) const {
  const std::optional<QString> id = textAt(&map, "id");
  return id && m_feedbackInFlight.contains(*id);
}

void WordPanelState::submitFeedback(const Json& map, const QString& rating) {
  m_tasks.launch(_submitFeedback(map, rating), QStringLiteral("AI feedback"));
}

QCoro::Task<void> WordPanelState::_submitFeedback(Json map, QString rating) {
  // The map and the rating are taken by value, since the caller's map may be replaced while the
  // coroutine waits.
  const std::optional<QString> id = textAt(&map, "id");
  // A second press for the same result is ignored until the first has been answered; other results
  // can be rated meanwhile.
  if (!id || m_feedbackInFlight.contains(*id)) co_return;
  m_feedbackInFlight.insert(*id);
  notify();
  try {
    auto sending = m_tasks.guarded(m_aiService.setFeedback(*id, std::move(rating)));
    const QString stored = co_await sending;
    // The rating the service returns is kept, not the one sent.
    m_feedbackByResultId.insert(*id, stored);
    m_feedbackInFlight.remove(*id);
    notify();
  } catch (const TaskScope::TaskCancelled&) {
    throw;
  } catch (const std::exception& failure) {
    // If the mark stayed after a failure, this result could not be rated again.
    m_feedbackInFlight.remove(*id);
    notify();
    Q_EMIT noticeRequested(tr("Failed to report AI feedback: %1").arg(exceptionText(failure)),
                           WordPanelNotice::error);
  }
}

// ---- saving ----

void WordPanelState::requestSave() { m_tasks.launch(_showSaveDialog(), QStringLiteral("save dialog")); }

QCoro::Task<void> WordPanelState::_showSaveDialog() {
  if (!m_seams.showSaveDialog) co_return;
  // The chips the dialog shows are these labels; the word is saved under
  // the id of the chip chosen, whatever the label cache holds by the time
  // the dialog closes (a refresh may bring a label renamed elsewhere).
  const LabelColors shown = m_labelColors;
  // A label of an earlier save that no chip shows any more is not chosen:
  // "Save" would store the word under a label the dialog never showed.
  const std::optional<QString> start =
      m_selectedLabel && shown.colorOf(*m_selectedLabel) ? m_selectedLabel : std::nullopt;
  // The dialog answers once its exit fade has ended, and the second click
  // of a double click on "Save" may close the panel before then: the save
  // is prepared now, so that a label chosen still saves the word.
  auto saving = TaskScope::afterDialog<std::optional<QString>>(
      m_tasks.alive(), m_seams.showSaveDialog(start),
      [this, shown](QString chosen) {
        // Looked up in a statement of its own: as an argument beside std::move(chosen), it might
        // be evaluated after the move and find an empty header.
        std::optional<QString> labelId = shown.idOf(chosen);
        return _saveWord(std::move(chosen), std::move(labelId));
      },
      [prepared = _wordSave(), shown](QString chosen) { return storePreparedWord(prepared, shown.idOf(chosen)); });
  co_await saving;
}

QCoro::Task<void> WordPanelState::storePreparedWord(std::optional<WordSave> save, std::optional<QString> labelId) {
  // Ends without a notice, unlike _saveWord(), because no panel is left to show one.
  if (!save) co_return;
  auto storing = storeSavedWord(std::move(*save), std::move(labelId));
  co_await storing;
}

std::optional<WordPanelState::WordSave> WordPanelState::_wordSave() const {
  if (!m_args.subtitleContextId || !m_args.wordIndex) return std::nullopt;
  const std::optional<User>& user = AuthProvider::instance().user();
  // Copies everything a save needs, including the word as displayed at this moment. A missing user
  // is allowed: the highlight is still posted, but no card is cached.
  return WordSave{m_highlightService,
                  m_reviewRepository,
                  user ? std::optional<QString>(user->id) : std::nullopt,
                  *m_args.subtitleContextId,
                  *m_args.wordIndex,
                  _getDisplayWord()};
}

QCoro::Task<void> WordPanelState::_saveWord(QString header, std::optional<QString> labelId) {
  // The word as the user saw it when the dialog closed: the panel may be
  // gone before the label's id is known.
  const std::optional<WordSave> save = _wordSave();
  if (!save) {
    Q_EMIT noticeRequested(tr("Unable to save: Missing subtitle information"), WordPanelNotice::info);
    co_return;
  }
  // If this notes 2 and a new word raises the counter to 3 during the save, the saved mark stays
  // off for the new word.
  const quint64 word = m_wordGeneration;
  // The saved word's line is the one to draw again, also after a new word.
  const std::function<void(const QString&)> onSaved = m_args.onSaved;
  try {
    // A copy is handed over, since the displayed word is needed again below.
    auto saving = m_tasks.guarded(storeSavedWord(*save, labelId));
    co_await saving;
    // Set even when the word has changed meanwhile, as it only preselects the label in the next
    // dialog.
    m_selectedLabel = header;
    // A new word given to the panel meanwhile is not the one saved.
    if (word == m_wordGeneration) m_isSaved = true;
    notify();
    // Calling an empty std::function would throw, and the handler below would then report a
    // finished save as failed.
    if (onSaved) onSaved(save->displayWord);
    Q_EMIT noticeRequested(tr("Word saved with %1 label").arg(header), WordPanelNotice::success);
  } catch (const TaskScope::TaskCancelled&) {
    throw;
  } catch (const std::exception& failure) {
    Q_EMIT noticeRequested(tr("Failed to save word: %1").arg(exceptionText(failure)), WordPanelNotice::info);
  }
}

QCoro::Task<void> WordPanelState::storeSavedWord(WordSave save, std::optional<QString> labelId) {
  // `save` lives in the coroutine's own frame, so the copied services last until the save has
  // ended, even when the panel does not.
  auto posting = save.highlights.saveHighlight(save.contextId, save.displayWord, save.wordIndex, labelId);
  // A failed post leaves here as an exception, so no card is cached for a highlight that was not
  // saved.
  const Json answer = co_await posting;
  if (!save.userId) co_return;
  try {
    HighlightReviewResponse response = HighlightReviewResponse::fromJson(answer);
    auto caching = save.repository.cacheHighlightResponse(*save.userId, std::move(response));
    co_await caching;
  } catch (const FormatError& failure) {
    // The highlight is saved; only its card is not kept on this device.
    AppLogger::warning(
        QStringLiteral("WordPanel: No card cached for the saved word: %1").arg(failure.message()));
  }
}
