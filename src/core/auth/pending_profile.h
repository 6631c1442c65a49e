#pragma once

// A registration profile that the service has not stored yet. What the user
// entered (names, languages, teacher application) is kept in the preference
// store until the service holds it: under the account once it is known, and
// before that under the e-mail address it registers with. It is sent at that
// account's next session restore or sign-in, and only for that account.
// It holds no secret. Reading or writing the store never fails: a refusal is
// logged.

#include "core/auth/auth_service.h"
#include "core/auth/user.h"

#include <QString>

#include <optional>

namespace pending_profile {

// Keeps `profile` for the account that registers with `email`, in place of
// one kept before.
void keepForEmail(const QString& email, const RegistrationProfile& profile);

// Keeps `profile` for `account`; one kept under its e-mail goes.
void keepFor(const User& account, const RegistrationProfile& profile);

// The profile kept for `account`: under its id, else under its e-mail; its
// languages are the account's when they were forgotten, or when the account
// no longer holds the languages it held when the profile was kept (changed
// since, on this device or another).
std::optional<RegistrationProfile> findFor(const User& account);

// Forgets what is kept for `account`, under its id and under its e-mail.
void dropFor(const User& account);

// A later choice wins over the registration's: once the account's languages,
// or its application, were changed after registration, the kept profile
// sends the languages the account holds when it goes out, or no
// application. Nothing happens when nothing is kept.
void forgetLanguages(const User& account);
void forgetApplication(const User& account);

// Whether the service holds a profile for `account`: it stores the names,
// the languages and the application together, so names it gives mean the
// profile arrived, whatever became of the answer that said so.
bool isStored(const User& account);

// `profile` as it may be sent for `account`: without the teacher
// application when the account has one already (whatever its state) or has
// Studio access, so that an application is sent once only.
RegistrationProfile withoutRepeatedApplication(RegistrationProfile profile, const User& account);

}  // namespace pending_profile
