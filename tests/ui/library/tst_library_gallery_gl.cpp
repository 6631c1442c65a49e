// Renders the library's views into PNG files (see galleryDir()) so that the
// look can be checked by eye: each file shows the same state in a wide and a
// narrow screen.

#include "core/auth/auth_provider.h"
#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_capture.h"
#include "ui/library/add_video_dialog.h"
#include "ui/library/collection_dialog_view_model.h"
#include "ui/library/create_collection_dialog.h"
#include "ui/library/folder_card.h"
#include "ui/library/library_content.h"
#include "ui/library/library_embedded_views.h"
#include "ui/library/media_form_fields.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/library/move_drop_cell.h"
#include "ui/library/my_library_screen.h"
#include "ui/library/my_library_view_model.h"
#include "ui/library/tags_input_field.h"
#include "ui/library/thumbnail_picker_box.h"
#include "ui/shell/main_navigation_shell.h"

#include <QGridLayout>
#include <QImage>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// A screen-like frame of the given width: cards behind, the banner along the bottom edge.
QWidget* screenFrame(int width, const QString& targetId, const QString& targetTitle,
                     QList<MoveClipboardBanner*>& banners) {
  auto* frame = new DecoratedBox(BoxDecoration{.radius = 0, .gradient = AppTheme::pageBackgroundGradient()});
  // The fixed size is what makes one frame wide and the other narrow inside the same window.
  frame->setFixedSize(width, 300);
  auto* grid = new QGridLayout();
  grid->setContentsMargins(24, 24, 24, 0);
  grid->setSpacing(16);
  // One column for each 260 pixels, but at least two: a width of 1100 gives 4 columns, while 440
  // gives 1, which is raised to 2.
  const int columns = std::max(2, width / 260);
  for (int i = 0; i < columns; ++i) {
    auto* card = new DecoratedBox(AppTheme::themeCardDecoration());
    card->setMinimumHeight(120);
    auto* inner = new QVBoxLayout(card);
    // The stretch pushes the title down to the foot of the card.
    inner->addStretch();
    inner->addWidget(new TextView(QStringLiteral("Folder %1").arg(i + 1), TextStyles::titleMedium()));
    grid->addWidget(card, 0, i);
  }
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->addLayout(grid);
  column->addStretch();
  // An empty target id becomes nullopt, which stands for the top level of the library rather than
  // a folder.
  auto* banner = new MoveClipboardBanner(QStringLiteral("library"),
                                         targetId.isEmpty() ? std::nullopt : std::optional<QString>(targetId),
                                         targetTitle, {});
  // Added after the stretch, which takes up the spare height and so keeps the banner at the bottom
  // edge.
  column->addWidget(banner);
  // The caller gets the banner only to wait for its animation; the frame owns it through its
  // layout.
  banners << banner;
  return frame;
}

// A picture worth looking at in a thumbnail box.
QString writePicture(const QString& folder) {
  // The new image has undefined pixels, so the gradient is painted over its whole area before
  // anything else.
  QImage image(640, 360, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 640, 360);
  gradient.setColorAt(0, QColor(0x1e, 0x3a, 0x8a));
  gradient.setColorAt(1, QColor(0xdb, 0x27, 0x77));
  painter.fillRect(image.rect(), gradient);
  painter.setBrush(QColor(0xfa, 0xcc, 0x15));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(420, 150), 80, 80);
  // The painter is ended before the image is saved, so that all drawing is finished and the image
  // is no longer in use.
  painter.end();
  const QString path = folder + QStringLiteral("/picture.png");
  image.save(path);
  return path;
}

// A page of the window's width holding one control `width` wide. The
// margins give the width: a fixed width under a wider layout would be
// measured at the layout's width.
QWidget* controlPage(QWidget* control, int width, int windowWidth) {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  // The right margin takes what the control leaves over. In a window 900 wide, a control of 560
  // gets a right margin of 900 - 40 - 560 = 300. The margin doesn't go below 40, so a control too
  // wide for the window comes out narrower than asked.
  column->setContentsMargins(40, 40, std::max(40, windowWidth - 40 - width), 40);
  column->addWidget(control);
  column->addStretch();
  return page;
}

}  // namespace

// The render helpers build a window, bring it into a state, wait until it is at rest and save it
// under the given name. They return false as soon as a step or wait fails, and the test slots turn
// that into a failure with QVERIFY, so a picture of a half-reached state is not saved.
class LibraryGallery : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Path of the picture written in initTestCase(). It lies in m_dir and so exists as long as this
  // object does.
  QString m_picture;
  // Set by renderLibrary() and valid only while that call runs, since the service belongs to an
  // environment local to it. It lets a `prepare` function add faults after the screen has loaded.
  dev::DevService* m_service = nullptr;  // of the library screen being drawn

  // Shows one control alone on a page. The control passes to the page, and the window is local, so
  // the control must not be used after this returns. `window` is the size, `frame` the window
  // itself.
  bool renderControl(QWidget* control, int width, const QString& name, QSize window = QSize(900, 560)) {
    KitWindow frame(window);
    frame.setPage(controlPage(control, width, window.width()));
    if (!frame.showAndWait()) return false;
    // A short run of the event loop, so that pending layout and paint events are handled before
    // the picture is taken.
    QTest::qWait(50);
    return saveScreenshot(&frame, name);
  }

  // Opens the collection dialog, lets `prepare` bring it into a state, and
  // grabs it once nothing animates.
  bool renderCollectionDialog(const QString& name, QList<TeacherFolder> folders,
                              std::optional<TeacherFolder> folder,
                              const std::function<bool(CreateCollectionDialog*)>& prepare) {
    KitWindow window(QSize(1180, 760));
    if (!window.showAndWait()) return false;
    auto* dialog = new CreateCollectionDialog(std::move(folders), std::move(folder), std::nullopt);
    // The task ends when the dialog is closed. It is kept here and awaited at the end, so that the
    // dialog is finished before its window is destroyed.
    auto shown = showAppDialogRaw(window.page(), dialog, false);
    if (!waitForOverlaysIdle(window.host())) return false;
    // `prepare` may be empty. The wait for idle overlays is repeated after it, because it may have
    // started new animations.
    if (prepare && !prepare(dialog)) return false;
    if (!waitForOverlaysIdle(window.host())) return false;
    QTest::qWait(100);
    // The result is stored, not returned at once, so that the dialog is closed even when saving
    // the picture fails.
    const bool saved = saveScreenshot(&window, name);
    closeAppDialog(dialog);
    return saved && awaitTask(std::move(shown)).ok();
  }

  // The same course as renderCollectionDialog(), without a preparing step because the count alone
  // sets the state.
  bool renderProgress(int count, const QString& name) {
    KitWindow window(QSize(1000, 620));
    if (!window.showAndWait()) return false;
    auto* dialog = new RegistrationProgressDialog(count);
    auto shown = showAppDialogRaw(window.page(), dialog, false);
    if (!waitForOverlaysIdle(window.host())) return false;
    const bool saved = saveScreenshot(&window, name);
    closeAppDialog(dialog);
    return saved && awaitTask(std::move(shown)).ok();
  }

  // The library screen in a window of `size`, signed in unless `signIn` is
  // false; `prepare` brings it into the state to look at.
  bool renderLibrary(const QString& name, QSize size,
                     const std::function<bool(MyLibraryScreen*, KitWindow&)>& prepare, bool signIn = true,
                     const std::function<void(dev::DevService&)>& beforeLoad = {}, bool inShell = false) {
    // The environment comes first, since loading the user and the screen both talk to its service.
    // Each call gets a new one, so faults and changes from one picture don't reach the next.
    auto env = signIn ? TestEnv::signedIn() : std::make_unique<TestEnv>();
    MoveClipboardController::resetForTesting();
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    // Runs before the screen exists, so that a fault added here already meets the screen's first
    // load.
    if (beforeLoad) beforeLoad(env->service());
    m_service = &env->service();
    KitWindow window(size);
    auto* screen = new MyLibraryScreen;
    // In the navigation shell, as the router shows it: the floating bar over the page's foot.
    window.setPage(inShell
                       ? static_cast<QWidget*>(new MainNavigationShell(screen, QStringLiteral("/library")))
                       : screen);
    if (!window.showAndWait()) return false;
    if (prepare && !prepare(screen, window)) return false;
    if (!waitForOverlaysIdle(window.host())) return false;
    // Thumbnails of the shown cards, then one quiet moment for animations.
    const auto images = window.findChildren<NetworkImage*>();
    for (auto* image : images) {
      // Waits for the end of loading, not for success: an image that failed counts as settled as
      // well.
      if (!QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; })) return false;
    }
    QTest::qWait(400);
    return saveScreenshot(&window, name);
  }

  // Waits until the body shows its content. Most `prepare` functions start with this, because the
  // grid, the folders and the videos they use come from the load.
  static bool loaded(MyLibraryScreen* screen) {
    return QTest::qWaitFor([screen] { return screen->bodyState() == QLatin1String("content"); });
  }

  // Opens the vocabulary panel once the content is there and waits for an extent of 1.0, the fully
  // opened panel, so that the picture doesn't catch it halfway.
  static bool panelShown(MyLibraryScreen* screen) {
    if (!loaded(screen)) return false;
    screen->vocabularyToggle()->click();
    return QTest::qWaitFor([screen] { return screen->content()->panelExtent() == 1.0; });
  }

  // Draws the banner in a wide and a narrow frame, one above the other. Both banners read the
  // shared clipboard, so the item has to be cut before this is called. The window fits both
  // frames: 24 + 300 + 24 + 300 + 24 = 672 of its 680 pixels in height.
  bool render(const QString& name, const QString& targetId, const QString& targetTitle) {
    KitWindow window(QSize(1180, 680));
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    QList<MoveClipboardBanner*> banners;
    column->addWidget(screenFrame(1100, targetId, targetTitle, banners), 0, Qt::AlignLeft);
    column->addWidget(screenFrame(440, targetId, targetTitle, banners), 0, Qt::AlignLeft);
    column->addStretch();
    window.setPage(page);
    if (!window.showAndWait()) return false;
    for (auto* banner : banners) {
      // A hidden banner means that nothing was cut or that the banner refuses to show the item;
      // the picture would then miss its subject.
      if (!banner->isVisible()) return false;
      // The banner fades or slides in, and 1.0 marks the end of that.
      if (!QTest::qWaitFor([banner] { return banner->appearProgress() == 1.0; })) return false;
    }
    return saveScreenshot(&window, name);
  }

 private Q_SLOTS:
  // The theme is applied before any widget is built, and the picture is written once for the tests
  // that show a thumbnail.
  void initTestCase() {
    applyKitTheme();
    m_picture = writePicture(m_dir.path());
  }
  // Runs before each test, so that an item cut in one of them doesn't show up in the next.
  void init() { MoveClipboardController::resetForTesting(); }

  // The target demo-f05 is neither the folder the item was cut from, demo-f01, nor in the set of
  // ids passed with the cut, so the move is possible.
  void bannerMovable() {
    MoveClipboardController::instance().cut(
        QStringLiteral("demo-f03"), QStringLiteral("library"), QStringLiteral("demo-f01"),
        QStringLiteral("Grammar: Part 1?"), MoveClipboardItemType::folder,
        QSet<QString>{QStringLiteral("demo-f03"), QStringLiteral("demo-f04")});
    QVERIFY(render(QStringLiteral("banner-movable.png"), QStringLiteral("demo-f05"),
                   QStringLiteral("Listening practice")));
  }

  // Here the target demo-f03 is in the set passed with the cut folder demo-f01: the folder would
  // be moved into its own subfolder. The picture shows how the banner presents that case.
  void bannerOwnSubfolder() {
    MoveClipboardController::instance().cut(
        QStringLiteral("demo-f01"), QStringLiteral("library"), std::nullopt,
        QStringLiteral("Everyday English"), MoveClipboardItemType::folder,
        QSet<QString>{QStringLiteral("demo-f01"), QStringLiteral("demo-f03"), QStringLiteral("demo-f04")});
    QVERIFY(render(QStringLiteral("banner-own-subfolder.png"), QStringLiteral("demo-f03"),
                   QStringLiteral("Grammar: Part 1?")));
  }

  // The long title shows how the banner copes with text that doesn't fit, above all in the narrow
  // frame. The empty target id stands for the top level, and a video needs no set of subfolder
  // ids.
  void bannerVideoTopLevel() {
    MoveClipboardController::instance().cut(
        QStringLiteral("demo0002-video"), QStringLiteral("library"), QStringLiteral("demo-f01"),
        QStringLiteral("A party that ends too early, filmed on a rainy Saturday night in the old town"),
        MoveClipboardItemType::video);
    QVERIFY(render(QStringLiteral("banner-video-top-level.png"), QString(), QStringLiteral("Library")));
  }

  void mediaFormFields() {
    // Both controllers are declared outside the loop because the forms only point to them. Each
    // form is destroyed with its window inside renderControl(), before the controllers go.
    TextController title;
    TextController description;
    title.setText(QStringLiteral("Everyday English"));
    description.setText(
        QStringLiteral("Short scenes from daily life: at the station, in a cafe, at a party."));
    // The window is 900 wide in both passes; only the right margin changes, to 140 for the form of
    // 720 and to 440 for the form of 420.
    for (const auto& [width, name] : {std::pair{720, QStringLiteral("media-form-fields-wide.png")},
                                      std::pair{420, QStringLiteral("media-form-fields-narrow.png")}}) {
      auto* form = new MediaFormFields({.titleController = &title,
                                        .descriptionController = &description,
                                        .titleHint = QStringLiteral("Folder name"),
                                        .descriptionHint = QStringLiteral("What is in this folder?"),
                                        .thumbnailFile = m_picture});
      QVERIFY(renderControl(form, width, name));
    }
  }

  void thumbnailBoxes() {
    const struct {
      std::optional<QString> file;
      bool processing;
      const char* name;
    } states[] = {{std::nullopt, false, "thumbnail-box-placeholder.png"},
                  {m_picture, false, "thumbnail-box-image.png"},
                  {m_picture, true, "thumbnail-box-processing.png"}};
    for (const auto& state : states) {
      auto* box = new ThumbnailPickerBox({.thumbnailFile = state.file, .processing = state.processing});
      box->setFixedHeight(200);
      // renderControl() doesn't wait for images, so the box with a picture is waited for here. The
      // processing state is drawn without waiting for its picture.
      if (state.file && !state.processing) {
        QVERIFY(QTest::qWaitFor([box] { return box->imageView()->state() == NetworkImage::State::loaded; }));
      }
      // The smaller window suits a box of 200: 420 - 40 - 200 leaves a right margin of 180.
      QVERIFY(renderControl(box, 200, QString::fromLatin1(state.name), QSize(420, 320)));
    }
  }

  void tagsInputs() {
    QVERIFY(renderControl(new TagsInputField({.initialTags = {"beginner", "speaking", "travel"}}), 560,
                          QStringLiteral("tags-input-three.png")));
    QStringList twelve;
    for (const char* tag : {"grammar", "listening", "b1", "phrasal", "idioms", "travel", "food", "work",
                            "family", "music", "news", "sport"}) {
      twelve << QString::fromLatin1(tag);
    }
    auto* full = new TagsInputField({.initialTags = twelve});
    // The thirteenth word is only typed, not entered, so the picture shows pending text next to
    // twelve finished tags.
    full->entry()->setText(QStringLiteral("weather"));
    QVERIFY(renderControl(full, 560, QStringLiteral("tags-input-full.png")));
  }

  // Draws the dialog when creating, editing, saving and after a refused save. All four share one
  // environment, so the faults added for the later pictures come after the first two.
  void collectionDialogs() {
    auto env = TestEnv::signedIn();
    env->signIn(dev::DevService::teacherEmail());
    // The folders are fetched through the real service class, so the dialog gets the same data as
    // in the application.
    auto listed = awaitTask(TeacherFolderService().getMyFolders(QStringLiteral("creator")));
    QVERIFY(listed.ok());
    const QList<TeacherFolder> folders = listed.get();
    TeacherFolder edited;
    // Picked by id, so the picture doesn't depend on the order in which the service lists the
    // folders.
    for (const auto& folder : folders) {
      if (folder.id == QLatin1String("teacher-c02")) edited = folder;
    }

    QVERIFY(renderCollectionDialog(QStringLiteral("collection-dialog-create.png"), folders, std::nullopt,
                                   [](CreateCollectionDialog* dialog) {
                                     dialog->viewModel()->setVisibility(QStringLiteral("subscribers"));
                                     return true;
                                   }));
    // The edited collection already has a thumbnail, and it must have loaded before the dialog is
    // drawn.
    QVERIFY(renderCollectionDialog(
        QStringLiteral("collection-dialog-edit.png"), folders, edited, [](CreateCollectionDialog* dialog) {
          auto* image = dialog->body()->formFields()->thumbnailBox()->imageView();
          return QTest::qWaitFor([image] { return image->state() == NetworkImage::State::loaded; });
        }));

    // The answer is held back for 3000 ms, so that the save is still running when the picture is
    // taken a moment later.
    env->service().addFault({.method = "POST", .pathRegex = "/api/v1/folders", .status = 0, .delayMs = 3000});
    QVERIFY(renderCollectionDialog(QStringLiteral("collection-dialog-saving.png"), folders, std::nullopt,
                                   [](CreateCollectionDialog* dialog) {
                                     dialog->viewModel()->titleController()->setText(
                                         QStringLiteral("Unit 2"));
                                     // isSaving() is read straight after the call, so save() has
                                     // to set that state before it waits for the service.
                                     dialog->viewModel()->save();
                                     return dialog->viewModel()->isSaving();
                                   }));
    // The delay is removed before the next fault is added; both match the same request, and the
    // next save is meant to meet only the refusal.
    env->service().clearFaults();
    env->service().addFault({.method = "POST",
                             .pathRegex = "/api/v1/folders",
                             .status = 409,
                             .body = R"({"detail":"A collection with this title already exists"})"});
    QVERIFY(renderCollectionDialog(
        QStringLiteral("collection-dialog-error.png"), {}, std::nullopt, [](CreateCollectionDialog* dialog) {
          CollectionDialogViewModel* model = dialog->viewModel();
          model->titleController()->setText(QStringLiteral("Beginner Conversations"));
          // Added before saving, so that the picture shows the tag still in place next to the
          // error.
          dialog->body()->tagsField()->_addTag(QStringLiteral("beginner"));
          model->save();
          // The error text appears only after the service has answered, so its presence marks the
          // state to draw.
          return QTest::qWaitFor([model] { return model->errorText().has_value(); });
        }));
  }

  // One picture for each state of the screen, each from its own renderLibrary() call with a new
  // environment and window. The order of the calls therefore doesn't matter.
  void libraryScreen() {
    const QSize wide(1280, 800);
    QVERIFY(renderLibrary(QStringLiteral("library-signed-out.png"), wide, {}, false));
    QVERIFY(renderLibrary(
        QStringLiteral("library-loading.png"), wide,
        [](MyLibraryScreen* screen, KitWindow&) { return screen->bodyState() == QLatin1String("loading"); },
        true,
        [](dev::DevService& service) {
          // The folder list is held back for 5000 ms, longer than the pause of 400 ms before the
          // picture, so the loading state is still on screen when it is drawn.
          service.addFault({.method = "GET", .pathRegex = "/api/v1/folders", .status = 0, .delayMs = 5000});
        }));
    QVERIFY(renderLibrary(QStringLiteral("library-panel-wide.png"), wide,
                          [](MyLibraryScreen* screen, KitWindow&) { return panelShown(screen); }));
    // The same state as the picture before it, in a window 800 instead of 1280 wide, to compare
    // how the panel is laid out.
    QVERIFY(renderLibrary(QStringLiteral("library-panel-narrow.png"), QSize(800, 800),
                          [](MyLibraryScreen* screen, KitWindow&) { return panelShown(screen); }));
    QVERIFY(renderLibrary(QStringLiteral("library-clip.png"), wide, [](MyLibraryScreen* screen, KitWindow&) {
      if (!loaded(screen)) return false;
      screen->viewModel()->openClip(screen->viewModel()->videos().value(0), 3.0, QStringLiteral("station"));
      // The existence of the player shows that the view model's request to open the clip has
      // reached the screen.
      return screen->clipPlayer() != nullptr;
    }));
    QVERIFY(renderLibrary(
        QStringLiteral("library-cut-banner.png"), wide,
        [](MyLibraryScreen* screen, KitWindow&) {
          if (!loaded(screen)) return false;
          // Cut in a folder screen: "Move Here" pastes it at the top level.
          MoveClipboardController::instance().cut(
              QStringLiteral("demo-f03"), QStringLiteral("library"), QStringLiteral("demo-f01"),
              QStringLiteral("Grammar: Part 1?"), MoveClipboardItemType::folder);
          // Both conditions are needed: the banner must have taken up the cut item, and its
          // appearing animation must have ended. This picture is drawn in the navigation shell, to
          // show the banner together with the floating bar.
          MoveClipboardBanner* banner = screen->banner();
          return QTest::qWaitFor(
              [banner] { return banner->isShowingItem() && banner->appearProgress() == 1.0; });
        },
        true, {}, true));
    QVERIFY(renderLibrary(QStringLiteral("library-drop-hover.png"), wide,
                          [](MyLibraryScreen* screen, KitWindow&) {
                            if (!loaded(screen)) return false;
                            auto* cell = qobject_cast<MoveDropCell*>(screen->grid()->cellAt(1));
                            if (!cell) return false;
                            // The hover state is set directly, because no real drag is going on in
                            // this test.
                            cell->setHovered(true);
                            return true;
                          }));
    QVERIFY(renderLibrary(QStringLiteral("library-create-dialog.png"), wide,
                          [](MyLibraryScreen* screen, KitWindow& window) {
                            if (!loaded(screen)) return false;
                            screen->newFolderButton()->click();
                            // The open route is checked as well, since the overlays are also idle
                            // when no dialog has opened.
                            return waitForOverlaysIdle(window.host()) && window.host()->topRoute();
                          }));
    QVERIFY(renderLibrary(
        QStringLiteral("library-edit-dialog.png"), wide, [](MyLibraryScreen* screen, KitWindow& window) {
          if (!loaded(screen)) return false;
          screen->onCardMenu(screen->viewModel()->topLevelFolders().at(0), QStringLiteral("edit"));
          return waitForOverlaysIdle(window.host()) && window.host()->topRoute();
        }));
    QVERIFY(renderLibrary(
        QStringLiteral("library-delete-confirm.png"), wide, [](MyLibraryScreen* screen, KitWindow& window) {
          if (!loaded(screen)) return false;
          screen->onCardMenu(screen->viewModel()->topLevelFolders().at(1), QStringLiteral("delete"));
          return waitForOverlaysIdle(window.host()) && window.host()->topRoute();
        }));
    // This lambda captures `this` to reach m_service: the fault must be added after the first load
    // has succeeded, which is too late for `beforeLoad`.
    QVERIFY(renderLibrary(
        QStringLiteral("library-load-failed.png"), wide, [this](MyLibraryScreen* screen, KitWindow&) {
          if (!loaded(screen)) return false;
          m_service->addFault({.method = "GET",
                               .pathRegex = "/api/v1/folders",
                               .status = 503,
                               .body = R"({"detail":"Service temporarily unavailable"})"});
          // The second load fails with 503. The body is still expected to show its content, the
          // cards from the first load, while the failure appears as a notification; both are
          // checked before the picture is taken.
          screen->viewModel()->loadData();
          return QTest::qWaitFor([screen] { return screen->bodyState() == QLatin1String("content"); }) &&
                 QTest::qWaitFor([] { return GlassNotification::current() != nullptr; });
        }));
  }

  // The options menu is a window of its own, over the screen where it opens:
  // the window system's picture of that area shows both.
  void libraryCardMenu() {
    // Set up by hand rather than through renderLibrary(), which saves only the window's own
    // picture and would leave the menu out.
    auto env = TestEnv::signedIn();
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    KitWindow window(QSize(1280, 800));
    auto* screen = new MyLibraryScreen;
    window.setPage(screen);
    QVERIFY(window.showAndWait());
    QVERIFY(loaded(screen));
    auto* card = qobject_cast<FolderCard*>(qobject_cast<MoveDropCell*>(screen->grid()->cellAt(0))->card());
    QVERIFY(card);
    // The menu built here is handed to the test, which deletes it at the end.
    QMenu* menu = card->buildMenu();
    // The lower left corner of the menu button, so that the menu opens just below it.
    const QPoint at = card->menuButton()->mapTo(&window, QPoint(0, card->menuButton()->height()));
    // popup() returns at once, where exec() would block the test until the menu closed. It takes
    // global screen coordinates, hence the mapping.
    menu->popup(window.mapToGlobal(at));
    // The capture takes what is on the screen, so the menu has to be there first.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const auto images = window.findChildren<NetworkImage*>();
    for (auto* image : images)
      QVERIFY(QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; }));
    QTest::qWait(300);
    QVERIFY(captureAsShown(&window).save(galleryDir() + QStringLiteral("/library-card-menu.png")));
    menu->close();
    delete menu;
  }

  // A count of one and a count above one, to compare the dialog's wording and layout for both.
  void registrationProgress() {
    QVERIFY(renderProgress(1, QStringLiteral("registration-progress-1.png")));
    QVERIFY(renderProgress(3, QStringLiteral("registration-progress-3.png")));
  }
};

QTEST_MAIN(LibraryGallery)
#include "tst_library_gallery_gl.moc"
