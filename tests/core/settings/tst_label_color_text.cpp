// A label colour as text and back: the reading shared with the practice
// decks, the six upper-case digits written, and which palette swatch a text
// marks (by its 32-bit value).
#include "core/settings/label_color_text.h"

#include <QTest>

class TestLabelColorText : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void readWriteAndSwatch_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("argb");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("swatch");  // palette position marked, -1 none
    // This colour is palette position 0 and also what an unreadable text gives. The rows from
    // "letters" on therefore mark swatch 0 and not -1.
    QTest::newRow("blue accent round trip") << "#448AFF" << 0xFF448AFFu << "#448AFF" << 0;
    QTest::newRow("no hash reads the same") << "448AFF" << 0xFF448AFFu << "#448AFF" << 0;
    QTest::newRow("lower case") << "#ff5252" << 0xFFFF5252u << "#FF5252" << 4;
    QTest::newRow("outside the palette") << "#123456" << 0xFF123456u << "#123456" << -1;
    // The leading 80 is discarded and the colour made opaque, 0xFFFF0000. That is no palette
    // entry, so no swatch is marked.
    QTest::newRow("eight digits keep the last six") << "#80FF0000" << 0xFFFF0000u << "#FF0000" << -1;
    QTest::newRow("eight digits of a palette colour") << "#00795548" << 0xFF795548u << "#795548" << 11;
    // Short texts are read as a number and padded on the left, 000ABC, not doubled digit by digit
    // as CSS does with AABBCC.
    QTest::newRow("three digits") << "ABC" << 0xFF000ABCu << "#000ABC" << -1;
    QTest::newRow("letters") << "zz" << 0xFF448AFFu << "#448AFF" << 0;
    QTest::newRow("empty") << "" << 0xFF448AFFu << "#448AFF" << 0;
    QTest::newRow("only hash") << "#" << 0xFF448AFFu << "#448AFF" << 0;
    // One leading hash is accepted. The second is no hex digit, so the whole text falls back.
    QTest::newRow("two hashes") << "##FF0000" << 0xFF448AFFu << "#448AFF" << 0;
    // Number parsers often accept a 0x prefix or a sign; here both count as unreadable.
    QTest::newRow("0x prefix") << "0x12" << 0xFF448AFFu << "#448AFF" << 0;
    QTest::newRow("sign") << "+FF" << 0xFF448AFFu << "#448AFF" << 0;
    // The value would only be 0xFFF, but seventeen digits are too many and give the fallback.
    QTest::newRow("seventeen digits") << "#00000000000000FFF" << 0xFF448AFFu << "#448AFF" << 0;
  }
  void readWriteAndSwatch() {
    QFETCH(QString, text);
    QFETCH(quint32, argb);
    QFETCH(QString, written);
    QFETCH(int, swatch);
    // Writing and the swatch both start from the value read, so "#00795548" is written without its
    // alpha and still marks position 11.
    const quint32 read = LabelColorText::_colorFromHex(text);
    QCOMPARE(read, argb);
    QCOMPARE(LabelColorText::_colorToHex(read), written);
    QCOMPARE(int(LabelColorText::palette().indexOf(read)), swatch);
  }

  void writingDropsAlphaAndPads() {
    QCOMPARE(LabelColorText::_colorToHex(0x80123456u), QStringLiteral("#123456"));
    QCOMPARE(LabelColorText::_colorToHex(0xFF00000Au), QStringLiteral("#00000A"));
    QCOMPARE(LabelColorText::_colorToHex(0x00000000u), QStringLiteral("#000000"));
  }

  void paletteInOrderWithItsNames() {
    // The order matters, since positions are what the swatch column above checks: 0, 4 and 11 are
    // the first, fifth and last text here.
    const QStringList texts = {"#448AFF", "#69F0AE", "#FFAB40", "#E040FB", "#FF5252", "#64FFDA",
                               "#FF4081", "#FFD740", "#18FFFF", "#536DFE", "#EEFF41", "#795548"};
    QStringList written;
    for (quint32 color : LabelColorText::palette()) {
      // Reading a text gives alpha FF, so a palette entry with another alpha could never be
      // marked.
      QCOMPARE(color >> 24, 0xFFu);
      written << LabelColorText::_colorToHex(color);
    }
    QCOMPARE(written, texts);
    // The number in the name is the 32-bit value in decimal: 0xFF448AFF is 4282682111.
    QCOMPARE(LabelColorText::swatchName(LabelColorText::palette().first()),
             QStringLiteral("label-color-4282682111"));
  }
};

QTEST_APPLESS_MAIN(TestLabelColorText)
#include "tst_label_color_text.moc"
