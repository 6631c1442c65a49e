#pragma once

// Plain HTTP requests to a development service under a chosen account, for
// tests of the service's own rules (who may do what, which input it
// refuses). The client's services are tested elsewhere; these requests go
// out exactly as written.

#include "dev_service.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct DevAnswer {
  int status = 0;  // 0 when no answer came
  std::string body;
  dev::Json json() const;  // the body parsed, or null
};

// The "id" of every object of a JSON list; empty for anything else.
std::set<std::string> idsIn(const dev::Json& list);

// One part of a multipart form: a text field when `filename` is empty.
struct DevFormPart {
  std::string name;
  std::string content;
  std::string filename;
};

class DevHttp {
 public:
  explicit DevHttp(dev::DevService& service) : m_service(service) {}

  // A fresh bearer token of the account with this e-mail address.
  std::string tokenOf(const std::string& email);
  // `path` is taken from the server root ("/api/v1/posts?page=2"); an empty
  // token sends no Authorization header.
  DevAnswer send(const std::string& token, const std::string& method, const std::string& path,
                 const std::string& body = std::string()) const;
  DevAnswer postForm(const std::string& token, const std::string& path, const std::vector<DevFormPart>& parts) const;

 private:
  dev::DevService& m_service;
};

// A development service with its demo data, serving on loopback, and
// requests to it under any account of it by e-mail address.
class DevWorld {
 public:
  DevWorld();
  dev::DevService& service() { return m_service; }
  DevAnswer as(const std::string& email, const std::string& method, const std::string& path,
               const std::string& body = std::string());
  DevAnswer postFormAs(const std::string& email, const std::string& path, const std::vector<DevFormPart>& parts);
  std::string tokenOf(const std::string& email);

 private:
  dev::DevService m_service;
  DevHttp m_http{m_service};
  std::map<std::string, std::string> m_tokens;
};
