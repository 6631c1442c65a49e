#include "support/core/dev_http.h"

#include <httplib.h>

namespace {

httplib::Headers headersFor(const std::string& token) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return headers;
}

// A client whose wait for the answer stretches with the run: a big request
// that a plain run answers in under a second can take longer than the
// library's own five seconds under the sanitizer beside other work, and a
// request that timed out reads as a service that refused.
void prepare(httplib::Client& client) {
  client.set_keep_alive(false);
  // The limit only ends a run whose service hangs: a busy machine can take
  // seconds over a large answer, and a request cut short by the limit would
  // read as the service's own failure.
  const long long seconds = quorvane_tests::scaledWait(60000) / 1000;
  client.set_read_timeout(seconds, 0);
  client.set_write_timeout(seconds, 0);
}

DevAnswer answerOf(const httplib::Result& result) {
  DevAnswer answer;
  if (!result) return answer;
  answer.status = result->status;
  answer.body = result->body;
  return answer;
}

}  // namespace

std::set<std::string> idsIn(const dev::Json& list) {
  std::set<std::string> ids;
  if (!list.is_array()) return ids;
  for (const auto& item : list) {
    if (item.is_object()) ids.insert(item.value("id", std::string()));
  }
  return ids;
}

dev::Json DevAnswer::json() const {
  dev::Json value = dev::Json::parse(body, nullptr, false);
  return value.is_discarded() ? dev::Json() : value;
}

std::string DevHttp::tokenOf(const std::string& email) {
  const dev::User* user = m_service.findUserByEmail(email);
  return user ? m_service.issueToken(user->id) : std::string();
}

DevAnswer DevHttp::send(const std::string& token, const std::string& method, const std::string& path,
                        const std::string& body) const {
  httplib::Client client(m_service.baseUrl());
  prepare(client);
  const httplib::Headers headers = headersFor(token);
  const char* type = "application/json";
  if (method == "GET") return answerOf(client.Get(path, headers));
  if (method == "DELETE") return answerOf(client.Delete(path, headers, body, type));
  if (method == "POST") return answerOf(client.Post(path, headers, body, type));
  if (method == "PUT") return answerOf(client.Put(path, headers, body, type));
  if (method == "PATCH") return answerOf(client.Patch(path, headers, body, type));
  return DevAnswer{};
}

DevAnswer DevHttp::postForm(const std::string& token, const std::string& path,
                            const std::vector<DevFormPart>& parts) const {
  httplib::Client client(m_service.baseUrl());
  prepare(client);
  httplib::MultipartFormDataItems items;
  for (const DevFormPart& part : parts) {
    items.push_back({part.name, part.content, part.filename,
                     part.filename.empty() ? std::string() : std::string("application/octet-stream")});
  }
  return answerOf(client.Post(path, headersFor(token), items));
}

DevWorld::DevWorld() {
  m_service.seedDemo();
  m_service.start(0);
}

std::string DevWorld::tokenOf(const std::string& email) {
  auto found = m_tokens.find(email);
  if (found == m_tokens.end()) found = m_tokens.emplace(email, m_http.tokenOf(email)).first;
  return found->second;
}

DevAnswer DevWorld::as(const std::string& email, const std::string& method, const std::string& path,
                       const std::string& body) {
  return m_http.send(tokenOf(email), method, path, body);
}

DevAnswer DevWorld::postFormAs(const std::string& email, const std::string& path,
                               const std::vector<DevFormPart>& parts) {
  return m_http.postForm(tokenOf(email), path, parts);
}
