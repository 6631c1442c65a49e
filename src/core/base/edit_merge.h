#pragma once

// A form that sends a record whole (the request replaces every field it
// carries) must not send back what another device changed since the form
// was filled. These rules merge what the user edited into the record as the
// service holds it just before the write: a field the user left as the form
// opened takes the value held now.

#include <QStringList>

// The user's value where they changed it from what the form opened with,
// otherwise the value held now.
template <typename T>
T editedOr(const T& opened, const T& edited, const T& current) {
  return edited == opened ? current : edited;
}

// A list edited as a set of ticks or entries: `current` (held now) without
// repeats, the entries the user took out of `opened` removed, and those the
// user added appended in the order of `edited`. Entries the user left alone
// stay as they are now, added or removed elsewhere.
QStringList listAfterEdit(const QStringList& current, const QStringList& opened, const QStringList& edited);
