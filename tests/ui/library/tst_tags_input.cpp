// The tag editor as a user drives it: typing, Enter, commas and pasting, the
// chips' close buttons, the counter, and what the caller's callback gets.

#include "support/ui/ui_harness.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"
#include "ui/library/tags_input_field.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Each test drives a real TagsInputField inside an Editor window with key, mouse and clipboard
// events, then compares four views of the result: the field's tag list, the visible chips, the
// text left in the entry and the lists recorded from the callback. A table of inputs runs through
// one shared body, and separate tests cover removal and list ownership. The generated list t1 to
// t12 fills the field exactly, so one more tag must be refused and one removal must make it count
// as not full.
QStringList twelve() {
  QStringList tags;
  for (int i = 1; i <= 12; ++i) tags << QStringLiteral("t%1").arg(i);
  return tags;
}

// One editor in a window, with every list the callback received.
struct Editor {
  // The callback captures this, so an Editor must stay where it was built. The field is created in
  // the body, after received has been constructed, so a callback always has a list to append to.
  explicit Editor(QStringList initial) {
    field = new TagsInputField({.initialTags = std::move(initial),
                                .onChanged = [this](const QStringList& tags) { received << tags; }});
    auto* layout = new QVBoxLayout(&window);
    // The layout makes window the field's parent, so window deletes it and the raw pointer needs
    // no delete.
    layout->addWidget(field);
    window.resize(520, 200);
    window.show();
    field->entry()->setFocus();
  }
  // A tag whose chip is missing or hidden is left out, so comparing the result with tags() exposes
  // it. isVisible() is true only while the window is shown.
  QStringList chipTags() const {
    QStringList out;
    for (const QString& tag : field->tags()) {
      if (QWidget* chip = field->chip(tag); chip && chip->isVisible()) out << tag;
    }
    return out;
  }
  // Every chip and the entry have places of their own in the area.
  bool laidOut() const {
    QList<QRect> places{field->entry()->geometry()};
    // There is no null check here: entries() compares chipTags() with the tags first, which proves
    // that each chip exists.
    for (const QString& tag : field->tags()) places << field->chip(tag)->geometry();
    for (int i = 0; i < places.size(); ++i) {
      for (int j = i + 1; j < places.size(); ++j) {
        // intersects() needs a shared pixel, so chips that merely touch still pass.
        if (places[i].intersects(places[j])) return false;
      }
    }
    return true;
  }
  QWidget window;
  TagsInputField* field;
  QList<QStringList> received;
};

}  // namespace

class TestTagsInput : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  // how: "enter" types then presses Enter, "type" only types, "paste" pastes.
  void entries_data() {
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("calls");

    // Only the first word survives; " bar" is dropped rather than left in the entry.
    QTest::newRow("# and a second word") << QStringList() << "enter"
                                         << "#foo bar" << QStringList{"foo"} << "" << 1;
    QTest::newRow("# between words") << QStringList() << "enter"
                                     << "#a#b" << QStringList{"a"} << "" << 1;
    // Duplicates are matched without regard to case. Refused text stays in the entry and the
    // callback is not called.
    QTest::newRow("same tag in other case") << QStringList{"foo"} << "enter"
                                            << "Foo" << QStringList{"foo"} << "Foo" << 0;
    QTest::newRow("thirteenth tag") << twelve() << "enter"
                                    << "t13" << twelve() << "t13" << 0;
    // Each comma commits the piece before it, so a and b give one call each, while c has no comma
    // after it and stays in the entry.
    QTest::newRow("three pasted with commas") << QStringList() << "paste"
                                              << "a,b,c" << QStringList{"a", "b"} << "c" << 2;
    QTest::newRow("comma after a word") << QStringList() << "type"
                                        << "a," << QStringList{"a"} << "" << 1;
    // X duplicates x and is refused, yet the comma still removes it from the entry; only y
    // remains.
    QTest::newRow("refused piece before a comma") << QStringList{"x"} << "paste"
                                                  << "X,y" << QStringList{"x"} << "y" << 0;
    QTest::newRow("only #") << QStringList() << "enter"
                            << "#" << QStringList() << "#" << 0;
    QTest::newRow("only blanks") << QStringList() << "enter"
                                 << "   " << QStringList() << "   " << 0;
    // Outer blanks are trimmed, but capitals and non-ASCII letters are kept.
    QTest::newRow("kept as typed") << QStringList() << "enter"
                                   << "  Überblick  " << QStringList{"Überblick"} << "" << 1;
  }
  void entries() {
    QFETCH(QStringList, initial);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QStringList, tags);
    QFETCH(QString, left);
    QFETCH(int, calls);
    Editor editor(initial);
    if (how == "paste") {
      QApplication::clipboard()->setText(input);
      // Ctrl+V delivers the whole text in one change, whereas keyClicks() sends it one character
      // at a time.
      QTest::keyClick(editor.field->entry(), Qt::Key_V, Qt::ControlModifier);
    } else {
      QTest::keyClicks(editor.field->entry(), input);
      if (how == "enter") QTest::keyClick(editor.field->entry(), Qt::Key_Return);
    }
    QCOMPARE(editor.field->tags(), tags);
    QCOMPARE(editor.chipTags(), tags);
    QCOMPARE(editor.field->entry()->text(), left);
    QCOMPARE(editor.field->entry()->cursorPosition(), left.size());
    QCOMPARE(editor.received.size(), calls);
    // The callback gets the full list, not just the new tag: after "a,b,c" the last call holds a
    // and b.
    if (calls > 0) QCOMPARE(editor.received.last(), tags);

    const bool full = tags.size() == 12;
    QCOMPARE(editor.field->counter()->text(), QStringLiteral("%1/12").arg(tags.size()));
    QCOMPARE(editor.field->counter()->style().color, full ? AppColors::error() : AppColors::secondaryText());
    QCOMPARE(editor.field->tagIcon()->isVisible(), !tags.isEmpty());
    // Layout may settle only after events are processed, so this check is retried.
    QTRY_VERIFY(editor.laidOut());
    for (const QString& tag : tags) {
      auto* text = editor.field->chip(tag)->findChild<TextView*>();
      // The # is added for display only; the stored tag has none.
      QCOMPARE(text->text(), QStringLiteral("#") + tag);
    }
  }

  void removingAChipTellsTheCaller() {
    Editor editor({"a", "b", "c"});
    QWidget* chip = editor.field->chip("b");
    QVERIFY(chip);
    QTest::mouseClick(chip->findChild<IconButton*>(QStringLiteral("tag-chip-remove")), Qt::LeftButton);
    QCOMPARE(editor.field->tags(), QStringList({"a", "c"}));
    QCOMPARE(editor.received, QList<QStringList>({{"a", "c"}}));
    // The tag list must change at once, but the chip widget may go later, so the count is retried.
    QTRY_COMPARE(editor.field->findChildren<QWidget*>(QStringLiteral("tag-chip")).size(), 2);
    QCOMPARE(editor.field->counter()->text(), QStringLiteral("2/12"));

    // The last removal hides the tag icon; a full list that loses one is grey again.
    editor.field->_removeTag("a");
    editor.field->_removeTag("c");
    QVERIFY(!editor.field->tagIcon()->isVisible());
    Editor full(twelve());
    QCOMPARE(full.field->counter()->style().color, AppColors::error());
    full.field->_removeTag("t1");
    QCOMPARE(full.field->counter()->style().color, AppColors::secondaryText());
  }

  // The editor copies its initial list once, and each caller gets a list of
  // its own: changing either side leaves the other as it was.
  void listsAreCopies() {
    QStringList initial{"a"};
    Editor editor(initial);
    initial << "later";
    QCOMPARE(editor.field->tags(), QStringList({"a"}));
    QTest::keyClicks(editor.field->entry(), "b");
    QTest::keyClick(editor.field->entry(), Qt::Key_Return);
    QCOMPARE(editor.received.size(), 1);
    QStringList got = editor.received.first();
    got << "mine";
    QCOMPARE(editor.field->tags(), QStringList({"a", "b"}));
  }
};

QTEST_MAIN(TestTagsInput)
#include "tst_tags_input.moc"
