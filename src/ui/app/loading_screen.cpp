/*
 * Builds a centred column in which a progress ring sits above a line of text.
 */
#include "ui/app/loading_screen.h"

#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QVBoxLayout>

LoadingScreen::LoadingScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loading-screen"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  auto* ring = new ProgressRing(36, 4, AppColors::primary(), this);
  ring->setObjectName(QStringLiteral("loading-indicator"));
  layout->addWidget(ring, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  auto* text = new TextView(QStringLiteral("Loading..."), TextStyles::bodyLarge(), this);
  text->setObjectName(QStringLiteral("loading-text"));
  layout->addWidget(text, 0, Qt::AlignHCenter);
  // Same factor as the stretch at the top, so spare height is split evenly and the pair stays in
  // the middle.
  layout->addStretch(1);
}
