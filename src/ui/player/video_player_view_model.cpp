/*
 * Holds the state behind one video's page: it opens the video and its transcript, marks saved
 * words on the lines, turns commands into seeks and prepares the word panel. start() launches the
 * video road, which starts the subtitle road once the video record is known; both interleave on
 * the event loop and meet in the members the view reads. The controller is published after it has
 * been initialised and placed at its start, so commands that arrive earlier find it null and
 * return. State leaves through changed() and noticeRequested(), while two counters, the subtitle
 * generation and the refresh key, tell the view which parts to build again.
 */
#include "ui/player/video_player_view_model.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/white_space.h"
#include "core/labels/label_service.h"
#include "core/platform/clock.h"
#include "core/player/open_video_controller.h"
#include "core/player/player_positions.h"
#include "core/routing/navigation_helper.h"
#include "core/subtitles/highlight_fields.h"
#include "core/subtitles/highlight_service.h"
#include "core/subtitles/subtitle_highlight_mapper.h"
#include "core/subtitles/subtitle_line_lookup.h"
#include "ui/player/shadowing_practice.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// One sink for the whole process, shared by all view models. An empty sink means that progress
// lines go to standard output.
VideoPlayerViewModel::ConsoleSink& consoleSink() {
  static VideoPlayerViewModel::ConsoleSink sink;
  return sink;
}

void printProgress(const QString& line) {
  if (consoleSink()) {
    consoleSink()(line);
    return;
  }
  // The line goes out as one UTF-8 buffer and is flushed at once, so progress shows up even where
  // standard output is block-buffered.
  const QByteArray utf8 = line.toUtf8() + '\n';
  std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
  std::fflush(stdout);
}

std::string stdText(const QString& value) { return value.toStdString(); }

// The timer used when the seams bring none. It is single-shot and rests on QTimer, so its callback
// runs from the event loop of the thread that made it.
class QtPlayerTimer final : public PlayerTimer {
 public:
  QtPlayerTimer() { m_timer.setSingleShot(true); }
  void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override {
    // Without this, the callback of an earlier start() would stay connected and one timeout would
    // run both.
    m_timer.disconnect();
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(onTimeout));
    m_timer.start(interval);
  }
  void cancel() override { m_timer.stop(); }
  bool isActive() const override { return m_timer.isActive(); }

 private:
  QTimer m_timer;
};

// Reads an optional whole number: a missing key and an explicit null both give nullopt, while any
// other type throws, including 3.0, which JSON holds as a float. In _loadAndMapHighlights such a
// throw drops the marks of the whole load, not just this one.
std::optional<qint64> markWhole(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer()) {
    throw FormatError(QStringLiteral("%1 is not a whole number").arg(QLatin1String(key)));
  }
  return it->get<qint64>();
}

// "subtitle_index" -> context, as the first transcript lists them; a
// context without a whole "subtitle_index" or a text "id" fails the load.
QHash<qint64, Json> contextsByIndex(const Transcript& transcript, QHash<QString, QString>& indexToContextId) {
  QHash<qint64, Json> byIndex;
  for (const Json& context : transcript.contexts) {
    if (!context.is_object()) throw FormatError(QStringLiteral("A subtitle context is not an object"));
    const auto index = context.find("subtitle_index");
    const auto id = context.find("id");
    if (index == context.end() || !index->is_number_integer()) {
      throw FormatError(QStringLiteral("A subtitle context has no whole subtitle_index"));
    }
    if (id == context.end() || !id->is_string()) {
      throw FormatError(QStringLiteral("A subtitle context has no text id"));
    }
    const qint64 at = index->get<qint64>();
    // The same index fills two maps: as text ("7") for the transcript parser, as a number for the
    // lookup per line. If two contexts name one index, the later replaces the earlier in both, so
    // the maps stay in step.
    indexToContextId.insert(QString::number(at), QString::fromStdString(id->get<std::string>()));
    byIndex.insert(at, context);
  }
  return byIndex;
}

// Returns a copy of the parsed line with the transcript's and context's ids, tokens and multi-word
// map on it. The unchecked read of "id" relies on contextsByIndex having verified it. A missing
// "tokens" or "token_to_mwe" key becomes nullopt, which later code tells apart from an empty map.
SubtitleLine withContext(const SubtitleLine& parsed, const Transcript& transcript, const Json& context) {
  SubtitleLine line = parsed;
  line.subtitleId = transcript.id.isEmpty() ? std::nullopt : std::optional<QString>(transcript.id);
  line.subtitleContextId = QString::fromStdString(context.at("id").get<std::string>());
  const auto tokens = context.find("tokens");
  line.tokens = tokens != context.end() ? std::optional<TokenMap>(readTokenMap(*tokens)) : std::nullopt;
  const auto mwe = context.find("token_to_mwe");
  line.tokenToMwe = mwe != context.end() ? std::optional<MweMap>(readMweMap(*mwe)) : std::nullopt;
  return line;
}

// A line without a context id matches nothing, since an empty optional differs from every string.
bool hasLineAt(const QList<SubtitleLine>& lines, const QString& contextId) {
  return std::any_of(lines.cbegin(), lines.cend(),
                     [&contextId](const SubtitleLine& line) { return line.subtitleContextId == contextId; });
}

// The form in which words are compared: " Hello " becomes "hello", but punctuation stays, so
// "World," becomes "world,". Both sides of a comparison have to pass through it.
QString normalisedWord(const QString& word) { return word.trimmed().toLower(); }

}  // namespace

VideoPlayerViewModel::VideoPlayerViewModel(QString videoId, std::optional<double> startSeconds,
                                           VideoPlayerSeams seams, QObject* parent)
    : QObject(parent),
      m_videoId(std::move(videoId)),
      m_startSeconds(startSeconds),
      m_seams(std::move(seams)) {
  if (!m_seams.makeTimer) {
    m_seams.makeTimer = [] { return std::unique_ptr<PlayerTimer>(std::make_unique<QtPlayerTimer>()); };
  }
  // The practice works on this object by reference, so it is made after the members it may reach.
  // Its signals are forwarded as this object's own, which leaves the view a single source to
  // listen to.
  m_shadowing = std::make_unique<ShadowingPractice>(*this);
  connect(m_shadowing.get(), &ShadowingPractice::changed, this, &VideoPlayerViewModel::changed);
  connect(m_shadowing.get(), &ShadowingPractice::noticeRequested, this,
          &VideoPlayerViewModel::noticeRequested);
}

// Releasing here, before the members are destroyed, makes the order the one written in dispose()
// instead of the reverse order of declaration.
VideoPlayerViewModel::~VideoPlayerViewModel() { dispose(); }

// Setting an empty sink brings back standard output. The sink outlives the view model under test,
// so it has to be reset between tests.
void VideoPlayerViewModel::setConsoleSinkForTesting(ConsoleSink sink) { consoleSink() = std::move(sink); }

// Kept apart from the constructor so that the owner can connect to the signals first; loading
// reports its progress and failures through them.
void VideoPlayerViewModel::start() { m_tasks.launch(_loadVideo(), QStringLiteral("load video")); }

QDateTime VideoPlayerViewModel::now() const { return Clock::instance().now(); }

// Tells the optional probe that a step of dispose() is done; the names it receives show the order
// of release.
void VideoPlayerViewModel::disposeStep(const char* name) {
  if (m_seams.onDisposeStep) m_seams.onDisposeStep(QString::fromLatin1(name));
}

void VideoPlayerViewModel::dispose() {
  // The timeout callback captures this and emits changed(), so it is stopped before anything else
  // goes.
  if (m_seekFeedbackTimer) m_seekFeedbackTimer->cancel();
  m_seekFeedbackTimer.reset();
  disposeStep("seekFeedbackTimer");
  if (m_seams.releaseFocus) m_seams.releaseFocus();
  disposeStep("focus");
  // Cut before the controller is dropped, so a notification sent during its teardown cannot reach
  // handlers that read m_controller.
  if (m_controller) QObject::disconnect(m_controller.get(), nullptr, this, nullptr);
  disposeStep("listeners");
  // Dropping the controller releases its back-end player.
  m_controller.reset();
  disposeStep("controller");
  m_videoViewController.reset();
  disposeStep("view");
  m_shadowing->releaseVoicePlayer();
  disposeStep("voicePlayer");
  m_shadowing->releaseRecorder();
  disposeStep("recorder");
}

// Finds the section for the breadcrumb from the route visited before this video's. With no earlier
// route, or one that belongs to no section, the library stands in.
NavSection VideoPlayerViewModel::_sourceSection() const {
  const auto before = NavigationHelper::routeBefore(QStringLiteral("/video/") + m_videoId);
  if (auto section = NavSections::sectionForRoute(before.value_or(QString()))) return *section;
  return NavSections::library();
}

// The fallback covers both the time before the record arrives and a video without a title. A title
// that is present but empty is returned as it is.
QString VideoPlayerViewModel::pageTitle() const {
  if (m_video && m_video->title) return *m_video->title;
  return QStringLiteral("Video Player");
}

// ---- the video road ----

QCoro::Task<void> VideoPlayerViewModel::_loadVideo() {
  printProgress(QStringLiteral("📹 Loading video with ID: ") + m_videoId);
  try {
    auto fetching = m_tasks.guarded(m_videoService.getVideo(m_videoId));
    const Video video = co_await fetching;
    // Published while the page is still loading: the title and the header's actions can appear
    // before the picture is ready.
    m_video = video;
    Q_EMIT changed();

    // The transcript request goes out before the source is opened; both
    // roads then interleave on the loop.
    SharedTask<void> subtitleRoad(_maybePromptForSubtitles(video));

    // The controller stays in a local variable until it is initialised and placed. A failure on
    // the way destroys it here and m_controller remains null, so non-null means ready to play.
    auto opening = m_tasks.guarded(openVideoController(video));
    std::unique_ptr<VideoPlayerController> controller = co_await opening;

    printProgress(QStringLiteral("⏳ Initializing video player..."));
    auto initializing = m_tasks.guarded(controller->initialize());
    co_await initializing;

    // A missing, zero or negative start is skipped, and so is NaN, for which the comparison is
    // false.
    if (m_startSeconds && *m_startSeconds > 0) {
      // A link's "t" may be any number: a time at or past the end (clamped
      // to it) is no place to start from.
      const Duration duration = controller->value().duration;
      const std::optional<Duration> target = positionFromSeconds(*m_startSeconds, duration);
      // In a video of 120 s, a start of 95 seeks to 95. A start of 500 is clamped to 120, which is
      // not below the duration, so playback begins at 0 and the case is logged.
      if (target && *target < duration) {
        auto seeking = m_tasks.guarded(controller->seekTo(*target));
        // Awaited before the listeners are connected, so the page does not see the playhead jump
        // from 0 to the start.
        co_await seeking;
      } else {
        AppLogger::info(
            QStringLiteral("Initial timestamp exceeds the video duration; starting at the beginning"),
            Json{{"startSeconds", *m_startSeconds},
                 {"durationSeconds", wholeSeconds(controller->value().duration)}});
      }
    }

    // The connections belong to the controller object, not to the pointer that holds it, so they
    // survive the move below. Qt calls slots in the order of connection: the paused mirror is
    // updated before the practice gets its tick.
    connect(controller.get(), &VideoPlayerController::changed, this,
            &VideoPlayerViewModel::_onVideoStateChanged);
    connect(controller.get(), &VideoPlayerController::changed, this, &VideoPlayerViewModel::_onShadowingTick);
    m_controller = std::move(controller);
    m_videoViewController = std::make_unique<VideoViewController>(m_controller.get());
    // The video opens paused; the mirror follows at once rather than at the
    // first notification, which a paused video may never send.
    m_isPaused = !m_controller->value().isPlaying;
    // Cleared after the controller is in place, so one changed() takes the page from the loading
    // state straight to a playable one.
    m_isLoading = false;
    Q_EMIT changed();
    printProgress(QStringLiteral("✅ Video loading complete!"));

    // Keeps this task running until the subtitles are settled. That road catches its own errors,
    // so a subtitle failure is not reported below as a failed video.
    co_await subtitleRoad;
  } catch (const std::exception& error) {
    const QString reason = exceptionText(error);
    // The opening road logs a local video's paths itself.
    Json data{{"videoId", stdText(m_videoId)}};
    if (m_video && m_video->isLocal()) data["storageRef"] = stdText(m_video->storageRef);
    AppLogger::error(QStringLiteral("Failed to load video"), error, data);
    // What the page shows next depends on how far the load came: without m_video it is the
    // not-found state, with it the normal layout without a controller.
    m_isLoading = false;
    m_loadFailure = QStringLiteral("Failed to load video: ") + reason;
    Q_EMIT changed();
    Q_EMIT noticeRequested(*m_loadFailure);
  }
}

// ---- the subtitle road ----

QCoro::Task<void> VideoPlayerViewModel::_maybePromptForSubtitles(Video video) {
  try {
    auto loading = m_tasks.guarded(_loadSubtitles(m_videoId));
    // Only an answer of no transcript asks for one; after a failed read the
    // header still offers it.
    if (co_await loading != SubtitleLoad::none) co_return;
    if (!m_seams.showSubtitleSelection) co_return;
    // The header's dialog may be open already: the user is adding subtitles.
    auto turn = m_subtitleDialog.tryStart();
    if (!turn) co_return;
    // The answer "none" also covers a transcript whose contexts could not be read. The held ids
    // are passed along for that case, although the dialog is told that there are no existing
    // lines.
    auto asking = m_tasks.viewOnly(m_seams.showSubtitleSelection(video, false, false, m_heldTranscriptIds));
    const std::optional<SubtitleSelectionResult> result = co_await asking;
    // Given back before the reload, so the header's dialog is not blocked while the new transcript
    // is being fetched.
    turn->finish();
    // A dismissed dialog gives no result and counts like a skip: the page stays as it is.
    if (result && result->type != SubtitleSelectionType::skip) {
      auto again = m_tasks.guarded(_loadSubtitles(m_videoId));
      co_await again;
    }
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("Subtitle prompt failed"), error);
  }
}

// Replaces all lines at once; an empty list is valid and clears them. The raised generation makes
// the view take up the new lines, and a completed install ends an earlier read failure.
void VideoPlayerViewModel::installSubtitles(QList<SubtitleLine> lines) {
  m_subtitles = std::move(lines);
  m_subtitlesReadFailed = false;
  ++m_subtitlesGeneration;
  Q_EMIT changed();
}

QCoro::Task<SubtitleLoad> VideoPlayerViewModel::_loadSubtitles(QString videoId) {
  printProgress(QStringLiteral("📝 Loading subtitles for video ID: ") + videoId);
  // The newest load wins: an older answer that lands after a newer load
  // started (the reload after an upload) installs nothing and reports
  // nothing, so it can neither wipe the new lines nor ask for subtitles.
  const TaskScope::Load load = m_tasks.startLoad();
  QList<Transcript> transcripts;
  try {
    auto fetching = TaskScope::latest(load, m_subtitleService.getVideoTranscripts(videoId));
    transcripts = co_await fetching;
  } catch (const std::exception& error) {
    // A failed call says nothing about what the service holds: showing it
    // as "no subtitles" invited the user to store a new transcript over the
    // one there, whose fresh context ids cut the saved words off their lines.
    AppLogger::error(QStringLiteral("Failed to load subtitles"), error, Json{{"videoId", stdText(videoId)}});
    // The lines already on the page are kept. The flag marks them as possibly out of date until
    // the next install clears it.
    m_subtitlesReadFailed = true;
    Q_EMIT changed();
    Q_EMIT noticeRequested(QStringLiteral("Could not load subtitles: ") + exceptionText(error));
    co_return SubtitleLoad::failed;
  }
  // Remembered before anything is parsed, so later dialogs know the stored transcripts even when
  // their contents turn out to be unreadable.
  m_heldTranscriptIds = heldIdsOf(transcripts);
  m_heldTranscriptIds.remove(QString());
  if (transcripts.isEmpty()) {
    installSubtitles({});
    co_return SubtitleLoad::none;
  }
  try {
    // The lines come from the first transcript; further ones count just through their held ids.
    Transcript transcript = transcripts.first();
    QHash<QString, QString> indexToContextId;
    const QHash<qint64, Json> contexts = contextsByIndex(transcript, indexToContextId);
    QList<SubtitleLine> lines = SubtitleService::parseSubtitleLines(transcript, indexToContextId);
    // Line i takes the context that names i, so a list out of order or
    // with gaps never puts another line's ids and tokens on it.
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const auto context = contexts.constFind(i);
      if (context != contexts.constEnd()) lines[i] = withContext(lines[i], transcript, *context);
    }
    // A second wait under the same load: a newer one may also start while the highlights are being
    // fetched.
    auto marking = TaskScope::latest(load, _loadAndMapHighlights(std::move(lines)));
    QList<SubtitleLine> marked = co_await marking;
    // Sorting comes after the contexts are attached, because their indexes refer to the parsed
    // order. The jumps step to index + 1 or - 1 and so need the lines in order of time. Being
    // stable, the sort leaves lines with the same start in transcript order.
    std::stable_sort(marked.begin(), marked.end(),
                     [](const SubtitleLine& a, const SubtitleLine& b) { return a.start < b.start; });
    installSubtitles(std::move(marked));
    printProgress(QStringLiteral("✅ Subtitles set in state (sorted by start time)"));
    co_return SubtitleLoad::installed;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("Failed to read the subtitle contexts"), error,
                     Json{{"videoId", stdText(videoId)}});
  }
  // Reached after an unreadable transcript. Old lines are cleared rather than left under the new
  // ids, and "none" lets the first load go on to ask for subtitles.
  installSubtitles({});
  co_return SubtitleLoad::none;
}

QCoro::Task<QList<SubtitleLine>> VideoPlayerViewModel::_loadAndMapHighlights(QList<SubtitleLine> lines) {
  // Marks are an extra: whatever fails in here, the lines are returned unmarked and the transcript
  // still appears.
  try {
    auto fetching = m_tasks.guarded(HighlightService().getUserHighlights());
    const QList<Json> marks = co_await fetching;
    auto reading = m_tasks.guarded(LabelService().getLabels());
    const Json labels = co_await reading;
    QList<SubtitleHighlightData> data;
    for (const Json& mark : marks) {
      if (!mark.is_object()) throw FormatError(QStringLiteral("A highlight is not an object"));
      const auto contextId = highlightText(mark, "subtitle_context_id");
      const auto word = highlightText(mark, "highlight_word");
      const auto wordIndex = markWhole(mark, "word_idx");
      const auto labelId = highlightText(mark, "label_id");
      // An incomplete mark is passed over and the others still count, unlike a mark of the wrong
      // type, which throws and ends the marking.
      if (!contextId || !word || !wordIndex) continue;
      data.push_back({*contextId, normalisedWord(*word), labelHeaderOf(labels, labelId)});
    }
    // The marks go onto a copy, so an exception halfway through cannot leave the returned lines
    // partly marked.
    QList<SubtitleLine> marked = lines;
    mapSubtitleHighlights(marked, data);
    co_return marked;
  } catch (const std::exception& error) {
    printProgress(QStringLiteral("⚠️ Failed to load highlights: ") + exceptionText(error));
    AppLogger::error(QStringLiteral("Failed to load highlights"), error);
  }
  co_return lines;
}

QCoro::Task<void> VideoPlayerViewModel::_refreshHighlightsForSubtitle(
    std::optional<QString> subtitleContextId, QString word) {
  // A word saved without a context belongs to no line, so there is nothing to mark again.
  if (!subtitleContextId) co_return;
  try {
    auto fetching = m_tasks.guarded(HighlightService().getUserHighlights(subtitleContextId));
    const QList<Json> marks = co_await fetching;
    // The transcript may have been replaced during the wait. If the line is gone, the labels need
    // not be fetched.
    if (!hasLineAt(m_subtitles, *subtitleContextId)) co_return;
    auto reading = m_tasks.guarded(LabelService().getLabels());
    const Json labels = co_await reading;
    QList<SubtitleHighlightData> data;
    for (const Json& mark : marks) {
      if (!mark.is_object()) throw FormatError(QStringLiteral("A highlight is not an object"));
      const auto markWord = highlightText(mark, "highlight_word");
      if (!markWord) continue;
      data.push_back({*subtitleContextId, normalisedWord(*markWord),
                      labelHeaderOf(labels, highlightText(mark, "label_id"))});
    }
    // Copied after the last wait, so lines installed in the meantime are the ones marked and are
    // not overwritten by an older list.
    QList<SubtitleLine> copy = m_subtitles;
    mapSubtitleHighlights(copy, data, QSet<QString>{*subtitleContextId});
    m_subtitles = std::move(copy);
    // Both counters rise: the generation for views that draw the lines, the refresh key for the
    // vocabulary panel, which is built anew for it. installSubtitles raises just the first, so
    // that panel survives a change of transcript.
    ++m_subtitlesGeneration;
    ++m_subtitleRefreshKey;
    Q_EMIT changed();
  } catch (const std::exception& error) {
    printProgress(QStringLiteral("⚠️ Failed to refresh highlight: ") + exceptionText(error));
    AppLogger::error(QStringLiteral("Failed to refresh highlight"), error,
                     Json{{"subtitleContextId", stdText(*subtitleContextId)}, {"word", stdText(word)}});
  }
}

QCoro::Task<void> VideoPlayerViewModel::_replaceSubtitles() {
  if (!m_video || !m_seams.showSubtitleSelection) co_return;
  // One add-subtitles dialog at a time, whoever opened the first.
  auto turn = m_subtitleDialog.tryStart();
  if (!turn) co_return;
  try {
    auto asking = m_tasks.viewOnly(
        m_seams.showSubtitleSelection(*m_video, true, !m_subtitles.isEmpty(), m_heldTranscriptIds));
    const std::optional<SubtitleSelectionResult> result = co_await asking;
    // As in the first prompt, the turn ends with the dialog and does not cover the reload.
    turn->finish();
    if (result && result->type != SubtitleSelectionType::skip) {
      auto loading = m_tasks.guarded(_loadSubtitles(m_videoId));
      co_await loading;
    }
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("Replacing subtitles failed"), error);
  }
}

// ---- playback state ----

void VideoPlayerViewModel::_onVideoStateChanged() {
  if (!m_controller) return;
  const bool paused = !m_controller->value().isPlaying;
  const QDateTime current = now();
  // Only position ticks are throttled: a change of the playing flag always
  // reaches the mirror, since a paused video sends no later tick to fix it.
  const bool flagChanged = paused != m_isPaused;
  if (!flagChanged && m_lastVideoStateChange &&
      m_lastVideoStateChange->msecsTo(current) < kStateThrottle.count()) {
    return;
  }
  // Throttled ticks return before this point, so they do not extend the interval. A tick that gets
  // through without a change of the flag renews the stamp and emits nothing.
  m_lastVideoStateChange = current;
  if (flagChanged) {
    m_isPaused = paused;
    Q_EMIT changed();
  }
}

// Receives each controller notification without the throttle above, so the practice can follow the
// position closely.
void VideoPlayerViewModel::_onShadowingTick() { m_shadowing->_onShadowingTick(); }

bool VideoPlayerViewModel::isShadowing() const { return m_shadowing->isShadowing(); }

void VideoPlayerViewModel::_togglePlayPause() {
  const QDateTime current = now();
  if (m_lastPlayPauseToggle && m_lastPlayPauseToggle->msecsTo(current) < kToggleGuard.count()) {
    printProgress(QStringLiteral("⚠️ Ignoring rapid play/pause toggle (debounced)"));
    return;
  }
  // Stamped before the check for a controller, so a press during loading also starts the guard
  // interval. Ignored presses do not renew it, and holding them up cannot block the toggle for
  // good.
  m_lastPlayPauseToggle = current;
  if (!m_controller) {
    printProgress(QStringLiteral("⚠️ Cannot toggle play/pause: video controller is null"));
    return;
  }
  // Asks the controller rather than m_isPaused, which a word tap sets ahead of the real pause.
  if (m_controller->value().isPlaying) {
    m_tasks.launch(m_controller->pause(), QStringLiteral("pause"));
  } else {
    m_tasks.launch(m_controller->play(), QStringLiteral("play"));
  }
}

// Changes the page's form and nothing else; the window itself is switched by the screen. An
// unchanged value emits no signal and so causes no rebuild.
void VideoPlayerViewModel::setFullscreen(bool fullscreen) {
  if (m_isFullscreen == fullscreen) return;
  m_isFullscreen = fullscreen;
  Q_EMIT changed();
}

void VideoPlayerViewModel::toggleVocabularyPanel() {
  m_showVocabularyPanel = !m_showVocabularyPanel;
  Q_EMIT changed();
}

void VideoPlayerViewModel::setPlaybackSpeed(double speed) {
  // Before the controller exists the request is dropped, not kept for later.
  if (m_controller) m_tasks.launch(m_controller->setPlaybackSpeed(speed), QStringLiteral("set speed"));
}

void VideoPlayerViewModel::_toggleShadowing() { m_shadowing->_toggleShadowing(); }

void VideoPlayerViewModel::_showSubtitleSeekFeedback(bool forward) {
  if (!m_seekFeedbackTimer) m_seekFeedbackTimer = m_seams.makeTimer();
  // Stops the running countdown, so a second jump shortly after the first gets its full display
  // time instead of being cleared by the older timeout.
  m_seekFeedbackTimer->cancel();
  // Three states: true for forward, false for backward, and empty, as the timeout leaves it, for
  // no feedback.
  m_seekFeedbackForward = forward;
  Q_EMIT changed();
  m_seekFeedbackTimer->start(kSeekFeedback, [this] {
    m_seekFeedbackForward.reset();
    Q_EMIT changed();
  });
}

// ---- line jumps and seeks ----

qsizetype VideoPlayerViewModel::_findCurrentSubtitleIndex(double seconds) const {
  // Like the two lookups below, this searches the lines in their sorted order; callers take a
  // negative index to mean that no line was found.
  return findSubtitleIndexAt(m_subtitles, seconds);
}

qsizetype VideoPlayerViewModel::_findFirstSubtitleAfter(double seconds) const {
  return findFirstSubtitleAfter(m_subtitles, seconds);
}

qsizetype VideoPlayerViewModel::_findLastSubtitleBefore(double seconds) const {
  return findLastSubtitleBefore(m_subtitles, seconds);
}

// Needs a controller; callers check for it.
void VideoPlayerViewModel::seekTo(Duration position) {
  // Not awaited: a second key press acts on the position reported by then.
  m_tasks.launch(m_controller->seekTo(position), QStringLiteral("seek"));
}

// Needs a controller and an index within m_subtitles. Both jumps check these before they call.
void VideoPlayerViewModel::seekToLine(qsizetype index) {
  // A transcript's times come from outside: a line past the media's end
  // seeks to the end, a start that is no number nowhere.
  const auto start = positionFromSeconds(m_subtitles[index].start, m_controller->value().duration);
  if (start) seekTo(*start);
}

void VideoPlayerViewModel::_jumpToNextSubtitle() {
  if (!m_controller || m_subtitles.isEmpty()) return;
  // The half second makes up for the dropped fraction. After a jump to a line from 7.2 to 9.0 the
  // position counts as 7; plain 7.0 lies before that line and would find it again as the next one,
  // while 7.5 lies inside it and moves on.
  const double t = static_cast<double>(wholeSeconds(m_controller->value().position)) + 0.5;
  const qsizetype shown = _findCurrentSubtitleIndex(t);
  const qsizetype target = shown >= 0 ? shown + 1 : _findFirstSubtitleAfter(t);
  // Covers both ends of the search: -1 when no later line exists, and size() when the last line is
  // already showing.
  if (target < 0 || target >= m_subtitles.size()) return;
  seekToLine(target);
}

void VideoPlayerViewModel::_jumpToPreviousSubtitle() {
  if (!m_controller || m_subtitles.isEmpty()) return;
  // No half second here: at 7.2 in a line that starts there, t is 7.0, which falls in the gap
  // after a line from 5.0 to 6.5, and that earlier line is the target.
  const double t = static_cast<double>(wholeSeconds(m_controller->value().position));
  const qsizetype shown = _findCurrentSubtitleIndex(t);
  const qsizetype target = shown >= 0 ? shown - 1 : _findLastSubtitleBefore(t);
  // From the first line the target is 0 - 1, so the key does nothing.
  if (target < 0) return;
  seekToLine(target);
}

void VideoPlayerViewModel::seekForward() {
  if (!m_controller) return;
  const VideoPlayerValue& value = m_controller->value();
  // Less than one step before the end, the seek lands on the duration itself.
  seekTo(std::min(value.position + Duration(kSeekStep), value.duration));
}

void VideoPlayerViewModel::seekBackward() {
  if (!m_controller) return;
  seekTo(std::max(m_controller->value().position - Duration(kSeekStep), Duration(0)));
}

// ---- word taps ----

void VideoPlayerViewModel::_handleWordTap(const QString& word, double seconds,
                                          std::optional<qint64> wordIndex, std::optional<qint64> tokenIndex,
                                          std::optional<SubtitleLine> line) {
  if (m_controller) m_tasks.launch(m_controller->pause(), QStringLiteral("pause for word"));
  // At once, before the controller's own notification arrives.
  m_isPaused = true;
  // When the controller later reports the pause, the flag already agrees and no second signal
  // follows.
  Q_EMIT changed();
  _showWordPanel(word, wordIndex, tokenIndex, std::move(line), seconds);
}

WordPanelArgs VideoPlayerViewModel::_wordPanelArgs(const QString& word, std::optional<qint64> wordIndex,
                                                   std::optional<qint64> tokenIndex,
                                                   std::optional<SubtitleLine> line, double seconds) const {
  // Both ends count. At 4.0, with lines from 2 to 4 and from 4 to 6, the search below takes the
  // earlier one.
  const auto covers = [seconds](const SubtitleLine& l) { return l.start <= seconds && seconds <= l.end; };
  std::optional<SubtitleLine> chosen;
  // The line is chosen by falling certainty: the one handed in if its id is not negative, then the
  // first line that holds the token index, then the first that covers the time.
  if (line && line->id >= 0) {
    chosen = line;
  } else {
    if (tokenIndex) {
      for (const SubtitleLine& l : m_subtitles) {
        if (l.tokens && l.tokens->contains(*tokenIndex)) {
          chosen = l;
          break;
        }
      }
    }
    if (!chosen) {
      const auto it = std::find_if(m_subtitles.cbegin(), m_subtitles.cend(), covers);
      if (it != m_subtitles.cend()) chosen = *it;
    }
  }

  // One missing index starts the search for both. A given word index is discarded and looked up
  // again, while a given token index stays unless a token matches.
  if (chosen && (!wordIndex || !tokenIndex)) {
    const QString target = normalisedWord(word);
    const QStringList words = splitAtWhiteSpace(chosen->text);
    wordIndex.reset();
    for (qsizetype i = 0; i < words.size(); ++i) {
      // The first equal piece wins: "the" in "the cat saw the dog" gives 0. Punctuation is part of
      // a piece, so "dog." does not match "dog" and the index stays empty.
      if (normalisedWord(words[i]) == target) {
        wordIndex = i;
        break;
      }
    }
    if (chosen->tokens) {
      // Tokens are compared without closing punctuation, so a token "Hello," matches the tapped
      // "hello". The expression is static and compiled once.
      static const QRegularExpression trailing(QStringLiteral("[.,;:!?,\\x{0022}\\x{0027})\\]}]+$"));
      for (const auto& [index, token] : *chosen->tokens) {
        if (normalisedWord(token.text).remove(trailing) == target) {
          tokenIndex = index;
          break;
        }
      }
    }
  }

  WordPanelArgs args;
  args.word = word;
  args.videoId = m_videoId;
  args.wordIndex = wordIndex;
  args.tokenIndex = tokenIndex;
  // Without a line the sentence, ids and tokens stay unset, and the indexes are passed on as they
  // came.
  if (chosen) {
    args.sentence = chosen->text;
    args.subtitleId = chosen->subtitleId;
    args.subtitleContextId = chosen->subtitleContextId;
    if (chosen->tokens) {
      Json tokens = Json::object();
      for (const auto& [index, token] : *chosen->tokens) {
        // JSON object keys are text, so token 3 is stored under "3".
        tokens[std::to_string(index)] = Json{{"text", stdText(token.text)}, {"tokenIndex", token.tokenIndex}};
      }
      args.tokens = std::move(tokens);
    }
    args.tokenToMwe = chosen->tokenToMwe;
  }
  return args;
}

void VideoPlayerViewModel::_showWordPanel(const QString& word, std::optional<qint64> wordIndex,
                                          std::optional<qint64> tokenIndex, std::optional<SubtitleLine> line,
                                          double seconds) {
  WordPanelArgs args = _wordPanelArgs(word, wordIndex, tokenIndex, std::move(line), seconds);
  Json log{{"word", stdText(word)},
           {"wordIndex", args.wordIndex ? Json(*args.wordIndex) : Json()},
           {"tokenIndex", args.tokenIndex ? Json(*args.tokenIndex) : Json()}};
  // Points into args, so it may be used just until args is moved into the panel's task below.
  const Json* mwe = args.tokenIndex && args.tokenToMwe ? args.tokenToMwe->find(*args.tokenIndex) : nullptr;
  if (mwe) {
    log["mwe"] = Json{{"text", mwe->value("text", Json())}, {"mwe_type", mwe->value("mwe_type", Json())}};
  } else {
    log["mwe"] = "(no token info)";
  }
  AppLogger::info(QStringLiteral("Word tapped"), log);
  if (!args.sentence) AppLogger::warning(QStringLiteral("No subtitle line found for the tapped word"), log);

  // Copied out because args is moved away while the callback lives on with the panel.
  const std::optional<QString> contextId = args.subtitleContextId;
  // The panel may report a save after this object is gone; the alive token is checked before this
  // is touched.
  args.onSaved = [this, alive = m_tasks.alive(), contextId](const QString& saved) {
    if (alive) _onWordSaved(contextId, saved);
  };
  Q_EMIT changed();
  m_tasks.launch(openWordPanel(std::move(args)), QStringLiteral("word panel"));
}

QCoro::Task<void> VideoPlayerViewModel::openWordPanel(WordPanelArgs args) {
  if (!m_seams.showWordPanel) co_return;
  auto showing = m_tasks.viewOnly(m_seams.showWordPanel(std::move(args)));
  co_await showing;
  // Playback is not resumed; the page is only drawn again.
  Q_EMIT changed();
}

void VideoPlayerViewModel::_onWordSaved(std::optional<QString> subtitleContextId, const QString& word) {
  m_tasks.launch(_refreshHighlightsForSubtitle(std::move(subtitleContextId), word),
                 QStringLiteral("refresh highlights"));
  // An open vocabulary panel is refreshed at once, without waiting for the marks. This also serves
  // words saved without a context, for which the refresh above ends early. When that refresh
  // succeeds, it raises the key again.
  if (m_showVocabularyPanel) {
    ++m_subtitleRefreshKey;
    Q_EMIT changed();
  }
}
