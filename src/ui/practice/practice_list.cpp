/*
 * Builds the frameless scroll area for the practice lists and empties a layout, nested ones
 * included, before it is filled again.
 */
#include "ui/practice/practice_list.h"

#include <QLayout>
#include <QScrollArea>

QScrollArea* practiceScrollList(const QString& name, QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(name);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(content);
  // setWidget turns the fill on; the page's background must show through.
  content->setAutoFillBackground(false);
  return scroll;
}

void clearPracticeLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // deleteLater waits for the event loop, so hiding keeps the old widget from showing until
      // then.
      widget->hide();
      widget->deleteLater();
    }
    // A nested layout is its own item: empty it before the delete below.
    if (QLayout* inner = item->layout()) clearPracticeLayout(inner);
    delete item;
  }
}
