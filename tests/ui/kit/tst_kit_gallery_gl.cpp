// Renders every piece of the kit into PNG files (see galleryDir()) so that
// the look can be checked by eye, and checks that each one draws.

#include "support/core/await.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/character_counter.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/styled_widgets.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Builds small pages of widgets, puts them in a KitWindow and saves a picture of the window once
// it is on screen. The tests follow one order: create the window, fill a page, hand it over with
// setPage, wait in showAndWait, then call saveScreenshot. Tests with focus, dialogs, toasts or
// tooltips set up that state after the window is shown and check it before taking the picture. The
// dialog and toast tests read their cases from the matching _data slot and share one sample page
// as backdrop. No window is kept from one test to the next.
TextView* caption(const QString& text) { return new TextView(text, TextStyles::smallLabel()); }

// A page that looks like a screen, so that glass surfaces have something to blur.
QWidget* samplePage() {
  // The page is created without a parent, and the callers pass it to a window at once. Widgets
  // added to its grid become children of the page, because the layout is installed on it.
  auto* page = new QWidget();
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(32, 32, 32, 32);
  grid->setSpacing(16);
  // The title spans four columns, the same number the cards below are laid out in, so both numbers
  // must change together.
  grid->addWidget(new TextView(QStringLiteral("Library"), TextStyles::displaySmall()), 0, 0, 1, 4);
  const QList<QColor> colours = {AppColors::primary(), AppColors::accent(), AppColors::success(),
                                 AppColors::warning(), AppColors::info(),   AppColors::error()};
  // Eight cards share six colours, so the modulo wraps: card 6 takes primary again and card 7
  // takes accent. Without it the last two would index past the end of the list.
  for (int i = 0; i < 8; ++i) {
    BoxDecoration d = AppTheme::themeCardDecoration();
    // Only the gradient of the theme's card decoration is replaced. It runs from the card's colour
    // at 0.55 opacity to the plain surface colour, which gives the backdrop visible colour
    // changes.
    d.gradient = LinearGradientSpec{
        {-1, -1},
        {1, 1},
        {{0.0, AppColors::withOpacity(colours[i % colours.size()], 0.55)}, {1.0, AppColors::surface()}}};
    auto* card = new DecoratedBox(d);
    card->setMinimumSize(200, 150);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    // The stretch comes before the two texts, so spare height collects above them and they sit at
    // the bottom of the card.
    layout->addStretch();
    layout->addWidget(new TextView(QStringLiteral("Video %1").arg(i + 1), TextStyles::titleLarge()));
    // Adding 10 keeps the seconds at two digits: the cards read 12:10 to 12:17.
    layout->addWidget(new TextView(QStringLiteral("12:%1 min").arg(10 + i), TextStyles::bodySmall()));
    // Row 0 holds the title, so cards start at row 1. For i = 5 this gives row 1 + 5 / 4 = 2 and
    // column 5 % 4 = 1.
    grid->addWidget(card, 1 + i / 4, i % 4);
  }
  return page;
}

}  // namespace

// Qt Test runs the private slots as tests in the order they are declared. Names ending in _data
// are not tests themselves: they supply the rows for the slot with the same base name, which then
// runs once per row.
class KitGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this slot once before the other tests, so the kit theme is in place before a
  // test builds its first widget or reads a style.
  void initTestCase() { applyKitTheme(); }

  void typography() {
    KitWindow window(QSize(900, 860));
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 24, 32, 24);
    const QList<QPair<QString, TextStyle>> roles = {
        {"Display large", TextStyles::displayLarge()},
        {"Display medium", TextStyles::displayMedium()},
        {"Display small", TextStyles::displaySmall()},
        {"Headline large", TextStyles::headlineLarge()},
        {"Headline medium", TextStyles::headlineMedium()},
        {"Headline small", TextStyles::headlineSmall()},
        {"Title large", TextStyles::titleLarge()},
        {"Title medium", TextStyles::titleMedium()},
        {"Title small", TextStyles::titleSmall()},
        {"Body large", TextStyles::bodyLarge()},
        {"Body medium", TextStyles::bodyMedium()},
        {"Body small", TextStyles::bodySmall()},
        {"Label large", TextStyles::labelLarge()},
        {"Label medium", TextStyles::labelMedium()},
        {"Label small", TextStyles::labelSmall()},
        {"Heading style", TextStyles::heading()},
        {"Caption style", TextStyles::caption()},
        {"Small label style", TextStyles::smallLabel()},
        {"Body style", TextStyles::body()},
        {"Body style, error", TextStyles::body().error()},
        {"Small label, bold primary", TextStyles::smallLabel().bold().primary()}};
    // The name of the role is part of the line drawn in that role, so a line in the picture can be
    // matched to its style. The dash and digits show glyphs beyond plain letters.
    for (const auto& [name, style] : roles) column->addWidget(new TextView(name + " — Quorvane 0123", style));
    // Takes up the height left under the last line, so that the lines are not spread over the
    // window.
    column->addStretch();
    window.setPage(page);
    // QVERIFY returns from the test when it fails, so no picture is saved of a window that did not
    // come up.
    QVERIFY(window.showAndWait());
    QVERIFY(saveScreenshot(&window, QStringLiteral("typography.png")));
  }

  void buttons() {
    KitWindow window(QSize(900, 560));
    auto* page = new QWidget();
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(32, 32, 32, 32);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    // One grid row is built per style, with its name in column 0 and its states in columns 1 to 4.
    // Another style needs just an entry here, since the row counter moves the later rows down.
    const QList<QPair<QString, ButtonStyle>> styles = {{"primary", AppTheme::primaryButtonStyle()},
                                                       {"secondary", AppTheme::secondaryButtonStyle()},
                                                       {"text", AppTheme::textButtonStyle()},
                                                       {"auth", AppTheme::authButtonStyle()}};
    grid->addWidget(caption("enabled"), 0, 1);
    grid->addWidget(caption("with icon"), 0, 2);
    grid->addWidget(caption("disabled"), 0, 3);
    grid->addWidget(caption("loading"), 0, 4);
    // Row 0 is taken by the column captions. After the four styles the counter stands at 5, which
    // becomes the destructive row.
    int row = 1;
    for (const auto& [name, style] : styles) {
      grid->addWidget(caption(name), row, 0);
      grid->addWidget(new StyledButton(style, QStringLiteral("Continue")), row, 1);
      auto* withIcon = new StyledButton(style, QStringLiteral("Save"));
      withIcon->setIconName(QStringLiteral("check"), 18);
      grid->addWidget(withIcon, row, 2);
      auto* disabled = new StyledButton(style, QStringLiteral("Continue"));
      // The disabled and loading looks are set on separate buttons made from the same style, so a
      // row can be compared across its columns with only the state differing.
      disabled->setEnabled(false);
      grid->addWidget(disabled, row, 3);
      auto* loading = new StyledButton(style, QStringLiteral("Saving"));
      loading->setLoading(true);
      grid->addWidget(loading, row, 4);
      ++row;
    }
    grid->addWidget(caption("destructive"), row, 0);
    // The destructive buttons are ordinary styles with one colour swapped: the filled one takes
    // the error colour as its background, the text one as its foreground.
    grid->addWidget(new StyledButton(AppTheme::primaryButtonStyle().withBackground(AppColors::error()),
                                     QStringLiteral("Delete")),
                    row, 1);
    grid->addWidget(new StyledButton(AppTheme::textButtonStyle().withForeground(AppColors::error()),
                                     QStringLiteral("Remove")),
                    row, 2);
    ++row;
    grid->addWidget(caption("AppButton"), row, 0);
    // Spans columns 1 and 2, and the loading one below spans 3 and 4, so both get the same number
    // of columns.
    grid->addWidget(new AppButton(QStringLiteral("Sign in")), row, 1, 1, 2);
    auto* loadingApp = new AppButton(QStringLiteral("Sign in"));
    loadingApp->setLoading(true);
    grid->addWidget(loadingApp, row, 3, 1, 2);
    ++row;
    grid->addWidget(caption("with icon"), row, 0);
    // The label is longer than the two columns are meant to hold, so the picture shows how the
    // button deals with text that does not fit beside an icon.
    grid->addWidget(new AppButton(QStringLiteral("Continue with a very long label that does not fit"),
                                  QStringLiteral("arrow_back")),
                    row, 1, 1, 2);
    // The icon buttons and the logo get a row layout of their own inside one grid cell range. Its
    // closing stretch keeps them together on the left instead of spaced out.
    auto* iconRow = new QHBoxLayout();
    iconRow->addWidget(new IconButton(QStringLiteral("close"), QStringLiteral("Close")));
    iconRow->addWidget(new IconButton(QStringLiteral("search"), QStringLiteral("Search")));
    iconRow->addWidget(new AppLogo());
    iconRow->addStretch();
    grid->addLayout(iconRow, row, 3, 1, 2);
    // The counter was not raised after the last row, so row + 1 is the first empty one. It takes
    // the spare height and the rows above stay compact.
    grid->setRowStretch(row + 1, 1);
    window.setPage(page);
    QVERIFY(window.showAndWait());
    QVERIFY(saveScreenshot(&window, QStringLiteral("buttons.png")));
  }

  void fields() {
    KitWindow window(QSize(900, 720));
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(20);
    // Options are passed with designated initializers, which C++ accepts only in the order the
    // members are declared. Members left out keep their defaults. This field stays empty and
    // unfocused as the counterpart to the next one.
    auto* empty =
        new TextBar({.label = QStringLiteral("Title"), .maxLength = 100, .hint = QStringLiteral("Name it")});
    column->addWidget(empty);
    auto* focused = new TextBar({.label = QStringLiteral("Deck name"), .maxLength = 30});
    // The text is 26 characters long against a limit of 30, so the counter shows a field that is
    // nearly full.
    focused->setText(QStringLiteral("Everyday phrases for trave"));
    column->addWidget(focused);
    auto* invalid = new TextBar({.label = QStringLiteral("Front"),
                                 .maxLength = 100,
                                 .validator = [](const QString& v) -> std::optional<QString> {
                                   // The text is trimmed first, so a field with nothing but spaces
                                   // fails as well. A returned string is the error message, and
                                   // nullopt means the value is accepted.
                                   if (v.trimmed().isEmpty())
                                     return QStringLiteral("Please enter the front text");
                                   return std::nullopt;
                                 }});
    column->addWidget(invalid);
    auto* multi = new TextBar({.label = QStringLiteral("Description"),
                               .maxLength = 1000,
                               .hint = QStringLiteral("What is this collection about?"),
                               .minLines = 3,
                               .maxLines = 5,
                               .alignLabelWithHint = true});
    multi->setText(
        QStringLiteral("Short clips from films with everyday dialogue.\nGood for listening practice."));
    column->addWidget(multi);
    auto* withIcon =
        new AppTextField({.label = QStringLiteral("Email"), .leadingIcon = QStringLiteral("search")});
    // The error is set directly here, without a validator, so the picture holds both ways for a
    // field to get one.
    withIcon->setErrorText(QStringLiteral("This email is already registered."));
    column->addWidget(withIcon);
    column->addWidget(
        new AppErrorContainer(QStringLiteral("Invalid credentials. Please check your email and password.")));
    auto* counters = new QHBoxLayout();
    // The pairs are current length and maximum: part full, 80 of 100, exactly full, and a count of
    // 3 with a maximum of 0.
    for (auto [c, m] : {std::pair{45, 100}, std::pair{80, 100}, std::pair{100, 100}, std::pair{3, 0}}) {
      auto* counter = new CharacterCounter(c, m);
      // Fixing the counter at its own size hint keeps the row layout from resizing it.
      counter->setFixedSize(counter->sizeHint());
      counters->addWidget(counter);
    }
    counters->addStretch();
    column->addLayout(counters);
    column->addStretch();
    window.setPage(page);
    QVERIFY(window.showAndWait());
    // The field was never given text, so its validator returns the message and validate must
    // report false. Calling it before the screenshot also puts the field through validation before
    // it is drawn.
    QVERIFY(!AppForm::validate(invalid));
    focused->editor()->setFocus();
    // QTRY_COMPARE keeps processing events and checks again until the value matches or its time
    // runs out. The picture is therefore taken only once the focused field's counter is fully
    // visible and the empty field's label is in its resting place.
    QTRY_COMPARE(focused->counterOpacity(), 1.0);
    QTRY_COMPARE(empty->field()->labelFloatProgress(), 0.0);
    QVERIFY(saveScreenshot(&window, QStringLiteral("fields.png")));
  }

  void rightToLeft() {
    KitWindow window(QSize(900, 420));
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    auto* persian = new TextView(
        QStringLiteral(
            "زبان را از ویدیو یاد بگیرید و واژه‌ها را ذخیره کنید."),
        TextStyles::headlineMedium().withRtlFace());
    column->addWidget(persian);
    column->addWidget(
        new TextView(QStringLiteral("تعلم اللغة من الفيديو"), TextStyles::bodyLarge().withRtlFace()));
    column->addWidget(
        new TextView(QStringLiteral("ویڈیو سے زبان سیکھیں"), TextStyles::bodyLarge().withRtlFace()));
    // This line starts with Latin text and has a single Persian word inside it. It uses the plain
    // body style without the right-to-left face, unlike the views above.
    column->addWidget(new TextView(QStringLiteral("Mixed: the word «کتاب» means book."), TextStyles::body()));
    auto* field = new AppTextField({.label = QStringLiteral("Translation")});
    field->setText(QStringLiteral("سلام دنیا"));
    column->addWidget(field);
    column->addStretch();
    window.setPage(page);
    QVERIFY(window.showAndWait());
    // The direction is checked on the first view only; the other lines and the field are there to
    // be judged in the picture.
    QCOMPARE(persian->effectiveTextDirection(), Qt::RightToLeft);
    QVERIFY(saveScreenshot(&window, QStringLiteral("rtl.png")));
  }

  void dialogs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("windowWidth");
    // The name column does two jobs: it is the file to write, and dialogs() compares it to choose
    // the content and mode. Renaming a file here means changing those comparisons too. The form
    // and compact rows build the same dialog and differ only in window width, 1280 against 800.
    QTest::newRow("form") << "dialog_form.png" << 1280;
    QTest::newRow("confirm") << "dialog_confirm.png" << 1280;
    QTest::newRow("compact") << "dialog_compact.png" << 800;
    QTest::newRow("fullscreen") << "dialog_fullscreen.png" << 1280;
  }

  void dialogs() {
    QFETCH(QString, name);
    QFETCH(int, windowWidth);
    KitWindow window(QSize(windowWidth, 800));
    window.setPage(samplePage());
    QVERIFY(window.showAndWait());

    AppDialog* dialog = nullptr;
    // Only the confirm row takes this branch. The other three share the form in the else branch,
    // where fullscreen changes just the mode.
    if (name == "dialog_confirm.png") {
      dialog = new AppDialog(
          {.title = QStringLiteral("Delete video?"),
           .subtitle = QStringLiteral("This cannot be undone"),
           .icon = QStringLiteral("close"),
           .child = new TextView(QStringLiteral("\"Episode 1\" and its saved words will be removed "
                                                "from your library."),
                                 TextStyles::body()),
           .actions = {{.label = QStringLiteral("Cancel"), .onPressed = [] {}},
                       {.key = QStringLiteral("confirm-delete"),
                        .label = QStringLiteral("Delete"),
                        .icon = QStringLiteral("close"),
                        .onPressed = [] {},
                        .isPrimary = true,
                        .isDestructive = true}},
           .dismissible = true,
           .width = 420});
    } else {
      auto* body = new QWidget();
      auto* column = new QVBoxLayout(body);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(16);
      column->addWidget(new TextView(QStringLiteral("Give the collection a title and a short description. "
                                                    "Learners see both when they discover it."),
                                     TextStyles::body()));
      auto* title = new TextBar({.label = QStringLiteral("Title"), .maxLength = 100, .autofocus = true});
      title->setText(QStringLiteral("Everyday Spanish"));
      column->addWidget(title);
      column->addWidget(new TextBar({.label = QStringLiteral("Description"),
                                     .maxLength = 1000,
                                     .minLines = 3,
                                     .maxLines = 3,
                                     .alignLabelWithHint = true}));
      dialog = new AppDialog(
          {.title = QStringLiteral("New collection"),
           .subtitle = QStringLiteral("Creator Studio"),
           .icon = QStringLiteral("video_library"),
           .child = body,
           .actions = {{.label = QStringLiteral("Select from Local File"),
                        .icon = QStringLiteral("search"),
                        .onPressed = [] {},
                        .isLeading = true},
                       {.label = QStringLiteral("Skip"), .onPressed = [] {}},
                       {.key = QStringLiteral("save"),
                        .label = QStringLiteral("Save"),
                        .onPressed = [] {},
                        .isPrimary = true,
                        .isLoading = false}},
           .errorText = QStringLiteral("Title must be at most 100 characters."),
           .mode = name == "dialog_fullscreen.png" ? AppDialogMode::fullScreen : AppDialogMode::autoMode,
           .dismissible = true,
           .scrollable = true,
           .width = 560});
    }
    // The returned task stands for the open dialog and has to be kept until the end, where its
    // outcome is checked.
    auto task = showAppDialogRaw(window.page(), dialog);
    // Waits for the overlays to settle first, so that the picture does not catch the dialog part
    // way through opening.
    QVERIFY(waitForOverlaysIdle(window.host()));
    QVERIFY(saveScreenshot(&window, name));
    QVERIFY(closeAppDialog(dialog));
    // The task is awaited only after the close, as nothing else in the test ends the dialog. It is
    // moved in, so it must not be used afterwards.
    auto outcome = awaitTask(std::move(task));
    QVERIFY(outcome.ok());
  }

  void toasts_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<int>("windowWidth");
    // The enum is stored as int because a column's type must match exactly what is streamed into
    // it, and int needs no metatype declaration. toasts() casts it back.
    QTest::newRow("success") << int(GlassNotificationType::success) << "Collection saved" << false << 1280;
    QTest::newRow("error")
        << int(GlassNotificationType::error)
        << "Failed to load data: Connection timeout. Please check your internet connection." << false << 1280;
    QTest::newRow("warning") << int(GlassNotificationType::warning) << "Workspace folder is not set" << true
                             << 1280;
    QTest::newRow("info") << int(GlassNotificationType::info) << "Copied to clipboard" << false << 1280;
    QTest::newRow("narrow") << int(GlassNotificationType::info) << "Shown in a narrow window" << false << 500;
  }

  void toasts() {
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(bool, withAction);
    QFETCH(int, windowWidth);
    KitWindow window(QSize(windowWidth, 480));
    window.setPage(samplePage());
    QVERIFY(window.showAndWait());
    GlassNotificationOptions options{.type = GlassNotificationType(type),
                                     .duration = std::chrono::milliseconds(0)};
    // Of the rows above only the warning one sets the flag, so the other pictures show a toast
    // without an action button.
    if (withAction) {
      options.actionLabel = QStringLiteral("Open settings");
      options.onAction = [] {};
    }
    GlassNotification::show(window.page(), message, options);
    // Checked right after show, before waiting, so a toast that was never created fails here and
    // not as an empty picture.
    QVERIFY(GlassNotification::current());
    QVERIFY(waitForOverlaysIdle(window.host()));
    // The file is named after the row's tag, so the narrow row writes toast_narrow.png. Tags must
    // stay unique or one picture would replace another.
    QVERIFY(saveScreenshot(&window, QStringLiteral("toast_%1.png").arg(QTest::currentDataTag())));
  }

  void tooltip() {
    KitWindow window(QSize(600, 240));
    auto* page = new QWidget();
    auto* row = new QHBoxLayout(page);
    auto* button = new IconButton(QStringLiteral("close"), QStringLiteral("Restore Down"));
    // The stretch pushes the button to the right edge and the alignment holds it at the top, so
    // the bubble has to be placed next to a window corner.
    row->addStretch();
    row->addWidget(button, 0, Qt::AlignTop);
    window.setPage(page);
    QVERIFY(window.showAndWait());
    // Shows the tooltip directly, so the test needs no mouse movement and no hover delay. The
    // bubble must exist straight after the call.
    ModernTooltip::of(button)->showNow();
    QVERIFY(ModernTooltip::of(button)->bubble());
    QVERIFY(saveScreenshot(&window, QStringLiteral("tooltip.png")));
  }
};

// Provides main() with an application object, which widgets need before they can be created. The
// .moc include below is required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(KitGallery)
#include "tst_kit_gallery_gl.moc"
