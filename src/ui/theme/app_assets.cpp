/*
 * Registers the compiled-in resources, loads the font faces and renders SVG icons as tinted
 * pixmaps. The font steps nest: loading all faces first loads the text faces, which first
 * registers the resources, and a flag lets each step run once. An icon name becomes a resource
 * path, then a pixmap in a cache that icon() and paintIcon() share. The flags and the cache have
 * no lock, so calls belong on the GUI thread, as pixmaps do.
 */
#include "ui/theme/app_assets.h"

#include "core/base/json.h"
#include "core/base/logger.h"

#include <QCache>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>

#include <cmath>
#include <initializer_list>

// Q_INIT_RESOURCE must stand outside any namespace. The resources live in a
// static library, whose registration the linker would otherwise drop.
static void initQuorvaneResources() { Q_INIT_RESOURCE(quorvane); }

namespace AppAssets {

namespace {

bool g_resources = false;
bool g_textFaces = false;
bool g_allFaces = false;

void ensureResources() {
  if (g_resources) return;
  g_resources = true;
  initQuorvaneResources();
}

void addFonts(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // Handed over as bytes: the font database keeps them, and the font
    // engines read them again from memory instead of opening the resource
    // (and unpacking it) once more.
    const QResource resource(QStringLiteral(":/fonts/%1.ttf").arg(QLatin1String(name)));
    const QByteArray data = resource.uncompressedData();
    // A negative id means the data held no usable font. The failure is logged and the loop goes
    // on, so one bad face does not keep the others out.
    if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
      AppLogger::warning(QStringLiteral("Font could not be loaded"), Json{{"font", name}});
    }
  }
}

}  // namespace

void ensureTextFacesLoaded() {
  ensureResources();
  if (g_textFaces) return;
  // Set before loading, so a face that failed is not tried again on a later call.
  g_textFaces = true;
  addFonts({"Roboto-Regular", "Roboto-Medium", "Roboto-Bold"});
}

void ensureLoaded() {
  ensureTextFacesLoaded();
  if (g_allFaces) return;
  g_allFaces = true;
  addFonts({"Roboto-Italic", "Roboto-BoldItalic", "Vazirmatn-Regular", "Vazirmatn-Medium",
            "Vazirmatn-SemiBold", "Vazirmatn-Bold"});
}

QString iconPath(const QString& name) {
  const QString qualified = name.contains(u'/') ? name : QStringLiteral("filled/") + name;
  return QStringLiteral(":/icons/%1.svg").arg(qualified);
}

bool hasIcon(const QString& name) {
  ensureResources();
  return QFile::exists(iconPath(name));
}

QPixmap iconPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
  ensureResources();
  static QCache<QString, QPixmap> cache(256);
  // The name is appended, not passed to arg(), so a percent sign in it is not read as a place
  // marker.
  const QString key =
      QStringLiteral("%1|%2|%3|").arg(color.rgba()).arg(size).arg(devicePixelRatio) + name;
  if (const QPixmap* hit = cache.object(key)) return *hit;

  // Rounded up to whole device pixels: size 15 at ratio 1.5 is 22.5, so 23.
  const int px = static_cast<int>(std::ceil(size * devicePixelRatio));
  QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(iconPath(name));
  // A missing icon leaves the image transparent. That blank is cached too, so the warning is not
  // repeated until the entry is evicted.
  if (!renderer.isValid()) {
    AppLogger::warning(QStringLiteral("Icon not found"), Json{{"icon", name.toStdString()}});
  } else {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, px, px));
    // The icon set draws in black; keep its shape and take the colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // The cache owns this copy and may delete it on a later insert; the caller gets a value of its
  // own.
  cache.insert(key, new QPixmap(pixmap));
  return pixmap;
}

QIcon icon(const QString& name, const QColor& color, int size) {
  QIcon result;
  // Two densities let QIcon pick a sharp pixmap on standard and high-density screens.
  result.addPixmap(iconPixmap(name, color, size, 1.0));
  result.addPixmap(iconPixmap(name, color, size, 2.0));
  return result;
}

void paintIcon(QPainter& painter, const QString& name, const QColor& color, const QRectF& rect, qreal size) {
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int s = static_cast<int>(std::round(size));
  const QPixmap pm = iconPixmap(name, color, s, dpr);
  const QPointF topLeft(rect.center().x() - s / 2.0, rect.center().y() - s / 2.0);
  painter.drawPixmap(topLeft, pm);
}

}  // namespace AppAssets
