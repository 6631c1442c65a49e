// Every request holds the development service's one lock, so the work of a
// request must grow in step with what its client sends: a long subtitle line
// or a long list of ids that took time quadratic in its length stopped every
// other client for seconds. Each row times one kind of work for an input and
// for eight times that input, one right after the other, and judges the best
// of a few such rounds: the second must take well under twenty times the
// first (quadratic work takes about sixty-four). Busy machines here made the
// processor time of one run vary threefold from run to run, but the two
// sizes of one round mostly alike, and a median of a few rounds followed
// the noise. The analysis of a line also gives every word the head it had.
#include "ai_card_state.h"
#include "deck_state.h"
#include "label_state.h"
#include "review_state.h"
#include "support/core/dev_http.h"
#include "transcript_state.h"

#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

namespace {

const std::string kLearner = "demo@quorvane.test";

std::string numbered(const char* prefix, int i) { return prefix + std::to_string(i); }

// `n` ids of the form "<prefix><i>", as a JSON list.
dev::Json idList(const char* prefix, int n) {
  dev::Json ids = dev::Json::array();
  for (int i = 0; i < n; ++i) ids.push_back(numbered(prefix, i));
  return ids;
}

// The timed part of one run: what the client sends, or the service's own
// step over it; true when the service did what was asked.
using Run = std::function<bool()>;

// One kind of work, made for input size `n`: `prepare` stores what the work
// needs (not timed) and gives the run to time. A workload runs several
// rounds on one service.
struct Workload {
  const char* name;
  int size;
  std::function<Run(DevWorld&, int n, int round)> prepare;
};

dev::User& learner(DevWorld& world) { return *world.service().findUserByEmail(kLearner); }

// The request as the learner sends it, answered with `status`; `check` looks
// at the answer's body.
Run request(DevWorld& world, std::string method, std::string path, std::string body, int status,
            std::function<bool(const dev::Json&)> check = {}) {
  return [&world, method, path, body, status, check] {
    const DevAnswer answer = world.as(kLearner, method, path, body);
    if (answer.status != status)
      qInfo("%s %s answered %d (0: nothing within the test client's wait)", method.c_str(), path.c_str(),
            answer.status);
    return answer.status == status && (!check || check(answer.json()));
  };
}

const std::vector<Workload>& workloads() {
  static const std::vector<Workload> list{
      // Every determiner looked ahead for its noun to the end of the line.
      // The analysis alone: storing and answering the line's tokens costs far
      // more per word, and would hide it below a line of 80,000 words.
      {"the analysis of one line of n words", 10000,
       [](DevWorld&, int n, int) -> Run {
         std::string line = "a";
         for (int i = 1; i < n; ++i) line += " a";
         return [line, n] {
           dev::Json mwe;
           return dev::TranscriptState::analyse(line, "ctx", mwe).size() == std::size_t(n);
         };
       }},
      // Repeats were dropped by searching the list kept so far.
      {"n deck ids, each twice, for a label", 5000,
       [](DevWorld& world, int n, int) {
         const dev::Json labels = world.as(kLearner, "GET", "/api/v1/labels").json();
         dev::Json ids = idList("deck-", n);
         for (int i = 0; i < n; ++i) ids.push_back(numbered("deck-", i));
         return request(world, "PUT", "/api/v1/labels/" + labels[0].value("id", std::string()) + "/decks",
                        dev::Json{{"deck_ids", ids}}.dump(), 200,
                        [n](const dev::Json& label) { return label["deck_ids"].size() == std::size_t(n); });
       }},
      // Each label id was searched among the user's labels, and each label
      // among the ids.
      {"n labels feeding a new deck", 3000,
       [](DevWorld& world, int n, int round) {
         auto lock = world.service().lock();
         auto& labels = world.service().module<dev::LabelState>();
         if (round == 0) {
           for (int i = 0; i < n; ++i)
             labels.add(world.service(), learner(world).id, numbered("Label ", i), "#112233");
         }
         dev::Json ids = dev::Json::array();
         for (const auto& label : labels.labelsOf(learner(world).id)) ids.push_back(label["id"]);
         return request(world, "POST", "/api/v1/decks",
                        dev::Json{{"name", numbered("Every label ", round)}, {"label_ids", ids}}.dump(), 201,
                        [n](const dev::Json& deck) { return deck["labels"].size() >= std::size_t(n); });
       }},
      // Each id was searched among all suggestions, and each new card among
      // its deck's cards.
      {"n suggested cards accepted at once", 1000,
       [](DevWorld& world, int n, int round) {
         const std::string prefix = "suggestion-" + std::to_string(round) + "-";
         auto lock = world.service().lock();
         auto& cards = world.service().module<dev::AiCardState>().cards;
         // Each round indexes as many suggestions as the first.
         std::erase_if(cards, [](const dev::AiCardState::Card& card) {
           return card.json.value("status", std::string()) == "accepted";
         });
         for (int i = 0; i < n; ++i) {
           cards.push_back({learner(world).id, dev::Json{{"id", numbered(prefix.c_str(), i)},
                                                         {"front_text", "word"},
                                                         {"back_text", "meaning"},
                                                         {"suggested_deck_name", "Suggested"},
                                                         {"status", "pending"}}});
         }
         return request(world, "POST", "/api/v1/ai-cards/accept-all",
                        dev::Json{{"ids", idList(prefix.c_str(), n)}}.dump(), 200,
                        [n](const dev::Json& answer) { return answer.value("accepted_count", 0) == n; });
       }},
      // The decks a new manual card names were searched among all decks, one
      // by one, when a deck was next read.
      {"a manual card in n decks, then one of them", 10000,
       [](DevWorld& world, int n, int round) {
         dev::Json ids = dev::Json::array();
         {
           auto lock = world.service().lock();
           auto& decks = world.service().module<dev::DeckState>();
           if (round == 0) {
             for (int i = 0; i < n; ++i)
               decks.add(world.service(), learner(world).id, numbered("Deck ", i), std::nullopt);
           }
           for (const auto& deck : decks.decks) {
             if (deck.name.rfind("Deck ", 0) == 0) ids.push_back(deck.id);
           }
         }
         world.as(
             kLearner, "POST", "/api/v1/reviews/manual",
             dev::Json{{"front_text", numbered("word ", round)}, {"back_text", "meaning"}, {"deck_ids", ids}}
                 .dump());
         const std::string last = ids.back().get<std::string>();
         return request(world, "GET", "/api/v1/decks/" + last, {}, 200,
                        [round](const dev::Json& deck) { return deck.value("total", 0) == round + 1; });
       }},
      // Each card's link to its deck searched all the user's cards, and the
      // deck's cards so far, when the decks were next read. The cards are
      // stored as the manual-card route stores a card with "deck_ids":
      // making thousands through requests would swamp the read.
      {"n manual cards in one deck, then the decks", 4000,
       [](DevWorld& world, int n, int) {
         std::string deckId;
         {
           auto lock = world.service().lock();
           auto& decks = world.service().module<dev::DeckState>();
           auto& reviews = world.service().module<dev::ReviewState>();
           const std::string userId = learner(world).id;
           // Each round reads as many cards as the first: the earlier
           // round's deck and cards go.
           if (dev::DeckState::Deck* earlier = decks.findByName(userId, "Many manual cards")) {
             std::erase_if(reviews.forUser(userId).cards, [](const dev::Json& card) {
               return card.value("word_ref", std::string()) == "many";
             });
             decks.remove(userId, std::string(earlier->id));
           }
           deckId = decks.add(world.service(), userId, "Many manual cards", std::nullopt).id;
           for (int i = 0; i < n; ++i) {
             const dev::Json& card = reviews.addCard(world.service(), userId,
                                                     dev::Json{{"card_type", "manual"},
                                                               {"front_text", numbered("word ", i)},
                                                               {"word_ref", "many"},
                                                               {"back_text", "meaning"}});
             reviews.manualDeckLinks.emplace_back(card["id"].get<std::string>(), deckId);
           }
         }
         return request(world, "GET", "/api/v1/decks", {}, 200, [deckId, n](const dev::Json& decks) {
           for (const auto& deck : decks) {
             if (deck.value("id", std::string()) == deckId) return deck.value("card_count", 0) == n;
           }
           return false;
         });
       }},
  };
  return list;
}

// The processor time this process has used, in nanoseconds: the service
// answers on threads of this process, and what else the machine runs meanwhile
// does not count.
qint64 processorTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// How many times longer eight times the input takes than the input, in the
// best of a few rounds; -1 when a run did not do what was asked. The two
// sizes run one after the other within a round, so that what else the
// machine runs slows both alike; a round slowed unevenly gives a ratio too
// high or too low, and the lowest ratio is the nearest to the work's own.
// Quadratic work stays near sixty-four in every round. The rounds end at the
// first one under `limit`: no later round can undo it.
double bestRatioOfEightfold(const Workload& workload, int n, double limit) {
  DevWorld small, large;
  double best = std::numeric_limits<double>::max();
  for (int round = 0; round < 5 && best >= limit; ++round) {
    qint64 elapsed[2] = {};
    for (int i = 0; i < 2; ++i) {
      DevWorld& world = i == 0 ? small : large;
      const Run run = workload.prepare(world, i == 0 ? n : 8 * n, round);
      const qint64 start = processorTime();
      const bool done = run();
      elapsed[i] = std::max<qint64>(processorTime() - start, 1);
      if (!done) return -1;
    }
    best = std::min(best, double(elapsed[1]) / double(elapsed[0]));
    qInfo("%s, round %d: %.1f ms for n = %d, %.1f ms for 8n", workload.name, round, double(elapsed[0]) / 1e6,
          n, double(elapsed[1]) / 1e6);
  }
  return best;
}

}  // namespace

class TestDevServiceLinear : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // glibc's large-block thresholds fixed, as the benchmarks fix them: left
  // dynamic, glibc gave one size's large buffers back to the system and kept
  // the other's, and on this virtual machine the page faults of that choice
  // alone moved a ratio threefold.
  void initTestCase() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
  }

  // Determiners, adjectives and prepositions lean on the next noun or
  // pronoun, the root when none follows; each token as "head:relation".
  void eachWordLeansOnItsNextNoun_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("heads");
    QTest::newRow("a noun after an article and an adjective") << "The old town"
                                                              << "2:det 2:amod 2:root";
    QTest::newRow("a preposition before its phrase")
        << "We wandered through the old town all afternoon."
        << "1:nsubj 1:root 5:case 5:det 5:amod 1:obj 7:det 1:obj 1:punct";
    QTest::newRow("a pronoun after a preposition") << "Look at it"
                                                   << "0:root 2:case 0:obj";
    QTest::newRow("no noun after the articles") << "a a a"
                                                << "0:root 0:det 0:det";
  }
  void eachWordLeansOnItsNextNoun() {
    QFETCH(QString, line);
    QFETCH(QString, heads);
    dev::Json mwe;
    QStringList got;
    for (const auto& token : dev::TranscriptState::analyse(line.toStdString(), "ctx", mwe)) {
      got << QStringLiteral("%1:%2")
                 .arg(QString::number(token.value("head", -1)),
                      QString::fromStdString(token.value("deprel", "")));
    }
    QCOMPARE(got.join(QLatin1Char(' ')), heads);
  }

  void eightTimesTheInputTakesAboutEightTimesTheTime_data() {
    QTest::addColumn<int>("workload");
    for (std::size_t i = 0; i < workloads().size(); ++i) QTest::addRow("%s", workloads()[i].name) << int(i);
  }
  void eightTimesTheInputTakesAboutEightTimesTheTime() {
    QFETCH(int, workload);
    const Workload& w = workloads()[std::size_t(workload)];
    const double ratio = bestRatioOfEightfold(w, w.size, 20);
    QVERIFY2(ratio > 0, "the service did not do what was asked");
    QVERIFY2(ratio < 20, qPrintable(QStringLiteral("%1 times the time in the best round").arg(ratio)));
  }
};

QTEST_GUILESS_MAIN(TestDevServiceLinear)
#include "tst_devservice_linear.moc"
