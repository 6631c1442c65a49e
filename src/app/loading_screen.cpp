/*
 * Builds a fixed column of a progress ring above a "Loading..." text, with the widgets owned by
 * the screen as their Qt parent.
 */
#include "app/loading_screen.h"

#include "theme/app_colors.h"
#include "theme/text_styles.h"
#include "widgets/progress_ring.h"
#include "widgets/text_view.h"

#include <QVBoxLayout>

LoadingScreen::LoadingScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loading-screen"));
  auto* layout = new QVBoxLayout(this);
  // This stretch and the equal one at the end share the spare height, which keeps the content
  // vertically centred.
  layout->addStretch(1);
  auto* ring = new ProgressRing(36, 4, AppColors::primary(), this);
  ring->setObjectName(QStringLiteral("loading-indicator"));
  layout->addWidget(ring, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  auto* text = new TextView(QStringLiteral("Loading..."), TextStyles::bodyLarge(), this);
  text->setObjectName(QStringLiteral("loading-text"));
  layout->addWidget(text, 0, Qt::AlignHCenter);
  layout->addStretch(1);
}
