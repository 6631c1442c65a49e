/*
 * Builds the page around a SuggestedCardsView, which becomes the body of a DesktopLayout that
 * fills the whole widget.
 */
#include "ui/practice/suggested_cards_screen.h"

#include "core/routing/nav_sections.h"
#include "ui/practice/suggested_cards_view.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/section_breadcrumb.h"

#include <QVBoxLayout>

SuggestedCardsScreen::SuggestedCardsScreen(QWidget* parent) : QWidget(parent), m_view(new SuggestedCardsView) {
  setObjectName(QStringLiteral("suggested-cards-screen"));
  DesktopLayoutParams params;
  // The view was created without a parent; it reaches the frame here, while m_view keeps the
  // pointer for view().
  params.body = m_view;
  params.title = QStringLiteral("AI suggestions");
  params.showBackButton = true;
  params.breadcrumb = new SectionBreadcrumb(NavSections::practice(), {NavCrumb{QStringLiteral("AI Suggestions"), {}}});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new DesktopLayout(std::move(params), this));
}
