// The thumbnail, title and description block: its two layouts, the length
// limits however the text arrives, the first focus, and the thumbnail box in
// each of its states against the development service.

#include "core/config/app_config.h"
#include "core/library/teacher_folder_service.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_controller.h"
#include "ui/library/media_form_fields.h"
#include "ui/library/thumbnail_picker_box.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A form in a window of the given width, with the caller's controllers.
struct Form {
  // The form gets raw pointers to the two controllers, and its callbacks capture this to count
  // picks and removals. A Form therefore has to stay where it was built for as long as the form
  // widget lives.
  explicit Form(int width, int titleMax = 30) {
    form = new MediaFormFields({.titleController = &title,
                                .descriptionController = &description,
                                .titleHint = QStringLiteral("Folder name"),
                                .descriptionHint = QStringLiteral("What is in it?"),
                                .titleMaxLength = titleMax,
                                .onPick = [this] { ++picks; },
                                .onRemove = [this] { ++removals; }});
    // Installing the layout on the window makes the window the parent of the form, so the form is
    // deleted along with it.
    auto* layout = new QVBoxLayout(&window);
    // Without margins the form is exactly as wide as the window, which layoutByWidth compares to
    // the pixel.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    // The stretch swallows what is left of the 600 pixels, so the form keeps its own height of 200
    // or 376 instead of being pulled down the window.
    layout->addStretch();
    window.resize(width, 600);
    window.show();
  }
  TextController title;
  TextController description;
  // Declared after the controllers and so destroyed before them: the form, a child of the window,
  // goes while the controllers it points to still exist.
  QWidget window;
  MediaFormFields* form;
  int picks = 0;
  int removals = 0;
};

// A box alone, with counters for its callbacks.
struct Box {
  // File and address are optional on their own, so a test can give neither, one of them or both.
  // The window is the box's parent and deletes it.
  explicit Box(std::optional<QString> file, std::optional<QString> url, bool processing) {
    box = new ThumbnailPickerBox({.thumbnailFile = std::move(file),
                                  .thumbnailUrl = std::move(url),
                                  .processing = processing,
                                  .onPick = [this] { ++picks; },
                                  .onRemove = [this] { ++removals; }},
                                 &window);
    // No layout is used, so the box stays at exactly 200 by 200, the size decodedAtTheShownSize
    // reckons with.
    box->setGeometry(0, 0, 200, 200);
    window.resize(220, 220);
    window.show();
  }
  // True when the image view and its placeholder are both on screen. While the box is processing
  // the image view is hidden, so this is false then even if a placeholder exists.
  bool placeholderShown() const {
    QWidget* placeholder = box->imageView()->placeholder();
    return box->imageView()->isVisible() && placeholder && placeholder->isVisible();
  }
  QWidget window;
  ThumbnailPickerBox* box;
  int picks = 0;
  int removals = 0;
};

// Pastes with the key press through the system clipboard, so the text takes the editor's own paste
// path and not setText. Whatever the clipboard held before is replaced.
void paste(QWidget* editor, const QString& text) {
  editor->setFocus();
  QApplication::clipboard()->setText(text);
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace

// The test functions share just the temporary directory and the picture in it; each builds its own
// Form, Box or picker, so no widget state passes from one data row to the next.
class TestMediaFormFields : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Path of a small picture written once by initTestCase and read by boxStates. The file lives
  // until m_dir removes its directory.
  QString m_png;

 private Q_SLOTS:
  // Qt Test runs this once before the other functions. If the picture cannot be saved the check
  // fails here, and the tests that need it are not run.
  void initTestCase() {
    applyKitTheme();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x80, 0xff));
    m_png = m_dir.filePath(QStringLiteral("picked.png"));
    QVERIFY(image.save(m_png));
  }

  // In the column the 160 box is centred, (479 - 160) / 2 = 159 rounded down, and the fields start
  // 16 below it at 176. In the row the box is 200 wide with a gap of 24, which leaves 480 - 224 =
  // 256 for the fields.
  void layoutByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QRect>("fields");
    QTest::newRow("479: column") << 479 << false << QRect(159, 0, 160, 160) << QRect(0, 176, 479, 200);
    QTest::newRow("480: row") << 480 << true << QRect(0, 0, 200, 200) << QRect(224, 0, 256, 200);
  }
  void layoutByWidth() {
    QFETCH(int, width);
    QFETCH(bool, wide);
    QFETCH(QRect, box);
    QFETCH(QRect, fields);
    Form f(width);
    QCOMPARE(f.form->width(), width);
    QCOMPARE(f.form->isWide(), wide);
    // The column is 160 for the box, 16 for the gap and 200 for the fields, 376 together; the row
    // is as high as its 200 box.
    QCOMPARE(f.form->height(), wide ? 200 : 376);
    QCOMPARE(f.form->thumbnailBox()->geometry(), box);
    QCOMPARE(f.form->titleBar()->parentWidget()->geometry(), fields);
    // The description fills what the title leaves of the 200-high block.
    QWidget* description = f.form->descriptionBar();
    // QRect::bottom() is top + height - 1, so a block 200 high ends at 199.
    QCOMPARE(description->geometry().bottom(), 199);
    // The + 1 turns the title's last pixel row into the first one below it, and 16 is the gap
    // between the two bars.
    QCOMPARE(description->geometry().top(), f.form->titleBar()->geometry().bottom() + 1 + 16);
    QVERIFY(f.form->descriptionBar()->field()->isMultiLine());
    QVERIFY(!f.form->titleBar()->field()->isMultiLine());
  }

  void titleFocusedWhenFirstShown() {
    Form f(600);
    // A widget has input focus only in an active window, so activation is awaited before the focus
    // is looked at.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QTRY_VERIFY(f.form->titleBar()->field()->hasInputFocus());
  }

  // Typed or pasted, neither field goes past its maximum; the controllers
  // follow the fields.
  void maximums_data() {
    QTest::addColumn<bool>("description");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<int>("maximum");
    QTest::newRow("title typed") << false << false << 30;
    QTest::newRow("title pasted") << false << true << 30;
    QTest::newRow("collection title pasted") << false << true << 100;
    QTest::newRow("description typed") << true << false << 1000;
    QTest::newRow("description pasted") << true << true << 1000;
  }
  void maximums() {
    QFETCH(bool, description);
    QFETCH(bool, pasted);
    QFETCH(int, maximum);
    // Title rows pass their own maximum to the form. Description rows leave the title at 30 and
    // expect 1000 without passing it, so that limit comes from the form itself.
    Form f(600, description ? 30 : maximum);
    TextBar* bar = description ? f.form->descriptionBar() : f.form->titleBar();
    QWidget* editor = bar->editor();
    // Twenty-five characters too many, for example 55 for a title limited to 30.
    const QString tooLong = QString(maximum + 25, QLatin1Char('x'));
    if (pasted) {
      paste(editor, tooLong);
    } else {
      // Fill to the brim at once, then type on.
      if (description) {
        // Two characters short of the limit, so of the six typed below "a" and "b" fit and "c" to
        // "f" must be refused.
        f.description.setText(QString(maximum - 2, QLatin1Char('x')));
      } else {
        f.title.setText(QString(maximum - 2, QLatin1Char('x')));
      }
      editor->setFocus();
      // Typing has to go on at the end of the text, since the last check looks for "ab" after the
      // x's. Whichever of the two casts fits the editor moves its cursor there.
      if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) plain->moveCursor(QTextCursor::End);
      if (auto* line = qobject_cast<QLineEdit*>(editor)) line->end(false);
      QTest::keyClicks(editor, QStringLiteral("abcdef"));
    }
    QCOMPARE(bar->text().size(), maximum);
    // The controller is compared as well as the bar, so a limit that cut the shown text but let
    // the controller keep more would fail.
    QCOMPARE((description ? f.description : f.title).text().size(), maximum);
    // The typed characters differ from the filling, so the ending shows which were kept: 28 x's
    // and "ab" for a title of 30. Pasted text is x throughout, and its ending would prove nothing.
    if (!pasted) QVERIFY(bar->text().endsWith(QStringLiteral("xxab")));
  }

  void descriptionScrollBarShowsWhenTheTextOverflows() {
    Form f(600);
    QScrollBar* bar = f.form->descriptionScrollBar();
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    // Forty lines are far more than a 200-high block can show. The bar may appear a little later,
    // after layout, hence the retrying check.
    f.description.setText(QStringLiteral("line\n").repeated(40));
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
  }

  void resolvedUrls_data() {
    QTest::addColumn<QString>("url");       // "<none>" for no address
    QTest::addColumn<QString>("resolved");  // BASE: the server base URL
    const QString base = QStringLiteral("BASE");
    QTest::newRow("none") << "<none>"
                          << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("rooted path") << "/t/1.jpg" << base + "/t/1.jpg";
    QTest::newRow("relative path joined with one slash") << "t/1.jpg" << base + "/t/1.jpg";
    QTest::newRow("https") << "https://cdn.example/a.jpg"
                           << "https://cdn.example/a.jpg";
    QTest::newRow("http") << "http://cdn.example/a.jpg"
                          << "http://cdn.example/a.jpg";
  }
  void resolvedUrls() {
    QFETCH(QString, url);
    QFETCH(QString, resolved);
    const std::optional<QString> given = url == "<none>" ? std::nullopt : std::optional<QString>(url);
    ThumbnailPickerBox box({.thumbnailUrl = given});
    // The expected values are the base followed by "/t/1.jpg"; a base ending in a slash would put
    // two slashes there, so this is settled first.
    QVERIFY(!AppConfig::serverBaseUrl().endsWith('/'));
    // Rows without BASE pass through the replacement unchanged, so a full http or https address is
    // expected back as it was given.
    QCOMPARE(box.resolvedUrl(),
             QString(resolved).replace(QStringLiteral("BASE"), AppConfig::serverBaseUrl()));
    QCOMPARE(box.hasImage(), !resolved.isEmpty());
  }

  // What the box shows, whether the remove button is there, and whether a
  // tap opens the picker, in each state.
  void boxStates() {
    // The environment holds the service the thumbnails are loaded from, so it is created before
    // the boxes and outlives them.
    auto env = TestEnv::signedIn();
    auto folders = awaitTask(TeacherFolderService().getMyFolders());
    QVERIFY2(folders.ok(), qPrintable(folders.errorText()));
    std::optional<QString> stored;
    for (const auto& folder : folders.get()) {
      if (folder.id == QLatin1String("demo-f01")) stored = folder.thumbnailUrl;
    }
    // The scopes below dereference stored and append it to the server base URL, so it has to exist
    // and begin with a slash.
    QVERIFY(stored && stored->startsWith('/'));

    {  // none: the placeholder, a visible border, no remove button
      Box b(std::nullopt, std::nullopt, false);
      QVERIFY(b.placeholderShown());
      QCOMPARE(b.box->imageView()->state(), NetworkImage::State::empty);
      QVERIFY(!b.box->removeButton()->isVisible());
      QTest::mouseClick(b.box, Qt::LeftButton);
      QCOMPARE(b.picks, 1);
    }
    {  // a picked file
      // Both a file and a stored address are given: the picked file wins, as the source checked
      // below shows.
      Box b(m_png, stored, false);
      QTRY_COMPARE(b.box->imageView()->state(), NetworkImage::State::loaded);
      QCOMPARE(b.box->imageView()->source(), m_png);
      QVERIFY(!b.placeholderShown());
      QVERIFY(b.box->removeButton()->isVisible());
      QTest::mouseClick(b.box->removeButton(), Qt::LeftButton);
      QCOMPARE(b.removals, 1);
      // The remove button lies in the box's own tap area, so its click must not count as a pick
      // too.
      QCOMPARE(b.picks, 0);
    }
    // Empties the request log, so that the count of one GET below belongs to this box alone.
    env->service().clearRequests();
    {  // the stored thumbnail, loaded from the server base URL
      Box b(std::nullopt, stored, false);
      QTRY_COMPARE(b.box->imageView()->state(), NetworkImage::State::loaded);
      QCOMPARE(b.box->imageView()->source(), AppConfig::serverBaseUrl() + *stored);
      // The served picture is 48 by 26 and the local one 64 by 48, so the size also tells that the
      // right picture was decoded.
      QCOMPARE(b.box->imageView()->image().size(), QSize(48, 26));
      QVERIFY(!b.placeholderShown());
      QVERIFY(b.box->removeButton()->isVisible());
      QCOMPARE(env->service().requestsTo("GET", stored->toStdString()).size(), std::size_t(1));
    }
    {  // a thumbnail address that answers 404: the placeholder, still removable
      Box b(std::nullopt, QStringLiteral("/media/thumbnails/missing.jpg"), false);
      QTRY_COMPARE(b.box->imageView()->state(), NetworkImage::State::failed);
      QVERIFY(b.placeholderShown());
      QVERIFY(b.box->removeButton()->isVisible());
    }
    {  // processing: the spinner, taps ignored, removal still possible
      Box b(m_png, std::nullopt, true);
      QVERIFY(b.box->spinner()->isVisible());
      QCOMPARE(b.box->spinner()->size(), QSize(22, 22));
      QVERIFY(!b.box->imageView()->isVisible());
      // Pointer and keyboard are both tried, as the box could react to either; the counter must
      // stay at zero after the two.
      QTest::mouseClick(b.box, Qt::LeftButton);
      QTest::keyClick(b.box, Qt::Key_Space);
      QCOMPARE(b.picks, 0);
      QVERIFY(b.box->removeButton()->isEnabled());
      QTest::mouseClick(b.box->removeButton(), Qt::LeftButton);
      QCOMPARE(b.removals, 1);
      // Done: the image shows and taps pick again.
      b.box->setThumbnail(m_png, std::nullopt, false);
      // The spinner goes as soon as the state is set, while the image needs the event loop to load
      // and is therefore awaited.
      QVERIFY(!b.box->spinner()->isVisible());
      QTRY_COMPARE(b.box->imageView()->state(), NetworkImage::State::loaded);
      QTest::mouseClick(b.box, Qt::LeftButton);
      QCOMPARE(b.picks, 1);
    }
  }

  // A large picture is decoded no larger than the box needs.
  void decodedAtTheShownSize() {
    QImage big(1600, 900, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    const QString path = m_dir.filePath(QStringLiteral("big.png"));
    QVERIFY(big.save(path));
    Box b(path, std::nullopt, false);
    QTRY_COMPARE(b.box->imageView()->state(), NetworkImage::State::loaded);
    const QSize decoded = b.box->imageView()->image().size();
    const qreal ratio = b.box->devicePixelRatioF();
    // The picture is wider than the square box, so its height decides the scale. At a pixel ratio
    // of 1 it is decoded 200 high and about 356 wide, at a ratio of 2 it is 400 high; the full
    // 1600 is not kept.
    QCOMPARE(decoded.height(), qCeil(200 * ratio));
    QVERIFY(decoded.width() < 1600);
  }
};

QTEST_MAIN(TestMediaFormFields)
#include "tst_media_form_fields.moc"
