/*
 * Builds the email, password and passcode inputs around text controllers handed in by the caller.
 * The first two give their static check functions to the base field as validators, which return a
 * message or nothing. The passcode field paints its boxes itself, while a line edit lying over
 * them takes the keys and the focus. Its text flows both ways: edits go to the controller, and
 * controller changes come back through syncFromController.
 */
#include "ui/auth/auth_fields.h"

#include "ui/auth/auth_icons.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Also the height of the input over the boxes and the top margin that keeps the error line below
// them.
constexpr int kBoxHeight = 60;
constexpr int kBoxGap = 8;
constexpr qreal kBoxRadius = 12;

}  // namespace

EmailField::EmailField(TextController* controller, bool enabled, const std::optional<QString>& errorText,
                       const QString& label, bool requireEmailFormat, QWidget* parent)
    : AppTextField(Options{.label = label, .leadingIcon = QStringLiteral("email")}, parent) {
  ensureAuthIcons();
  bindField(this, controller);
  setEnabled(enabled);
  setErrorText(errorText);
  setValidator([requireEmailFormat](const QString& text) { return check(text, requireEmailFormat); });
}

std::optional<QString> EmailField::check(const QString& text, bool requireEmailFormat) {
  // Spaces alone count as empty. Where the format is required, only the presence of an @ is
  // tested.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("Please enter your email");
  if (requireEmailFormat && !trimmed.contains(QLatin1Char('@')))
    return QStringLiteral("Please enter a valid email");
  return std::nullopt;
}

PasswordField::PasswordField(TextController* controller, bool enabled,
                             const std::optional<QString>& errorText, const QString& label, int minLength,
                             TextController* matchController, QWidget* parent)
    : AppTextField(Options{.label = label, .leadingIcon = QStringLiteral("lock"), .obscured = true}, parent) {
  ensureAuthIcons();
  auto* eye = new IconButton(QStringLiteral("visibility"), QStringLiteral("Show password"));
  eye->setObjectName(QStringLiteral("password-visibility"));
  // Tab passes over the eye, and a click on it leaves the focus in the text.
  eye->setFocusPolicy(Qt::NoFocus);
  // Small enough that a password field is as high as the fields around it.
  eye->setButtonSize(24);
  eye->setIconPixelSize(20);
  m_eye = eye;
  setTrailingWidget(eye);
  connect(eye, &QAbstractButton::clicked, this, &PasswordField::toggleObscured);
  bindField(this, controller);
  setEnabled(enabled);
  setErrorText(errorText);
  // A guarded pointer, because the validator may outlive the other controller; the match test is
  // then dropped. The other text is read at each check, so later edits to it count.
  QPointer<TextController> match(matchController);
  setValidator([minLength, match](const QString& text) {
    return check(text, minLength, match ? std::optional<QString>(match->text()) : std::nullopt);
  });
}

// The first rule that fails gives the message: with a minimum of 8, "abc" is reported as too short
// even if it also differs from the match.
std::optional<QString> PasswordField::check(const QString& text, int minLength,
                                            const std::optional<QString>& matchText) {
  if (text.isEmpty()) return QStringLiteral("Please enter a password");
  if (text.size() < minLength)
    return QStringLiteral("Password must be at least %1 characters").arg(minLength);
  if (matchText && text != *matchText) return QStringLiteral("Passwords do not match");
  return std::nullopt;
}

// Chosen by the label: "New password" gives newPassword, plain "Password" gives password. Case
// does not matter.
QString PasswordField::autofillHint() const {
  return label().toLower().contains(QLatin1String("new")) ? QStringLiteral("newPassword")
                                                          : QStringLiteral("password");
}

void PasswordField::toggleObscured() {
  // Flipped first, since the icon and tooltip below are chosen from the new state.
  setObscured(!isObscured());
  // An open eye while the text is hidden, a struck-out one while it shows.
  auto* eye = static_cast<IconButton*>(m_eye);
  eye->setIconName(isObscured() ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
  eye->setTooltipText(isObscured() ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
}

PasscodeField::PasscodeField(TextController* controller, bool enabled,
                             const std::optional<QString>& errorText, QWidget* parent)
    : QWidget(parent), m_input(new QLineEdit(this)) {
  setObjectName(QStringLiteral("passcode-field"));
  m_input->setObjectName(QStringLiteral("passcode-input"));
  m_input->setFrame(false);
  m_input->setMaxLength(kLength);
  m_input->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_input));
  m_input->setInputMethodHints(Qt::ImhDigitsOnly);
  m_input->setContextMenuPolicy(Qt::NoContextMenu);
  // Faint rather than hidden, because a hidden widget cannot hold the keyboard focus.
  auto* faint = new QGraphicsOpacityEffect(m_input);
  faint->setOpacity(0.01);
  m_input->setGraphicsEffect(faint);
  // Focus lands on the input, not on this widget, so the filter is how the boxes learn of it.
  m_input->installEventFilter(this);
  connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (m_controller) m_controller->setText(text);
    update();
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, kBoxHeight + 4, 0, 0);
  column->setSpacing(0);
  m_errorLine = new TextView(QString(), TextStyles::bodySmall().error(), this);
  m_errorLine->setObjectName(QStringLiteral("passcode-error"));
  column->addWidget(m_errorLine);

  setController(controller);
  setInputEnabled(enabled);
  // Needs the layout and the error line, so it comes after both are built.
  setErrorText(errorText);
  setMinimumHeight(kBoxHeight);
  setCursor(Qt::IBeamCursor);
}

void PasscodeField::setController(TextController* controller) {
  if (m_controller == controller) return;
  // Without this, edits in the former controller would still trigger a sync here.
  disconnect(m_controllerConnection);
  m_controller = controller;
  if (m_controller) {
    m_controllerConnection =
        connect(m_controller, &TextController::textChanged, this, &PasscodeField::syncFromController);
  }
  // The new controller's text replaces what was in the input; going from a controller to null
  // empties it.
  syncFromController();
}

void PasscodeField::syncFromController() {
  const QString text = m_controller ? m_controller->text() : QString();
  // The comparison ends the round trip: a typed digit goes to the controller, whose signal returns
  // here with equal text.
  if (m_input->text() != text) m_input->setText(text);
  update();
}

void PasscodeField::setInputEnabled(bool enabled) {
  m_input->setEnabled(enabled);
  setCursor(enabled ? Qt::IBeamCursor : Qt::ArrowCursor);
  update();
}

void PasscodeField::setErrorText(const std::optional<QString>& errorText) {
  // An empty message counts as no error, so the line, the margin and the border colour agree.
  m_errorText = errorText && !errorText->isEmpty() ? errorText : std::nullopt;
  m_errorLine->setText(m_errorText.value_or(QString()));
  m_errorLine->setVisible(m_errorText.has_value());
  // The top margin is 60 without an error and 64 with one.
  layout()->setContentsMargins(0, kBoxHeight + (m_errorText ? 4 : 0), 0, 0);
  updateGeometry();
  update();
}

QString PasscodeField::boxText(int index) const {
  // With "123" typed, index 0 gives "1" and index 3 gives a space.
  const QString padded = m_input->text().leftJustified(kLength, QLatin1Char(' '));
  return padded.mid(index, 1);
}

QColor PasscodeField::borderColor() const {
  // An error outranks focus.
  if (m_errorText) return AppColors::error();
  return m_focused ? AppColors::primary() : AppColors::withOpacity(AppColors::primary(), 0.4);
}

QRectF PasscodeField::boxRect(int index) const {
  // At a width of 340 the five gaps take 40, so each box is 50 wide and box 2 starts at 116.
  const qreal boxWidth = (width() - kBoxGap * (kLength - 1)) / static_cast<qreal>(kLength);
  return QRectF(index * (boxWidth + kBoxGap), 0, boxWidth, kBoxHeight);
}

void PasscodeField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TextStyle digits = TextStyles::headlineMedium().withSize(28).bold().primary();
  painter.setFont(digits.font());
  for (int i = 0; i < kLength; ++i) {
    // The border is 2 wide and centred on its path, so pulling the box in by 1 keeps all of it
    // inside.
    const QRectF box = boxRect(i).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, kBoxRadius, kBoxRadius);
    painter.fillPath(path, AppColors::withOpacity(AppColors::white(), 0.05));
    painter.setPen(QPen(borderColor(), 2));
    painter.drawPath(path);
    painter.setPen(digits.color);
    painter.drawText(box, Qt::AlignCenter, boxText(i).trimmed());
  }
}

void PasscodeField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The input is not in the layout, so it must be stretched over the boxes by hand at each resize.
  m_input->setGeometry(0, 0, width(), kBoxHeight);
}

void PasscodeField::mousePressEvent(QMouseEvent* event) {
  // The input covers only the row of boxes; a press below it that reaches this widget focuses it
  // too.
  if (m_input->isEnabled()) m_input->setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

void PasscodeField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show takes the focus, so showing the field again does not pull it from
  // elsewhere.
  if (!m_autofocusDone) {
    m_autofocusDone = true;
    m_input->setFocus(Qt::OtherFocusReason);
  }
}

bool PasscodeField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    // The change is only noted, and the event still goes on to the input.
    m_focused = event->type() == QEvent::FocusIn;
    update();
  }
  return QWidget::eventFilter(watched, event);
}
