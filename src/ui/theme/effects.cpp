#include "ui/theme/effects.h"

#include "ui/theme/row_bands.h"

#include <QCache>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Three box blurs in a row approximate a Gaussian closely.
std::vector<int> boxesForGauss(qreal sigma, int n) {
  const qreal wIdeal = std::sqrt((12 * sigma * sigma / n) + 1);
  int wl = static_cast<int>(std::floor(wIdeal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const qreal mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4);
  const int m = static_cast<int>(std::round(mIdeal));
  std::vector<int> sizes;
  for (int i = 0; i < n; ++i) sizes.push_back(i < m ? wl : wu);
  return sizes;
}

// One horizontal pass of a box blur of radius r over premultiplied ARGB rows,
// with edge pixels repeated.
void boxBlurH(const QRgb* src, QRgb* dst, int w, int h, int r) {
  if (r <= 0) {
    std::copy(src, src + static_cast<std::size_t>(w) * h, dst);
    return;
  }
  const int div = 2 * r + 1;
  for (int y = 0; y < h; ++y) {
    const QRgb* row = src + static_cast<std::size_t>(y) * w;
    QRgb* out = dst + static_cast<std::size_t>(y) * w;
    int sa = 0, sr = 0, sg = 0, sb = 0;
    auto at = [&](int x) { return row[std::clamp(x, 0, w - 1)]; };
    for (int x = -r; x <= r; ++x) {
      const QRgb p = at(x);
      sa += qAlpha(p);
      sr += qRed(p);
      sg += qGreen(p);
      sb += qBlue(p);
    }
    for (int x = 0; x < w; ++x) {
      out[x] = qRgba(sr / div, sg / div, sb / div, sa / div);
      const QRgb add = at(x + r + 1);
      const QRgb sub = at(x - r);
      sa += qAlpha(add) - qAlpha(sub);
      sr += qRed(add) - qRed(sub);
      sg += qGreen(add) - qGreen(sub);
      sb += qBlue(add) - qBlue(sub);
    }
  }
}

void transpose(const QRgb* src, QRgb* dst, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      dst[static_cast<std::size_t>(x) * h + y] = src[static_cast<std::size_t>(y) * w + x];
}

QImage blurPixels(const QImage& image, qreal sigmaPx) {
  QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = img.width();
  const int h = img.height();
  if (w == 0 || h == 0 || sigmaPx < 0.3) return img;
  std::vector<QRgb> a(reinterpret_cast<const QRgb*>(img.constBits()),
                      reinterpret_cast<const QRgb*>(img.constBits()) + static_cast<std::size_t>(w) * h);
  std::vector<QRgb> b(a.size());
  const auto boxes = boxesForGauss(sigmaPx, 3);
  for (int size : boxes) {
    boxBlurH(a.data(), b.data(), w, h, (size - 1) / 2);
    std::swap(a, b);
  }
  transpose(a.data(), b.data(), w, h);
  std::swap(a, b);
  for (int size : boxes) {
    boxBlurH(a.data(), b.data(), h, w, (size - 1) / 2);
    std::swap(a, b);
  }
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  transpose(a.data(), reinterpret_cast<QRgb*>(out.bits()), h, w);
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

}  // namespace

namespace {

// How much a blur of sigmaPx pixels may reduce the image it blurs: a
// Gaussian of sigma s on an image reduced by f equals one of s * f on the
// full image, and the smooth scale-up hides the reduction.
int reductionFor(qreal sigmaPx) { return sigmaPx > 6 ? std::min(8, static_cast<int>(sigmaPx / 3)) : 1; }

// Bilinear drawing by the raster engine: a blur has no detail that a finer
// filter would keep, and QImage::scaled's smooth filter costs several times
// more when it enlarges.
QImage scaledUp(const QImage& blurred, QSize size, qreal dpr) {
  QImage out;
  if (blurred.size() == size) {
    out = blurred;
  } else {
    out = QImage(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), blurred);
  }
  out.setDevicePixelRatio(dpr);
  return out;
}

}  // namespace

QImage gaussianBlur(const QImage& source, qreal sigma) {
  if (source.isNull()) return source;
  const qreal dpr = source.devicePixelRatio();
  const qreal sigmaPx = sigma * dpr;
  const int factor = reductionFor(sigmaPx);
  if (factor <= 1) return blurPixels(source, sigmaPx);
  const QSize small(std::max(1, source.width() / factor), std::max(1, source.height() / factor));
  QImage reduced = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  reduced.setDevicePixelRatio(1);
  return scaledUp(blurPixels(reduced, sigmaPx / factor), source.size(), dpr);
}

qreal shadowExtent(const BoxShadowSpec& shadow) {
  return std::max<qreal>(0, shadow.spreadRadius) + 3 * blurRadiusToSigma(shadow.blurRadius);
}

void paintBoxShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const BoxShadowSpec& shadow) {
  if (!shadow.color.isValid() || shadow.color.alpha() == 0 || rect.isEmpty()) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const qreal sigma = blurRadiusToSigma(shadow.blurRadius);
  const qreal pad = std::ceil(3 * sigma) + 1;
  const QRectF box =
      rect.adjusted(-shadow.spreadRadius, -shadow.spreadRadius, shadow.spreadRadius, shadow.spreadRadius);
  const qreal radius = std::max<qreal>(0, cornerRadius + shadow.spreadRadius);
  const QSize logical(static_cast<int>(std::ceil(box.width() + 2 * pad)),
                      static_cast<int>(std::ceil(box.height() + 2 * pad)));

  static QCache<QString, QImage> cache(64);
  const QString key = QStringLiteral("%1x%2 r%3 s%4 c%5 d%6")
                          .arg(logical.width())
                          .arg(logical.height())
                          .arg(radius)
                          .arg(sigma)
                          .arg(shadow.color.rgba())
                          .arg(dpr);
  const QImage* cached = cache.object(key);
  QImage image;
  if (cached) {
    image = *cached;
  } else {
    // The box is drawn straight at the size the blur works at (a large
    // card's shadow is blurred reduced), which the sign-in screen's first
    // frame waits for.
    const QSize full = logical * dpr;
    const qreal sigmaPx = sigma * dpr;
    const int factor = reductionFor(sigmaPx);
    const QSize small(std::max(1, full.width() / factor), std::max(1, full.height() / factor));
    QImage reduced(small, QImage::Format_ARGB32_Premultiplied);
    reduced.fill(Qt::transparent);
    {
      QPainter p(&reduced);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(shadow.color);
      p.scale(qreal(small.width()) / logical.width(), qreal(small.height()) / logical.height());
      p.drawRoundedRect(QRectF(pad, pad, box.width(), box.height()), radius, radius);
    }
    image = blurPixels(reduced, sigmaPx / factor);
    cache.insert(key, new QImage(image));
  }
  // Enlarged as it is drawn: no full-size copy to allocate and fill, and a
  // blur has no detail that a finer filter than bilinear would keep.
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF target(QPointF(box.left() - pad + shadow.offset.x(), box.top() - pad + shadow.offset.y()),
                      QSizeF(logical));
  // One span a row: bands of 32 rows keep it off the raster engine's thread
  // pool.
  paintInRowBands(painter, target.toAlignedRect(), [&] { painter.drawImage(target, image); }, kPaintBandRows);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}
