/*
 * Keeps registration profiles as JSON text in the key-value store and gives them back adjusted to
 * the account's present state. A record is written under an e-mail key or an account key, and
 * lookup tries the account key first. Beside the profile it carries the languages the account held
 * at that time; findFor compares them with the present ones to decide whose languages are
 * returned. The forget functions rewrite the record where it was found, marking it with empty
 * languages or a cleared application.
 */
#include "core/auth/pending_profile.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/key_value_store.h"

#include <QUrl>

#include <utility>

namespace pending_profile {

namespace {

// Ids and addresses are percent-encoded, so no character of theirs can
// reach into another key or the INI file's syntax.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// The prefix differs from the e-mail key's, so an id that reads like an address cannot meet an
// e-mail record.
QString accountKey(const QString& accountId) {
  return QStringLiteral("pending_profile_v1_account_") + encoded(accountId);
}

// The service compares addresses without case, and so does this key.
QString emailKey(const QString& email) {
  // Trimming and lowering come before encoding, so " A@B " and "a@b" both end in a%40b.
  return QStringLiteral("pending_profile_v1_email_") + encoded(email.trimmed().toLower());
}

Json orNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(); }

// An empty language stands for "as the account holds it" and is kept as null.
Json languageOrNull(const QString& code) { return code.isEmpty() ? Json() : Json(code.toStdString()); }

// A kept profile with the languages the account held when it was kept:
// what registration left there. The kept languages are sent only while the
// account still holds those.
struct Kept {
  RegistrationProfile profile;
  QString registeredStudy;
  QString registeredTranslation;
};

// The flow that creates an account sends no languages: until the account
// is read, what registration left is the account record's own default.
Kept keptBeforeTheAccount(const RegistrationProfile& profile) {
  // A default-built User supplies the baseline, so findFor sees a change as soon as the account's
  // languages differ from those defaults.
  const User fresh;
  return Kept{profile, fresh.studyLanguage, fresh.translationLanguage};
}

// The keys must match the ones fromJson reads: records already stored under a renamed name or flag
// key would be refused and then removed by read.
Json toJson(const Kept& kept) {
  const RegistrationProfile& profile = kept.profile;
  return Json{{"first_name", profile.firstName.toStdString()},
              {"last_name", profile.lastName.toStdString()},
              {"study_language", languageOrNull(profile.studyLanguage)},
              {"translation_language", languageOrNull(profile.translationLanguage)},
              {"apply_as_teacher", profile.applyAsTeacher},
              {"teacher_instagram", orNull(profile.contacts.instagram)},
              {"teacher_telegram", orNull(profile.contacts.telegram)},
              {"teacher_whatsapp", orNull(profile.contacts.whatsapp)},
              {"teacher_other_contacts", orNull(profile.contacts.otherContacts)},
              {"registered_study_language", kept.registeredStudy.toStdString()},
              {"registered_translation_language", kept.registeredTranslation.toStdString()}};
}

std::optional<Kept> fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto first = json::optString(value, "first_name");
  const auto last = json::optString(value, "last_name");
  const auto study = json::optString(value, "study_language");
  const auto translation = json::optString(value, "translation_language");
  const auto apply = json::optBool(value, "apply_as_teacher");
  // Languages come as a pair: both null means they were forgotten, while a single null makes the
  // record unreadable. The names must be present but may be empty.
  if (!first || !last || !apply || study.has_value() != translation.has_value()) return std::nullopt;
  RegistrationProfile profile{*first, *last, study.value_or(QString()), translation.value_or(QString()), *apply, {}};
  profile.contacts.instagram = json::optString(value, "teacher_instagram");
  profile.contacts.telegram = json::optString(value, "teacher_telegram");
  profile.contacts.whatsapp = json::optString(value, "teacher_whatsapp");
  profile.contacts.otherContacts = json::optString(value, "teacher_other_contacts");
  // Kept before the registered languages were noted: kept at registration.
  Kept kept = keptBeforeTheAccount(profile);
  // Each registered language replaces its default separately, so a record holding just one keeps
  // the default for the other.
  if (const auto study = json::optString(value, "registered_study_language")) kept.registeredStudy = *study;
  if (const auto translation = json::optString(value, "registered_translation_language"))
    kept.registeredTranslation = *translation;
  return kept;
}

void write(const QString& key, const Kept& kept) {
  try {
    if (!KeyValueStore::instance().trySetString(key, QString::fromUtf8(json::dump(toJson(kept))))) {
      AppLogger::warning(QStringLiteral("PendingProfile: Could not keep the registration profile"));
    }
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("PendingProfile: Could not keep the registration profile"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
}

void remove(const QString& key) {
  try {
    // Asking contains first keeps the removal of an absent key silent, which matters because
    // dropFor and keepFor try keys that may never have been written.
    if (KeyValueStore::instance().contains(key) && !KeyValueStore::instance().tryRemove(key)) {
      AppLogger::warning(QStringLiteral("PendingProfile: Could not forget the registration profile"));
    }
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("PendingProfile: Could not forget the registration profile"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
}

std::optional<Kept> read(const QString& key) {
  std::optional<QString> text;
  try {
    text = KeyValueStore::instance().getString(key);
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("PendingProfile: Could not read the registration profile"),
                       Json{{"error", exceptionText(error).toStdString()}});
    // A store that fails to answer leaves the record in place; only text that was read and found
    // unusable is removed below.
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  const auto parsed = json::parse(text->toUtf8());
  // Text that is not JSON and JSON that fromJson refuses end the same way, as no profile.
  auto profile = parsed ? fromJson(*parsed) : std::nullopt;
  if (!profile) {
    // Nothing could ever send it: keeping it would only ask again at every start.
    AppLogger::warning(QStringLiteral("PendingProfile: Dropping an unreadable registration profile"));
    remove(key);
  }
  return profile;
}

bool hasText(const std::optional<QString>& value) { return value && !value->trimmed().isEmpty(); }

}  // namespace

void keepForEmail(const QString& email, const RegistrationProfile& profile) {
  // Without this check, all blank addresses would share one key and so one profile.
  if (email.trimmed().isEmpty()) return;
  write(emailKey(email), keptBeforeTheAccount(profile));
}

void keepFor(const User& account, const RegistrationProfile& profile) {
  if (account.id.isEmpty()) return;
  write(accountKey(account.id), Kept{profile, account.studyLanguage, account.translationLanguage});
  // Comes after the write: stopping between the two leaves both records, and lookup prefers the
  // one under the id.
  if (!account.email.trimmed().isEmpty()) remove(emailKey(account.email));
}

namespace {

// The key the profile of `account` is kept under, with the profile as kept.
std::optional<std::pair<QString, Kept>> keptFor(const User& account) {
  if (!account.id.isEmpty()) {
    // An unreadable record here is removed by read, and the search goes on to the e-mail key.
    if (auto kept = read(accountKey(account.id))) return std::pair(accountKey(account.id), *kept);
  }
  if (account.email.trimmed().isEmpty()) return std::nullopt;
  if (auto kept = read(emailKey(account.email))) return std::pair(emailKey(account.email), *kept);
  return std::nullopt;
}

}  // namespace

std::optional<RegistrationProfile> findFor(const User& account) {
  auto kept = keptFor(account);
  if (!kept) return std::nullopt;
  // Only the profile is moved out; the registered languages in kept are still read below.
  RegistrationProfile profile = std::move(kept->second.profile);
  // Languages chosen since registration, here or on another device, win.
  const bool changedSince = account.studyLanguage != kept->second.registeredStudy ||
                            account.translationLanguage != kept->second.registeredTranslation;
  // Say the profile asks for es and the account was registered with en. While the account still
  // holds en, es is returned; once it holds de, the account's own pair is. A change to either
  // language replaces both, so the result never mixes the two sources.
  if (profile.studyLanguage.isEmpty() || changedSince) {
    profile.studyLanguage = account.studyLanguage;
    profile.translationLanguage = account.translationLanguage;
  }
  return profile;
}

void forgetLanguages(const User& account) {
  auto kept = keptFor(account);
  // An empty study language is the mark of forgotten languages, so a second call writes nothing.
  if (!kept || kept->second.profile.studyLanguage.isEmpty()) return;
  // Both are cleared together, since fromJson refuses a record in which just one is null.
  kept->second.profile.studyLanguage.clear();
  kept->second.profile.translationLanguage.clear();
  // The record stays under the key it was found at: one kept by e-mail is not moved to the id.
  write(kept->first, kept->second);
}

void forgetApplication(const User& account) {
  auto kept = keptFor(account);
  if (!kept || !kept->second.profile.applyAsTeacher) return;
  kept->second.profile.applyAsTeacher = false;
  // The contacts go with the flag because the profile request sends them whether or not the flag
  // is set.
  kept->second.profile.contacts = TeacherContacts{};
  write(kept->first, kept->second);
}

// Clears both keys, not just the one lookup would pick; an e-mail record hidden behind the
// account's would otherwise turn up at the next lookup.
void dropFor(const User& account) {
  if (!account.id.isEmpty()) remove(accountKey(account.id));
  if (!account.email.trimmed().isEmpty()) remove(emailKey(account.email));
}

// A name made of spaces counts as missing, and one name alone is not enough.
bool isStored(const User& account) { return hasText(account.firstName) && hasText(account.lastName); }

RegistrationProfile withoutRepeatedApplication(RegistrationProfile profile, const User& account) {
  const bool applied = hasText(account.teacherApplicationStatus) || account.isTeacher() || account.isAdmin();
  // Changes only the copy passed in. The stored record keeps its application, so this has to run
  // again each time the profile is about to be sent.
  if (profile.applyAsTeacher && applied) {
    profile.applyAsTeacher = false;
    profile.contacts = TeacherContacts{};
  }
  return profile;
}

}  // namespace pending_profile
