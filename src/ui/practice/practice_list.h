#pragma once

// What the practice tabs' scrolling lists share: the list itself (no frame,
// no sideways scrolling, the page's background showing through) and the
// emptying of a layout whose widgets the next update replaces.

#include <QString>

class QLayout;
class QScrollArea;
class QWidget;

// A vertically scrolling list named `name` around `content`.
QScrollArea* practiceScrollList(const QString& name, QWidget* content);
// Hides and deletes (later) every widget of the layout and its inner layouts.
void clearPracticeLayout(QLayout* layout);
