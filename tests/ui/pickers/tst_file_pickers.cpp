/*
 * Covers file picking from pure text conversion up to a real dialog. The conversion tests check
 * filter strings, selection buffers and file records directly. The others go through FilePicker,
 * which forwards to the installed FilePickerPlatform and lets one pick run at a time. That
 * platform is either ScriptedPicker, which holds a pick open until the test releases it, or
 * FilePickerQt, whose dialog the test finds and operates. Where a test must act while a pick is
 * pending, it captures the result in a shared Outcome and spins until finished; otherwise it uses
 * awaitTask.
 */
#include "core/base/async.h"
#include "core/base/worker_thread.h"
#include "support/core/await.h"
#include "ui/pickers/file_dialog_text.h"
#include "ui/pickers/file_picker.h"
#include "ui/pickers/file_picker_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <stdexcept>

namespace {

// Built from a QChar because conversion from a C string would stop at the NUL and give an empty
// string.
QString nul() { return QString(QChar(u'\0')); }

// Records the calls it receives and answers when the test releases it.
class ScriptedPicker : public FilePickerPlatform {
 public:
  struct Call {
    QString op;
    FileType type = FileType::any;
    // Optional, so that a pick made without a list can be told from one made with an empty list.
    std::optional<QStringList> extensions;
  };
  // Filled before the wait begins, so a pick that is still pending is already counted here.
  QList<Call> calls;
  // Never reset, so once a test sets it, later picks on the same picker finish without waiting.
  bool released = false;
  QList<PlatformFile> answer;

  QCoro::Task<std::optional<PlatformFile>> pickFile(FileType type, std::optional<QStringList> ext) override {
    calls.append({QStringLiteral("pickFile"), type, ext});
    auto wait = waitForRelease();
    co_await wait;
    // An empty answer plays the part of a cancelled dialog; answer is read only after the release.
    if (answer.isEmpty()) co_return std::nullopt;
    co_return answer.first();
  }
  QCoro::Task<QList<PlatformFile>> pickFiles(QStringList ext) override {
    calls.append({QStringLiteral("pickFiles"), FileType::custom, ext});
    auto wait = waitForRelease();
    co_await wait;
    co_return answer;
  }
  QCoro::Task<std::optional<QString>> getDirectoryPath() override {
    calls.append({QStringLiteral("getDirectoryPath"), FileType::any, std::nullopt});
    auto wait = waitForRelease();
    co_await wait;
    co_return QStringLiteral("/chosen");
  }

 private:
  // Polls every 5 ms. Awaiting the delay instead of sleeping gives control back to the event loop,
  // so the test can go on and set released.
  QCoro::Task<void> waitForRelease() {
    while (!released) {
      auto pause = delay(std::chrono::milliseconds(5));
      co_await pause;
    }
  }
};

// Returns null if no matching dialog turns up before the spin ends, so callers must check the
// result.
QFileDialog* openDialog() {
  QFileDialog* found = nullptr;
  spinUntil([&found]() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // The visibility test skips a dialog that has been closed but not yet destroyed.
      if (w->objectName() == QLatin1String(FilePickerQt::kDialogObjectName) && w->isVisible()) {
        found = qobject_cast<QFileDialog*>(w);
      }
    }
    return found != nullptr;
  });
  return found;
}

}  // namespace

class TestFilePickers : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs this after each test function and data row. The installed platform is global, and
  // withoutAnImplementationEveryPickFails() depends on none being left over.
  void cleanup() { FilePickerPlatform::setInstance(nullptr); }

  void filterText_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("expected");
    const QString z = nul();
    // Each filter is a label and a pattern list, both ended by NUL, and one more NUL closes the
    // whole text. Labels separate patterns with commas, pattern lists with semicolons.
    QTest::newRow("any") << int(FileType::any) << QStringList{}
                         << QString(QStringLiteral("All Files (*.*)") + z + QStringLiteral("*.*") + z + z);
    // Media yields two filters in one string, videos before images, with a single closing NUL
    // after the second.
    QTest::newRow("media has no webp")
        << int(FileType::media) << QStringList{}
        << QString(QStringLiteral("Videos (*.avi,*.flv,*.mkv,*.mov,*.mp4,*.mpeg,*.webm,*.wmv)") + z +
                   QStringLiteral("*.avi;*.flv;*.mkv;*.mov;*.mp4;*.mpeg;*.webm;*.wmv") + z +
                   QStringLiteral("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)") + z +
                   QStringLiteral("*.bmp;*.gif;*.jpeg;*.jpg;*.png") + z + z);
    QTest::newRow("image") << int(FileType::image) << QStringList{}
                           << QString(QStringLiteral("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png,*.webp)") + z +
                                      QStringLiteral("*.bmp;*.gif;*.jpeg;*.jpg;*.png;*.webp") + z + z);
    QTest::newRow("audio") << int(FileType::audio) << QStringList{}
                           << QString(QStringLiteral("Audios (*.aac,*.midi,*.mp3,*.ogg,*.wav,*.m4a)") + z +
                                      QStringLiteral("*.aac;*.midi;*.mp3;*.ogg;*.wav;*.m4a") + z + z);
    QTest::newRow("custom vtt") << int(FileType::custom) << QStringList{QStringLiteral("vtt")}
                                << QString(QStringLiteral("Files (*.vtt)") + z + QStringLiteral("*.vtt") + z +
                                           z);
    // The caller's order is kept; the extensions are not sorted.
    QTest::newRow("custom subtitles") << int(FileType::custom)
                                      << QStringList{QStringLiteral("srt"), QStringLiteral("vtt"),
                                                     QStringLiteral("ass"), QStringLiteral("ssa")}
                                      << QString(QStringLiteral("Files (*.srt,*.vtt,*.ass,*.ssa)") + z +
                                                 QStringLiteral("*.srt;*.vtt;*.ass;*.ssa") + z + z);
  }
  void filterText() {
    QFETCH(int, type);
    QFETCH(QStringList, extensions);
    QFETCH(QString, expected);
    // An empty column means that no list is passed. A list that is present but empty is covered by
    // customWithoutExtensionsIsRefused().
    const auto ext = extensions.isEmpty() ? std::nullopt : std::optional<QStringList>(extensions);
    // QString comparison covers the full length, so the embedded and closing NULs are checked too.
    QCOMPARE(file_dialog::fileTypeToFileFilter(FileType(type), ext), expected);
  }

  // QFileDialog wants one string per filter with the patterns in parentheses, separated by spaces,
  // so the same extensions are formatted differently here.
  void qtFiltersMatchTheDialogFilters() {
    QCOMPARE(file_dialog::fileTypeToNameFilters(FileType::media, std::nullopt),
             QStringList({QStringLiteral("Videos (*.avi *.flv *.mkv *.mov *.mp4 *.mpeg *.webm *.wmv)"),
                          QStringLiteral("Images (*.bmp *.gif *.jpeg *.jpg *.png)")}));
    QCOMPARE(file_dialog::fileTypeToNameFilters(FileType::custom,
                                                QStringList{QStringLiteral("srt"), QStringLiteral("vtt")}),
             QStringList{QStringLiteral("Files (*.srt *.vtt)")});
  }

  void customWithoutExtensionsIsRefused() {
    // A missing list and an empty one must be refused with the same message.
    for (const auto& ext : {std::optional<QStringList>(), std::optional<QStringList>(QStringList{})}) {
      try {
        file_dialog::fileTypeToFileFilter(FileType::custom, ext);
        QFAIL("custom without extensions was accepted");
      } catch (const std::invalid_argument& e) {
        QCOMPARE(
            QString::fromUtf8(e.what()),
            QStringLiteral("If type is set to FileType.custom, allowedExtensions cannot be null or empty."));
      }
    }
  }

  void selectionBuffer_data() {
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<QStringList>("expected");
    const QString z = nul();
    QTest::newRow("one file") << QString(QStringLiteral("C:\\Videos\\a.mp4") + z + z)
                              << QStringList{QStringLiteral("C:\\Videos\\a.mp4")};
    // With several entries the first is the folder and the rest are names to join to it, so four
    // entries give three paths.
    QTest::newRow("three files in one folder")
        << QString(QStringLiteral("C:\\Videos") + z + QStringLiteral("a.mp4") + z +
                   QStringLiteral("b b.mkv") + z + QStringLiteral("c.webm") + z + z)
        << QStringList{QStringLiteral("C:\\Videos\\a.mp4"), QStringLiteral("C:\\Videos\\b b.mkv"),
                       QStringLiteral("C:\\Videos\\c.webm")};
    QTest::newRow("drive root keeps one separator")
        << QString(QStringLiteral("D:\\") + z + QStringLiteral("a.mp4") + z + QStringLiteral("b.mp4") + z + z)
        << QStringList{QStringLiteral("D:\\a.mp4"), QStringLiteral("D:\\b.mp4")};
    // An empty first entry gives a list holding one empty string, not an empty list.
    QTest::newRow("NUL first") << QString(z + z) << QStringList{QString()};
    // b.m has no closing NUL, so it counts as incomplete; the folder and a.mp4 before it are still
    // used.
    QTest::newRow("text cut off by the buffer's end is dropped")
        << QString(QStringLiteral("C:\\Videos") + z + QStringLiteral("a.mp4") + z + QStringLiteral("b.m"))
        << QStringList{QStringLiteral("C:\\Videos\\a.mp4")};
  }
  void selectionBuffer() {
    QFETCH(QString, buffer);
    QFETCH(QStringList, expected);
    // The size is passed because the text contains NULs. It does not count the terminator that
    // QString keeps after its data, so the cut-off row really ends without one.
    QCOMPARE(
        file_dialog::extractSelectedFiles(reinterpret_cast<const char16_t*>(buffer.utf16()), buffer.size()),
        expected);
  }

  void windowsFileRecords() {
    const WindowsPlatformFile file(QStringLiteral("C:\\My Videos\\clip one.mp4"));
    QCOMPARE(file.name(), QStringLiteral("clip one.mp4"));
    // Backslashes become slashes and the drive follows an empty host, hence three slashes. The
    // encoded form shows %20, while toString() below prints plain spaces.
    QCOMPARE(file.uri().toString(QUrl::FullyEncoded),
             QStringLiteral("file:///C:/My%20Videos/clip%20one.mp4"));
    QCOMPARE(
        file.toString(),
        QStringLiteral("WindowsPlatformFile(name: clip one.mp4, uri: file:///C:/My Videos/clip one.mp4)"));
    QVERIFY(file == WindowsPlatformFile(QStringLiteral("C:\\My Videos\\clip one.mp4")));
    QVERIFY(!(file == WindowsPlatformFile(QStringLiteral("C:\\My Videos\\clip two.mp4"))));

    const WindowsPlatformFile share(QStringLiteral("\\\\server\\media\\a.mkv"));
    QCOMPARE(share.name(), QStringLiteral("a.mkv"));
    // For a network path the server name becomes the URL's host, so only two slashes come before
    // it.
    QCOMPARE(share.uri().toString(), QStringLiteral("file://server/media/a.mkv"));

    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, WindowsPlatformFile{QString()});
  }

  void pathOnlyForFileUris() {
    // The URL does have a path part, but path() answers only for local files.
    QCOMPARE(PlatformFile(QStringLiteral("a.mp4"), QUrl(QStringLiteral("https://x.test/a.mp4"))).path(),
             std::nullopt);
    QCOMPARE(PlatformFile::fromLocalPath(QStringLiteral("/tmp/a b.mp4")).path(),
             QStringLiteral("/tmp/a b.mp4"));
  }

  void withoutAnImplementationEveryPickFails() {
    // The failure arrives as the task's result, which is why errorText() is read instead of
    // catching an exception.
    const auto file = awaitTask(FilePicker::pickFile(FileType::image));
    QCOMPARE(file.errorText(), QStringLiteral("pickFile() has not been implemented."));
    const auto files = awaitTask(FilePicker::pickFiles({QStringLiteral("mp4")}));
    QCOMPARE(files.errorText(), QStringLiteral("pickFiles() has not been implemented."));
    const auto folder = awaitTask(FilePicker::getDirectoryPath());
    QCOMPARE(folder.errorText(), QStringLiteral("getDirectoryPath() has not been implemented."));
    // A failed pick must also clear the open flag, or each later pick would be answered as
    // cancelled.
    QVERIFY(!FilePicker::isPickOpen());
  }

  void forwardsArgumentsAndBlocksASecondPick() {
    auto owned = std::make_unique<ScriptedPicker>();
    // setInstance() takes ownership, so this raw pointer is valid only until the platform is
    // replaced, which cleanup() does.
    ScriptedPicker* picker = owned.get();
    FilePickerPlatform::setInstance(std::move(owned));
    picker->answer = {PlatformFile::fromLocalPath(QStringLiteral("/v/a.mp4"))};

    auto first = std::make_shared<Outcome<QList<PlatformFile>>>();
    // Started without waiting for its end, since it cannot finish until released is set further
    // down.
    auto running =
        test_detail::capture<QList<PlatformFile>>(first, FilePicker::pickFiles({QStringLiteral("mp4")}));
    QVERIFY(FilePicker::isPickOpen());

    // A second click while the dialog is up gets the cancelled result at once.
    const auto second = awaitTask(FilePicker::pickFiles({QStringLiteral("mkv")}), std::chrono::seconds(2));
    QVERIFY(second.ok());
    QVERIFY(second.get().isEmpty());
    // The block covers every kind of pick: an open file pick also turns away a folder pick.
    const auto folder = awaitTask(FilePicker::getDirectoryPath(), std::chrono::seconds(2));
    QVERIFY(folder.ok());
    QCOMPARE(folder.get(), std::nullopt);
    // Neither of the turned-away picks reached the platform.
    QCOMPARE(picker->calls.size(), 1);

    picker->released = true;
    QVERIFY(spinUntil([&]() { return first->finished; }));
    QCOMPARE(first->value->size(), 1);
    QCOMPARE(picker->calls[0].op, QStringLiteral("pickFiles"));
    QCOMPARE(picker->calls[0].extensions, QStringList{QStringLiteral("mp4")});
    QVERIFY(!FilePicker::isPickOpen());

    // Shows that picking works again after the first pick ends. released is still true, so this
    // one completes without help.
    const auto again = awaitTask(FilePicker::pickFile(FileType::custom, QStringList{QStringLiteral("vtt")}));
    QVERIFY(again.ok());
    QCOMPARE(picker->calls.size(), 2);
    QCOMPARE(picker->calls[1].type, FileType::custom);
    QCOMPARE(picker->calls[1].extensions, QStringList{QStringLiteral("vtt")});
  }

  void workerRunsOffTheEventLoop() {
    const Qt::HANDLE uiThread = QThread::currentThreadId();
    auto value = awaitTask(runOnOwnThread<Qt::HANDLE>([]() {
      // The delay lets the caller start waiting before the result is ready.
      QThread::msleep(50);
      return QThread::currentThreadId();
    }));
    QVERIFY(value.ok());
    QVERIFY(value.get() != uiThread);

    // An exception thrown on the worker thread must reach the awaiting side with its message
    // intact.
    auto failure = awaitTask(runOnOwnThread<int>([]() -> int { throw std::invalid_argument("no dialog"); }));
    QVERIFY(failure.failed());
    QCOMPARE(failure.errorText(), QStringLiteral("no dialog"));
  }

  void qtDialogGivesTheChosenFiles() {
    QTemporaryDir dir;
    // The files must exist because the dialog's ExistingFiles mode accepts only names it can find.
    for (const char* name : {"a.mp4", "b.mkv", "notes.txt"}) {
      QFile f(dir.filePath(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    FilePickerQt::registerWith();

    auto outcome = std::make_shared<Outcome<QList<PlatformFile>>>();
    auto running = test_detail::capture<QList<PlatformFile>>(
        outcome, FilePicker::pickFiles({QStringLiteral("mp4"), QStringLiteral("mkv")}));
    QFileDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Files (*.mp4 *.mkv)")});
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    // Set before the names are entered, because they are relative and resolved against this
    // directory.
    dialog->setDirectory(dir.path());
    // This is the object name inside Qt's own widget dialog; a native dialog would have no such
    // child.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    // Quotes around each name let the field carry several files at once.
    edit->setText(QStringLiteral("\"a.mp4\" \"b.mkv\""));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
    // QFileDialog's version still runs.
    static_cast<QDialog*>(dialog)->accept();
    QVERIFY(spinUntil([&]() { return outcome->finished; }));
    QVERIFY(outcome->value);
    QCOMPARE(outcome->value->size(), 2);
    QCOMPARE(outcome->value->at(0).name(), QStringLiteral("a.mp4"));
    QCOMPARE(outcome->value->at(1).path(), dir.filePath(QStringLiteral("b.mkv")));
  }

  void qtDialogCancelled() {
    FilePickerQt::registerWith();
    auto outcome = std::make_shared<Outcome<std::optional<QString>>>();
    auto running = test_detail::capture<std::optional<QString>>(outcome, FilePicker::getDirectoryPath());
    QFileDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    dialog->reject();
    QVERIFY(spinUntil([&]() { return outcome->finished; }));
    // Two levels are checked: the outer value shows that the pick finished without an error, and
    // the inner nullopt that nothing was chosen.
    QVERIFY(outcome->value);
    QCOMPARE(*outcome->value, std::nullopt);
    QVERIFY(!FilePicker::isPickOpen());
  }
};

// Qt Test finds the test functions through the meta-object, and the .moc include below supplies it
// for a class declared in a source file.
QTEST_MAIN(TestFilePickers)
#include "tst_file_pickers.moc"
