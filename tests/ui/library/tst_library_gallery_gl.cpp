// Renders the library's views into PNG files (see galleryDir()) so that the
// look can be checked by eye: each file shows the same state in a wide and a
// narrow screen.

#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder_service.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/network_image.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/library/add_video_dialog.h"
#include "ui/library/collection_dialog_view_model.h"
#include "ui/library/create_collection_dialog.h"
#include "ui/library/media_form_fields.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/library/tags_input_field.h"
#include "ui/library/thumbnail_picker_box.h"

#include <QGridLayout>
#include <QImage>
#include <QLinearGradient>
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
  frame->setFixedSize(width, 300);
  auto* grid = new QGridLayout();
  grid->setContentsMargins(24, 24, 24, 0);
  grid->setSpacing(16);
  const int columns = std::max(2, width / 260);
  for (int i = 0; i < columns; ++i) {
    auto* card = new DecoratedBox(AppTheme::themeCardDecoration());
    card->setMinimumHeight(120);
    auto* inner = new QVBoxLayout(card);
    inner->addStretch();
    inner->addWidget(new TextView(QStringLiteral("Folder %1").arg(i + 1), TextStyles::titleMedium()));
    grid->addWidget(card, 0, i);
  }
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->addLayout(grid);
  column->addStretch();
  auto* banner = new MoveClipboardBanner(QStringLiteral("library"),
                                         targetId.isEmpty() ? std::nullopt : std::optional<QString>(targetId),
                                         targetTitle, {});
  column->addWidget(banner);
  banners << banner;
  return frame;
}

// A picture worth looking at in a thumbnail box.
QString writePicture(const QString& folder) {
  QImage image(640, 360, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 640, 360);
  gradient.setColorAt(0, QColor(0x1e, 0x3a, 0x8a));
  gradient.setColorAt(1, QColor(0xdb, 0x27, 0x77));
  painter.fillRect(image.rect(), gradient);
  painter.setBrush(QColor(0xfa, 0xcc, 0x15));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(420, 150), 80, 80);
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
  column->setContentsMargins(40, 40, std::max(40, windowWidth - 40 - width), 40);
  column->addWidget(control);
  column->addStretch();
  return page;
}

}  // namespace

class LibraryGallery : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  QString m_picture;

  bool renderControl(QWidget* control, int width, const QString& name, QSize window = QSize(900, 560)) {
    KitWindow frame(window);
    frame.setPage(controlPage(control, width, window.width()));
    if (!frame.showAndWait()) return false;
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
    auto shown = showAppDialogRaw(window.page(), dialog, false);
    if (!waitForOverlaysIdle(window.host())) return false;
    if (prepare && !prepare(dialog)) return false;
    if (!waitForOverlaysIdle(window.host())) return false;
    QTest::qWait(100);
    const bool saved = saveScreenshot(&window, name);
    closeAppDialog(dialog);
    return saved && awaitTask(std::move(shown)).ok();
  }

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
      if (!banner->isVisible()) return false;
      if (!QTest::qWaitFor([banner] { return banner->appearProgress() == 1.0; })) return false;
    }
    return saveScreenshot(&window, name);
  }

 private Q_SLOTS:
  void initTestCase() {
    applyKitTheme();
    m_picture = writePicture(m_dir.path());
  }
  void init() { MoveClipboardController::resetForTesting(); }

  void bannerMovable() {
    MoveClipboardController::instance().cut(
        QStringLiteral("demo-f03"), QStringLiteral("library"), QStringLiteral("demo-f01"),
        QStringLiteral("Grammar: Part 1?"), MoveClipboardItemType::folder,
        QSet<QString>{QStringLiteral("demo-f03"), QStringLiteral("demo-f04")});
    QVERIFY(render(QStringLiteral("banner-movable.png"), QStringLiteral("demo-f05"),
                   QStringLiteral("Listening practice")));
  }

  void bannerOwnSubfolder() {
    MoveClipboardController::instance().cut(
        QStringLiteral("demo-f01"), QStringLiteral("library"), std::nullopt,
        QStringLiteral("Everyday English"), MoveClipboardItemType::folder,
        QSet<QString>{QStringLiteral("demo-f01"), QStringLiteral("demo-f03"), QStringLiteral("demo-f04")});
    QVERIFY(render(QStringLiteral("banner-own-subfolder.png"), QStringLiteral("demo-f03"),
                   QStringLiteral("Grammar: Part 1?")));
  }

  void bannerVideoTopLevel() {
    MoveClipboardController::instance().cut(
        QStringLiteral("demo0002-video"), QStringLiteral("library"), QStringLiteral("demo-f01"),
        QStringLiteral("A party that ends too early, filmed on a rainy Saturday night in the old town"),
        MoveClipboardItemType::video);
    QVERIFY(render(QStringLiteral("banner-video-top-level.png"), QString(), QStringLiteral("Library")));
  }

  void mediaFormFields() {
    TextController title;
    TextController description;
    title.setText(QStringLiteral("Everyday English"));
    description.setText(
        QStringLiteral("Short scenes from daily life: at the station, in a cafe, at a party."));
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
      if (state.file && !state.processing) {
        QVERIFY(QTest::qWaitFor([box] { return box->imageView()->state() == NetworkImage::State::loaded; }));
      }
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
    full->entry()->setText(QStringLiteral("weather"));
    QVERIFY(renderControl(full, 560, QStringLiteral("tags-input-full.png")));
  }

  void collectionDialogs() {
    auto env = TestEnv::signedIn();
    env->signIn(dev::DevService::teacherEmail());
    auto listed = awaitTask(TeacherFolderService().getMyFolders(QStringLiteral("creator")));
    QVERIFY(listed.ok());
    const QList<TeacherFolder> folders = listed.get();
    TeacherFolder edited;
    for (const auto& folder : folders) {
      if (folder.id == QLatin1String("teacher-c02")) edited = folder;
    }

    QVERIFY(renderCollectionDialog(QStringLiteral("collection-dialog-create.png"), folders, std::nullopt,
                                   [](CreateCollectionDialog* dialog) {
                                     dialog->viewModel()->setVisibility(QStringLiteral("subscribers"));
                                     return true;
                                   }));
    QVERIFY(renderCollectionDialog(
        QStringLiteral("collection-dialog-edit.png"), folders, edited, [](CreateCollectionDialog* dialog) {
          auto* image = dialog->body()->formFields()->thumbnailBox()->imageView();
          return QTest::qWaitFor([image] { return image->state() == NetworkImage::State::loaded; });
        }));

    env->service().addFault({.method = "POST", .pathRegex = "/api/v1/folders", .status = 0, .delayMs = 3000});
    QVERIFY(renderCollectionDialog(QStringLiteral("collection-dialog-saving.png"), folders, std::nullopt,
                                   [](CreateCollectionDialog* dialog) {
                                     dialog->viewModel()->titleController()->setText(
                                         QStringLiteral("Unit 2"));
                                     dialog->viewModel()->save();
                                     return dialog->viewModel()->isSaving();
                                   }));
    env->service().clearFaults();
    env->service().addFault({.method = "POST",
                             .pathRegex = "/api/v1/folders",
                             .body = R"({"detail":"A collection with this title already exists"})"});
    QVERIFY(renderCollectionDialog(
        QStringLiteral("collection-dialog-error.png"), {}, std::nullopt, [](CreateCollectionDialog* dialog) {
          CollectionDialogViewModel* model = dialog->viewModel();
          model->titleController()->setText(QStringLiteral("Beginner Conversations"));
          dialog->body()->tagsField()->_addTag(QStringLiteral("beginner"));
          model->save();
          return QTest::qWaitFor([model] { return model->errorText().has_value(); });
        }));
  }

  void registrationProgress() {
    QVERIFY(renderProgress(1, QStringLiteral("registration-progress-1.png")));
    QVERIFY(renderProgress(3, QStringLiteral("registration-progress-3.png")));
  }
};

QTEST_MAIN(LibraryGallery)
#include "tst_library_gallery_gl.moc"
