// The signed-in account: who the bearer token belongs to, and signing out.
#include "dev_service.h"

DEVSERVICE_ROUTES(account) {
  service.route("GET", "/auth/me", [&service](const httplib::Request& req, httplib::Response& res) {
    auto guard = service.lock();
    dev::User* user = service.requireUser(req, res);
    if (!user) return;
    dev::DevService::sendJson(res, 200, user->profile);
  });
  service.route("POST", "/auth/logout", [&service](const httplib::Request& req, httplib::Response& res) {
    auto guard = service.lock();
    const std::string header = req.get_header_value("Authorization");
    if (header.rfind("Bearer ", 0) == 0) service.revokeToken(header.substr(7));
    dev::DevService::sendJson(res, 200, dev::Json{{"detail", "Signed out"}});
  });
}
