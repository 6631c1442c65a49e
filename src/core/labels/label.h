#pragma once

// One label: the category a word is saved under, with the colour it is shown
// in. A label may feed several decks.

#include "core/base/json_fwd.h"

#include <QString>
#include <QStringList>

struct LabelHint {
  static constexpr const char* kDefaultColor = "#448AFF";

  QString id;
  QString header;
  QString color = QString::fromLatin1(kDefaultColor);
  bool isSystem = false;
  QStringList deckIds;

  // Lenient except for "is_system", which must be a boolean or null
  // (FormatError otherwise).
  static LabelHint fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const LabelHint&) const = default;
};
