// Which addresses an image view fetches: web addresses only, and only https
// when the service is reached over https; anything else shows the
// placeholder without being opened.
#include "core/base/network_managers.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/network_image.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestNetworkImage : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  QString m_png;

  static QByteArray pngBytes() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_png = m_dir.filePath(QStringLiteral("a.png"));
    QFile file(m_png);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pngBytes());
  }
  void cleanup() { NetworkImage::setHttpsOnly(false); }

  void addresses_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("httpsOnly");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("https") << "https://cdn.example/a.png" << false << true;
    QTest::newRow("http") << "http://cdn.example/a.png" << false << true;
    QTest::newRow("upper-case scheme") << "HTTPS://cdn.example/a.png" << true << true;
    QTest::newRow("https while https only") << "https://cdn.example/a.png" << true << true;
    QTest::newRow("http while https only") << "http://cdn.example/a.png" << true << false;
    QTest::newRow("file: on a host") << "file://host/share/a.png" << false << false;
    QTest::newRow("file: local") << "file:///etc/a.png" << false << false;
    QTest::newRow("UNC-style") << "\\\\host\\share\\a.png" << false << false;
    QTest::newRow("share without scheme") << "//host/share/a.png" << false << false;
    QTest::newRow("data:") << "data:image/png;base64,iVBORw0KGgo=" << false << false;
    QTest::newRow("ftp") << "ftp://host/a.png" << false << false;
    QTest::newRow("no host") << "https:///a.png" << false << false;
    QTest::newRow("relative") << "/media/thumbnails/a.png" << false << false;
    QTest::newRow("file: with a raw space") << "file:///etc/my photo.png" << false << false;
    QTest::newRow("share with a raw space") << "//host/my share/a.png" << false << false;
    QTest::newRow("space in the host") << "https://cdn example/a.png" << false << false;
    QTest::newRow("no host, a raw space") << "https:///my photo.png" << false << false;
    QTest::newRow("http with a raw space while https only") << "http://cdn.example/my photo.png" << true << false;
    // Addresses the web fetches as sent, encoding what it must.
    QTest::newRow("raw space") << "https://cdn.example/my photo.png" << false << true;
    QTest::newRow("lone percent") << "https://cdn.example/100%.png" << false << true;
    QTest::newRow("pipe") << "https://cdn.example/a|b.png" << false << true;
    QTest::newRow("braces") << "https://cdn.example/{id}.png" << false << true;
  }
  void addresses() {
    QFETCH(QString, url);
    QFETCH(bool, httpsOnly);
    QFETCH(bool, fetched);
    NetworkImage::setHttpsOnly(httpsOnly);
    QCOMPARE(NetworkImage::isFetchable(url), fetched);
  }

  // A file: or data: address naming a real picture is never opened (on
  // Windows opening a file: address on a host reaches out to that host):
  // the view shows its placeholder and its network sees only web addresses.
  void refusedAddressesAreNeverOpened() {
    const QString sentinel = QStringLiteral("http://127.0.0.1:9/a.png");  // nothing listens there
    {
      NetworkImage first;  // the views' network exists from the first fetch on
      first.setUrl(sentinel);
      QTRY_COMPARE(first.state(), NetworkImage::State::failed);
    }
    const auto networks = network_managers::alive();
    QCOMPARE(networks.size(), 1);
    QStringList opened;
    connect(networks.first(), &QNetworkAccessManager::finished, this,
            [&opened](QNetworkReply* reply) { opened << reply->url().toString(); });

    const QString fileUrl = QUrl::fromLocalFile(m_png).toString();
    const QString dataUrl = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64());
    for (const QString& url : {fileUrl, dataUrl}) {
      NetworkImage view;
      auto* placeholder = new QWidget;
      view.setPlaceholder(placeholder);
      view.resize(40, 40);
      view.show();
      view.setUrl(url);
      QCOMPARE(view.state(), NetworkImage::State::failed);
      QVERIFY(view.image().isNull());
      QVERIFY(placeholder->isVisible());
    }
    // A web address asked for after them ends after them; by then only it
    // has been opened.
    NetworkImage last;
    last.setUrl(sentinel + QStringLiteral("?again"));
    QTRY_COMPARE(last.state(), NetworkImage::State::failed);
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened, QStringList{sentinel + QStringLiteral("?again")});

    // The same file as a local path (a picked file) still shows.
    NetworkImage picked;
    picked.setFilePath(m_png);
    QTRY_COMPARE(picked.state(), NetworkImage::State::loaded);
  }
};

QTEST_MAIN(TestNetworkImage)
#include "tst_network_image.moc"
