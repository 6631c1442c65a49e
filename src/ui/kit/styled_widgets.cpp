/*
 * Builds the kit's ready-made widgets by configuring simpler ones: a gradient page holder, a
 * fixed-height action button, an error box and a logo mark. Most of the work is done in
 * constructors, which hand child widgets to a layout and so to Qt's ownership. After that, only
 * the page holder's child and the error text are changed here.
 */
#include "ui/kit/styled_widgets.h"

#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

AppGradientContainer::AppGradientContainer(QWidget* child, QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setChild(child);
}

void AppGradientContainer::setChild(QWidget* child) {
  // Without this check, passing the current child again would delete it and then add the dead
  // pointer to the layout.
  if (m_child == child) return;
  if (m_child) {
    layout()->removeWidget(m_child);
    // Deleted at once, not later, so do not call setChild from one of the old child's own event
    // handlers.
    delete m_child;
  }
  m_child = child;
  if (child) layout()->addWidget(child);
}

void AppGradientContainer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppTheme::pageBackgroundGradient().at(QRectF(rect())));
}

ButtonStyle AppButton::style() {
  return AppTheme::authButtonStyle()
      .withBackground(AppColors::accent())
      .withForeground(AppColors::white())
      .withPadding({24, 16})
      .withOutline(QColor());
}

AppButton::AppButton(const QString& label, const QString& icon, QWidget* parent)
    : StyledButton(style(), label, parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedButtonHeight(48);
  // The call above only sets the size hint; this one holds the widget itself at 48 whatever its
  // layout offers.
  setFixedHeight(48);
  setLoadingLook(LoadingLook::ringOnly, 20);
  setRingColor(AppColors::white());
  if (!icon.isEmpty()) setIconName(icon, 20);
}

AppErrorContainer::AppErrorContainer(const QString& message, QWidget* parent)
    : DecoratedBox(AppTheme::errorContainerDecoration(), parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(8);
  row->addWidget(new IconView(QStringLiteral("error_outline"), AppColors::error(), 20), 0, Qt::AlignVCenter);
  // Created without a parent; addWidget below gives it to this box, which then owns it.
  m_text = new TextView(message, TextStyles::body().error());
  m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(m_text, 1);
}

QString AppErrorContainer::message() const { return m_text->text(); }

void AppErrorContainer::setMessage(const QString& message) { m_text->setText(message); }

AppLogo::AppLogo(QWidget* parent) : DecoratedBox(AppTheme::logoDecoration(), parent) {
  setFixedSize(48, 48);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new IconView(QStringLiteral("book"), AppColors::white(), 24), 0, Qt::AlignCenter);
}
