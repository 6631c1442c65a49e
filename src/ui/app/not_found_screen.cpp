/*
 * Centres a title, the requested location and a home button in a page frame. The button sends the
 * router to the feed.
 */
#include "ui/app/not_found_screen.h"

#include "core/routing/router.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/shell/desktop_layout.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QVBoxLayout>

NotFoundScreen::NotFoundScreen(const QString& location, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("not-found-screen"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->addStretch(1);
  auto* title = new TextView(QStringLiteral("Page not found"), TextStyles::headlineMedium(), body);
  title->setObjectName(QStringLiteral("not-found-title"));
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* where = new TextView(location, TextStyles::body(), body);
  where->setObjectName(QStringLiteral("not-found-location"));
  column->addWidget(where, 0, Qt::AlignHCenter);
  column->addSpacing(24);
  auto* home = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Go to Home"), body);
  home->setObjectName(QStringLiteral("not-found-home"));
  connect(home, &StyledButton::clicked, this, [this] {
    // The router is looked up at the click, since the constructor is given none. Where none is
    // found, the click does nothing.
    if (Router* router = Router::of(this)) router->go(QStringLiteral("/feed"));
  });
  column->addWidget(home, 0, Qt::AlignHCenter);
  column->addStretch(1);

  // Framed like every page, so that the window can still be moved and closed.
  DesktopLayoutParams params;
  // The parameters are moved into the frame below, so both must be set before that.
  params.body = body;
  params.title = QStringLiteral("Page not found");
  auto* layout = new QVBoxLayout(this);
  // Without margins the frame reaches the edges of the screen.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new DesktopLayout(std::move(params), this));
}
