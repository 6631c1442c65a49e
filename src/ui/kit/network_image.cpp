#include "ui/kit/network_image.h"

#include "core/base/network_managers.h"

#include <QBuffer>
#include <QCache>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

int g_transferTimeoutMs = 30'000;
bool g_httpsOnly = false;

// Images are fetched without the API client: they are plain addresses that
// carry no token.
QNetworkAccessManager* imageNetwork() {
  static NetworkManager network;
  return network.get();
}

// Runs on a pool thread: only its arguments are touched.
QImage decodeImage(QByteArray bytes, QString path, QSize target) {
  QBuffer buffer(&bytes);
  QImageReader reader;
  if (path.isEmpty()) {
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
  } else {
    reader.setFileName(path);
  }
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (target.width() > 0 && size.width() > 0 && size.height() > 0) {
    double scale = double(target.width()) / size.width();
    if (target.height() > 0) scale = std::max(scale, double(target.height()) / size.height());
    if (scale < 1.0) {
      reader.setScaledSize(QSize(std::max(1, int(std::ceil(size.width() * scale))),
                                 std::max(1, int(std::ceil(size.height() * scale)))));
    }
  }
  return reader.read();
}

// Decoded pictures of addresses, by address and decode size, so that a view
// built again (a grid reloaded, a card scrolled back) shows its picture at
// once without fetching it again. Bounded by the pictures' bytes.
constexpr qsizetype kCacheKib = 64 * 1024;

QCache<QString, QImage>& imageCache() {
  static QCache<QString, QImage> cache(kCacheKib);
  return cache;
}

QString cacheKey(const QString& url, QSize target) {
  return QStringLiteral("%1x%2 ").arg(target.width()).arg(target.height()) + url;
}

qsizetype costKib(const QImage& image) { return std::max<qsizetype>(1, image.sizeInBytes() / 1024); }

struct ReplyDeleter {
  void operator()(QNetworkReply* reply) const {
    if (reply) reply->deleteLater();
  }
};

// An address as the request reads it: tolerantly, as the web does (a raw
// space, a lone "%" or a "|" in the path are fetched, encoded).
QUrl readAddress(const QString& url) { return QUrl(url, QUrl::TolerantMode); }

// The body of a successful answer, or nothing.
QCoro::Task<std::optional<QByteArray>> fetch(QString url, QPointer<QNetworkReply>* running) {
  QNetworkAccessManager* network = imageNetwork();
  if (!network) co_return std::nullopt;  // the application is quitting
  QNetworkRequest request{readAddress(url)};
  request.setTransferTimeout(g_transferTimeoutMs);
  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network->get(request));
  *running = reply.get();
  if (!reply->isFinished()) co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) co_return std::nullopt;
  co_return reply->readAll();
}

}  // namespace

NetworkImage::NetworkImage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

NetworkImage::~NetworkImage() {
  // A fetch still running ends now; its coroutine, no longer the latest
  // load, stops at its next step.
  m_tasks.startLoad();
  if (m_reply) m_reply->abort();
}

void NetworkImage::setTransferTimeoutForTesting(int milliseconds) { g_transferTimeoutMs = milliseconds; }

void NetworkImage::setHttpsOnly(bool httpsOnly) { g_httpsOnly = httpsOnly; }

// Addresses come from other people (a teacher's avatar): a file: or share
// address would make the system open a path on another host, handing it
// the user's credentials, so only web addresses with a host are fetched.
// Decided on the address as the request will read it.
bool NetworkImage::isFetchable(const QString& url) {
  const QUrl parsed = readAddress(url);
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  const QString scheme = parsed.scheme().toLower();
  return scheme == QLatin1String("https") || (!g_httpsOnly && scheme == QLatin1String("http"));
}

void NetworkImage::setUrl(const QString& url) { start(url, false); }

void NetworkImage::setFilePath(const QString& path) { start(path, true); }

void NetworkImage::clear() { start(QString(), false); }

void NetworkImage::setDecodeSize(const QSize& size) { m_decodeSize = size; }

void NetworkImage::setCornerRadius(qreal radius) {
  m_radius = radius;
  update();
}

void NetworkImage::setPlaceholder(QWidget* placeholder) {
  delete m_placeholder;
  m_placeholder = placeholder;
  if (placeholder) {
    placeholder->setParent(this);
    placeholder->setGeometry(rect());
    placeholder->setVisible(m_state == State::empty || m_state == State::failed);
  }
}

void NetworkImage::start(const QString& source, bool isFile) {
  // The same source again (a view refreshed from unchanged state) keeps
  // what is shown or loading, and does not fetch a failed address again.
  if (source == m_source) return;
  const TaskScope::Load current = m_tasks.startLoad();
  if (m_reply) m_reply->abort();
  m_source = source;
  m_image = QImage();
  m_scaled = QPixmap();
  if (source.isEmpty()) {
    setState(State::empty);
    return;
  }
  if (!isFile && !isFetchable(source)) {
    setState(State::failed);
    return;
  }
  const QSize target = decodeTarget();
  if (!isFile) {
    if (const QImage* cached = imageCache().object(cacheKey(source, target))) {
      m_image = *cached;
      setState(State::loaded);
      return;
    }
  }
  setState(State::loading);
  m_tasks.launch(load(current, source, isFile, target), QStringLiteral("Loading an image"));
}

QSize NetworkImage::decodeTarget() const {
  if (m_decodeSize.width() <= 0) return QSize();
  const qreal ratio = devicePixelRatioF();
  return QSize(int(std::ceil(m_decodeSize.width() * ratio)), int(std::ceil(m_decodeSize.height() * ratio)));
}

QCoro::Task<void> NetworkImage::load(TaskScope::Load load, QString source, bool isFile, QSize target) {
  QByteArray bytes;
  if (!isFile) {
    QPointer<QNetworkReply> running;
    auto fetching = fetch(source, &running);
    m_reply = running;
    auto step = TaskScope::latest(load, std::move(fetching));
    std::optional<QByteArray> body = co_await step;
    m_reply = nullptr;
    if (!body) {
      setState(State::failed);
      co_return;
    }
    bytes = std::move(*body);
  }
  QFuture<QImage> decoding = QtConcurrent::run(decodeImage, bytes, isFile ? source : QString(), target);
  auto decoded = TaskScope::latest(load, qCoro(decoding).waitForFinished());
  QImage image = co_await decoded;
  if (image.isNull()) {
    setState(State::failed);
    co_return;
  }
  if (!isFile) imageCache().insert(cacheKey(source, target), new QImage(image), costKib(image));
  m_image = std::move(image);
  m_scaled = QPixmap();
  setState(State::loaded);
}

void NetworkImage::setState(State state) {
  const bool changed = state != m_state;
  m_state = state;
  if (m_placeholder) m_placeholder->setVisible(state == State::empty || state == State::failed);
  update();
  if (changed) Q_EMIT stateChanged(state);
}

void NetworkImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_placeholder) m_placeholder->setGeometry(rect());
  m_scaled = QPixmap();
}

void NetworkImage::paintEvent(QPaintEvent*) {
  if (m_state != State::loaded || m_image.isNull() || width() <= 0 || height() <= 0) return;
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
  if (m_scaled.isNull() || m_scaled.size() != pixels) {
    // Fill the box: scale until both sides cover it, then cut the middle.
    const QImage covered = m_image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect middle((covered.width() - pixels.width()) / 2, (covered.height() - pixels.height()) / 2,
                       pixels.width(), pixels.height());
    m_scaled = QPixmap::fromImage(covered.copy(middle));
    m_scaled.setDevicePixelRatio(ratio);
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (m_radius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(clip);
  }
  painter.drawPixmap(0, 0, m_scaled);
}
