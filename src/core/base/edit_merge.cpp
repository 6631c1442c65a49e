/*
 * Applies a user's additions and removals to a list that may have changed since it was opened.
 */
#include "core/base/edit_merge.h"

#include <QSet>

QStringList listAfterEdit(const QStringList& current, const QStringList& opened, const QStringList& edited) {
  const QSet<QString> before(opened.cbegin(), opened.cend());
  const QSet<QString> after(edited.cbegin(), edited.cend());
  QStringList out;
  QSet<QString> seen;
  for (const QString& entry : current) {
    // Opened [a, b], edited [a, c], current [a, b, d] gives [a, d, c].
    if (seen.contains(entry) || (before.contains(entry) && !after.contains(entry))) continue;
    seen.insert(entry);
    out << entry;
  }
  for (const QString& entry : edited) {
    if (before.contains(entry) || seen.contains(entry)) continue;
    seen.insert(entry);
    out << entry;
  }
  return out;
}
