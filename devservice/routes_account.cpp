// The signed-in account: who the bearer token belongs to, signing out, the
// profile completed after registration, language preferences and the
// application to teach.
#include <httplib.h>
#include "dev_service.h"
#include "request_fields.h"

#include <set>

namespace {

using dev::Json;

const char* const kContactKeys[] = {"teacher_instagram", "teacher_telegram", "teacher_whatsapp",
                                    "teacher_other_contacts"};

// The kind is tested before the text is read, because get<std::string>() throws on any other kind.
// A missing field arrives here as null and is refused like an unknown code.
bool isLanguage(const Json& value) {
  static const std::set<std::string> codes = {"en", "fa", "ar", "de", "es", "fr", "hi", "it",
                                              "ja", "ko", "pt", "ru", "tr", "ur", "zh"};
  return value.is_string() && codes.count(value.get<std::string>()) > 0;
}

// Reads the four contact fields (text or null). Answers 422 and gives false
// when one has another kind; `anyGiven` tells whether one is not blank.
bool readContacts(const Json& body, Json& contacts, bool& anyGiven, httplib::Response& res) {
  anyGiven = false;
  for (const char* key : kContactKeys) {
    // A missing key reads as null, so after a successful call `contacts` holds all four keys,
    // whatever the client left out.
    const Json& value = dev::field(body, key);
    if (!value.is_null() && !value.is_string()) {
      dev::DevService::sendDetail(res, 422, std::string("\"") + key + "\" must be text or null");
      return false;
    }
    const std::string text = value.is_string() ? dev::trimmed(value.get<std::string>()) : std::string();
    // Blank text is stored as null: "  @amir " becomes "@amir", while "   " becomes null and does
    // not count towards `anyGiven`.
    contacts[key] = text.empty() ? Json() : Json(text);
    anyGiven = anyGiven || !text.empty();
  }
  return true;
}

// Replaces an earlier application completely: contacts that are null now overwrite old ones, and
// the previous decision and its reason are cleared, so a rejected user who applies again is
// pending with no trace of the rejection. The callers validate the contacts first.
void applyTeacherApplication(dev::User& user, const Json& contacts) {
  for (const auto& [key, value] : contacts.items()) user.profile[key] = value;
  user.profile["teacher_application_status"] = "pending";
  user.profile["teacher_application_submitted_at"] = dev::DevService::nowIso();
  user.profile["teacher_application_reviewed_at"] = nullptr;
  user.profile["teacher_application_rejection_reason"] = nullptr;
}

}  // namespace

DEVSERVICE_ROUTES(account) {
  service.userRoute("GET", "/auth/me", [](const httplib::Request&, httplib::Response& res, dev::User& user) {
    dev::DevService::sendJson(res, 200, user.profile);
  });
  // Registered with route, not userRoute, so the handler is given no user and takes the service
  // lock itself. A request without a bearer token revokes nothing and still gets 200.
  service.route("POST", "/auth/logout", [&service](const httplib::Request& req, httplib::Response& res) {
    auto guard = service.lock();
    const std::string header = req.get_header_value("Authorization");
    // rfind from position 0 matches only at the start of the header; the prefix is 7 characters
    // long, so substr(7) leaves the bare token.
    if (header.rfind("Bearer ", 0) == 0) service.revokeToken(header.substr(7));
    dev::DevService::sendJson(res, 200, dev::Json{{"detail", "Signed out"}});
  });

  service.userRoute(
      "PATCH", "/auth/me/profile", dev::Body::json,
      [](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
        // Every check runs before the first write to the profile, so a refused request leaves it
        // as it was.
        if (!body.is_object()) return dev::DevService::sendDetail(res, 422, "Expected a JSON object");
        const Json& first = dev::field(body, "first_name");
        const Json& last = dev::field(body, "last_name");
        if (!first.is_string() || dev::trimmed(first.get<std::string>()).empty()) {
          return dev::DevService::sendDetail(res, 422, "First name is required");
        }
        if (!last.is_string() || dev::trimmed(last.get<std::string>()).empty()) {
          return dev::DevService::sendDetail(res, 422, "Last name is required");
        }
        const Json& study = dev::field(body, "study_language");
        const Json& translation = dev::field(body, "translation_language");
        if (!isLanguage(study) || !isLanguage(translation)) {
          return dev::DevService::sendDetail(res, 422, "Unsupported language");
        }
        if (study == translation) {
          return dev::DevService::sendDetail(res, 422, "Study and translation languages must differ");
        }
        // A named constant lets both branches of the conditional yield a reference, so the
        // client's value is not copied. A missing key counts as false, but an explicit null fails
        // the boolean test below.
        static const Json kNotApplying(false);
        const Json& apply =
            body.contains("apply_as_teacher") ? dev::field(body, "apply_as_teacher") : kNotApplying;
        if (!apply.is_boolean())
          return dev::DevService::sendDetail(res, 422, "\"apply_as_teacher\" must be a boolean");
        Json contacts = Json::object();
        bool anyContact = false;
        // Contacts are checked even when the user does not apply, so a number in one of them is
        // refused either way. On failure readContacts has already sent the answer.
        if (!readContacts(body, contacts, anyContact, res)) return;
        if (apply.get<bool>() && !anyContact) {
          return dev::DevService::sendDetail(res, 422, "Add at least one contact method");
        }
        const std::string firstName = dev::trimmed(first.get<std::string>());
        const std::string lastName = dev::trimmed(last.get<std::string>());
        user.profile["first_name"] = firstName;
        user.profile["last_name"] = lastName;
        user.profile["full_name"] = firstName + " " + lastName;
        user.profile["study_language"] = study;
        user.profile["translation_language"] = translation;
        // An application is recorded only for a learner. For another role the names and languages
        // are still saved and the answer is 200.
        if (apply.get<bool>() && user.profile.value("role", std::string()) == "learner") {
          applyTeacherApplication(user, contacts);
        }
        dev::DevService::sendJson(res, 200, user.profile);
      });

  service.userRoute("PATCH", "/auth/me/languages", dev::Body::json,
                    [](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
                      // A body that is not an object needs no test of its own here: field gives
                      // null for it, and isLanguage refuses null.
                      const Json& study = dev::field(body, "study_language");
                      const Json& translation = dev::field(body, "translation_language");
                      if (!isLanguage(study) || !isLanguage(translation)) {
                        return dev::DevService::sendDetail(res, 422, "Unsupported language");
                      }
                      user.profile["study_language"] = study;
                      user.profile["translation_language"] = translation;
                      dev::DevService::sendJson(res, 200, user.profile);
                    });

  service.userRoute("PUT", "/auth/me/teacher-application", dev::Body::json,
                    [](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
                      if (!body.is_object())
                        return dev::DevService::sendDetail(res, 422, "Expected a JSON object");
                      // Only these two roles are turned away; a profile with no role may apply,
                      // unlike in the profile route above. A pending or rejected application may
                      // be sent again and replaces the earlier one.
                      const std::string role = user.profile.value("role", std::string());
                      if (role == "teacher" || role == "admin") {
                        return dev::DevService::sendDetail(res, 409, "You already have access to the Studio");
                      }
                      Json contacts = Json::object();
                      bool anyContact = false;
                      if (!readContacts(body, contacts, anyContact, res)) return;
                      if (!anyContact)
                        return dev::DevService::sendDetail(res, 422, "Add at least one contact method");
                      applyTeacherApplication(user, contacts);
                      dev::DevService::sendJson(res, 200, user.profile);
                    });
}
