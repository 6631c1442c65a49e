// "My flashcards" as the user sees it: no cards hides the search, the query
// filters the list as typed and survives the page's updates (also one that
// deletes the only match), the rows' keys and texts, the menu's actions and
// the header's two arrangements.
#include "core/platform/clock.h"
#include "ui/kit/expandable_search_field.h"
#include "ui/kit/text_view.h"
#include "ui/practice/manual_flashcards_model.h"
#include "ui/practice/manual_flashcards_section.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// Drives the section through the arguments the page would pass and checks it by what it shows.
// Each test hands setArgs() the cards and the callbacks for create, edit and delete, then types,
// clicks or resizes, and reads the rows back through the list's model. Due texts depend on the
// time, so init() fixes the process-wide clock at this moment and manual() sets each due time
// relative to it.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// By default a card fell due one second before kNow, so it reads "Due now"; a positive dueInSecs
// such as 3600 puts it in the future and it reads "Scheduled".
ReviewCard manual(const QString& id, const QString& front, std::optional<QString> back,
                  std::optional<QString> label = std::nullopt, qint64 dueInSecs = -1) {
  ReviewCard c;
  c.id = id;
  c.cardType = QStringLiteral("manual");
  c.frontText = front;
  c.backText = std::move(back);
  c.labelHeader = std::move(label);
  c.bucket = 2;
  c.dueAt = kNow.addSecs(dueInSecs);
  return c;
}

// Reads the model the list shows, after filtering, so hidden cards are absent and the order is
// that of the rows.
QStringList rowKeys(ManualFlashcardsSection& section) {
  QStringList keys;
  QAbstractItemModel* model = section.list()->model();
  for (int row = 0; row < model->rowCount(); ++row)
    keys << model->index(row, 0).data(ManualCardsListModel::keyRole).toString();
  return keys;
}

}  // namespace

class TstManualFlashcardsSection final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { Clock::setInstance(std::make_unique<SettableClock>(kNow)); }
  // The clock is global, so the system clock is put back after each test and the fixed time does
  // not leak out.
  void cleanup() { Clock::setInstance(std::make_unique<SystemClock>()); }

  void noCardsHidesTheSearch() {
    ManualFlashcardsSection section;
    int creates = 0;
    section.resize(700, 600);
    section.show();
    // The members are the cards, then the create, edit and delete callbacks; only create is needed
    // here.
    section.setArgs({{}, [&creates] { ++creates; }, {}, {}});
    QVERIFY(!section.findChild<QWidget*>(QStringLiteral("manual-cards-search-field"))->isVisible());
    QCOMPARE(section.findChild<TextView*>(QStringLiteral("practice-empty-state-title"))->text(),
             QStringLiteral("No flashcards yet"));
    section.findChild<QAbstractButton*>(QStringLiteral("create-manual-card-flashcards"))->click();
    QCOMPARE(creates, 1);
  }

  void queryFiltersAndSurvivesUpdates() {
    ManualFlashcardsSection section;
    section.resize(700, 600);
    section.show();
    ManualFlashcardsSectionArgs args;
    // Only the first card holds "verb", and only in its back text; the second has no back at all,
    // so filtering must cope with an absent text.
    args.cards = {manual("1", "gehen", QStringLiteral("to go (verb)"), QStringLiteral("German")),
                  manual("2", "Haus", std::nullopt, std::nullopt, 3600)};
    section.setArgs(args);
    QCOMPARE(rowKeys(section), (QStringList{"manual-card-1", "manual-card-2"}));
    const QModelIndex first = section.list()->model()->index(0, 0);
    const QModelIndex second = section.list()->model()->index(1, 0);
    // The label comes before the due state; a card without a label shows the state alone, with no
    // separator.
    QCOMPARE(first.data(ManualCardsListModel::subtitleRole).toString(), QStringLiteral("German · Due now"));
    QCOMPARE(second.data(ManualCardsListModel::subtitleRole).toString(), QStringLiteral("Scheduled"));

    auto* search = section.findChild<ExpandableSearchField*>(QStringLiteral("manual-cards-search-field"));
    QVERIFY(search->isVisible());
    QVERIFY(search->isExpanded());
    // The spaces and the capital must not matter: "to go (verb)" contains "verb" but not " Verb ".
    QTest::keyClicks(search->lineEdit(), QStringLiteral(" Verb "));
    QCOMPARE(rowKeys(section), QStringList{"manual-card-1"});

    // The page deletes the only match: the query stays, the message names it.
    args.cards.removeFirst();
    section.setArgs(args);
    // The query keeps its spaces as typed, while the message below names it trimmed.
    QCOMPARE(section.query(), QStringLiteral(" Verb "));
    QVERIFY(section.list()->isHidden() || !section.list()->isVisible());
    QCOMPARE(section.findChild<TextView*>(QStringLiteral("manual-cards-no-match"))->text(),
             QStringLiteral("No flashcards match \"Verb\"."));

    QTest::keyClick(search->lineEdit(), Qt::Key_Escape);  // the field's clear action
    QCOMPARE(rowKeys(section), QStringList{"manual-card-2"});
  }

  void menuActsOnItsCard() {
    ManualFlashcardsSection section;
    QStringList log;
    section.setArgs({{manual("1", "a", std::nullopt), manual("2", "b", std::nullopt)},
                     {},
                     [&log](ReviewCard c) { log << QStringLiteral("edit ") + c.id; },
                     [&log](ReviewCard c) { log << QStringLiteral("delete ") + c.id; }});
    // The argument is a row, counted from 0, so the log must name card 2.
    QMenu* menu = section.buildMenu(1);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Edit flashcard"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Delete flashcard"));
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    QCOMPARE(log, (QStringList{"edit 2", "delete 2"}));
  }

  void headerFollowsTheWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("searchBesideTitle");
    // The two rows sit on either side of the switch: 560 is the first width with the search beside
    // the title.
    QTest::newRow("560") << 560 << true;
    QTest::newRow("559") << 559 << false;
  }
  void headerFollowsTheWidth() {
    QFETCH(int, width);
    QFETCH(bool, searchBesideTitle);
    ManualFlashcardsSection section;
    section.setArgs({{manual("1", "a", std::nullopt)}, {}, {}, {}});
    section.resize(width, 600);
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    auto* search = section.findChild<QWidget*>(QStringLiteral("manual-cards-search-field"));
    auto* button = section.findChild<QWidget*>(QStringLiteral("create-manual-card-flashcards"));
    QTRY_COMPARE(search->geometry().isValid(), true);
    // Both positions are mapped to the section, so they compare even if the two widgets have
    // different parents. The search is beside the title when its top lies above the button's lower
    // edge; in the narrow arrangement it starts below that edge. The check is retried because the
    // layout settles in the event loop.
    QTRY_COMPARE(search->mapTo(&section, QPoint()).y() < button->mapTo(&section, QPoint()).y() + button->height(),
                 searchBesideTitle);
  }
};

QTEST_MAIN(TstManualFlashcardsSection)
#include "tst_manual_flashcards_section.moc"
