/*
 * Checks the cut-and-move logic of the library: what the clipboard holds and announces, where a
 * held item may be dropped, how a drag is written as text, and which folders make up a subtree.
 * Cutting stores an item together with a set of blocked folder ids, and canMoveTo tests a target
 * against that state. The subtree function collects a folder and its descendants, the kind of set
 * passed as blocked ids when a folder is cut. The clipboard is one shared instance, so it is reset
 * before each test and each table row.
 */
#include "core/base/json.h"
#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Builds the smallest folder that can be read; title and created_at are mandatory. A null parent
// leaves the key out while "" is written as such, so both spellings of the top level can be
// tested.
TeacherFolder folder(const QString& id, const QString& parent) {
  Json object{{"id", id.toStdString()}, {"title", "T"}, {"created_at", "c"}};
  if (!parent.isNull()) object["parent_folder_id"] = parent.toStdString();
  return TeacherFolder::fromJson(object);
}

using Target = std::optional<QString>;
// The absent folder, meaning the top level.
Target none() { return std::nullopt; }

}  // namespace

class TestMoveClipboard : public QObject {
  Q_OBJECT

  MoveClipboardController& clipboard() { return MoveClipboardController::instance(); }

 private Q_SLOTS:
  // Qt Test calls this before every row as well; the "nothing held" row of canMoveTo relies on it.
  void init() { MoveClipboardController::resetForTesting(); }

  void cutDefaultsAndNotifications() {
    // The spy keeps counting through the whole test, so the expected sizes are running totals.
    QSignalSpy changes(&clipboard(), &MoveClipboardController::changed);
    QCOMPARE(&MoveClipboardController::instance(), &clipboard());

    clipboard().cut("F", "library", none(), "Folder F", MoveClipboardItemType::folder);
    QCOMPARE(changes.size(), 1);
    // With no set given, a folder blocks itself, while a video, as checked further down, blocks
    // nothing.
    QCOMPARE(clipboard().item()->blockedFolderIds(), QSet<QString>{"F"});
    QVERIFY(clipboard().isCut("F"));
    QVERIFY(!clipboard().isCut("V"));

    // A second cut replaces the first item: F is no longer cut afterwards.
    clipboard().cut("V", "creator", QStringLiteral(""), "Video", MoveClipboardItemType::video);
    QCOMPARE(changes.size(), 2);
    const auto& item = *clipboard().item();
    QCOMPARE(item.id(), QStringLiteral("V"));
    QCOMPARE(item.title(), QStringLiteral("Video"));
    QCOMPARE(item.source(), QStringLiteral("creator"));
    QVERIFY2(!item.sourceFolderId(), "\"\" is the top level");
    QVERIFY(item.blockedFolderIds().isEmpty());
    QVERIFY(!clipboard().isCut("F"));

    // A set passed by the caller is taken as it is, even for a video.
    clipboard().cut("V", "creator", none(), "Video", MoveClipboardItemType::video, QSet<QString>{"X"});
    QCOMPARE(changes.size(), 3);
    QCOMPARE(clipboard().item()->blockedFolderIds(), QSet<QString>{"X"});

    clipboard().clear();
    QCOMPARE(changes.size(), 4);
    QVERIFY(!clipboard().item());
    QVERIFY(!clipboard().isCut("V"));
    // Clearing an empty clipboard changes nothing and must not notify, so the count stays at 4.
    clipboard().clear();
    QCOMPARE(changes.size(), 4);
  }

  void typeTextForm() {
    // The text form includes the type's name, so it cannot serve as the prefix of a drag payload,
    // which is plain "video" or "folder".
    QCOMPARE(toString(MoveClipboardItemType::video), QStringLiteral("MoveClipboardItemType.video"));
    QCOMPARE(toString(MoveClipboardItemType::folder), QStringLiteral("MoveClipboardItemType.folder"));
  }

  void canMoveTo_data() {
    QTest::addColumn<QString>("held");  // "", "video" (cut from A) or "folder" (top-level F, subtree {F, B})
    QTest::addColumn<QString>("target");  // "<top>" for none
    QTest::addColumn<bool>("allowed");
    QTest::newRow("nothing held") << ""
                                  << "A" << false;
    // An item cannot be moved to where it already is.
    QTest::newRow("video over its own folder") << "video"
                                               << "A" << false;
    QTest::newRow("video over another folder") << "video"
                                               << "B" << true;
    // A video is refused at the top level even though it comes from folder A.
    QTest::newRow("video at the top level") << "video"
                                            << "<top>" << false;
    QTest::newRow("video at the top level, as \"\"") << "video"
                                                     << "" << false;
    QTest::newRow("folder over itself") << "folder"
                                        << "F" << false;
    // Moving F into its own descendant B would detach both from the tree; B is refused because it
    // is in the blocked set.
    QTest::newRow("folder over its subfolder") << "folder"
                                               << "B" << false;
    QTest::newRow("folder over another folder") << "folder"
                                                << "C" << true;
    // F has no source folder, so the top level is where it already lies.
    QTest::newRow("top-level folder at the top level") << "folder"
                                                       << "<top>" << false;
    QTest::newRow("top-level folder at \"\"") << "folder"
                                              << "" << false;
  }
  void canMoveTo() {
    QFETCH(QString, held);
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    if (held == "video")
      clipboard().cut("V", "library", QStringLiteral("A"), "Clip", MoveClipboardItemType::video);
    if (held == "folder") {
      clipboard().cut("F", "library", none(), "F", MoveClipboardItemType::folder, QSet<QString>{"F", "B"});
    }
    // "<top>" becomes an absent target, whereas "" is passed on as an empty string, so both forms
    // of the top level reach the check.
    QCOMPARE(clipboard().canMoveTo(target == "<top>" ? none() : Target(target)), allowed);
  }

  void dragPayloads_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");  // "type id", or "-" for none
    QTest::newRow("folder") << "folder:f1"
                            << "folder f1";
    // Only the first colon separates type and id, so ids may contain colons: "video:v:2" gives the
    // id "v:2".
    QTest::newRow("video") << "video:v:2"
                           << "video v:2";
    // A known type without an id is refused, so a parsed payload has a non-empty id.
    QTest::newRow("empty id") << "folder:"
                              << "-";
    QTest::newRow("other text") << "file:///x.mp4"
                                << "-";
    QTest::newRow("case matters") << "Video:v"
                                  << "-";
  }
  void dragPayloads() {
    QFETCH(QString, text);
    QFETCH(QString, read);
    const auto item = parseMoveDragPayload(text);
    const QString got =
        item ? QString(item->type == MoveClipboardItemType::folder ? "folder " : "video ") + item->id
             : QStringLiteral("-");
    QCOMPARE(got, read);
    // Writing an accepted payload again must give the same text, which ties the two functions to
    // one format.
    if (item) QCOMPARE(moveDragPayload(item->type, item->id), text);
  }

  void subtreeOverAnUnorderedList() {
    // Children listed before their parents, a sibling tree, and "" as a parent.
    const QList<TeacherFolder> folders = {folder("d", "c"), folder("c", "b"), folder("x", "y"),
                                          folder("b", "a"), folder("e", "a"), folder("a", QString()),
                                          folder("y", ""),  folder("z", "")};
    // A single pass down the list would miss some: d and c come before b, so their parents are not
    // yet known when they are passed. The search has to go on until a, b, c, d and e are all
    // found.
    QCOMPARE(folderSubtreeIds(folders[5], folders), QSet<QString>({"a", "b", "c", "d", "e"}));
    QCOMPARE(folderSubtreeIds(folders[1], folders), QSet<QString>({"c", "d"}));
    // The starting folder belongs to the result even when the list does not contain it.
    QCOMPARE(folderSubtreeIds(folder("solo", QString()), folders), QSet<QString>{"solo"});
    // y and z share the parent "", but that makes them top-level folders, not relatives, so z
    // stays out.
    QCOMPARE(folderSubtreeIds(folders[6], folders), QSet<QString>({"y", "x"}));
  }

  void subtreeEndsOnParentLoops() {
    const QList<TeacherFolder> loop = {folder("a", "c"), folder("b", "a"), folder("c", "b"),
                                       folder("d", "d")};
    // From a the walk reaches b, then c, whose child is a again. Ids already collected must not be
    // followed twice, or it would never end.
    QCOMPARE(folderSubtreeIds(loop[0], loop), QSet<QString>({"a", "b", "c"}));
    // A folder that is its own parent is the shortest loop and is counted once.
    QCOMPARE(folderSubtreeIds(loop[3], loop), QSet<QString>{"d"});
  }
};

// This macro defines main, so these tests form a program separate from other test files that do
// the same.
QTEST_GUILESS_MAIN(TestMoveClipboard)
#include "tst_move_clipboard.moc"
