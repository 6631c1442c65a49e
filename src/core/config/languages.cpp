/*
 * Keeps the fixed table of languages and looks rows up by code. Both lookups walk the same table
 * and compare codes exactly, so "EN" or "en-US" finds no row and gets the fallback.
 */
#include "core/config/languages.h"

const QList<LanguageOption>& languageOptions() {
  // Built on the first call and then shared by reference, so callers see one unchanging list. The
  // order of the rows carries meaning, both for display and for the fallback of languageOption().
  static const QList<LanguageOption> table = {
      {QStringLiteral("en"), QStringLiteral("English"), false},
      {QStringLiteral("fa"), QStringLiteral("Persian"), true},
      {QStringLiteral("ar"), QStringLiteral("Arabic"), true},
      {QStringLiteral("de"), QStringLiteral("German"), false},
      {QStringLiteral("es"), QStringLiteral("Spanish"), false},
      {QStringLiteral("fr"), QStringLiteral("French"), false},
      {QStringLiteral("hi"), QStringLiteral("Hindi"), false},
      {QStringLiteral("it"), QStringLiteral("Italian"), false},
      {QStringLiteral("ja"), QStringLiteral("Japanese"), false},
      {QStringLiteral("ko"), QStringLiteral("Korean"), false},
      {QStringLiteral("pt"), QStringLiteral("Portuguese"), false},
      {QStringLiteral("ru"), QStringLiteral("Russian"), false},
      {QStringLiteral("tr"), QStringLiteral("Turkish"), false},
      {QStringLiteral("ur"), QStringLiteral("Urdu"), true},
      {QStringLiteral("zh"), QStringLiteral("Chinese"), false},
  };
  return table;
}

LanguageOption languageOption(const QString& code) {
  for (const auto& option : languageOptions()) {
    if (option.code == code) return option;
  }
  // The fallback is whatever row stands first, so English has to stay at the top.
  return languageOptions().first();
}

Qt::LayoutDirection languageDirection(const QString& code) {
  for (const auto& option : languageOptions()) {
    if (option.code == code) return option.isRtl ? Qt::RightToLeft : Qt::LeftToRight;
  }
  // An unknown code reads left to right, which agrees with the English row languageOption() gives
  // for it.
  return Qt::LeftToRight;
}
