// Renders the library's views into PNG files (see galleryDir()) so that the
// look can be checked by eye: each file shows the same state in a wide and a
// narrow screen.

#include "core/library/move_clipboard.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/library/move_clipboard_banner.h"

#include <QGridLayout>
#include <QTest>
#include <QVBoxLayout>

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

}  // namespace

class LibraryGallery : public QObject {
  Q_OBJECT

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
  void initTestCase() { applyKitTheme(); }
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
};

QTEST_MAIN(LibraryGallery)
#include "tst_library_gallery_gl.moc"
