#pragma once

#include <QCoroTask>

// What a function, virtual or seam that shows a dialog gives: the answer,
// once the dialog has faded out. The same type as QCoro::Task<T>; the name
// tells scripts/check-dialogs which awaits are a dialog's, so that none is
// awaited through a view's scope: TaskScope::afterDialog (a change follows)
// and TaskScope::viewOnly (none does) are the two ways to await one.
template <typename T>
using DialogTask = QCoro::Task<T>;
