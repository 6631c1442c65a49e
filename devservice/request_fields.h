#pragma once

// Reading fields of a request's JSON body the way the service checks them.

#include "dev_service.h"

#include <optional>
#include <string>
#include <vector>

namespace dev {

// The request's body as a JSON object (an empty body counts as {}); answers
// 422 and gives nullopt otherwise.
std::optional<Json> objectBody(const httplib::Request& req, httplib::Response& res);

// The value under `key` of an object, or null when it has none (or is no
// object). By reference: a client's value is read where it lies, not copied.
const Json& field(const Json& object, const char* key);

// Whitespace at both ends removed.
std::string trimmed(const std::string& text);

// A field that must be text when present: `present` is false for a missing
// key, `value` empty for null. Answers 422 and gives false for another kind.
struct TextField {
  bool present = false;
  std::optional<std::string> value;
};
bool readText(const Json& body, const char* key, TextField& out, httplib::Response& res);

// A field that must be a list of texts. Answers 422 and gives false otherwise.
bool readTextList(const Json& body, const char* key, std::vector<std::string>& out, httplib::Response& res,
                  bool required = true);

// The one encoded path segment between `prefix` and `suffix` in the request
// target as sent, decoded; nullopt when the target holds more segments there.
// The decoded path would let an id holding "/" look like further segments.
std::optional<std::string> rawSegment(const httplib::Request& req, const std::string& prefix,
                                      const std::string& suffix = std::string());

// Query parameter, or empty when absent.
std::string queryParam(const httplib::Request& req, const char* key);

// The "page" and "page_size" of a listing: whole numbers written in digits,
// the page from 1 to kMaxPage and the size from 1 to `maxSize`; an absent one
// takes its default. Answers 422 and gives nullopt otherwise, so that the
// offset of a page never overflows.
struct Paging {
  static constexpr long long kMaxPage = 2147483647;
  long long page = 1;
  long long size = 20;
  std::size_t offset() const { return static_cast<std::size_t>((page - 1) * size); }
};
std::optional<Paging> readPaging(const httplib::Request& req, httplib::Response& res, long long defaultSize,
                                 long long maxSize);

}  // namespace dev
