/*
 * Reads body fields, query parameters, paging and path segments out of HTTP requests. The text,
 * list and paging readers check their input and send the 422 answer themselves, so on a false or
 * empty result the caller should return without writing another. The simpler lookups send nothing
 * and give a null, an empty string or nullopt when there is nothing to read.
 */
#include "request_fields.h"
#include <httplib.h>

namespace dev {

std::optional<Json> objectBody(const httplib::Request& req, httplib::Response& res) {
  return DevService::objectBody(req, res);
}

// Gives a shared null for a missing key or a value that is no object, so lookups can be nested
// without checks. Otherwise the result refers into object, which must outlive it.
const Json& field(const Json& object, const char* key) {
  static const Json none;
  if (!object.is_object()) return none;
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

// Keeps three cases apart: an absent key leaves present false, an explicit null sets present but
// no value, and a string sets both. Any other type is answered with 422.
bool readText(const Json& body, const char* key, TextField& out, httplib::Response& res) {
  out = TextField{};
  auto it = body.find(key);
  if (it == body.end()) return true;
  out.present = true;
  if (it->is_null()) return true;
  if (!it->is_string()) {
    DevService::sendDetail(res, 422, std::string(key) + " must be a string");
    return false;
  }
  out.value = it->get<std::string>();
  return true;
}

// Null is refused here even when the list is optional, while an empty list passes even when it is
// required. After a failure out may hold the items before the bad one: ["a", 3] leaves "a".
bool readTextList(const Json& body, const char* key, std::vector<std::string>& out, httplib::Response& res,
                  bool required) {
  out.clear();
  auto it = body.find(key);
  if (it == body.end() && !required) return true;
  if (it == body.end() || !it->is_array()) {
    DevService::sendDetail(res, 422, std::string(key) + " must be a list of strings");
    return false;
  }
  for (const auto& item : *it) {
    if (!item.is_string()) {
      DevService::sendDetail(res, 422, std::string(key) + " must be a list of strings");
      return false;
    }
    out.push_back(item.get<std::string>());
  }
  return true;
}

std::string queryParam(const httplib::Request& req, const char* key) {
  return req.has_param(key) ? req.get_param_value(key) : std::string();
}

namespace {

// A whole number of at most ten digits, nothing else; nullopt otherwise.
std::optional<long long> digitsValue(const std::string& text) {
  // Ten digits always fit in a long long, so the loop needs no overflow check. Signs and spaces
  // are refused; "007" reads as 7.
  if (text.empty() || text.size() > 10) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// Values out of range are refused, not clamped, and so is an empty "page=". Absent parameters keep
// their defaults; defaultSize is not checked against maxSize.
std::optional<Paging> readPaging(const httplib::Request& req, httplib::Response& res, long long defaultSize,
                                 long long maxSize) {
  Paging paging;
  paging.size = defaultSize;
  bool valid = true;
  if (req.has_param("page")) {
    const auto page = digitsValue(req.get_param_value("page"));
    valid = page && *page >= 1 && *page <= Paging::kMaxPage;
    if (valid) paging.page = *page;
  }
  if (valid && req.has_param("page_size")) {
    const auto size = digitsValue(req.get_param_value("page_size"));
    valid = size && *size >= 1 && *size <= maxSize;
    if (valid) paging.size = *size;
  }
  if (!valid) {
    DevService::sendDetail(res, 422,
                           "page must be a whole number from 1 to " + std::to_string(Paging::kMaxPage) +
                               " and page_size from 1 to " + std::to_string(maxSize));
    return std::nullopt;
  }
  return paging;
}

// Matches the target as it was sent, before decoding, so an encoded slash does not split the
// segment. With prefix "/a/" and suffix "/b", "/a/x%2Fy/b?q=1" gives "x/y"; the result can
// therefore contain a slash.
std::optional<std::string> rawSegment(const httplib::Request& req, const std::string& prefix,
                                      const std::string& suffix) {
  const std::string target = req.target.substr(0, req.target.find('?'));
  // The length test keeps prefix and suffix from overlapping and the subtractions below from
  // wrapping around.
  if (target.size() < prefix.size() + suffix.size() || target.rfind(prefix, 0) != 0 ||
      target.compare(target.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  const std::string segment = target.substr(prefix.size(), target.size() - prefix.size() - suffix.size());
  if (segment.empty() || segment.find('/') != std::string::npos) return std::nullopt;
  // Passing false keeps "+" as a plus sign, since it stands for a space only in form and query
  // text.
  return httplib::detail::decode_url(segment, false);
}

}  // namespace dev
