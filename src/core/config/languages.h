#pragma once

// The languages a learner can study or translate into.

#include <QList>
#include <QString>
#include <Qt>

struct LanguageOption {
  QString code;  // ISO 639-1
  QString name;  // English name
  bool isRtl = false;

  bool operator==(const LanguageOption&) const = default;
};

// The whole table, in display order.
const QList<LanguageOption>& languageOptions();
// The row of `code` (exact match), or English for a code not in the table.
LanguageOption languageOption(const QString& code);
Qt::LayoutDirection languageDirection(const QString& code);
