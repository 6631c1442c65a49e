/*
 * Builds the dialogs of the decks and labels tab and turns the way each one closes into an
 * optional answer. `over` ties them to one parent widget as the callbacks of a DecksLabelsDialogs;
 * a callback builds its dialog, shows it and suspends until it has closed. The deck and label
 * forms write their input into a shared slot from the save action and close with true, and
 * savedResult reads the slot after that true. The checklists edit a shared list of ids while they
 * are open and hand it back when saved, while the typed-name confirmation answers with the alert's
 * own value. No service is called here: the caller gets plain values and decides what to send.
 */
#include "ui/settings/settings_dialogs.h"

#include "core/base/dialog_task.h"
#include "core/settings/label_color_text.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/language_dropdown.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/settings/settings_widgets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The form dialogs take this width as it is; the typed-name alert passes it through dialogWidth
// with its parent widget first, as the checklists do with theirs.
constexpr double kDialogWidth = 440;
constexpr double kChecklistWidth = 480;
// A name longer than this is cut with an ellipsis in the deck choice's menu.
constexpr int kChoiceTextWidth = 340;

// The cut is measured in pixels of `font`, not in characters. It touches only the text on show:
// the entry keeps the deck id as its value, so two long names that look alike once cut still
// choose different decks.
QString choiceText(const QString& name, const QFont& font) {
  return QFontMetrics(font).elidedText(name, Qt::ElideRight, kChoiceTextWidth);
}

// Hands back the form and, through `column`, the layout to fill, so `column` must not be null. The
// form is made without a parent; the caller gives it to the dialog as its child.
QWidget* formColumn(QVBoxLayout** column) {
  auto* form = new QWidget;
  *column = new QVBoxLayout(form);
  (*column)->setContentsMargins(0, 4, 0, 0);
  (*column)->setSpacing(16);
  return form;
}

// The one-line name field of a dialog, focused at once, checked on save.
TextBar* nameBar(const QString& label, const QString& whenEmpty, const QString& viewId) {
  // `whenEmpty` is captured by value because the validator runs on save, when the reference passed
  // to this call may be gone.
  return new TextBar({.label = label,
                      .maxLength = 100,
                      .autofocus = true,
                      .validator = [whenEmpty](const QString& text) -> std::optional<QString> {
                        // Blanks alone count as empty. The save actions trim the same way, so a
                        // name that passes here is still not empty in the result.
                        if (text.trimmed().isEmpty()) return whenEmpty;
                        return std::nullopt;
                      },
                      .viewId = viewId});
}

// The dialog's result once it closed through its save action; none otherwise.
template <typename R>
DialogTask<std::optional<R>> savedResult(QWidget* context, AppDialog* dialog,
                                         std::shared_ptr<std::optional<R>> result) {
  // The dialog itself closes with a plain bool; the input travels beside it in `result`. The
  // coroutine holds its own share of the slot, so it can be read after the dialog's widgets are
  // gone.
  auto shown = showAppDialog<bool>(context, dialog);
  const std::optional<bool> closed = co_await shown;
  // Only an explicit true counts: a close without a value and a close with false both answer none,
  // and the slot is left unread.
  if (!closed.value_or(false)) co_return std::nullopt;
  // The save action fills the slot before it closes with true, so a value is there at this point.
  co_return *result;
}

// Closes without a value, unlike the save actions, which pass true; savedResult therefore answers
// none.
AppDialogAction cancelAction(AppDialog* dialog) {
  return {.key = QStringLiteral("cancel"), .label = QStringLiteral("Cancel"), .onPressed = [dialog] {
            closeAppDialog(dialog);
          }};
}

// The 12 swatches with the chosen colour marked; a tap chooses.
QWidget* swatchGrid(const QList<quint32>& palette, std::shared_ptr<quint32> chosen) {
  // `chosen` must hold the starting colour already, as the first mark is set from it. A colour
  // that is not in the palette marks no swatch and stays chosen until one is tapped, so editing
  // such a label without touching the grid keeps its colour.
  auto* grid = new QWidget;
  grid->setObjectName(QStringLiteral("label-color-grid"));
  auto* flow = new FlowLayout(grid, 12, 12);
  flow->setContentsMargins(0, 0, 0, 0);
  // Shared rather than copied into the handlers: the handler of the first swatch is connected
  // before the later ones exist, yet must reach them to clear their marks. The list only points at
  // the swatches and does not own them.
  auto swatches = std::make_shared<QList<ColorSwatch*>>();
  for (quint32 color : palette) {
    auto* swatch = new ColorSwatch(color);
    swatch->setMarked(color == *chosen);
    flow->addWidget(swatch);
    swatches->append(swatch);
    QObject::connect(swatch, &HoverClickWidget::clicked, grid, [swatches, chosen, color] {
      *chosen = color;
      // One pass marks the tapped colour and unmarks the former one, so the former choice need not
      // be remembered.
      for (ColorSwatch* s : *swatches) s->setMarked(s->color() == color);
    });
  }
  return grid;
}

// `locked` adds a lock icon to the row and changes nothing else here.
struct ChecklistRow {
  QString id;
  QString title;
  bool locked = false;
};

// One row per entry, ticked while the set holds its id.
QWidget* checklist(const QList<ChecklistRow>& rows, const QString& idPrefix,
                   std::shared_ptr<QStringList> set) {
  // An id in the set without a row of its own is left alone. With "a" and "x" ticked at first and
  // rows only for "a" and "b", unticking "a" and ticking "b" leaves "x", "b".
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("connection-checklist"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  for (const ChecklistRow& entry : rows) {
    auto* row = new CheckRow(entry.title, entry.locked, set->contains(entry.id));
    // The prefix carries the id of the other side, so a row's name tells the pair: deck "d1" and
    // label "l2" give "deck-d1-label-l2".
    row->setObjectName(idPrefix + entry.id);
    // A tick goes to the end of the set; an untick takes the id out.
    QObject::connect(row, &CheckRow::toggled, list, [set, id = entry.id](bool on) {
      // Taking the id out before a tick as well keeps it from standing in the set twice. From "a",
      // "b", an untick and a new tick of "a" give "b", "a", so the order can change though the
      // choice did not.
      set->removeAll(id);
      if (on) set->append(id);
    });
    column->addWidget(row);
  }
  return list;
}

// A name of any length keeps the title to two lines, cut with an ellipsis.
void limitTitle(AlertDialog* dialog) {
  // The title is looked up by object name among the dialog's children, so this must run after the
  // dialog is built; when no such view is found, nothing happens.
  if (auto* title = dialog->findChild<TextView*>(QStringLiteral("alert-dialog-title"))) title->setMaxLines(2);
}

// The parameters are taken by value because the coroutine suspends while the dialog is open, and
// references could dangle by then.
DialogTask<std::optional<QStringList>> showChecklist(QWidget* context, QString title,
                                                     QList<ChecklistRow> rows, QString idPrefix,
                                                     QString whenEmpty, QString saveKey, QStringList ticked) {
  // A copy, so the ticks the caller passed stay as they were and can be compared with the answer.
  auto set = std::make_shared<QStringList>(ticked);
  QWidget* content = nullptr;
  // Without rows the message takes the place of the list, but "Save connections" is still there:
  // pressing it returns the first ticks unchanged.
  if (rows.isEmpty())
    content = new TextView(whenEmpty, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  else
    content = checklist(rows, idPrefix, set);
  auto* dialog = new AlertDialog(
      {.title = title,
       .content = content,
       .actions =
           {{.key = QStringLiteral("cancel"), .label = QStringLiteral("Cancel")},
            {.key = saveKey, .label = QStringLiteral("Save connections"), .value = true, .isPrimary = true}},
       .contentWidth = int(dialogWidth(context, kChecklistWidth))});
  limitTitle(dialog);
  auto shown = showAlertDialog(context, dialog);
  const QVariant answer = co_await shown;
  // An invalid QVariant converts to false, so cancelling and dismissing end alike here, unlike in
  // _confirmDestructive.
  if (!answer.toBool()) co_return std::nullopt;
  co_return *set;
}

}  // namespace

// ---- Swatches and checklist rows

ColorSwatch::ColorSwatch(quint32 argb, QWidget* parent) : HoverClickWidget(parent), m_color(argb) {
  setObjectName(LabelColorText::swatchName(argb));
  setFixedSize(40, 40);
  setCursor(Qt::PointingHandCursor);
  // Half of the 40 px side, so the focus ring follows the circle.
  setFocusRingRadius(20);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_check = new IconView(QStringLiteral("check"), AppColors::white(), 22);
  layout->addWidget(m_check, 0, Qt::AlignCenter);
  m_check->hide();
}

// The mark has two parts: the check icon is a child widget and is shown or hidden, while the ring
// is drawn in paintEvent and needs the update.
void ColorSwatch::setMarked(bool marked) {
  m_marked = marked;
  m_check->setVisible(marked);
  update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // fromRgba keeps the alpha byte of 0xAARRGGBB; the QColor constructor taking a QRgb would ignore
  // it.
  painter.setBrush(QColor::fromRgba(m_color));
  painter.drawEllipse(QRectF(rect()));
  if (m_marked) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppColors::white(), 3));
    // The pen is centred on the line, so half its 3 px lies outside. Inset by 1.5, the ellipse is
    // 37 px wide and the ring ends exactly at the 40 px edge instead of being clipped.
    painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
  } else if (isHovered()) {
    // Reached only by an unmarked swatch: a marked one shows its ring and does not brighten under
    // the pointer.
    painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.15));
    painter.drawEllipse(QRectF(rect()));
  }
}

CheckRow::CheckRow(const QString& title, bool locked, bool checked, QWidget* parent)
    : HoverClickWidget(parent, QAccessible::CheckBox), m_checked(checked) {
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(44);
  auto* row = new QHBoxLayout(this);
  // The left margin keeps the title clear of the box, which is painted rather than laid out: it
  // spans x 14 to 34, leaving a gap of 10. Moving the box in paintEvent means changing this margin
  // too.
  row->setContentsMargins(44, 0, 12, 0);
  row->setSpacing(8);
  auto* text = new TextView(title, TextStyles::bodyLarge().withColor(AppColors::white()));
  text->setMaxLines(1);
  row->addWidget(text, 1, Qt::AlignVCenter);
  if (locked)
    row->addWidget(new IconView(QStringLiteral("lock"), AppColors::secondaryText(), 16), 0, Qt::AlignVCenter);
  // The row flips its own state before it emits, so listeners get the new state and need not ask
  // for it.
  connect(this, &HoverClickWidget::clicked, this, [this] {
    m_checked = !m_checked;
    update();
    Q_EMIT toggled(m_checked);
  });
}

void CheckRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isHovered()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::faintSurface());
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
  }
  // Centred by height: in a row of 44 px the box runs from y 12 to 32. Dividing by 2.0 keeps the
  // half pixel that an odd height would give.
  const QRectF box(14, (height() - 20) / 2.0, 20, 20);
  if (m_checked) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::primary());
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(QPen(AppColors::white(), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Offsets from the box's corner: left end, elbow, right end. With the box at (14, 12) the mark
    // runs through (18.5, 22.5), (22.5, 26.5) and (29.5, 18.5).
    const QPointF mark[] = {box.topLeft() + QPointF(4.5, 10.5), box.topLeft() + QPointF(8.5, 14.5),
                            box.topLeft() + QPointF(15.5, 6.5)};
    painter.drawPolyline(mark, 3);
  } else {
    painter.setPen(QPen(AppColors::secondaryText(), 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the 2 px pen, so the outline fills the same 20 px square as the ticked box.
    // Radius 3 plus the 1 px outside the line gives the outer radius 4 used there, and the box
    // does not change size when toggled.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
  }
}

// ---- Deck dialog

DialogTask<std::optional<DeckDialogResult>> SettingsDialogs::_showDeckDialog(QWidget* context,
                                                                             std::optional<Deck> deck) {
  // Creating and editing share one form: `deck` only sets the first texts, the title and the save
  // button's wording. The result carries no deck id, so the caller must remember which deck it
  // opened.
  QVBoxLayout* column = nullptr;
  QWidget* form = formColumn(&column);
  TextBar* name = nameBar(QStringLiteral("Deck name"), QStringLiteral("Enter a deck name"),
                          QStringLiteral("deck-name-input"));
  auto* description = new TextBar({.label = QStringLiteral("Description (optional)"),
                                   .maxLength = 2000,
                                   .minLines = 3,
                                   .maxLines = 3,
                                   .viewId = QStringLiteral("deck-description-input")});
  if (deck) {
    name->setText(deck->name);
    // A missing description shows as blank, and a blank one is saved as none, so leaving it
    // untouched keeps it missing.
    description->setText(deck->description.value_or(QString()));
  }
  column->addWidget(name);
  column->addWidget(description);
  auto* note =
      new TextView(QStringLiteral("Flashcards added directly to this deck are grouped for review. You can "
                                  "connect label hints afterwards."),
                   TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  column->addWidget(note);

  auto* dialog = new AppDialog({.title = deck ? QStringLiteral("Edit deck") : QStringLiteral("Create deck"),
                                .icon = QStringLiteral("round/style"),
                                .child = form,
                                .dismissible = true,
                                .width = kDialogWidth});
  dialog->setObjectName(QStringLiteral("deck-dialog"));
  auto result = std::make_shared<std::optional<DeckDialogResult>>();
  // The actions are set after construction because they capture the dialog they close.
  dialog->setActions({cancelAction(dialog),
                      {.key = QStringLiteral("save-deck"),
                       .label = deck ? QStringLiteral("Save") : QStringLiteral("Create"),
                       .icon = QStringLiteral("check"),
                       .onPressed =
                           [dialog, form, name, description, result] {
                             // When a field fails its check, the dialog stays open and the slot
                             // stays unfilled.
                             if (!AppForm::validate(form)) return;
                             // Trimmed before the test for empty, so a description of three spaces
                             // becomes none, not an empty string.
                             const QString text = description->text().trimmed();
                             *result = DeckDialogResult{
                                 name->text().trimmed(),
                                 text.isEmpty() ? std::nullopt : std::optional<QString>(text)};
                             // Must come after the slot is filled, and with true: without it
                             // savedResult would drop the input.
                             closeAppDialog(dialog, true);
                           },
                       .isPrimary = true}});
  auto shown = savedResult(context, dialog, result);
  co_return co_await shown;
}

// ---- Label dialog

DialogTask<std::optional<LabelDialogResult>> SettingsDialogs::_showLabelDialog(
    QWidget* context, std::optional<LabelHint> label, std::optional<QString> presetDeckId, QList<Deck> decks,
    QList<quint32> palette) {
  // An edited label starts with its own colour, a new one with the first palette entry. If the
  // given palette is empty, the first colour of LabelColorText's own is used; that fallback is
  // evaluated even when it is not needed, so the built-in palette must not be empty.
  auto chosenColor = std::make_shared<quint32>(label ? LabelColorText::_colorFromHex(label->color)
                                                     : palette.value(0, LabelColorText::palette().first()));
  std::optional<QString> chosenDeck = presetDeckId;
  // The label's first connected deck wins over the preset; one connected to "d1" and "d2" opens on
  // "d1". A label without decks keeps the preset, and with neither, nothing is chosen and saving
  // asks for a deck.
  if (label && !label->deckIds.isEmpty()) chosenDeck = label->deckIds.first();

  QVBoxLayout* column = nullptr;
  QWidget* form = formColumn(&column);
  TextBar* name = nameBar(QStringLiteral("Label name"), QStringLiteral("Enter a label name"),
                          QStringLiteral("label-name-input"));
  if (label) name->setText(label->header);
  column->addWidget(name);

  QList<DropdownEntry> entries;
  bool listed = false;
  for (const Deck& deck : decks) {
    entries.append({deck.id, choiceText(deck.name, form->font())});
    // Remembers whether the chosen deck was met in the list; it stays false when no deck is
    // chosen, which the check after the loop tests separately.
    listed = listed || (chosenDeck && deck.id == *chosenDeck);
  }
  // A deck that is not listed stays chosen under a name of its own, so that
  // saving without another choice keeps the label's connections.
  if (chosenDeck && !listed) entries.prepend({*chosenDeck, QStringLiteral("Unknown deck")});
  auto* deckChoice = new LanguageDropdown(QStringLiteral("Deck"),
                                          QStringLiteral("Labels are shown inside the deck they belong to"),
                                          QStringLiteral("round/style"), entries);
  deckChoice->setObjectName(QStringLiteral("label-deck-select"));
  if (chosenDeck) deckChoice->setValue(*chosenDeck);
  // The text handed in is ignored: the dropdown's value, a deck id, decides. "Unknown deck" passes
  // as well, since its entry carries the real id.
  deckChoice->field()->setValidator([deckChoice](const QString&) -> std::optional<QString> {
    if (deckChoice->value().isEmpty()) return QStringLiteral("Select a deck");
    return std::nullopt;
  });
  // A choice clears the "Select a deck" message at once, without waiting for the next save.
  QObject::connect(deckChoice, &LanguageDropdown::chosen, deckChoice, [deckChoice] {
    deckChoice->field()->clearValidation();
    deckChoice->refresh();
  });
  column->addWidget(deckChoice);
  column->addWidget(
      new TextView(QStringLiteral("Color"), TextStyles::titleSmall().withColor(AppColors::white())));
  // The grid and the save action share `chosenColor`, so saving reads the last tap. It has a value
  // from the start and needs no check of its own.
  column->addWidget(swatchGrid(palette, chosenColor));

  auto* dialog =
      new AppDialog({.title = label ? QStringLiteral("Edit label") : QStringLiteral("Create label"),
                     .subtitle = QStringLiteral("Choose the deck this label belongs to."),
                     .icon = QStringLiteral("label"),
                     .child = form,
                     .dismissible = true,
                     .width = kDialogWidth});
  dialog->setObjectName(QStringLiteral("label-dialog"));
  auto result = std::make_shared<std::optional<LabelDialogResult>>();
  dialog->setActions(
      {cancelAction(dialog),
       {.key = QStringLiteral("save-label"),
        .label = label ? QStringLiteral("Save") : QStringLiteral("Create"),
        .icon = QStringLiteral("check"),
        .onPressed =
            [dialog, form, name, deckChoice, chosenColor, result] {
              // The outcome is held so that the dropdown is refreshed whether the check passed or
              // failed; returning straight away would skip that for a failure.
              const bool valid = AppForm::validate(form);
              deckChoice->refresh();
              if (!valid) return;
              *result = LabelDialogResult{*chosenColor, deckChoice->value(), name->text().trimmed()};
              closeAppDialog(dialog, true);
            },
        .isPrimary = true}});
  auto shown = savedResult(context, dialog, result);
  co_return co_await shown;
}

// ---- Typed-name confirmation

DialogTask<std::optional<bool>> SettingsDialogs::_confirmDestructive(QWidget* context, QString message,
                                                                     QString title, QString name) {
  // Three outcomes are kept apart: true for "Delete", false for "Cancel" and none for a dismissal.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  auto* text = new TextView(message, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  column->addWidget(text);
  auto* field = new AppTextField(
      {.label = QStringLiteral("Type \"%1\" to confirm").arg(name), .hint = name, .autofocus = true});
  field->setObjectName(QStringLiteral("destructive-type-field"));
  column->addWidget(field);
  // "Delete" starts disabled because the field starts empty; only the handler connected below
  // enables it.
  auto* dialog = new AlertDialog(
      {.title = title,
       .content = content,
       .actions = {{.key = QStringLiteral("cancel"), .label = QStringLiteral("Cancel"), .value = false},
                   {.key = QStringLiteral("confirm-destructive"),
                    .label = QStringLiteral("Delete"),
                    .value = true,
                    .isPrimary = true,
                    .background = AppColors::error(),
                    .enabled = false}},
       .contentWidth = int(dialogWidth(context, kDialogWidth))});
  limitTitle(dialog);
  // Blanks around the name (one given by another client) are not asked for.
  const QString wanted = name.trimmed();
  // Runs on each edit, so the button goes off again as soon as the text stops matching. Case
  // counts: for a deck named " Verbs ", typing "Verbs" or "Verbs " enables it and "verbs" does
  // not.
  QObject::connect(field, &AppTextField::textChanged, dialog, [dialog, wanted](const QString& typed) {
    dialog->setActionEnabled(QStringLiteral("confirm-destructive"), typed.trimmed() == wanted);
  });
  auto shown = showAlertDialog(context, dialog);
  const QVariant answer = co_await shown;
  // "Cancel" carries an explicit false, which is a valid QVariant, so the test for validity must
  // come before toBool, which would turn a dismissal into false too.
  if (!answer.isValid()) co_return std::nullopt;
  co_return answer.toBool();
}

// ---- Connection checklists

DialogTask<std::optional<QStringList>> SettingsDialogs::chooseDeckLabels(QWidget* context, Deck deck,
                                                                         QList<LabelHint> labels,
                                                                         QStringList ticked) {
  QList<ChecklistRow> rows;
  // Rows keep the order of `labels`; system labels get the lock icon.
  for (const LabelHint& label : labels) rows.append({label.id, label.header, label.isSystem});
  auto shown = showChecklist(
      context, QStringLiteral("Labels for ") + deck.name, rows, QStringLiteral("deck-%1-label-").arg(deck.id),
      QStringLiteral("Create a label before connecting it."), QStringLiteral("save-deck-labels"), ticked);
  co_return co_await shown;
}

// The mirror of chooseDeckLabels: one label against the decks, through the same checklist. The
// answer holds deck ids, and no row is locked.
DialogTask<std::optional<QStringList>> SettingsDialogs::chooseLabelDecks(QWidget* context, LabelHint label,
                                                                         QList<Deck> decks,
                                                                         QStringList ticked) {
  QList<ChecklistRow> rows;
  for (const Deck& deck : decks) rows.append({deck.id, deck.name, false});
  auto shown = showChecklist(context, QStringLiteral("Connect ") + label.header, rows,
                             QStringLiteral("label-%1-deck-").arg(label.id),
                             QStringLiteral("Create a deck before connecting labels."),
                             QStringLiteral("save-label-connections"), ticked);
  co_return co_await shown;
}

DecksLabelsDialogs SettingsDialogs::over(QWidget* context) {
  ensureSettingsIcons();
  // The callbacks may be kept longer than the widget lives. The QPointer turns null when the
  // widget is destroyed, so a late call passes a null parent instead of a dangling one.
  QPointer<QWidget> where(context);
  DecksLabelsDialogs d;
  // The widget is looked up at each call, not when `over` runs. The lambda only returns the task
  // and is no coroutine itself: what the dialog needs while suspended lives in the parameters of
  // the function it calls, so the values are moved there. The other callbacks work the same way.
  d.showDeckDialog = [where](std::optional<Deck> deck) {
    return _showDeckDialog(where.data(), std::move(deck));
  };
  d.showLabelDialog = [where](std::optional<LabelHint> label, std::optional<QString> preset,
                              QList<Deck> decks, QList<quint32> palette) {
    return _showLabelDialog(where.data(), std::move(label), std::move(preset), std::move(decks),
                            std::move(palette));
  };
  d.confirmDestructive = [where](QString message, QString title, QString name) {
    return _confirmDestructive(where.data(), std::move(message), std::move(title), std::move(name));
  };
  d.chooseDeckLabels = [where](Deck deck, QList<LabelHint> labels, QStringList ticked) {
    return chooseDeckLabels(where.data(), std::move(deck), std::move(labels), std::move(ticked));
  };
  d.chooseLabelDecks = [where](LabelHint label, QList<Deck> decks, QStringList ticked) {
    return chooseLabelDecks(where.data(), std::move(label), std::move(decks), std::move(ticked));
  };
  return d;
}
