// Answers nested far deeper than any real one, through the routes of several
// subsystems, each request made on a thread with a 1 MB stack (a Windows
// program's main thread): every one ends in the error of a body that is not
// JSON, and the process lives on.

#include "core/ai/ai_service.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/decks/deck_service.h"
#include "core/dictionary/dictionary_service.h"
#include "core/library/video_service.h"
#include "core/net/api_client.h"
#include "support/core/await.h"
#include "support/core/test_env.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace {

constexpr int kLevels = 200000;

std::string nestedLists(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string nestedObjects(int levels) {
  std::string out;
  out.reserve(static_cast<size_t>(levels) * 6 + 1);
  for (int i = 0; i < levels; ++i) out += "{\"a\":";
  out += '1';
  out.append(static_cast<size_t>(levels), '}');
  return out;
}

// One request of a route, as its subsystem makes it; the outcome's text.
QCoro::Task<void> callRoute(QString route) {
  if (route == QLatin1String("decks")) {
    auto task = DeckService().listDecks();
    co_await task;
  } else if (route == QLatin1String("library")) {
    auto task = VideoService().getMyLocalVideos();
    co_await task;
  } else if (route == QLatin1String("dictionary")) {
    auto task = DictionaryService().lookup(QStringLiteral("take"), std::nullopt, std::nullopt);
    co_await task;
  } else if (route == QLatin1String("stored explanation")) {
    auto task = AiService().getStoredWordDetails(QStringLiteral("take"), std::nullopt);
    co_await task;
  }
}

// Runs `work` on a thread of its own with a 1 MB stack and waits for it.
void onSmallStack(const std::function<void()>& work) {
  std::unique_ptr<QThread> thread(QThread::create(work));
  thread->setStackSize(1 << 20);
  thread->start();
  thread->wait();
}

}  // namespace

class TestDeepAnswers : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

 private Q_SLOTS:
  void init() { env = TestEnv::signedIn(); }
  void cleanup() {
    env.reset();
    ApiClient::resetForTesting();
  }

  void deepAnswersEndInAnError_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("lists");
    QTest::newRow("decks, lists") << "decks"
                                  << "GET"
                                  << ".*/decks" << 200 << true;
    QTest::newRow("library, objects") << "library"
                                      << "GET"
                                      << ".*/videos/local/my-videos" << 200 << false;
    QTest::newRow("dictionary, lists") << "dictionary"
                                       << "GET"
                                       << ".*/dictionary/lookup" << 200 << true;
    QTest::newRow("stored explanation, objects") << "stored explanation"
                                                 << "GET"
                                                 << ".*/ai/word-details" << 200 << false;
    QTest::newRow("an error answer, lists") << "decks"
                                            << "GET"
                                            << ".*/decks" << 500 << true;
  }

  void deepAnswersEndInAnError() {
    QFETCH(QString, route);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(bool, lists);
    env->service().addFault({.method = method.toStdString(),
                             .pathRegex = path.toStdString(),
                             .status = status,
                             .body = lists ? nestedLists(kLevels) : nestedObjects(kLevels)});

    Outcome<void> outcome;
    onSmallStack([&] {
      // The client and its network manager belong to the thread that makes them.
      ApiClient::resetForTesting();
      outcome = awaitTask(callRoute(route));
      ApiClient::resetForTesting();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    QVERIFY(outcome.finished);
    QVERIFY2(outcome.failed(), "a deep answer passed for a good one");
    QVERIFY(env->service().requestsTo(method.toStdString(), path.toStdString()).size() == 1);
    if (status != 200) return;  // an error answer's text is its body

    // The caller tells it as it tells any other body that is not JSON.
    env->service().clearFaults();
    env->service().addFault(
        {.method = method.toStdString(), .pathRegex = path.toStdString(), .status = 200, .body = "plain text"});
    const Outcome<void> text = awaitTask(callRoute(route));
    QVERIFY(text.failed());
    QCOMPARE(outcome.errorText(), text.errorText());
  }

  // The same answer one level inside the limit is read as JSON: the kind the
  // route expects fails for its content, not for being refused.
  void nestingUpToTheLimitIsRead() {
    const std::string inside = nestedLists(json::kMaxDepth);
    const std::string beyond = nestedLists(json::kMaxDepth + 1);
    QVERIFY(json::parse(QByteArray::fromStdString(inside)).has_value());
    QVERIFY(!json::parse(QByteArray::fromStdString(beyond)).has_value());
    // Brackets inside texts are no nesting.
    const std::string quoted = "[\"" + std::string(kLevels, '[') + "\\\"" + std::string(kLevels, '{') + "\"]";
    const auto parsed = json::parse(QByteArray::fromStdString(quoted));
    QVERIFY(parsed && parsed->is_array() && (*parsed)[0].get<std::string>().size() == 2 * kLevels + 1);
  }
};

QTEST_GUILESS_MAIN(TestDeepAnswers)
#include "tst_deep_answers.moc"
