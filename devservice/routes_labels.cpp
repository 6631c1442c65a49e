// Labels: the categories words are saved under, each with a colour, feeding
// decks through "deck_ids".
#include <httplib.h>
#include "label_state.h"
#include "request_fields.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

using dev::Json;

// Used for comparing names and colours only; what gets stored keeps the letter case the client
// sent.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// "#" and six hexadecimal digits, checked by hand: a regular expression over
// what a client sends may recurse once per character.
bool isHexColor(const std::string& text) {
  // The length is tested first, so text[0] and the range after it exist when they are read.
  // "#448AFF" passes, while the short form "#48F" fails on its size of 4.
  return text.size() == 7 && text[0] == '#' &&
         std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Checks "header" and "color" of a create or update body; answers and gives
// false when they are refused.
bool readLabelFields(dev::LabelState& state, const std::string& userId, const std::string& selfId,
                     const Json& body, std::string& header, std::string& color, httplib::Response& res) {
  // Both fields are needed on update as well as on create, so a PATCH that changes only the colour
  // must send the current name along.
  const Json& h = dev::field(body, "header");
  const Json& c = dev::field(body, "color");
  // The type is tested before get, which throws on a value that is not a string. A name of blanks
  // alone counts as missing.
  if (!h.is_string() || dev::trimmed(h.get<std::string>()).empty()) {
    dev::DevService::sendDetail(res, 422, "Label name is required");
    return false;
  }
  header = dev::trimmed(h.get<std::string>());
  // Measured after trimming, so blanks around the name do not count towards the limit.
  if (header.size() > 50) {
    dev::DevService::sendDetail(res, 422, "Label name must be at most 50 characters");
    return false;
  }
  if (!c.is_string() || !isHexColor(c.get<std::string>())) {
    dev::DevService::sendDetail(res, 422, "Color must be a hex colour such as #448AFF");
    return false;
  }
  color = c.get<std::string>();
  // Names are unique per user regardless of letter case: "grammar" collides with "Grammar". The
  // label being edited is skipped through `selfId`, or saving it under its own name would be a
  // conflict.
  for (const auto& label : state.labelsOf(userId)) {
    if (label.value("id", std::string()) != selfId &&
        lower(label.value("header", std::string())) == lower(header)) {
      dev::DevService::sendDetail(res, 409, "A label with this name already exists");
      return false;
    }
  }
  return true;
}

}  // namespace

DEVSERVICE_ROUTES(labels) {
  service.userRoute("GET", "/labels",
                    [&service](const httplib::Request&, httplib::Response& res, dev::User& user) {
                      Json list = Json::array();
                      for (const auto& label : service.module<dev::LabelState>().labelsOf(user.id))
                        list.push_back(label);
                      dev::DevService::sendJson(res, 200, list);
                    });

  service.userRoute(
      "POST", "/labels", dev::Body::json,
      [&service](const httplib::Request&, httplib::Response& res, dev::User& user, dev::Json& body) {
        auto& state = service.module<dev::LabelState>();
        std::string header, color;
        // The empty `selfId` stands for a label that does not exist yet, so the name is compared
        // with those of all the user's labels.
        if (!readLabelFields(state, user.id, "", body, header, color, res)) return;
        dev::DevService::sendJson(res, 201, state.add(service, user.id, header, color));
      });

  service.userRoute(
      "PATCH", R"(/labels/([^/]+))",
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
        auto& state = service.module<dev::LabelState>();
        // The search covers only this user's labels, so another user's label id gives 404 as well.
        Json* label = state.find(user.id, req.matches[1]);
        if (!label) return dev::DevService::sendDetail(res, 404, "Label not found");
        // An empty result means that the refusal has already been written to `res`.
        auto body = dev::DevService::jsonBody(req, res);
        if (!body) return;
        std::string header, color;
        if (!readLabelFields(state, user.id, req.matches[1], *body, header, color, res)) return;
        // Compared with letter case, unlike the uniqueness check: turning "Vocabulary" into
        // "vocabulary" counts as a rename. Both system checks come before the first assignment, so
        // a refused request changes nothing.
        if ((*label)["is_system"].get<bool>() && header != (*label)["header"].get<std::string>()) {
          return dev::DevService::sendDetail(res, 403, "System labels cannot be renamed");
        }
        // A system label's name and colour are both locked; the same colour
        // in other letter case is no change.
        if ((*label)["is_system"].get<bool>() && lower(color) != lower(label->value("color", std::string()))) {
          return dev::DevService::sendDetail(res, 403, "System label colors cannot be changed");
        }
        (*label)["header"] = header;
        (*label)["color"] = color;
        dev::DevService::sendJson(res, 200, *label);
      });

  service.userRoute("DELETE", R"(/labels/([^/]+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      // A reference to the stored list, not a copy, as the erase below has to take
                      // effect in it.
                      auto& labels = service.module<dev::LabelState>().labelsOf(user.id);
                      auto it = std::find_if(labels.begin(), labels.end(), [&](const Json& l) {
                        return l.value("id", std::string()) == req.matches[1];
                      });
                      if (it == labels.end()) return dev::DevService::sendDetail(res, 404, "Label not found");
                      // Tested before the erase, which would leave `it` invalid.
                      if ((*it)["is_system"].get<bool>())
                        return dev::DevService::sendDetail(res, 403, "System labels cannot be deleted");
                      labels.erase(it);
                      dev::DevService::sendJson(res, 200, Json{{"detail", "Label deleted"}});
                    });

  service.userRoute("PUT", R"(/labels/([^/]+)/decks)",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      Json* label = service.module<dev::LabelState>().find(user.id, req.matches[1]);
                      if (!label) return dev::DevService::sendDetail(res, 404, "Label not found");
                      auto body = dev::DevService::jsonBody(req, res);
                      if (!body) return;
                      const Json& ids = dev::field(*body, "deck_ids");
                      // The whole list is checked before anything changes. An empty array passes,
                      // since all_of holds for no elements, and takes the label off all its decks.
                      if (!ids.is_array() ||
                          !std::all_of(ids.begin(), ids.end(), [](const Json& v) { return v.is_string(); })) {
                        return dev::DevService::sendDetail(res, 422,
                                                           "\"deck_ids\" must be a list of deck ids");
                      }
                      // Repeats dropped through a set, in the order first given.
                      std::set<std::string> seen;
                      // The set only remembers what was seen and the array keeps the order:
                      // ["b","a","b"] becomes ["b","a"].
                      Json unique = Json::array();
                      for (const auto& id : ids) {
                        if (seen.insert(id.get<std::string>()).second) unique.push_back(id);
                      }
                      (*label)["deck_ids"] = std::move(unique);
                      dev::DevService::sendJson(res, 200, *label);
                    });
}

DEVSERVICE_SEED(labels) {
  auto guard = service.lock();
  auto& state = service.module<dev::LabelState>();
  // Runs only while the demo user has no labels, so a repeated seed neither duplicates them nor
  // undoes changes.
  if (!state.labelsOf("user_demo").empty()) return;
  // The final `true` makes a system label, which the PATCH and DELETE handlers protect. The
  // highlights seed looks up "Vocabulary" and "Phrasal verb" by these exact names, so a rename
  // here must be made there too.
  state.add(service, "user_demo", "Vocabulary", "#448AFF", true);
  state.add(service, "user_demo", "Grammar", "#FF7043", true);
  state.add(service, "user_demo", "Idiom", "#66BB6A");
  state.add(service, "user_demo", "Phrasal verb", "#AB47BC");
}
