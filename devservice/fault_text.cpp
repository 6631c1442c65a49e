// Faults given as text on the development service's command line or in a
// file, so that the running application meets them too.
#include "dev_service.h"

#include <regex>
#include <set>
#include <sstream>

namespace dev {

namespace {

// Accepts plain digits alone, so signs, spaces and empty text fail and value stays as it was. The
// limit of nine digits keeps std::stoi inside a 32-bit int: at most 999999999.
bool faultNumber(const std::string& text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::stoi(text);
  return true;
}

// Options are applied in the order given, and a later one overwrites an earlier one. "delay=" and
// "later=" share delayMs, so "later=500 delay=20" leaves a late fault with 20. "times=0" is
// refused, while "delay=0" and "later=0" pass.
bool applyFaultOption(const std::string& option, Fault& fault) {
  int value = 0;
  if (option == "once") {
    fault.times = 1;
  } else if (option == "after-handling") {
    fault.afterHandling = true;
  } else if (option.rfind("times=", 0) == 0 && faultNumber(option.substr(6), value) && value > 0) {
    fault.times = value;
  } else if (option.rfind("delay=", 0) == 0 && faultNumber(option.substr(6), value)) {
    fault.delayMs = value;
  } else if (option.rfind("later=", 0) == 0 && faultNumber(option.substr(6), value)) {
    fault.late = true;
    fault.delayMs = value;
  } else {
    return false;
  }
  return true;
}

// The reason phrases of the answers a gateway or a failing service gives.
std::string faultReason(int status) {
  switch (status) {
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Time-out";
    default: return "Injected fault";
  }
}

}  // namespace

std::optional<Fault> parseFault(const std::string& text, std::string& error) {
  std::istringstream words(text);
  std::string method;
  std::string path;
  std::string status;
  if (!(words >> method >> path >> status)) {
    error = "a fault is METHOD PATH STATUS [once|times=N] [after-handling] [delay=MS] [later=MS]";
    return std::nullopt;
  }
  Fault fault;
  if (method != "*") {
    static const std::set<std::string> kMethods{"GET", "POST", "PUT", "PATCH", "DELETE"};
    if (!kMethods.count(method)) {
      error = "unknown method " + method;
      return std::nullopt;
    }
    fault.method = method;
  }
  // Compiled just to reject a bad pattern here with a message; the fault keeps the text, not the
  // compiled object.
  try {
    std::regex check(path);
  } catch (const std::regex_error&) {
    error = "not a regular expression: " + path;
    return std::nullopt;
  }
  fault.pathRegex = path;
  // 0 is let through besides 100 to 599, so 99 and 600 are refused.
  if (!faultNumber(status, fault.status) || (fault.status != 0 && (fault.status < 100 || fault.status > 599))) {
    error = "not a status: " + status;
    return std::nullopt;
  }
  for (std::string option; words >> option;) {
    if (!applyFaultOption(option, fault)) {
      error = "unknown option " + option;
      return std::nullopt;
    }
  }
  // Tested after the loop because late is known once the options have been read.
  if (fault.late && fault.status == 0) {
    error = "a request carried out later is answered with a status";
    return std::nullopt;
  }
  // A status without its own phrase, 0 included, gets "Injected fault".
  fault.body = Json{{"detail", faultReason(fault.status)}}.dump();
  return fault;
}

}  // namespace dev
