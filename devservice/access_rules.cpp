#include "access_rules.h"

namespace dev {

bool isTeacher(const User& user) {
  const std::string role = user.profile.value("role", std::string());
  return role == "teacher" || role == "admin";
}

bool requireTeacher(const User& user, httplib::Response& res, const char* detail) {
  if (isTeacher(user)) return true;
  DevService::sendDetail(res, 403, detail);
  return false;
}

}  // namespace dev
