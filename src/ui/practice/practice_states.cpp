/*
 * Builds two self-contained views from kit widgets: a centred column for a list with nothing in
 * it, and a row that reports a failure and offers to try again. Both are put together once in
 * their constructors and have no setters, so a different text needs a new widget. The error row
 * paints its own rounded background, while its children lie on top in the matching foreground
 * colour.
 */
#include "ui/practice/practice_states.h"

#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

EmptyState::EmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("practice-empty-state"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 52, 20, 52);
  column->setSpacing(12);
  // The alignment keeps the icon at its own width in the middle; the texts below span the column
  // and centre their lines instead, which leaves them room to wrap.
  column->addWidget(new IconView(icon, MaterialColors::grey400(), 56), 0, Qt::AlignHCenter);
  auto* heading = new TextView(title, TextStyles::titleLarge().bold().primary());
  heading->setObjectName(QStringLiteral("practice-empty-state-title"));
  heading->setAlignment(Qt::AlignHCenter);
  heading->setWordWrap(true);
  column->addWidget(heading);
  auto* text = new TextView(message, TextStyles::bodyMedium().withColor(MaterialColors::grey600()));
  text->setObjectName(QStringLiteral("practice-empty-state-message"));
  text->setAlignment(Qt::AlignHCenter);
  text->setWordWrap(true);
  column->addWidget(text);
}

InlineError::InlineError(const QString& message, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), m_message(message) {
  setObjectName(QStringLiteral("practice-inline-error"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 8, 12);
  row->setSpacing(12);
  row->addWidget(new IconView(QStringLiteral("round/error"), AppColors::onErrorContainer(), 22), 0, Qt::AlignVCenter);
  auto* text = new TextView(message, TextStyles::bodyMedium().withColor(AppColors::onErrorContainer()));
  text->setObjectName(QStringLiteral("practice-inline-error-message"));
  text->setWordWrap(true);
  // Stretch 1 gives the message all the spare width, so a long text wraps and the button stays at
  // the right edge.
  row->addWidget(text, 1);
  auto* retry = new StyledButton(AppTheme::textButtonStyle().withForeground(AppColors::onErrorContainer()),
                                 QStringLiteral("Retry"));
  retry->setObjectName(QStringLiteral("practice-inline-error-retry"));
  // The callback moves into the connection and lives as long as it does. An empty one is allowed:
  // the click then does nothing, where calling it would throw std::bad_function_call.
  connect(retry, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] {
    if (onRetry) onRetry();
  });
  row->addWidget(retry, 0, Qt::AlignVCenter);
}

void InlineError::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppColors::errorContainer());
  painter.drawRoundedRect(QRectF(rect()), 12, 12);
}
