// The Leitner boxes, the order of due cards and the queue of one session.
#include "core/base/json.h"
#include "core/platform/clock.h"
#include "core/review/leitner_scheduler.h"
#include "core/review/review.h"
#include "core/review/review_session.h"

#include <QTimeZone>
#include <QTest>

#include <ctime>

namespace {
// A fixed UTC instant that the tests use as the current time, so no result depends on when or
// where they run.
const QDateTime kNow(QDate(2026, 5, 10), QTime(9, 30), Qt::UTC);

// An omitted `flag` leaves `serverIsDue` empty, which is a different case from false; `dueOrder`
// uses both.
ReviewCard card(const QString& id, int bucket, std::optional<QDateTime> due, std::optional<bool> flag = {}) {
  ReviewCard c;
  c.id = id;
  c.bucket = bucket;
  c.dueAt = due;
  c.serverIsDue = flag;
  return c;
}

// Keeps the list order, so one comparison checks both which cards came back and in what sequence.
QStringList ids(const QList<ReviewCard>& cards) {
  QStringList out;
  for (const auto& c : cards) out << c.id;
  return out;
}
}  // namespace

class TestReviewScheduling : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test pairs this with `grade` by the `_data` suffix and runs `grade` once per row.
  void grade_data() {
    QTest::addColumn<int>("bucket");
    QTest::addColumn<bool>("correct");
    QTest::addColumn<int>("newBucket");
    QTest::addColumn<int>("days");
    const int intervals[] = {1, 3, 7, 14, 30};
    for (int b = 1; b <= 5; ++b) {
      // A right answer moves up one box and stops at 5. Box 3 gives `up` 4 and `intervals[3]`, 14
      // days; box 5 stays at 5 with 30 days.
      const int up = std::min(b + 1, 5);
      QTest::addRow("box %d right", b) << b << true << up << intervals[up - 1];
      QTest::addRow("box %d wrong", b) << b << false << 1 << 1;
    }
    // Boxes outside 1 to 5 are clamped before grading, so 0 is graded as box 1 and moves to box 2,
    // due in 3 days.
    QTest::newRow("box 0 right counts as 1") << 0 << true << 2 << 3;
    QTest::newRow("box -4 wrong") << -4 << false << 1 << 1;
    QTest::newRow("box 9 right counts as 5") << 9 << true << 5 << 30;
  }
  void grade() {
    QFETCH(int, bucket);
    QFETCH(bool, correct);
    QFETCH(int, newBucket);
    QFETCH(int, days);
    const LeitnerSchedule s = LeitnerScheduler().grade(correct, bucket, kNow);
    QCOMPARE(s.bucket, newBucket);
    QCOMPARE(kNow.secsTo(s.dueAt), qint64(days) * 86400);
  }

  // A day is 24 hours: across the spring change the local clock time moves.
  void gradeAcrossDaylightSaving() {
    const QTimeZone berlin("Europe/Berlin");
    if (!berlin.isValid()) QSKIP("no time zone data");
    // Berlin's clocks go forward in the night after this date. A wrong answer is due 86400 seconds
    // later, which reads 11:00 there; adding a calendar day would give 10:00 and only 82800
    // seconds.
    const QDateTime before(QDate(2026, 3, 28), QTime(10, 0), berlin);
    const LeitnerSchedule s = LeitnerScheduler().grade(false, 3, before);
    QCOMPARE(before.secsTo(s.dueAt), 86400);
    QCOMPARE(s.dueAt.toTimeZone(berlin).time(), QTime(11, 0));
  }

  void dueOrder() {
    const QList<ReviewCard> cards = {
        card("later", 1, kNow.addSecs(60)),
        card("same-time-box3", 3, kNow.addSecs(-60)),
        card("flag-only", 4, std::nullopt, true),
        card("no-due-no-flag", 1, std::nullopt),
        card("same-time-box1", 1, kNow.addSecs(-60)),
        card("oldest", 5, kNow.addDays(-3)),
        card("flag-false", 1, std::nullopt, false),
        card("tie-a", 2, kNow),
        card("tie-b", 2, kNow),
    };
    // Cards the service flags without a due time come first, then earlier due times, then lower
    // boxes, and full ties keep their input order. A card due exactly at `kNow` counts as due,
    // while one with neither a due time nor a true flag is left out.
    QCOMPARE(ids(dueReviewCards(cards, kNow)),
             QStringList({"flag-only", "oldest", "same-time-box1", "same-time-box3", "tie-a", "tie-b"}));
    // The session filter keeps the given order.
    Clock::setInstance(std::make_unique<SettableClock>(kNow));
    // This call takes no time argument, which is why the clock is pinned to `kNow` first.
    QCOMPARE(ids(filterReviewCards(cards)),
             QStringList({"same-time-box3", "flag-only", "same-time-box1", "oldest", "tie-a", "tie-b"}));
  }

  // Times from the service without an offset are UTC, whatever the time
  // zone of this computer.
  void timesWithoutOffsetAreUtc() {
    // A null result means TZ was unset, as opposed to set but empty; the restore step relies on
    // that difference.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    // Makes the C library reread TZ, since changing the variable alone may leave the old zone in
    // effect.
    tzset();
    // A failing QCOMPARE returns from the function early, so the restore has to run from a scope
    // guard.
    const auto restore = qScopeGuard([&] {
      if (savedTz.isNull())
        qunsetenv("TZ");
      else
        qputenv("TZ", savedTz);
      tzset();
    });
    QCOMPARE(json::parseTime("2026-05-10T09:00:00"),
             std::optional<QDateTime>(QDateTime(QDate(2026, 5, 10), QTime(9, 0), Qt::UTC)));
    QCOMPARE(json::parseTime("2026-05-10T09:00:00.250"),
             std::optional<QDateTime>(QDateTime(QDate(2026, 5, 10), QTime(9, 0, 0, 250), Qt::UTC)));
    // An explicit offset still wins: 09:00 at +02:00 is 07:00 UTC.
    QCOMPARE(json::parseTime("2026-05-10T09:00:00+02:00"),
             std::optional<QDateTime>(QDateTime(QDate(2026, 5, 10), QTime(7, 0), Qt::UTC)));

    const auto fromService = [](const char* id, const char* due) {
      return ReviewCard::fromJson(Json{{"id", id}, {"bucket", 2}, {"due_at", due}});
    };
    const QList<ReviewCard> cards = {
        fromService("c", "2026-05-10T09:10:00Z"), fromService("a", "2026-05-10T09:00:00"),
        fromService("b", "2026-05-10T08:00:00.000000"), fromService("tomorrow", "2026-05-11T01:00:00")};
    // kNow is 09:30 UTC: three are due, in the order of their due times.
    QCOMPARE(ids(dueReviewCards(cards, kNow)), QStringList({"b", "a", "c"}));
  }

  void sessionRetries() {
    ReviewSessionQueue q({card("a", 1, kNow.addSecs(-3)), card("b", 1, kNow.addSecs(-2)),
                          card("c", 1, kNow.addSecs(-1)), card("not-due", 1, kNow.addDays(1))},
                         kNow);
    QCOMPARE(q.entries().size(), 3);
    q.recordGrade(true);
    q.recordGrade(false);
    // The wrong answer for b appends a retry at the end, while `primaryTotal` still counts only
    // the three original cards.
    QCOMPARE(q.entries().size(), 4);
    QCOMPARE(q.primaryTotal(), 3);
    QCOMPARE(q.entries()[3].card.id, QStringLiteral("b"));
    QVERIFY(q.entries()[3].isRetry);
    // Answers c, which moves the cursor to the retry of b at index 3.
    q.recordGrade(true);
    QCOMPARE(q.current()->card.id, QStringLiteral("b"));
    q.recordGrade(false);  // a wrong repetition adds nothing
    QCOMPARE(q.entries().size(), 4);
    QVERIFY(q.isComplete());
    q.recordGrade(false);  // past the end: nothing
    QCOMPARE(q.cursor(), 4);
  }

  // Retries are limited by card id, not by entry: two wrong answers for x add one retry to the two
  // primary entries.
  void sessionDuplicateIdsGetOneRetry() {
    ReviewSessionQueue q({card("x", 1, kNow), card("x", 2, kNow)}, kNow);
    q.recordGrade(false);
    q.recordGrade(false);
    QCOMPARE(q.entries().size(), 3);
    QCOMPARE(q.primaryTotal(), 2);
    // With nothing due the queue is empty and therefore complete from the start.
    QVERIFY(ReviewSessionQueue({card("later", 1, kNow.addDays(1))}, kNow).isComplete());
  }
};

QTEST_GUILESS_MAIN(TestReviewScheduling)
#include "tst_review_scheduling.moc"
