// The workspace page's widgets, offscreen: the sections of a plan (ten rows
// at most, the count of the rest, moves, deletions and folders), each
// button's text, ring and enabled state per flag, the folder box, a long
// path cut on one line and cut again on resize, and "How it works".
#include "core/auth/auth_provider.h"
#include "core/workspace/workspace_location.h"
#include "library_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/settings/label_settings_view_model.h"
#include "ui/settings/workspace_page.h"

#include <QLabel>
#include <QTest>

#include <cmath>

#include <memory>

namespace {

// Checks the workspace page by finding its widgets through their object names and comparing their
// texts and states. The section tests call the page's builders directly; the button, folder box
// and long path tests make a Page and hand WorkspaceTabView values to showView(), past the
// view-model. Only aPlanOfThousands() goes the whole way, from a signed-in user and a stored
// folder through the analysis to refresh(). The object names, the button texts and the limit of
// ten rows are therefore a contract with the page.
WorkspaceSyncItem copyItem(int i) {
  WorkspaceSyncItem item;
  item.videoId = QStringLiteral("v%1").arg(i);
  item.title = QStringLiteral("Video %1").arg(i);
  item.folderId = QStringLiteral("f1");
  item.folderTitle = QStringLiteral("Unit 1");
  item.action = SyncAction::copy;
  item.expectedPath = QStringLiteral("/w/Unit 1");
  return item;
}

// Numbering starts at 0, which is why the expected first row is "Video 0". Callers that change
// items[0] need a count of at least 1.
QList<WorkspaceSyncItem> copies(int count) {
  QList<WorkspaceSyncItem> items;
  for (int i = 0; i < count; ++i) items << copyItem(i);
  return items;
}

// The texts of each row of a section, "|" between the lines of one row.
QStringList rowTexts(QWidget* section) {
  // Rows and lines come in the order of the widget tree, so the page must create a row's views
  // from top to bottom for the joined text to match, as in "Video 0|Folder: Unit 1|Path: /w/Unit
  // 1".
  QStringList rows;
  for (QWidget* box : section->findChildren<QWidget*>(QStringLiteral("workspace-item"))) {
    QStringList lines;
    for (TextView* view : box->findChildren<TextView*>()) lines << view->text();
    rows << lines.join(QLatin1Char('|'));
  }
  return rows;
}

// Gives an empty string when there is no such label, which is what the table expects for sections
// of ten rows or fewer.
QString moreText(QWidget* section) {
  auto* more = section->findChild<QLabel*>(QStringLiteral("workspace-section-more"));
  return more ? more->text() : QString();
}

QString headingText(QWidget* section) {
  return section->findChild<TextView*>(QStringLiteral("workspace-section-heading"))->text();
}

// A shown window with the page in it and the view-model behind it. Without the service it suits
// tests that set the view by hand; aPlanOfThousands() asks for the service because it needs a
// library to analyse.
struct Page {
  explicit Page(bool withService = false)
      : env(withService), vm(LabelSettingsViewModel::workspaceTab), page(new WorkspacePage(&vm)) {
    window.setPage(page);
    window.showAndWait();
  }
  StyledButton* button(const char* name) const { return page->findChild<StyledButton*>(QLatin1String(name)); }
  // "text/loading/enabled" of a button, or "none".
  QString state(const char* name) const {
    // An absent button becomes a text of its own, so a test can tell "not offered" from "disabled"
    // with the same comparison.
    StyledButton* b = button(name);
    if (!b) return QStringLiteral("none");
    return QStringLiteral("%1/%2/%3")
        .arg(b->text(), b->isLoading() ? QStringLiteral("ring") : QStringLiteral("icon"),
             b->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
  }

  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. The page keeps a pointer to vm, so vm must exist before it and outlive the window
  // that shows it.
  TestEnv env;
  LabelSettingsViewModel vm;
  KitWindow window{QSize(900, 800)};
  WorkspacePage* page;
};

// The apply button is offered just when the plan has something in it; this is worked out before
// the plan is moved into the view. Tests that need another combination change the returned view.
WorkspaceTabView viewWithPlan(WorkspaceSyncResult plan, quint64 version = 1) {
  WorkspaceTabView view;
  view.folderPath = QStringLiteral("/w");
  view.panelShown = true;
  view.applyOffered = !plan.isEmpty();
  view.plan = std::move(plan);
  view.planVersion = version;
  return view;
}

}  // namespace

class TestSettingsWorkspaceTab : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs after each test function and each data row, failed ones included, so a user loaded by one
  // test is not seen by the next.
  void cleanup() { AuthProvider::resetForTesting(); }

  // The heading counts all items while the rows stop at ten: 10 copies leave no rest line, 11
  // leave "... and 1 more" and 5000 leave "... and 4990 more".
  void sections_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstRow");
    QTest::addColumn<QString>("more");
    const QString copyRow = QStringLiteral("Video 0|Folder: Unit 1|Path: /w/Unit 1");
    QTest::newRow("10 copies") << "copy" << 10 << "Videos to Copy (10)" << 10 << copyRow << "";
    QTest::newRow("11 copies") << "copy" << 11 << "Videos to Copy (11)" << 10 << copyRow << "... and 1 more";
    QTest::newRow("5000 copies") << "copy" << 5000 << "Videos to Copy (5000)" << 10 << copyRow
                                 << "... and 4990 more";
    // copyItem() sets no current path, so the move row must say "From: Unknown" rather than drop
    // the line.
    QTest::newRow("a move without a current path")
        << "move" << 1 << "Videos to Move (1)" << 1 << "Video 0|Folder: Unit 1|From: Unknown|To: /w/Unit 1"
        << "";
    QTest::newRow("a file to delete") << "delete" << 1 << "Videos to Delete (1)" << 1 << "[zzzzzzzz]_x"
                                      << "";
    // The expected row is the raw title with its tags and entity, so a page that escaped or
    // stripped them would fail here.
    QTest::newRow("markup and right-to-left titles stay text")
        << "markup" << 1 << "Videos to Copy (1)" << 1 << "<b>فیلم</b> &amp;"
        << "";
    QTest::newRow("folders") << "folders" << 12 << "Folders to Delete (12)" << 10 << "old0|Path: /w/old0"
                             << "... and 2 more";
  }
  void sections() {
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(QString, heading);
    QFETCH(int, rows);
    QFETCH(QString, firstRow);
    QFETCH(QString, more);
    QWidget* section = nullptr;
    if (kind == "folders") {
      QList<WorkspaceSyncFolderItem> folders;
      for (int i = 0; i < count; ++i)
        folders << WorkspaceSyncFolderItem{QStringLiteral("/w/old%1").arg(i), QStringLiteral("old%1").arg(i)};
      section = WorkspacePage::_buildSyncFoldersSection(folders);
    } else {
      // The copies are the base for each kind but folders. "move" and "markup" change only the
      // first item, which is enough as their count is 1.
      QList<WorkspaceSyncItem> items = copies(count);
      QString title = QStringLiteral("Videos to Copy");
      if (kind == "move") {
        title = QStringLiteral("Videos to Move");
        items[0].action = SyncAction::move;
      } else if (kind == "delete") {
        title = QStringLiteral("Videos to Delete");
        WorkspaceSyncItem stray;
        stray.videoId = QStringLiteral("zzzzzzzz");
        stray.title = QStringLiteral("[zzzzzzzz]_x");
        stray.action = SyncAction::delete_;
        stray.currentPath = QStringLiteral("/w/[zzzzzzzz]_x.mp4");
        // Replaces the copies altogether. The item has a current path but no folder or expected
        // path, and its row must still be the title alone.
        items = {stray};
      } else if (kind == "markup") {
        items[0].title = QStringLiteral("<b>فیلم</b> &amp;");
        items[0].folderTitle.reset();
        items[0].expectedPath.reset();
      }
      // The title is passed without a number; the builder adds the count, turning "Videos to Copy"
      // into "Videos to Copy (10)".
      section = WorkspacePage::_buildSyncSection(title, items, Qt::red, QStringLiteral("file_copy"));
    }
    // The section was built without a parent, so the test has to delete it. The pointer does so
    // even when a failed comparison leaves the function early.
    std::unique_ptr<QWidget> owner(section);
    QCOMPARE(headingText(section), heading);
    const QStringList texts = rowTexts(section);
    // Compared before first() is called, which must not be used on an empty list.
    QCOMPARE(texts.size(), rows);
    QCOMPARE(texts.first(), firstRow);
    QCOMPARE(moreText(section), more);
    if (kind == "folders") {
      const auto paths = section->findChildren<TextView*>();
      QCOMPARE(paths[2]->maxLines(), 2);  // heading, name, then the path
    }
  }

  // Each flag stops only the button that would start the same work again.
  void buttonsFollowTheFlags_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("sync");
    QTest::addColumn<QString>("apply");
    const QString select = QStringLiteral("Select Workspace Folder/icon/enabled");
    const QString sync = QStringLiteral("Sync Workspace/icon/enabled");
    const QString apply = QStringLiteral("Apply Sync/icon/enabled");
    QTest::newRow("idle") << "" << select << sync << apply;
    // The view is a default one with no path and no panel, so syncing is disabled and the apply
    // button does not exist at all.
    QTest::newRow("no folder") << "no folder" << select << "Sync Workspace/icon/disabled"
                               << "none";
    QTest::newRow("saving") << "saving"
                            << "Saving.../ring/disabled" << sync << apply;
    QTest::newRow("analysing") << "analysing" << select << "Analyzing.../ring/disabled" << apply;
    QTest::newRow("executing") << "executing" << select << sync << "Syncing.../ring/disabled";
    // The apply button goes away in two cases: here the plan is empty, while in "carried out" the
    // plan still lists a video but is no longer offered.
    QTest::newRow("in sync") << "in sync" << select << sync << "none";
    QTest::newRow("carried out") << "carried out" << select << sync << "none";
  }
  void buttonsFollowTheFlags() {
    QFETCH(QString, flag);
    QFETCH(QString, select);
    QFETCH(QString, sync);
    QFETCH(QString, apply);
    Page p;
    WorkspaceSyncResult plan;
    // One copy is enough to have the apply button offered; "in sync" keeps the plan empty, and
    // viewWithPlan() then leaves applyOffered false.
    if (flag != "in sync") plan.videosToCopy = copies(1);
    WorkspaceTabView view = viewWithPlan(plan);
    if (flag == "no folder") {
      view = WorkspaceTabView{};
    } else if (flag == "saving") {
      view.saving = true;
    } else if (flag == "analysing") {
      view.analysing = true;
    } else if (flag == "executing") {
      view.executing = true;
    } else if (flag == "carried out") {
      view.applyOffered = false;
    }
    p.page->showView(view);
    QCOMPARE(p.state("workspace-select-folder"), select);
    QCOMPARE(p.state("workspace-sync"), sync);
    QCOMPARE(p.state("workspace-apply-sync"), apply);
    auto* inSync = p.page->findChild<TextView*>(QStringLiteral("workspace-in-sync"));
    // The message depends on the plan being empty, not on the missing button: "carried out" has no
    // apply button either, yet must not claim to be in sync.
    QCOMPARE(inSync != nullptr, flag == "in sync");
    if (inSync) QCOMPARE(inSync->text(), QStringLiteral("Workspace is in sync!"));
    // The flag clears again: every button as at rest.
    if (flag == "saving" || flag == "analysing" || flag == "executing") {
      // The same plan with the same version is shown again, so the page has to update its buttons
      // even though the plan has not changed.
      p.page->showView(viewWithPlan(plan));
      QCOMPARE(p.state("workspace-select-folder"), QStringLiteral("Select Workspace Folder/icon/enabled"));
      QCOMPARE(p.state("workspace-sync"), QStringLiteral("Sync Workspace/icon/enabled"));
      QCOMPARE(p.state("workspace-apply-sync"), QStringLiteral("Apply Sync/icon/enabled"));
    }
  }

  void theFolderBox() {
    Page p;
    // Reading: the ring in the card, no box yet.
    QVERIFY(p.vm.isWorkspaceLoading());
    // Checked before the first showView(), while the page still shows the state of its own
    // view-model.
    QVERIFY(p.page->findChild<ProgressRing*>());
    QVERIFY(!p.page->findChild<QWidget*>(QStringLiteral("workspace-folder-box")));
    p.page->showView(WorkspaceTabView{});
    // Retried because the old widgets may go only once the event loop has run.
    QTRY_VERIFY(!p.page->findChild<ProgressRing*>());
    QCOMPARE(p.page->findChild<TextView*>(QStringLiteral("workspace-no-folder"))->text(),
             QStringLiteral("No workspace folder selected"));
    QVERIFY(!p.page->findChild<QWidget*>(QStringLiteral("workspace-sync-panel")));
    QCOMPARE(
        p.page->findChild<TextView*>(QStringLiteral("workspace-how-it-works"))->text(),
        QStringLiteral("When you add a video to the app, it will be automatically copied to your workspace "
                       "folder. If the video is in a folder, the workspace will create matching folder "
                       "structure to keep your videos organized."));
  }

  // The 5,000 videos of "library-many" analysed against an empty workspace:
  // ten rows and the count of the rest, and no view built for the others.
  void aPlanOfThousands() {
    // The view-model is built here, before anyone has signed in, so the test later calls its load
    // and analysis itself and waits for each.
    Page p(true);
    p.env.signIn();
    awaitTask(AuthProvider::instance().loadUser());
    QVERIFY(AuthProvider::instance().user());
    QVERIFY(dev::applyLibraryScenario(p.env.service(), "library-many"));
    // Stored under the user's id, so the user must be loaded by now, and the path must be in place
    // before the view-model reads it on the next line. The analysis in turn needs that path.
    workspace_location::choose(AuthProvider::instance().user()->id, p.env.tempPath());
    awaitTask(p.vm._loadWorkspaceFolderPath());
    awaitTask(p.vm._analyzeSync());
    QVERIFY(p.vm.syncPlan());
    const qsizetype copies = p.vm.syncPlan()->videosToCopy.size();
    // The scenario may hold more than 5,000 videos, so the texts below are built from the real
    // count instead of a fixed one.
    QVERIFY2(copies >= 5000, qPrintable(QString::number(copies)));
    // Makes the page take over the view-model's state, where the other tests call showView().
    p.page->refresh();
    QWidget* section = p.page->findChild<QWidget*>(QStringLiteral("workspace-section"));
    QCOMPARE(headingText(section), QStringLiteral("Videos to Copy (%1)").arg(copies));
    QCOMPARE(rowTexts(section).size(), 10);
    QCOMPARE(moreText(section), QStringLiteral("... and %1 more").arg(copies - 10));
    // Counts the rows of the whole page: four sections of ten rows each make 40 at most, however
    // large the plan is.
    QVERIFY(p.page->findChildren<QWidget*>(QStringLiteral("workspace-item")).size() <= 40);
    QCOMPARE(p.state("workspace-apply-sync"), QStringLiteral("Apply Sync/icon/enabled"));
  }

  // A long path stays on one line, cut with an ellipsis, and is cut again
  // when the window changes size.
  void aLongPathIsCutOnOneLine() {
    Page p;
    // 14 + 300 + 4 = 318 characters, meant to be too wide for the window both at 900 pixels and at
    // 1280.
    const QString path =
        QStringLiteral("/media/videos/") + QString(300, QLatin1Char('x')) + QStringLiteral("/end");
    WorkspaceTabView view;
    view.folderPath = path;
    p.page->showView(view);
    TextView* shown = nullptr;
    // The search is part of the retried condition, so a view created late is still found. A width
    // of 0 means it has not been laid out, and its cut text would mean nothing yet.
    QTRY_VERIFY((shown = p.page->findChild<TextView*>(QStringLiteral("workspace-folder-path"))) &&
                shown->width() > 0);
    // text() keeps the full path; only displayedText() is cut to the width.
    QCOMPARE(shown->text(), path);
    const QString narrow = shown->displayedText();
    QVERIFY2(narrow.endsWith(QChar(0x2026)) && !narrow.contains(QLatin1Char('\n')), qPrintable(narrow));
    // The cut is at the end, so the start of the path stays readable.
    QVERIFY(narrow.startsWith(QStringLiteral("/media/videos/")));
    p.window.resize(1280, 800);
    // The wider window must show more characters, but still not the whole path. The new layout may
    // come a little later, hence the retry.
    QTRY_VERIFY(shown->displayedText().size() > narrow.size());
    QVERIFY(shown->displayedText().endsWith(QChar(0x2026)));
    // The height is in whole pixels, so the line height is rounded up. A path wrapped onto a
    // second line would be about twice as high.
    QCOMPARE(shown->height(), int(std::ceil(shown->style().lineHeight())));
  }
};

QTEST_MAIN(TestSettingsWorkspaceTab)
#include "tst_settings_workspace_tab.moc"
