/*
 * Drives a review card without widgets: a word card loads its stored details and then its
 * dictionary entry, a flip starts or stops the clip, and a grade goes to the session as a task.
 * Every load carries a number, and after each wait its result is dropped if a newer load has begun
 * or the card was disposed. State is written before the signals go out, so listeners read the new
 * values.
 */
#include "ui/practice/review_card_view_model.h"

#include "core/base/exceptions.h"
#include "core/practice/leitner_boxes.h"
#include "ui/practice/review_card_clip.h"

#include <QTimer>

#include <cmath>
#include <utility>

namespace {

QString failureText(const std::exception& error) {
  if (const auto* app = dynamic_cast<const AppException*>(&error)) return app->message();
  return QString::fromUtf8(error.what());
}

}  // namespace

ReviewCardViewModel::ReviewCardViewModel(ReviewCardArgs args, std::unique_ptr<ReviewCardClip> clip, QObject* parent)
    : QObject(parent), m_args(std::move(args)), m_clip(std::move(clip)) {
  // Default until the view sets its own: the next event loop turn, dropped if this object is
  // destroyed first.
  m_afterNextFrame = [this](std::function<void()> action) { QTimer::singleShot(0, this, std::move(action)); };
}

ReviewCardViewModel::~ReviewCardViewModel() { dispose(); }

bool ReviewCardViewModel::hasClip() const {
  return !m_args.isManual && m_clip && m_clip->hasVideo() && m_args.timestamp.has_value();
}

std::optional<QString> ReviewCardViewModel::detailsContext() const {
  if (!m_args.sourceSentence) return std::nullopt;
  const Json& sentence = *m_args.sourceSentence;
  if (!sentence.is_object() || !sentence.contains("text") || sentence["text"].is_null()) return std::nullopt;
  const Json& text = sentence["text"];
  // Text that is not a string is passed on as its JSON form, so the number 42 becomes "42".
  return text.is_string() ? QString::fromStdString(text.get<std::string>()) : QString::fromStdString(text.dump());
}

QString ReviewCardViewModel::sentenceText() const { return detailsContext().value_or(QString()); }

void ReviewCardViewModel::initState() {
  if (m_args.isManual) return;
  if (m_clip) m_clip->_initializeVideoData();
  _loadStoredDetails();
}

void ReviewCardViewModel::_loadStoredDetails() {
  if (m_disposed) return;
  // Raising the counter here makes loads still waiting stale at once, before the new one has an
  // answer.
  m_tasks.launch(loadStoredDetails(++m_requestCounter), QStringLiteral("stored details"));
}

QCoro::Task<void> ReviewCardViewModel::loadStoredDetails(int request) {
  // Local copies: the requests may outlive this card.
  const AiService ai = m_aiService;
  const DictionaryService dictionary = m_dictionaryService;
  const QString word = m_args.frontText;
  const std::optional<QString> context = detailsContext();
  std::optional<Json> details;
  bool detailsFailed = false;
  try {
    auto asking = m_tasks.guarded(ai.getStoredWordDetails(word, context));
    details = co_await asking;
  } catch (const std::exception&) {
    detailsFailed = true;
  }
  if (!isCurrent(request)) co_return;
  // A failure leaves the card without details; the lookup still runs.
  m_details = detailsFailed ? std::nullopt : std::move(details);
  Q_EMIT detailsChanged();
  Q_EMIT changed();

  std::optional<DictionaryLookupResult> entry;
  std::optional<QString> failure;
  try {
    auto looking = m_tasks.guarded(dictionary.lookup(word));
    entry = co_await looking;
  } catch (const std::exception& error) {
    failure = failureText(error);
  }
  if (!isCurrent(request)) co_return;
  // Both are overwritten, so a reload that succeeds clears an earlier failure, and one that fails
  // clears the earlier entry.
  m_dictionaryEntry = std::move(entry);
  m_dictionaryFailure = std::move(failure);
  Q_EMIT detailsChanged();
  Q_EMIT changed();
}

void ReviewCardViewModel::_flipCard() {
  if (m_disposed) return;
  m_flipped = !m_flipped;
  Q_EMIT changed();
  Q_EMIT flipped(m_flipped);
  if (!m_clip) return;
  if (!m_flipped) {
    m_clip->stop();
    return;
  }
  if (!m_clip->isLoadedOrLoading() && hasClip() && m_afterNextFrame) {
    const TaskScope::Alive alive = m_tasks.alive();
    m_afterNextFrame([this, alive] {
      // The token is tested before any member, because the card may be gone by then; the user may
      // also have turned it back to the front meanwhile.
      if (alive && !m_disposed && m_flipped && !m_clip->isLoadedOrLoading()) m_clip->_loadVideo();
    });
  }
}

void ReviewCardViewModel::_grade(bool answer) {
  if (m_disposed || m_grading || !m_flipped || !m_args.onGrade) return;
  // Set before the task starts, so a second key press is refused until handOver() ends, whether
  // the session succeeded or threw.
  m_grading = true;
  Q_EMIT changed();
  m_tasks.launch(handOver(answer), QStringLiteral("grade"));
}

QCoro::Task<void> ReviewCardViewModel::handOver(bool answer) {
  // The session reports its own failures; the card only waits for the end.
  try {
    auto handing = m_tasks.guarded(m_args.onGrade(answer));
    co_await handing;
  } catch (const std::exception&) {
  }
  if (m_disposed) co_return;
  m_grading = false;
  Q_EMIT changed();
}

void ReviewCardViewModel::setCloseDialog(std::function<void()> close) {
  // The clip gets its copy first; the move below empties `close`.
  if (m_clip) m_clip->setCloseDialog(close);
  m_closeDialog = std::move(close);
}

void ReviewCardViewModel::handle(CloseDialogIntent) const {
  if (m_closeDialog) m_closeDialog();
}

void ReviewCardViewModel::dragEnd() {
  const bool turn = std::abs(m_dragDistance) > kDragFlipDistance;
  // Cleared before the flip, so its listeners read 0. The distance is a net sum: 200 right and
  // then 90 left gives 110, and the card stays.
  m_dragDistance = 0;
  if (turn) _flipCard();
}

void ReviewCardViewModel::dispose() {
  if (m_disposed) return;
  // Raised before the release, so a nested call, or the destructor's later one, returns at once.
  m_disposed = true;
  if (m_clip) m_clip->release();
}

int ReviewCardViewModel::frontTextSize(const QString& text, double windowWidth) {
  const bool small = isSmallWindow(windowWidth);
  // An emoji stored as two UTF-16 units counts once here, so 40 of them still get the largest
  // size.
  const qsizetype length = text.toUcs4().size();
  if (length <= 40) return small ? 36 : 44;
  if (length <= 80) return small ? 29 : 34;
  return small ? 24 : 28;
}

ReviewCardFooterLayout ReviewCardViewModel::footerLayout(double footerWidth) {
  // Tested from the widest down: 460 gives one row, 459 two lines, 319 the stack.
  if (footerWidth >= kOneRowFooterWidth) return ReviewCardFooterLayout::oneRow;
  if (footerWidth >= kSideBySideGradeWidth) return ReviewCardFooterLayout::twoLines;
  return ReviewCardFooterLayout::stacked;
}

double ReviewCardViewModel::progress(int position, int total) {
  if (total < 1) return 0;
  // Without the cast, 3 of 4 would divide as integers to 0 instead of 0.75.
  return static_cast<double>(position) / total;
}

QColor ReviewCardViewModel::_getBucketColor(int box) { return QColor::fromRgba(practice::_getBucketColor(box)); }

ReviewCardBoxPill ReviewCardViewModel::boxPill(int box) { return {practice::_getBucketName(box), _getBucketColor(box)}; }
