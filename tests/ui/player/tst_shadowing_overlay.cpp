// The shadowing panel offscreen: which layout and which buttons each state
// shows (one table), the looks of its buttons, where it sits over the video
// and that its presses reach the callbacks.
#include "ui/kit/icon_button.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/kit/text_view.h"
#include "ui/player/shadowing_overlay.h"
#include "ui/theme/app_colors.h"

#include <QLayout>
#include <QTest>
#include <QVariantAnimation>

#include <memory>

namespace {

// Records callbacks by name in the order they are called, so a test can compare the whole sequence
// and would also notice a doubled or an extra call.
struct Presses {
  QStringList log;
  // The closure keeps the address of this object and the bare name pointer. The Presses must
  // therefore stay where it is while the callbacks are in use, and the names should be string
  // literals.
  std::function<void()> note(const char* name) {
    return [this, name] { log << QLatin1String(name); };
  }
};

// Puts one overlay into a window 500 px high and sets its geometry by hand, because no layout of
// the window does so. Its callbacks write to the panel's own log.
struct Panel {
  QWidget window;
  ShadowingOverlay* overlay = nullptr;
  Presses presses;

  Panel(int width, ShadowingPhase phase, std::optional<QString> text, int takeCount, bool hasTake,
        bool isPlayingVoice, bool hasPrevious) {
    std::optional<SubtitleLine> line;
    // No text means no line at all, while an empty text means a line whose text is empty. The
    // table below has rows for both.
    if (text) {
      line = SubtitleLine{};
      line->id = 7;
      line->text = *text;
    }
    window.resize(width, 500);
    overlay = new ShadowingOverlay(phase, line, takeCount, hasTake, presses.note("record"),
                                   presses.note("next"), presses.note("voice"), presses.note("original"),
                                   presses.note("exit"), presses.note("stop"), isPlayingVoice, hasPrevious,
                                   presses.note("previous"), &window);
    window.show();
    // The height depends on the width, so the place is worked out in two steps. The first call
    // passes height 0 and is used just for its width, for example 640 in a window 900 px wide. The
    // second call uses the height the overlay prefers at that width.
    const int w = ShadowingOverlay::placement(window.size(), width, 0).width();
    overlay->setGeometry(ShadowingOverlay::placement(window.size(), width, overlay->preferredHeight(w)));
  }
};

// What the panel shows, in order.
void describe(const QObject* parent, QStringList& out) {
  for (const QObject* child : parent->children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    // The cast gives null for children that are no widgets, such as layouts and animations. A
    // hidden widget is skipped together with everything inside it.
    if (!widget || widget->isHidden()) continue;
    if (qobject_cast<const PulsingRecDot*>(widget)) {
      out << QStringLiteral("dot");
    } else if (const auto* text = qobject_cast<const TextView*>(widget)) {
      out << QStringLiteral("text:") + text->text();
    } else if (const auto* action = qobject_cast<const ShadowActionButton*>(widget)) {
      // A star marks the primary button, as in "action:Record*". Recognised widgets are not
      // entered, so their inner parts never show up as entries of their own.
      out << QStringLiteral("action:") + action->text() +
                 (action->isPrimary() ? QStringLiteral("*") : QString());
    } else if (const auto* icon = qobject_cast<const ShadowIconButton*>(widget)) {
      // The suffixes come in a fixed order: small, selected, inert. A large, unselected, working
      // button has none, so "icon:Next sentence" says all three.
      out << QStringLiteral("icon:") + icon->tooltipText() +
                 (icon->isLarge() ? QString() : QStringLiteral("(small)")) +
                 (icon->isSelected() ? QStringLiteral("(selected)") : QString()) +
                 (icon->isActionable() ? QString() : QStringLiteral("(inert)"));
    } else if (const auto* close = qobject_cast<const IconButton*>(widget)) {
      // IconButton is the type of the exit button in the wide panel. The compact panel uses a
      // ShadowIconButton there, hence "icon:Exit shadowing" in its rows.
      out << QStringLiteral("close:") + close->tooltipText();
    } else if (widget->objectName() == QStringLiteral("shadowing-voice-slot")) {
      // The slot is known by its object name alone. Without this branch it would be treated as a
      // container and its width would not be listed.
      out << QStringLiteral("slot:%1").arg(widget->width());
    } else {
      // Any other widget counts as a mere container: it adds nothing itself, but its children are
      // listed in its place.
      describe(widget, out);
    }
  }
}

}  // namespace

class TestShadowingOverlay : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each row gives the constructor arguments of a Panel and what describe() must return for it.
  // The column names and types have to match the QFETCH lines in layouts().
  void layouts_data() {
    QTest::addColumn<int>("width");
    // The phase travels as an int and is cast back in layouts().
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("text");  // "-" for no line
    QTest::addColumn<int>("takeCount");
    QTest::addColumn<bool>("hasTake");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("hasPrevious");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QStringList>("shown");
    const int recording = static_cast<int>(ShadowingPhase::recording);
    const int review = static_cast<int>(ShadowingPhase::review);
    const int replaying = static_cast<int>(ShadowingPhase::replayingOriginal);
    const QString label = QStringLiteral("text:Shadowing \u2013 repeat out loud");
    const QString line = QStringLiteral("text:Where is the station?");
    const QString lineText = QStringLiteral("Where is the station?");

    // 600 px is below the 640 px limit, so the layout is compact and the stop button is large. The
    // next row has the same state in the wide layout, with the small button.
    QTest::newRow("recording, 600 px")
        << 600 << recording << lineText << 1 << false << false << true << true
        << QStringList{QStringLiteral("dot"), label, line, QStringLiteral("icon:Stop early & review")};
    QTest::newRow("recording, wide") << 900 << recording << lineText << 1 << false << false << true << false
                                     << QStringList{QStringLiteral("dot"), label, line,
                                                    QStringLiteral("icon:Stop early & review(small)")};
    // An empty text leaves out the text view, but the dot and the label stay.
    QTest::newRow("recording, empty text")
        << 900 << recording << QString() << 1 << false << false << true << false
        << QStringList{QStringLiteral("dot"), label, QStringLiteral("icon:Stop early & review(small)")};
    // Without a line the title "Shadowing" takes the place of the sentence. There is no previous
    // line and no take either, so the Prev and Hear me buttons are absent.
    QTest::newRow("wide, no line") << 900 << review << QStringLiteral("-") << 1 << false << false << false
                                   << false
                                   << QStringList{
                                          QStringLiteral("text:Shadowing"), QStringLiteral("action:Record*"),
                                          QStringLiteral("action:Original"), QStringLiteral("action:Next"),
                                          QStringLiteral("close:Exit shadowing")};
    // An empty text brings up the same title as a missing line. Prev is there because it depends
    // on hasPrevious and not on the text.
    QTest::newRow("wide, empty text")
        << 900 << review << QString() << 1 << false << false << true << false
        << QStringList{QStringLiteral("text:Shadowing"), QStringLiteral("action:Prev"),
                       QStringLiteral("action:Record*"), QStringLiteral("action:Original"),
                       QStringLiteral("action:Next"),    QStringLiteral("close:Exit shadowing")};
    QTest::newRow("wide, take 1 kept") << 900 << review << lineText << 1 << true << false << true << false
                                       << QStringList{line,
                                                      QStringLiteral("action:Prev"),
                                                      QStringLiteral("action:Record*"),
                                                      QStringLiteral("action:Hear me"),
                                                      QStringLiteral("action:Original"),
                                                      QStringLiteral("action:Next"),
                                                      QStringLiteral("close:Exit shadowing")};
    // A take count of 2 turns Record into Retry, and a playing voice turns "Hear me" into "Stop
    // me".
    QTest::newRow("wide, take 2, voice playing")
        << 900 << review << lineText << 2 << true << true << true << false
        << QStringList{line,
                       QStringLiteral("action:Prev"),
                       QStringLiteral("action:Retry*"),
                       QStringLiteral("action:Stop me"),
                       QStringLiteral("action:Original"),
                       QStringLiteral("action:Next"),
                       QStringLiteral("close:Exit shadowing")};
    // The word Retry follows the count and not a kept take: here the count is 3 and hasTake is
    // false, so the button says Retry although there is no voice button.
    QTest::newRow("wide, replaying, first line")
        << 900 << replaying << lineText << 3 << false << false << false << false
        << QStringList{line, QStringLiteral("action:Retry*"), QStringLiteral("action:Original"),
                       QStringLiteral("action:Next"), QStringLiteral("close:Exit shadowing")};
    // The two sides of the limit: 640 is wide here, 639 is compact in the next row.
    QTest::newRow("exactly 640 px is wide")
        << 640 << review << lineText << 1 << false << false << true << false
        << QStringList{line,
                       QStringLiteral("action:Prev"),
                       QStringLiteral("action:Record*"),
                       QStringLiteral("action:Original"),
                       QStringLiteral("action:Next"),
                       QStringLiteral("close:Exit shadowing")};
    // Where the wide panel leaves buttons out, the compact one keeps their room. Prev stays but is
    // inert, and an empty slot of 44 px, the width of an icon button, stands in for the voice
    // button, so the rest of the row does not shift.
    QTest::newRow("compact, first line, no take")
        << 639 << review << lineText << 1 << false << false << false << true
        << QStringList{QStringLiteral("text:SHADOWING"),
                       QStringLiteral("icon:Exit shadowing"),
                       line,
                       QStringLiteral("icon:Previous sentence(inert)"),
                       QStringLiteral("action:Record*"),
                       QStringLiteral("slot:44"),
                       QStringLiteral("icon:Hear the original"),
                       QStringLiteral("icon:Next sentence")};
    // From the second take on, the header also shows the number. The rows with a count of 1 have
    // no such text.
    QTest::newRow("compact, take 2, voice playing")
        << 500 << review << lineText << 2 << true << true << true << true
        << QStringList{QStringLiteral("text:SHADOWING"),
                       QStringLiteral("text:Take 2"),
                       QStringLiteral("icon:Exit shadowing"),
                       line,
                       QStringLiteral("icon:Previous sentence"),
                       QStringLiteral("action:Retry sentence*"),
                       QStringLiteral("icon:Stop my voice(selected)"),
                       QStringLiteral("icon:Hear the original"),
                       QStringLiteral("icon:Next sentence")};
    QTest::newRow("compact, take kept, no line text")
        << 500 << review << QString() << 1 << true << false << true << true
        << QStringList{QStringLiteral("text:SHADOWING"),         QStringLiteral("icon:Exit shadowing"),
                       QStringLiteral("icon:Previous sentence"), QStringLiteral("action:Record*"),
                       QStringLiteral("icon:Hear my voice"),     QStringLiteral("icon:Hear the original"),
                       QStringLiteral("icon:Next sentence")};
  }
  void layouts() {
    QFETCH(int, width);
    QFETCH(int, phase);
    QFETCH(QString, text);
    QFETCH(int, takeCount);
    QFETCH(bool, hasTake);
    QFETCH(bool, playing);
    QFETCH(bool, hasPrevious);
    QFETCH(bool, compact);
    QFETCH(QStringList, shown);
    Panel panel(width, static_cast<ShadowingPhase>(phase),
                text == QStringLiteral("-") ? std::nullopt : std::optional<QString>(text), takeCount, hasTake,
                playing, hasPrevious);
    QCOMPARE(panel.overlay->isCompact(), compact);
    QStringList actual;
    describe(panel.overlay, actual);
    QCOMPARE(actual, shown);
    // Red while recording, indigo in both other phases.
    const QColor accent = static_cast<ShadowingPhase>(phase) == ShadowingPhase::recording
                              ? QColor(0xE5, 0x39, 0x35)
                              : QColor(0x63, 0x66, 0xF1);
    QCOMPARE(panel.overlay->accentColor(), accent);
    // The recording rows have no action buttons, so for them this loop checks nothing and the
    // overlay's own accent above is the whole check.
    for (auto* button : panel.overlay->findChildren<ShadowActionButton*>()) {
      if (button->isPrimary()) QCOMPARE(button->accentColor(), accent);
    }
    // Every line fits: nothing is cut to nothing, and the card is inside the window.
    QVERIFY(QRect(QPoint(), panel.window.size()).contains(panel.overlay->geometry()));
    for (auto* view : panel.overlay->findChildren<TextView*>()) QVERIFY(view->height() > 0);
  }

  // Long lines are cut: 3 lines in the wide panel, 4 in the compact one.
  void longTextIsCut() {
    // 200 words in 999 characters, far more than three or four lines can hold at these widths.
    const QString longText = QStringLiteral("word ").repeated(200).trimmed();
    Panel wide(900, ShadowingPhase::review, longText, 1, false, false, true);
    Panel compact(500, ShadowingPhase::review, longText, 1, false, false, true);
    Panel recording(900, ShadowingPhase::recording, longText, 1, false, false, true);
    QCOMPARE(wide.overlay->findChild<TextView*>(QStringLiteral("shadowing-text"))->maxLines(), 3);
    QCOMPARE(compact.overlay->findChild<TextView*>(QStringLiteral("shadowing-text"))->maxLines(), 4);
    QCOMPARE(recording.overlay->findChild<TextView*>(QStringLiteral("shadowing-text"))->maxLines(), 3);
    // maxLines() is just the limit that was set; the ellipsis at the end shows that the text was
    // really cut.
    QVERIFY(wide.overlay->findChild<TextView*>(QStringLiteral("shadowing-text"))
                ->displayedText()
                .endsWith(QStringLiteral("\u2026")));
  }

  // The panel's place: centred, at most 640 wide, margins 12 (compact) or
  // 16, 102 px above the bottom of the video area.
  void placement() {
    // The width is capped at 640, and the 560 px left over are split into 280 on each side. The
    // top is 700 - 102 - 90 = 508.
    QCOMPARE(ShadowingOverlay::placement(QSize(1200, 700), 1200, 90), QRect(280, 700 - 102 - 90, 640, 90));
    // Still the wide layout, but too narrow for the cap: 660 less two margins of 16 is 628.
    QCOMPARE(ShadowingOverlay::placement(QSize(660, 400), 660, 90), QRect(16, 400 - 102 - 90, 628, 90));
    // Compact, with margins of 12: 500 - 24 = 476. The top is 300 - 102 - 120 = 78.
    QCOMPARE(ShadowingOverlay::placement(QSize(500, 300), 500, 120), QRect(12, 300 - 102 - 120, 476, 120));
  }

  // The buttons' looks.
  void buttonLooks() {
    Panel wide(900, ShadowingPhase::review, QStringLiteral("Hi"), 1, true, false, true);
    auto* record = wide.overlay->findChild<ShadowActionButton*>(QStringLiteral("shadowing-record"));
    const QColor indigo(0x63, 0x66, 0xF1);
    QCOMPARE(record->fillColor(), AppColors::withOpacity(indigo, 0.30));
    QCOMPARE(record->borderColor(), AppColors::withOpacity(indigo, 0.55));
    QCOMPARE(record->contentColor(), AppColors::white());
    // In the wide row the record button keeps its own width; in the compact one, checked below, it
    // stretches.
    QVERIFY(!record->expands());
    auto* original = wide.overlay->findChild<ShadowActionButton*>(QStringLiteral("shadowing-original"));
    QCOMPARE(original->fillColor(), AppColors::withOpacity(AppColors::white(), 0.10));
    QCOMPARE(original->borderColor(), AppColors::withOpacity(AppColors::white(), 0.18));
    QCOMPARE(original->contentColor(), AppColors::withOpacity(AppColors::white(), 0.88));

    // The voice is playing here, which makes its button the selected one, and there is no previous
    // line, which makes Prev inert. Both looks are checked on this one panel.
    Panel compact(500, ShadowingPhase::review, QStringLiteral("Hi"), 1, true, true, false);
    auto* compactRecord = compact.overlay->findChild<ShadowActionButton*>(QStringLiteral("shadowing-record"));
    QVERIFY(compactRecord->expands());
    auto* voice = compact.overlay->findChild<ShadowIconButton*>(QStringLiteral("shadowing-voice"));
    QCOMPARE(voice->size(), QSize(44, 44));
    QCOMPARE(voice->iconSize(), 21);
    QCOMPARE(voice->fillColor(), AppColors::withOpacity(indigo, 0.28));
    QCOMPARE(voice->borderColor(), AppColors::withOpacity(indigo, 0.55));
    // The record button takes the room the icon buttons leave.
    const int icons = 4 * 44 + 4 * 8;
    // Five controls stand in the row: four icon buttons of 44 px and four gaps of 8 px make 208
    // px. The overlay is 476 px wide in this window, so at most 268 px remain before the layout's
    // margins are taken off.
    QCOMPARE(compactRecord->width(), compact.overlay->contentsRect().width() - icons -
                                         compact.overlay->layout()->contentsMargins().left() -
                                         compact.overlay->layout()->contentsMargins().right());
    auto* previous = compact.overlay->findChild<ShadowIconButton*>(QStringLiteral("shadowing-prev"));
    // An inert button still has its tooltip.
    QVERIFY(!previous->isActionable());
    QCOMPARE(ModernTooltip::of(previous)->message(), QStringLiteral("Previous sentence"));

    Panel recording(900, ShadowingPhase::recording, QStringLiteral("Hi"), 1, false, false, true);
    auto* stop = recording.overlay->findChild<ShadowIconButton*>(QStringLiteral("shadowing-stop"));
    QCOMPARE(stop->size(), QSize(40, 40));
    QCOMPARE(stop->iconSize(), 20);
    auto* dot = recording.overlay->findChild<PulsingRecDot*>();
    QCOMPARE(dot->size(), QSize(12, 12));
    QVariantAnimation* pulse = dot->_controller();
    QCOMPARE(pulse->state(), QAbstractAnimation::Running);
    // The value goes from 0.25 up to 1.0 at the halfway point, so one loop holds both the way up
    // and the way back, and the duration is twice 900 ms. A loop count of -1 repeats without end.
    QCOMPARE(pulse->keyValueAt(0.0).toDouble(), 0.25);
    QCOMPARE(pulse->keyValueAt(0.5).toDouble(), 1.0);
    QCOMPARE(pulse->duration(), 1800);  // 900 ms each way
    QCOMPARE(pulse->loopCount(), -1);
    // A QPointer becomes null when its object is destroyed, so it can be asked after the delete,
    // when the raw pointer may no longer be used. Deleting the dot also takes it out of its
    // parent, so the panel does not delete it again.
    QPointer<QVariantAnimation> alive(pulse);
    delete dot;
    QVERIFY2(!alive, "the animation goes with the dot");
  }

  // Presses reach the callbacks; an inert button calls nothing.
  void presses() {
    // With a take kept and a previous line, all five buttons of the row exist and work.
    Panel wide(900, ShadowingPhase::review, QStringLiteral("Hi"), 1, true, false, true);
    for (const char* name :
         {"shadowing-prev", "shadowing-record", "shadowing-voice", "shadowing-original", "shadowing-next"}) {
      // Looked up as QAbstractButton, the common base, so that one loop serves them all by object
      // name.
      QTest::mouseClick(wide.overlay->findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    QTest::mouseClick(wide.overlay->findChild<IconButton*>(QStringLiteral("shadowing-exit")), Qt::LeftButton);
    // Comparing the whole list shows that each press called its own callback once, and in the
    // order of the clicks.
    QCOMPARE(wide.presses.log,
             (QStringList{QStringLiteral("previous"), QStringLiteral("record"), QStringLiteral("voice"),
                          QStringLiteral("original"), QStringLiteral("next"), QStringLiteral("exit")}));

    Panel compact(500, ShadowingPhase::review, QStringLiteral("Hi"), 1, false, false, false);
    // The inert button is pressed first and the exit button after it. A log with just "exit" then
    // shows both that the first press called nothing and that the panel does react to presses.
    QTest::mouseClick(compact.overlay->findChild<QAbstractButton*>(QStringLiteral("shadowing-prev")),
                      Qt::LeftButton);
    QTest::mouseClick(compact.overlay->findChild<QAbstractButton*>(QStringLiteral("shadowing-exit")),
                      Qt::LeftButton);
    QCOMPARE(compact.presses.log, QStringList{QStringLiteral("exit")});

    // While recording, the stop button has a callback of its own, separate from the voice button
    // that can also stop something.
    Panel recording(500, ShadowingPhase::recording, QStringLiteral("Hi"), 1, false, false, true);
    QTest::mouseClick(recording.overlay->findChild<QAbstractButton*>(QStringLiteral("shadowing-stop")),
                      Qt::LeftButton);
    QCOMPARE(recording.presses.log, QStringList{QStringLiteral("stop")});
  }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it;
// without that its slots and meta-object would be undefined.
QTEST_MAIN(TestShadowingOverlay)
#include "tst_shadowing_overlay.moc"
