/*
 * Lays out the suggestions page as a single scrolling column: a heading, then the widgets handed
 * in through the arguments, in their given order. The constructor does all the work, and the
 * column scrolls as a whole, heading included.
 */
#include "ui/practice/practice_tab_views.h"

#include "ui/kit/text_view.h"
#include "ui/theme/text_styles.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {

QVBoxLayout* paddedColumn(QWidget* view) {
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  return column;
}

TextView* heading(const QString& text) {
  auto* view = new TextView(text, TextStyles::titleLarge().bold().primary());
  view->setWordWrap(true);
  return view;
}

}  // namespace

SuggestedCardsView::SuggestedCardsView(SuggestedCardsViewArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)) {
  setObjectName(QStringLiteral("suggested-cards-view"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = paddedColumn(content);
  column->addWidget(heading(QStringLiteral("AI suggestions")));
  // Adding a widget to the column makes the content its parent, so it is deleted with this view
  // and must not be deleted again by whoever passed it in.
  for (QWidget* trailing : m_args.trailing) column->addWidget(trailing);
  // The stretch takes the height left over when the content is shorter than the viewport, which
  // keeps the widgets at the top.
  column->addStretch(1);
  scroll->setWidget(content);
  // setWidget turns the fill on; the page's background must show through.
  content->setAutoFillBackground(false);
  outer->addWidget(scroll);
}
