#pragma once

// An image view for an address or a local file: it fetches the bytes without
// blocking, decodes them on a pool thread at the size it is shown (so that a
// grid of large pictures does not hold every full-size image), and paints the
// picture over its whole box (cropped to fill, with rounded corners). While
// it has no picture (no source, or the load failed) it shows its
// placeholder; while a load runs it shows nothing. Decoded pictures of
// addresses are kept in a bounded cache of the process, so that a view made
// again for the same address and size shows it at once.
//
//   auto* image = new NetworkImage(this);
//   image->setPlaceholder(new ImagePlaceholder);
//   image->setDecodeSize(QSize(200, 200));
//   image->setUrl(QStringLiteral("https://host/thumb.jpg"));

#include "core/base/async.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QNetworkReply;

class NetworkImage : public QWidget {
  Q_OBJECT

 public:
  enum class State { empty, loading, loaded, failed };
  Q_ENUM(State)

  explicit NetworkImage(QWidget* parent = nullptr);
  ~NetworkImage() override;

  // An http(s) address; an empty text clears the view. Any other address
  // (file:, a share, data:, or http while only https is allowed) is never
  // fetched: the view shows its placeholder.
  void setUrl(const QString& url);
  // An image file on the local disk; an empty text clears the view.
  void setFilePath(const QString& path);
  void clear();

  // The picture is decoded no larger than needed to cover this size (in
  // logical pixels; the screen's pixel ratio is applied). An empty size
  // keeps the image's own size. A height of 0 limits the width only.
  void setDecodeSize(const QSize& size);
  void setDecodeWidth(int width) { setDecodeSize(QSize(width, 0)); }
  void setCornerRadius(qreal radius);
  // Owned by the view; shown while there is no picture.
  void setPlaceholder(QWidget* placeholder);
  QWidget* placeholder() const { return m_placeholder; }

  State state() const { return m_state; }
  QImage image() const { return m_image; }
  // The address or path of the current source, empty when none.
  QString source() const { return m_source; }

  // How long a fetch may wait for the next bytes before it fails.
  static void setTransferTimeoutForTesting(int milliseconds);
  // Whether plain http addresses are refused too: set at start-up when the
  // service itself is reached over https.
  static void setHttpsOnly(bool httpsOnly);
  // Whether setUrl would fetch this address.
  static bool isFetchable(const QString& url);

 Q_SIGNALS:
  void stateChanged(NetworkImage::State state);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void start(const QString& source, bool isFile);
  void setState(State state);
  QSize decodeTarget() const;
  QCoro::Task<void> load(TaskScope::Load load, QString source, bool isFile, QSize target);

  QString m_source;
  State m_state = State::empty;
  QImage m_image;
  QPixmap m_scaled;  // m_image cropped and scaled to the current size
  QSize m_decodeSize;
  qreal m_radius = 0;
  QPointer<QWidget> m_placeholder;
  QPointer<QNetworkReply> m_reply;  // the fetch running, to stop it early
  TaskScope m_tasks{QStringLiteral("NetworkImage")};
};
