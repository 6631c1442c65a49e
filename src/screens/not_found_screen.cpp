/*
 * Shows a vertically centred column with a heading, the location that was asked for and a button
 * that leads to "/feed".
 */
#include "screens/not_found_screen.h"

#include "core/router.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NotFoundScreen::NotFoundScreen(const QString& location, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("not-found-screen"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  auto* title = new QLabel(QStringLiteral("Page not found"), this);
  title->setObjectName(QStringLiteral("not-found-title"));
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() * 2.0);
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  auto* where = new QLabel(location, this);
  where->setObjectName(QStringLiteral("not-found-location"));
  where->setTextFormat(Qt::PlainText);
  auto* home = new QPushButton(QStringLiteral("Go to Home"), this);
  home->setObjectName(QStringLiteral("not-found-home"));
  connect(home, &QPushButton::clicked, this, [this] {
    // The router is looked up at the click, and the click does nothing when none is found.
    if (Router* router = Router::of(this)) router->go(QStringLiteral("/feed"));
  });
  for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(where), static_cast<QWidget*>(home)}) {
    layout->addWidget(w, 0, Qt::AlignHCenter);
  }
  layout->addStretch(1);
}
