/*
 * Text field in which a box paints the fill, outline, label and hint behind a see-through Qt
 * editor. The field keeps the state (focus, errors, label progress) and the box reads it while
 * painting, so changes to it ask the box for a repaint. The constructor picks a single-line or a
 * multi-line editor, and editor() and text() hide which one it is. Changes of the text go through
 * onTextChanged(), which applies the length limit before it fits the height and tells listeners.
 * The AppForm functions at the end work on the fields found under a widget.
 */
#include "ui/kit/form_fields.h"

#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// What an edit that would take the text past `allowed` leaves: the text
// around the edit stays as it was and the inserted part keeps what fits.
// Never half of a pair: it would reach the service as broken text.
struct KeptEdit {
  QString text;
  int cursor = 0;  // where the kept insertion ends
};

// Strips the start and the end that both texts share; what remains in the middle of the new text
// is the insertion, and it is cut from its end. Example: "abcd" becomes "abXYZcd" with 5 allowed.
// Head and tail are 2, the insertion is 3, and 3 - (7 - 5) = 1 unit is kept, giving "abXcd" with
// the cursor at 3.
KeptEdit keepWithin(const QString& before, const QString& after, qsizetype allowed) {
  const qsizetype shortest = std::min(before.size(), after.size());
  qsizetype head = 0;
  while (head < shortest && before[head] == after[head]) ++head;
  // The tail may not reach into the head, or repeated letters would be counted twice: from "aa" to
  // "aaa" the head is 2 and the tail 0.
  qsizetype tail = 0;
  while (tail < shortest - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
  // A pair the comparison split belongs to the insertion whole.
  if (head > 0 && after[head - 1].isHighSurrogate()) --head;
  if (tail > 0 && after[after.size() - tail].isLowSurrogate()) --tail;
  const qsizetype inserted = after.size() - head - tail;
  qsizetype keep = std::max<qsizetype>(0, inserted - (after.size() - allowed));
  // A cut between the two halves drops the first half as well, so the result can be one unit
  // shorter than allowed.
  if (keep > 0 && after[head + keep - 1].isHighSurrogate()) --keep;
  return {after.left(head) + after.mid(head, keep) + after.right(tail), static_cast<int>(head + keep)};
}
// Room above the outline for the half of the floated label that stands out.
constexpr int kLabelInset = 8;
constexpr int kIconGap = 12;
// Clear space left in the outline at each side of the floated label.
constexpr qreal kLabelNotchPadding = 4;

// The application style sheet styles editors, which would paint their own
// background over the box's label; a local sheet keeps them see-through.
const QString kEditorSheet = QStringLiteral(
    "background: transparent; border: none; color: white;"
    " selection-background-color: rgba(99,102,241,0.30); selection-color: white;");

QPalette editorPalette(const QPalette& base) {
  QPalette p = base;
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, AppColors::white());
  // Has to follow the line above, which sets the colour for all groups, the disabled one included.
  p.setColor(QPalette::Disabled, QPalette::Text, AppColors::withOpacity(AppColors::white(), 0.38));
  p.setColor(QPalette::Highlight, AppColors::withOpacity(AppColors::primary(), 0.30));
  p.setColor(QPalette::HighlightedText, AppColors::white());
  return p;
}
}  // namespace

// The decorated box: fill, outline by state, the floating label and the hint.
class InputDecoratorBox : public QWidget {
 public:
  // The box is a child of the field and is deleted with it, so a plain pointer back is enough.
  explicit InputDecoratorBox(AppTextField* field) : QWidget(field), m_field(field) {
    setCursor(Qt::IBeamCursor);
  }

  // The constructor adds the same inset to the row's top margin. The two have to agree, or the
  // editor would not sit in the middle of the outline.
  QRectF outlineRect() const {
    const int top = m_field->m_options.label.isEmpty() ? 0 : kLabelInset;
    return QRectF(0, top, width(), height() - top);
  }

 protected:
  // Clicks on the padding around the editor land here and put the cursor into it.
  void mousePressEvent(QMouseEvent* event) override {
    m_field->focusInput();
    QWidget::mousePressEvent(event);
  }

  void paintEvent(QPaintEvent*) override {
    const auto theme = AppTheme::inputDecorationTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = outlineRect();
    const bool hasError = !m_field->shownError().isEmpty();
    const bool focused = m_field->m_focused;
    // An error goes before focus: a focused field with an error gets the focused error border, not
    // the plain focused one.
    BorderSide side = theme.enabledBorder;
    if (hasError) {
      side = focused ? theme.focusedErrorBorder : theme.errorBorder;
    } else if (focused) {
      side = theme.focusedBorder;
    }

    QPainterPath shape;
    shape.addRoundedRect(box, theme.radius, theme.radius);
    painter.fillPath(shape, theme.fill);

    const QString label = m_field->m_options.label;
    const qreal t = m_field->m_floatProgress;
    const TextStyle restStyle = theme.labelStyle;
    const TextStyle floatStyle = theme.floatingLabelStyle;
    // The label at rest and the hint are placed by the editor, so they follow it when an icon or a
    // trailing widget takes room in the row.
    const QRect editorRect = m_field->editor()->geometry();
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    QRectF labelRect;
    QFont labelFont;
    if (!label.isEmpty()) {
      // t runs from 0 at rest to 1 floated and mixes size and position alike. With sizes of 16 and
      // 12, halfway gives 14.
      const qreal size = restStyle.size + (floatStyle.size - restStyle.size) * t;
      labelFont = restStyle.withSize(size).font();
      // The size is rounded to whole pixels and kept at 1 or more, since Qt rejects a pixel size
      // of 0.
      labelFont.setPixelSize(qMax(1, qRound(size)));
      const QFontMetricsF fm(labelFont);
      const qreal labelWidth = std::min(fm.horizontalAdvance(label), box.width() - 2 * theme.padding);
      const qreal restTop = alignLabelTop() ? editorRect.top() : editorRect.center().y() - fm.height() / 2;
      const qreal restX = rtl ? editorRect.right() - labelWidth : editorRect.left();
      const qreal floatTop = box.top() - fm.height() / 2;
      const qreal floatX = rtl ? box.right() - theme.padding - labelWidth : box.left() + theme.padding;
      labelRect =
          QRectF(restX + (floatX - restX) * t, restTop + (floatTop - restTop) * t, labelWidth, fm.height());
    }

    // The outline, with a notch where the floated label crosses it.
    painter.save();
    if (!label.isEmpty() && t > 0.01) {
      QRegion clip(rect());
      const QRectF notch = labelRect.adjusted(-kLabelNotchPadding, 0, kLabelNotchPadding, 0);
      // Only the strip along the top edge is cut out, so a label still on its way up does not open
      // gaps elsewhere in the outline.
      clip -=
          QRegion(notch.toAlignedRect().intersected(QRect(0, 0, width(), int(box.top() + side.width + 1))));
      painter.setClipRegion(clip);
    }
    // The pen straddles its path. Moving the path in by half the pen's width keeps the line inside
    // the box, and the radius shrinks by the same amount to follow the fill's corners.
    const qreal inset = side.width / 2;
    painter.setPen(QPen(side.color, side.width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), theme.radius - inset,
                            theme.radius - inset);
    // Drops the notch clip, which would otherwise cut away the label drawn next.
    painter.restore();

    if (!label.isEmpty()) {
      painter.setFont(labelFont);
      QColor labelColor = restStyle.color;
      if (!isEnabled()) labelColor = AppColors::withOpacity(labelColor, 0.38);
      painter.setPen(labelColor);
      painter.drawText(labelRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                       QFontMetricsF(labelFont).elidedText(label, Qt::ElideRight, labelRect.width()));
    }

    // The hint shows in an empty field once the label is out of the way.
    const QString hint = m_field->m_options.hint;
    // With a label, the hint needs the focus and a finished float; without one, an empty field is
    // enough.
    if (!hint.isEmpty() && m_field->text().isEmpty() && (label.isEmpty() || (focused && t > 0.99))) {
      painter.setFont(theme.hintStyle.font());
      painter.setPen(theme.hintStyle.color);
      const QFontMetricsF fm(theme.hintStyle.font());
      // In a multi-line field the hint sits on the first line, where typing starts, and not
      // halfway down the editor.
      const qreal top = m_field->isMultiLine() ? editorRect.top() + (inputLineHeight() - fm.height()) / 2
                                               : editorRect.center().y() - fm.height() / 2;
      painter.drawText(QRectF(editorRect.left(), top, editorRect.width(), fm.height()),
                       Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                       fm.elidedText(hint, Qt::ElideRight, editorRect.width()));
    }
  }

 private:
  bool alignLabelTop() const { return m_field->isMultiLine() && m_field->m_options.alignLabelWithHint; }
  qreal inputLineHeight() const { return QFontMetricsF(m_field->editor()->font()).lineSpacing(); }

  AppTextField* m_field;
};

// Builds a column of the box above the error line; the box holds a row of icon, editor and later a
// trailing widget. The kind of editor is settled here and stays for the life of the field.
AppTextField::AppTextField(const Options& options, QWidget* parent) : QWidget(parent), m_options(options) {
  const auto theme = AppTheme::inputDecorationTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  m_box = new InputDecoratorBox(this);
  auto* row = new QHBoxLayout(m_box);
  const int top = options.label.isEmpty() ? 0 : kLabelInset;
  const int pad = static_cast<int>(theme.padding);
  row->setContentsMargins(pad, top + pad, pad, pad);
  row->setSpacing(kIconGap);

  m_leading = new IconView(options.leadingIcon, AppTheme::iconColor(), AppTheme::kIconSize, m_box);
  m_leading->setVisible(!options.leadingIcon.isEmpty());
  row->addWidget(m_leading, 0, Qt::AlignVCenter);

  // Anything but a plain single line gets the multi-line editor, including a maxLines of 0 or
  // less, which updateEditorHeight() treats as no upper limit.
  const bool multiLine = options.maxLines != 1 || options.minLines > 1 || options.expands;
  const QFont inputFont = theme.inputStyle.font();
  if (multiLine) {
    m_plain = new QPlainTextEdit(m_box);
    m_plain->setFrameShape(QFrame::NoFrame);
    // The box places label and hint by the editor's geometry, so a margin inside the document
    // would shift the text away from them.
    m_plain->document()->setDocumentMargin(0);
    m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next field and cannot be typed into the text.
    m_plain->setTabChangesFocus(true);
    m_plain->setFont(inputFont);
    m_plain->setPalette(editorPalette(palette()));
    m_plain->viewport()->setAutoFillBackground(false);
    m_plain->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(kEditorSheet));
    m_plain->installEventFilter(this);
    connect(m_plain, &QPlainTextEdit::textChanged, this, &AppTextField::onTextChanged);
    row->addWidget(m_plain, 1);
  } else {
    m_line = new QLineEdit(m_box);
    m_line->setFrame(false);
    m_line->setFont(inputFont);
    m_line->setPalette(editorPalette(palette()));
    m_line->setTextMargins(0, 0, 0, 0);
    m_line->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(kEditorSheet));
    m_line->setFixedHeight(static_cast<int>(std::ceil(theme.inputStyle.lineHeight())));
    if (options.obscured) m_line->setEchoMode(QLineEdit::Password);
    m_line->installEventFilter(this);
    connect(m_line, &QLineEdit::textChanged, this, &AppTextField::onTextChanged);
    connect(m_line, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(text()); });
    row->addWidget(m_line, 1, Qt::AlignVCenter);
  }
  editor()->setAccessibleName(options.label);

  column->addWidget(m_box, options.expands ? 1 : 0);
  m_errorLine = new TextView(QString(), theme.errorStyle, this);
  m_errorLine->setContentsMargins(pad, 0, pad, 0);
  m_errorLine->hide();
  auto* errorRow = new QHBoxLayout();
  errorRow->setContentsMargins(pad, 0, pad, 0);
  errorRow->addWidget(m_errorLine);
  column->addLayout(errorRow);

  m_floatAnimation = new QVariantAnimation(this);
  m_floatAnimation->setDuration(150);
  m_floatAnimation->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_floatAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_floatProgress = value.toReal();
    m_box->update();
  });
  // The label begins in its final place, without an animation.
  m_floatProgress = labelFloats() ? 1 : 0;

  if (options.expands) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  } else {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  // A first fit. When the layout gives the editor its real width, the resize queues another one
  // through eventFilter().
  updateEditorHeight();
}

QWidget* AppTextField::editor() const {
  if (m_line) return m_line;
  return m_plain;
}

QString AppTextField::text() const { return m_line ? m_line->text() : m_plain->toPlainText(); }

void AppTextField::setText(const QString& value) {
  // An unchanged value returns early, so the cursor stays where it is and no textChanged goes out.
  if (value == text()) return;
  // A value set from outside is what is stored: the limit is for typing.
  const QScopedValueRollback setting(m_settingText, true);
  // The editors emit textChanged from inside these calls, while m_settingText is still true.
  // enforceMaxLength() therefore lets the value through whole and records it as the accepted text.
  if (m_line) {
    m_line->setText(value);
  } else {
    m_plain->setPlainText(value);
  }
}

void AppTextField::setLabel(const QString& label) {
  m_options.label = label;
  editor()->setAccessibleName(label);
  m_box->update();
}

void AppTextField::setHint(const QString& hint) {
  m_options.hint = hint;
  m_box->update();
}

void AppTextField::setObscured(bool obscured) {
  m_options.obscured = obscured;
  // QPlainTextEdit has no echo mode, so for a multi-line field the option is only stored.
  if (m_line) m_line->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

void AppTextField::setLeadingIcon(const QString& icon) {
  m_options.leadingIcon = icon;
  m_leading->setIconName(icon);
  m_leading->setVisible(!icon.isEmpty());
}

// The box becomes the parent of the widget and so its owner. The one before it is deleted here, so
// callers must not keep using it. Null only removes the old widget.
void AppTextField::setTrailingWidget(QWidget* widget) {
  auto* row = static_cast<QHBoxLayout*>(m_box->layout());
  if (m_trailing) {
    row->removeWidget(m_trailing);
    delete m_trailing;
  }
  m_trailing = widget;
  if (widget) {
    widget->setParent(m_box);
    // Without its own cursor the widget would inherit the text cursor of the box.
    widget->setCursor(Qt::ArrowCursor);
    row->addWidget(widget, 0, Qt::AlignVCenter);
    // A trailing button sits closer to the edge than text does.
    auto margins = row->contentsMargins();
    margins.setRight(4);
    row->setContentsMargins(margins);
  }
}

void AppTextField::setValidator(FieldValidator validator) { m_validator = std::move(validator); }

// No message and an empty message both mean valid. The result covers the validator alone: an error
// set with setErrorText() stays and does not make this return false.
bool AppTextField::validate() {
  m_validationError.reset();
  if (m_validator) {
    auto message = m_validator(text());
    if (message && !message->isEmpty()) m_validationError = message;
  }
  updateError();
  return !m_validationError.has_value();
}

// An error set with setErrorText() remains visible.
void AppTextField::clearValidation() {
  m_validationError.reset();
  updateError();
}

void AppTextField::setErrorText(const std::optional<QString>& error) {
  // An empty string counts as no error, so shownError() can fall back to the validator's message.
  m_forcedError = error && !error->isEmpty() ? error : std::nullopt;
  updateError();
}

// The error set from outside hides the validator's one for as long as it is set.
QString AppTextField::shownError() const {
  if (m_forcedError) return *m_forcedError;
  if (m_validationError) return *m_validationError;
  return QString();
}

void AppTextField::updateError() {
  const QString error = shownError();
  m_errorLine->setText(error);
  m_errorLine->setVisible(!error.isEmpty());
  m_box->update();
  // Showing or hiding the error line changes the height of the field, so the parent's layout has
  // to ask again.
  updateGeometry();
}

bool AppTextField::hasInputFocus() const { return editor()->hasFocus(); }

void AppTextField::focusInput() { editor()->setFocus(Qt::OtherFocusReason); }

bool AppTextField::labelFloats() const { return m_focused || !text().isEmpty(); }

void AppTextField::setFocused(bool focused) {
  // Keeps inputFocusChanged to real changes of the state.
  if (m_focused == focused) return;
  m_focused = focused;
  const qreal target = labelFloats() ? 1 : 0;
  // A float still running towards the other state must not finish.
  m_floatAnimation->stop();
  // A field with text has its label up with or without the focus; the target is then where the
  // label already is, and nothing is animated. The 1 on both sides is there because
  // qFuzzyCompare() does not work against 0.
  if (!qFuzzyCompare(1 + m_floatProgress, 1 + target)) {
    m_floatAnimation->setStartValue(m_floatProgress);
    m_floatAnimation->setEndValue(target);
    m_floatAnimation->start();
  }
  m_box->update();
  Q_EMIT inputFocusChanged(focused);
}

// It only watches; the events go on to the editor. updateEditorHeight() itself resizes the editor,
// and comparing widths alone keeps one fit from queueing the next.
bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor()) {
    if (event->type() == QEvent::FocusIn) setFocused(true);
    if (event->type() == QEvent::FocusOut) setFocused(false);
    // A new width wraps the text into another number of lines; the editor
    // lays its text out again only after this filter, hence the queued fit.
    if (watched == m_plain && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().width() != static_cast<QResizeEvent*>(event)->size().width())
      QMetaObject::invokeMethod(this, &AppTextField::updateEditorHeight, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void AppTextField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first showing takes the focus, so a field that is hidden and shown again leaves it
  // where it is. The timer waits until the showing is done.
  if (m_options.autofocus && !m_autofocusDone) {
    m_autofocusDone = true;
    QPointer<AppTextField> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->focusInput();
    });
  }
}

void AppTextField::changeEvent(QEvent* event) {
  // The box dims the label itself when disabled, so it has to be painted again.
  if (event->type() == QEvent::EnabledChange) m_box->update();
  QWidget::changeEvent(event);
}

void AppTextField::enforceMaxLength() {
  // The editors' own limits are not used: QLineEdit cuts a value set from
  // outside to its limit, and a stored title longer than the field allows
  // would lose its tail at the first keystroke. Typing may shorten such a
  // text and may not lengthen it; below the limit it may grow up to it.
  if (m_options.maxLength >= 0 && !m_settingText) {
    const QString current = text();
    // With a limit of 10, an accepted text of 14 allows 14; once shortened to 12 it allows 12, and
    // from 10 downwards the limit itself applies.
    const qsizetype allowed = std::max<qsizetype>(m_options.maxLength, m_acceptedText.size());
    if (current.size() > allowed) {
      const KeptEdit kept = keepWithin(m_acceptedText, current, allowed);
      if (m_line) {
        // Without the blocker this setText() would call onTextChanged() again from inside itself.
        // Listeners still hear of the change, as onTextChanged() emits the field's own signal
        // afterwards with the shortened text.
        const QSignalBlocker block(m_line);
        m_line->setText(kept.text);
        // setText() leaves the cursor at the end; it belongs after the part of the insertion that
        // was kept.
        m_line->setCursorPosition(kept.cursor);
      } else {
        const QSignalBlocker block(m_plain);
        m_plain->setPlainText(kept.text);
        QTextCursor c = m_plain->textCursor();
        c.setPosition(kept.cursor);
        m_plain->setTextCursor(c);
      }
    }
  }
  // Recorded after each change, also without a limit, because the next edit is compared with this
  // text.
  m_acceptedText = text();
}

// The limit comes first, so that the height and the listeners see only the text that stays.
void AppTextField::onTextChanged() {
  enforceMaxLength();
  updateEditorHeight();
  // Without the focus the label jumps to its place, with no animation. With the focus it is up or
  // on its way there, and the text does not change that.
  if (!m_focused) {
    const qreal target = labelFloats() ? 1 : 0;
    m_floatAnimation->stop();
    m_floatProgress = target;
  }
  m_box->update();
  Q_EMIT textChanged(text());
}

// An expanding field gets its height from the layout, and a single line has a fixed one; the
// others grow with their text.
void AppTextField::updateEditorHeight() {
  if (!m_plain || m_options.expands) return;
  const qreal lineHeight = QFontMetricsF(m_plain->font()).lineSpacing();
  int lines = 0;
  for (QTextBlock block = m_plain->document()->begin(); block.isValid(); block = block.next()) {
    // Counts lines after wrapping. A block that is not laid out yet, or is empty, counts as one.
    lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
  }
  // Without minLines the field is maxLines high from the start, or one line if that is not set
  // either. With 2 and 5, one line of text shows 2 lines, four show 4, and nine show 5 and scroll.
  const int minLines =
      m_options.minLines > 0 ? m_options.minLines : (m_options.maxLines > 0 ? m_options.maxLines : 1);
  int shown = std::max(lines, minLines);
  if (m_options.maxLines > 0) shown = std::min(shown, m_options.maxLines);
  m_plain->setFixedHeight(static_cast<int>(std::ceil(shown * lineHeight)) + 2);
}

namespace AppForm {

// True for a release of the left button and for a press of Space or Down. The type is checked
// before each cast, so other events can be passed in and give false.
bool opensDropdown(const QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease)
    return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Space || key == Qt::Key_Down;
  }
  return false;
}

}  // namespace AppForm

namespace AppForm {

namespace {
// findChildren() searches the whole tree below the root but leaves out the root, which is why that
// is added first. A null root gives an empty list, for which validate() returns true.
QList<AppTextField*> fieldsUnder(QWidget* root) {
  QList<AppTextField*> fields;
  if (!root) return fields;
  if (auto* self = qobject_cast<AppTextField*>(root)) fields << self;
  fields << root->findChildren<AppTextField*>();
  return fields;
}
}  // namespace

bool validate(QWidget* root) {
  bool valid = true;
  // The call stands to the left of && so that it runs even after a field has failed, and each
  // invalid field shows its message at once.
  for (AppTextField* field : fieldsUnder(root)) valid = field->validate() && valid;
  return valid;
}

// Removes the validators' messages only; the texts and errors set from outside stay.
void reset(QWidget* root) {
  for (AppTextField* field : fieldsUnder(root)) field->clearValidation();
}

}  // namespace AppForm
