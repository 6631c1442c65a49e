// The review card's state without widgets: its size and layout rules, its
// two requests against the development service (which, in what order,
// which answers it drops), grading, the drag, and the clip's entry points.
#include "core/base/async.h"
#include "core/base/exceptions.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "ui/practice/review_card_clip.h"
#include "ui/practice/review_card_view_model.h"

#include <QPointer>
#include <QTest>

#include <memory>

// Runs the card's view model directly and reads its state back, with no widget shown. The size,
// layout and drag rules are checked through data tables, while the request and clip tests sign in
// to a development service that records what the card sends. Faults and frame hooks are set before
// initState(), because that call already starts the card's work. Answers arrive through the event
// loop, so a test spins until the state it waits for is there and only then compares.
Q_DECLARE_METATYPE(ReviewCardFooterLayout)

namespace {

// Writes down each entry point the card calls.
class RecordingClip final : public ReviewCardClip {
 public:
  // The list is shared because the card owns the clip: the test still reads the calls after the
  // card and its clip are gone.
  explicit RecordingClip(std::shared_ptr<QStringList> calls) : m_calls(std::move(calls)) {}
  void _initializeVideoData() override { *m_calls << QStringLiteral("read"); }
  bool hasVideo() const override { return true; }
  // Turns true at the first load and stays so, as stop() and release() leave it alone. A second
  // turn to the back therefore meets a clip that is already loaded.
  bool isLoadedOrLoading() const override { return m_loaded; }
  void _loadVideo() override {
    m_loaded = true;
    *m_calls << QStringLiteral("load");
  }
  void stop() override { *m_calls << QStringLiteral("stop"); }
  void release() override { *m_calls << QStringLiteral("release"); }
  QWidget* _buildVideoSection() override { return nullptr; }

 private:
  std::shared_ptr<QStringList> m_calls;
  bool m_loaded = false;
};

// An absent sentence and a sentence with empty text are different cases, so the argument is
// optional and passed on as it is. No time stamp is set; the clip test adds its own.
ReviewCardArgs wordCard(const QString& word, std::optional<Json> sentence) {
  ReviewCardArgs args;
  args.frontText = word;
  args.sourceSentence = std::move(sentence);
  args.studyLanguage = QStringLiteral("en");
  args.translationLanguage = QStringLiteral("fa");
  return args;
}

Json sentence(const std::string& text) { return Json{{"id", "ctx_1"}, {"text", text}}; }

// Keeps the order in which the service recorded the requests and leaves out those to other paths,
// so a test can index the result.
std::vector<dev::RecordedRequest> cardRequests(dev::DevService& service) {
  std::vector<dev::RecordedRequest> out;
  for (const auto& request : service.requests()) {
    if (request.path == "/api/v1/ai/word-details" || request.path == "/api/v1/dictionary/lookup")
      out.push_back(request);
  }
  return out;
}

// Keeps the last two path parts, so "/api/v1/ai/word-details" becomes "ai/word-details".
QStringList paths(const std::vector<dev::RecordedRequest>& requests) {
  QStringList out;
  for (const auto& request : requests) out << QString::fromStdString(request.path).section('/', -2);
  return out;
}

// Tells a key that was not sent (nullopt) from one sent with an empty value (""), which
// theRequests depends on.
std::optional<std::string> queryValue(const dev::RecordedRequest& request, const std::string& key) {
  const auto it = request.query.find(key);
  if (it == request.query.end()) return std::nullopt;
  return it->second;
}

}  // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data". The tests
// share no members; those that need a service make their own.
class TestReviewCardViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void frontTextSizes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("window");
    QTest::addColumn<int>("size");
    const QString emoji = QString::fromUcs4(U"😀");
    // The rows sit on both sides of each limit: 40 and 41 characters, 80 and 81, and a window of
    // 400 or 399. At 41 characters the size is 34 in the wide window and 29 in the small one.
    QTest::newRow("40 wide") << QString(40, 'a') << 400.0 << 44;
    QTest::newRow("41 wide") << QString(41, 'a') << 400.0 << 34;
    QTest::newRow("80 wide") << QString(80, 'a') << 400.0 << 34;
    QTest::newRow("81 wide") << QString(81, 'a') << 400.0 << 28;
    QTest::newRow("40 small") << QString(40, 'a') << 399.0 << 36;
    QTest::newRow("41 small") << QString(41, 'a') << 399.0 << 29;
    QTest::newRow("81 small") << QString(81, 'a') << 399.0 << 24;
    // 40 emoji are 80 UTF-16 units but 40 code points.
    QTest::newRow("40 emoji") << emoji.repeated(40) << 800.0 << 44;
    // These are 82 UTF-16 units, so counting units would pass the limit of 80 and give 28 instead
    // of 34.
    QTest::newRow("41 emoji") << emoji.repeated(41) << 800.0 << 34;
    // Far past the last limit the size stays at 28; it does not keep shrinking with the length.
    QTest::newRow("10,000") << QString(10000, 'w') << 1280.0 << 28;
  }
  void frontTextSizes() {
    QFETCH(QString, text);
    QFETCH(double, window);
    QFETCH(int, size);
    QCOMPARE(ReviewCardViewModel::frontTextSize(text, window), size);
  }

  void footerLayouts_data() {
    QTest::addColumn<double>("width");
    // The enum can be a column type because of the metatype declaration at the top.
    QTest::addColumn<ReviewCardFooterLayout>("layout");
    // The lower bounds belong to the roomier layout: 460 is still one row and 320 still two lines.
    QTest::newRow("460") << 460.0 << ReviewCardFooterLayout::oneRow;
    QTest::newRow("459") << 459.0 << ReviewCardFooterLayout::twoLines;
    QTest::newRow("320") << 320.0 << ReviewCardFooterLayout::twoLines;
    QTest::newRow("319") << 319.0 << ReviewCardFooterLayout::stacked;
  }
  void footerLayouts() {
    QFETCH(double, width);
    QFETCH(ReviewCardFooterLayout, layout);
    QCOMPARE(ReviewCardViewModel::footerLayout(width), layout);
  }

  void progressAndBoxPill() {
    QCOMPARE(ReviewCardViewModel::progress(3, 12), 0.25);
    // A total of zero gives 0.0 instead of a division by zero, for 1 of 0 as well as 0 of 0.
    QCOMPARE(ReviewCardViewModel::progress(1, 0), 0.0);
    QCOMPARE(ReviewCardViewModel::progress(0, 0), 0.0);
    const ReviewCardBoxPill grey{QStringLiteral("Unknown"), QColor(0x9E, 0x9E, 0x9E)};
    // 0 and 6 lie just outside the boxes 1 to 5, and both fall back to the grey pill.
    QCOMPARE(ReviewCardViewModel::boxPill(0), grey);
    QCOMPARE(ReviewCardViewModel::boxPill(6), grey);
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    QCOMPARE(ReviewCardViewModel::boxPill(1), (ReviewCardBoxPill{"Level 1 (1 day)", QColor(0xFF, 0xA7, 0x26)}));
    QCOMPARE(ReviewCardViewModel::boxPill(5), (ReviewCardBoxPill{"Mastered (30 days)", QColor(0x42, 0xA5, 0xF5)}));
  }

  // Which requests a card sends, in which order, with which context, and
  // what it keeps of the answers.
  void theRequests_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<std::optional<Json>>("sentence");
    QTest::addColumn<QString>("fault");  // "details" or "dictionary": a 500 there
    QTest::addColumn<std::optional<std::string>>("context");
    QTest::addColumn<bool>("details");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<bool>("failure");
    const std::string takeOff = "The plane will take off in ten minutes.";
    // The optionals are written with their full type because a row value must have exactly the
    // type of its column.
    QTest::newRow("stored details") << "take off" << std::optional<Json>(sentence(takeOff)) << QString()
                                    << std::optional<std::string>(takeOff) << true << true << false;
    // A 404 for the details is no failure: the lookup still goes out and its entry is kept.
    QTest::newRow("none stored (404)") << "serendipity" << std::optional<Json>(sentence("It was chance."))
                                       << QString() << std::optional<std::string>("It was chance.") << false << true
                                       << false;
    // An empty sentence is still sent, as an empty context; the next row, with no sentence, leaves
    // the key out.
    QTest::newRow("sentence \"\"") << "serendipity" << std::optional<Json>(sentence("")) << QString()
                                   << std::optional<std::string>("") << false << true << false;
    QTest::newRow("no sentence") << "serendipity" << std::optional<Json>() << QString()
                                 << std::optional<std::string>() << false << true << false;
    // Failed details leave no trace in the model. The failure flag stays false, since it stands
    // for the dictionary alone.
    QTest::newRow("details fail") << "take off" << std::optional<Json>(sentence(takeOff)) << "details"
                                  << std::optional<std::string>(takeOff) << false << true << false;
    QTest::newRow("dictionary fails") << "serendipity" << std::optional<Json>() << "dictionary"
                                      << std::optional<std::string>() << false << false << true;
    // A word the dictionary does not know gives neither an entry nor a failure, so
    // hasWordDetails() is false.
    QTest::newRow("unknown word") << "zzxqv" << std::optional<Json>() << QString() << std::optional<std::string>()
                                  << false << false << false;
  }
  void theRequests() {
    QFETCH(QString, word);
    QFETCH(std::optional<Json>, sentence);
    QFETCH(QString, fault);
    QFETCH(std::optional<std::string>, context);
    QFETCH(bool, details);
    QFETCH(bool, entry);
    QFETCH(bool, failure);
    auto env = TestEnv::signedIn();
    if (fault == "details") env->service().addFault({.method = "GET", .pathRegex = "/api/v1/ai/word-details"});
    if (fault == "dictionary") env->service().addFault({.method = "GET", .pathRegex = "/api/v1/dictionary/lookup"});

    // A manual card beside it asks for nothing.
    ReviewCardArgs manualArgs;
    manualArgs.frontText = QStringLiteral("How do you say thanks?");
    manualArgs.isManual = true;
    ReviewCardViewModel manual(manualArgs, nullptr);
    manual.initState();
    // Both cards use the same service, so the exact count of two requests below also covers the
    // manual card.
    QCOMPARE(manual.requestCounter(), 0);

    ReviewCardViewModel model(wordCard(word, sentence), nullptr);
    int changes = 0;
    connect(&model, &ReviewCardViewModel::changed, this, [&changes] { ++changes; });
    model.initState();
    // A request is recorded before its answer reaches the model, so the wait also needs two change
    // signals; the checks below would otherwise read the state too early.
    QVERIFY(spinUntil([&] { return cardRequests(env->service()).size() == 2 && changes >= 2; }));
    const auto requests = cardRequests(env->service());
    QCOMPARE(paths(requests), (QStringList{"ai/word-details", "dictionary/lookup"}));
    QCOMPARE(queryValue(requests[0], "text"), std::optional<std::string>(word.toStdString()));
    QCOMPARE(queryValue(requests[0], "context"), context);
    QCOMPARE(queryValue(requests[1], "word"), std::optional<std::string>(word.toStdString()));
    // The lookup goes by the card's word alone, even when stored details came first.
    QVERIFY(!queryValue(requests[1], "canonical_word") && !queryValue(requests[1], "expression_type"));
    QCOMPARE(model.storedDetails().has_value(), details);
    QCOMPARE(model.dictionaryEntry().has_value(), entry);
    QCOMPARE(model.dictionaryFailure().has_value(), failure);
    // A dictionary failure counts as something to show, so hasWordDetails() is true for it too.
    QCOMPARE(model.hasWordDetails(), details || entry || failure);
  }

  // A slow answer for a card already gone, and the first of two loads.
  void lateAnswersAreDropped() {
    auto env = TestEnv::signedIn();
    env->service().addFault({.method = "GET", .pathRegex = "/api/v1/dictionary/lookup", .status = 0, .delayMs = 300});
    // Held by a plain pointer so that the test chooses the moment of deletion, with the lookup
    // still under way.
    auto* gone = new ReviewCardViewModel(wordCard(QStringLiteral("serendipity"), std::nullopt), nullptr);
    gone->initState();
    QVERIFY(spinUntil([&] { return env->service().requestsTo("GET", "/api/v1/dictionary/lookup").size() == 1; }));
    delete gone;
    // Its answer comes while the rest runs, to nothing.
    env->service().clearFaults();
    // The deleted card's lookup must not count in the final check for exactly one lookup.
    env->service().clearRequests();

    // The first load's details come late: by then a second load runs, and
    // the first goes no further (no second lookup).
    auto late = std::make_shared<dev::FaultGate>();
    // The fault applies once, so it holds the first load's details and lets the second load's
    // pass.
    env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/ai/word-details", .status = 0, .times = 1, .gate = late});
    ReviewCardViewModel model(wordCard(QStringLiteral("take off"), sentence("The plane will take off in ten minutes.")),
                              nullptr);
    model.initState();
    QCOMPARE(model.requestCounter(), 1);
    // The first request must have reached the service before the second load starts, or the single
    // fault could hold the wrong one.
    QVERIFY(spinUntil([&] { return env->service().requestsTo("GET", "/api/v1/ai/word-details").size() == 1; }));
    model._loadStoredDetails();
    QCOMPARE(model.requestCounter(), 2);
    QVERIFY(spinUntil([&] { return model.dictionaryEntry().has_value(); }));
    QVERIFY(model.storedDetails().has_value());
    // The held answer arrives after the second load finished.
    QVERIFY(spinUntil([&] { return env->service().requestsTo("GET", "/api/v1/ai/word-details").size() == 2; }));
    // Made only after the second load's answers are in, so the one answer it counts is the held
    // one.
    const ClientAnswers answers;
    late->open();
    QVERIFY(spinUntil([&] { return answers.to(QStringLiteral("GET"), QStringLiteral("/ai/word-details")) == 1; }));
    // A second lookup would have gone out before this.
    QVERIFY(clientSettled());
    // The single lookup is the second load's; two would mean that the outdated first load had gone
    // on.
    QCOMPARE(env->service().requestsTo("GET", "/api/v1/dictionary/lookup").size(), size_t(1));
  }

  void grading() {
    auto answers = std::make_shared<QList<bool>>();
    auto release = std::make_shared<bool>(false);
    auto fail = std::make_shared<bool>(false);
    ReviewCardArgs args;
    args.frontText = QStringLiteral("How do you say thanks?");
    args.isManual = true;
    // The answer is noted at the call itself, before any waiting, so the test can compare the list
    // without spinning.
    args.onGrade = [answers, release, fail](bool answer) -> QCoro::Task<void> {
      *answers << answer;
      // The inner coroutine takes its flags as parameters, which are copied into its frame.
      // Captures would live in the temporary lambda, which is gone once the coroutine has
      // suspended.
      return [](std::shared_ptr<bool> done, std::shared_ptr<bool> failing) -> QCoro::Task<void> {
        while (!*done) co_await delay(std::chrono::milliseconds(5));
        if (*failing) throw ApiException(QStringLiteral("could not grade"), 500);
      }(release, fail);
    };
    ReviewCardViewModel model(args, nullptr);
    model.initState();
    model._grade(true);  // on the front: nothing
    QVERIFY(answers->isEmpty() && !model.isGrading());
    model._flipCard();
    model._grade(true);
    // Both further calls come while the first grade is still waiting and are dropped, so the list
    // holds one answer.
    model._grade(true);
    model._grade(false);
    QCOMPARE(*answers, QList<bool>{true});
    QVERIFY(model.isGrading());
    model._flipCard();  // Space turns the card during a grade
    QVERIFY(!model.isFlipped() && model.isGrading());
    // Back to the back side, since a grade on the front does nothing and the next one must be
    // accepted.
    model._flipCard();
    *release = true;
    QVERIFY(spinUntil([&] { return !model.isGrading(); }));
    // A failed grade clears the flag and leaves the card on its back.
    *release = false;
    *fail = true;
    model._grade(false);
    *release = true;
    QVERIFY(spinUntil([&] { return !model.isGrading(); }));
    // One entry for each accepted grade: the failed one was passed on as well, and the earlier
    // failure-free one had left the card ready for it.
    QCOMPARE(*answers, (QList<bool>{true, false}));
    QVERIFY(model.isFlipped());
  }

  void theDrag_data() {
    QTest::addColumn<QList<double>>("moves");
    QTest::addColumn<bool>("turns");
    // The moves add up, and the card turns only beyond 120 in either direction: -60 and -61 make
    // -121, while the next row stops at -120.
    QTest::newRow("121 left") << QList<double>{-60, -61} << true;
    QTest::newRow("120 left") << QList<double>{-60, -60} << false;
    QTest::newRow("121 right") << QList<double>{121} << true;
    // The sum at the end decides, not the farthest point: -200 and 150 leave -50, so the card
    // stays.
    QTest::newRow("back and forth") << QList<double>{-200, 150} << false;
  }
  void theDrag() {
    QFETCH(QList<double>, moves);
    QFETCH(bool, turns);
    ReviewCardArgs args;
    args.isManual = true;
    ReviewCardViewModel model(args, nullptr);
    model.dragStart();
    for (double dx : moves) model.dragUpdate(dx);
    model.dragEnd();
    QCOMPARE(model.isFlipped(), turns);
    // The distance goes back to zero whether the card turned or not, so the next drag starts
    // afresh.
    QCOMPARE(model.dragDistance(), 0.0);
  }

  // Read at start, load once after the first turn to the back (after a
  // frame), stop on each turn to the front, release last.
  void theClipEntryPoints() {
    auto env = TestEnv::signedIn();
    auto calls = std::make_shared<QStringList>();
    ReviewCardArgs args = wordCard(QStringLiteral("serendipity"), std::nullopt);
    args.timestamp = 12.0;
    auto model = std::make_unique<ReviewCardViewModel>(args, std::make_unique<RecordingClip>(calls));
    std::function<void()> pending;
    // Stores the action instead of running it, so the test decides when the frame has been drawn.
    model->setAfterNextFrame([&pending](std::function<void()> action) { pending = std::move(action); });
    model->initState();
    QCOMPARE(*calls, QStringList{"read"});
    model->_flipCard();
    QCOMPARE(*calls, QStringList{"read"});  // not before the back was drawn
    pending();
    // From here the turns go to the front, the back and the front: a stop, nothing because the
    // clip is already loaded, and a stop.
    model->_flipCard();
    model->_flipCard();
    model->_flipCard();
    model->dispose();
    model->_flipCard();  // nothing after disposal
    QCOMPARE(*calls, (QStringList{"read", "load", "stop", "stop", "release"}));

    // Turned back to the front before the frame: no load.
    calls->clear();
    pending = nullptr;
    auto quick = std::make_unique<ReviewCardViewModel>(args, std::make_unique<RecordingClip>(calls));
    quick->setAfterNextFrame([&pending](std::function<void()> action) { pending = std::move(action); });
    quick->initState();
    quick->_flipCard();
    quick->_flipCard();
    // The delayed action runs although the card shows its front again, and must then leave the
    // clip alone.
    pending();
    // Destroying the card without a call to dispose() releases the clip too.
    quick.reset();
    QCOMPARE(*calls, (QStringList{"read", "stop", "release"}));

    // Without a time stamp the clip never loads.
    calls->clear();
    args.timestamp.reset();
    ReviewCardViewModel still(args, std::make_unique<RecordingClip>(calls));
    // Runs the action at once, so a load would already be in the list when the turn returns.
    still.setAfterNextFrame([](std::function<void()> action) { action(); });
    still.initState();
    still._flipCard();
    QCOMPARE(*calls, QStringList{"read"});
  }
};

// The test class is defined in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestReviewCardViewModel)
#include "tst_review_card_view_model.moc"
