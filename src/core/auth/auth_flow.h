#pragma once

// One answer of the service's step-by-step authentication flow, and the
// operations (with their inputs) that the client may send next.

#include "core/base/json_fwd.h"

#include <QString>

#include <map>
#include <optional>

struct AuthFlowInput {
  QString type = QStringLiteral("string");
  std::optional<int> minLength;
  std::optional<int> maxLength;
  // The service's message for this input, shown beside its field.
  std::optional<QString> error;

  // A value of the wrong JSON type raises FormatError.
  static AuthFlowInput fromJson(const Json& json);
};

struct AuthFlowOperation {
  std::map<QString, AuthFlowInput> inputs;

  static AuthFlowOperation fromJson(const Json& json);
  const AuthFlowInput* input(const QString& name) const;
};

struct AuthFlowState {
  QString flowId;
  int version = 0;
  QString step = QStringLiteral("error");
  int status = 500;
  std::map<QString, AuthFlowOperation> operations;
  std::optional<QString> setupSecret;
  std::optional<QString> error;
  std::optional<QString> accessToken;

  bool isSuccess() const { return step == QLatin1String("success"); }
  bool offers(const QString& operation) const { return operations.count(operation) > 0; }
  const AuthFlowOperation* operation(const QString& name) const;

  // A value of the wrong JSON type, or an answer that is not an object,
  // raises FormatError.
  static AuthFlowState fromJson(const Json& json);
};
