/*
 * Reads an authentication answer from the outside in: the state reads its operations, and each
 * operation its inputs. The small readers share one rule: a missing or null value is absent and
 * leaves the field's default, while a value of the wrong JSON type goes to badValue, whose
 * exception ends the whole parse, so no half-read state is returned.
 */
#include "core/auth/auth_flow.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"

#include <cmath>
#include <limits>

namespace {

// The message names the key and not the value, so a malformed access token does not end up in the
// error text.
[[noreturn]] void badValue(const char* key) {
  throw FormatError(
      QStringLiteral("Invalid authentication response: unexpected value for \"%1\"").arg(QLatin1String(key)));
}

// Null counts as absent throughout: the service writes null for "not given".
const Json* present(const Json& object, const char* key) {
  const Json* value = json::find(object, key);
  return (value && !value->is_null()) ? value : nullptr;
}

std::optional<QString> text(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) badValue(key);
  return json::toQ(value->get<std::string>());
}

// Whole numbers with any fraction dropped, as the service may send 3.0.
std::optional<int> number(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) badValue(key);
  // The range is checked on the 64-bit value before narrowing: 3000000000 is refused instead of
  // turning into some other int.
  if (json::isWholeNumber(*value)) {
    const qint64 whole = value->get<qint64>();
    if (whole > std::numeric_limits<int>::max() || whole < std::numeric_limits<int>::min()) badValue(key);
    return static_cast<int>(whole);
  }
  // Truncation goes toward zero and comes before the range check: -3.9 gives -3, and 2147483647.5
  // still fits. NaN, infinities and larger values must be refused first, as casting them to int is
  // undefined.
  const double d = std::trunc(value->get<double>());
  if (!std::isfinite(d) || d > std::numeric_limits<int>::max() || d < std::numeric_limits<int>::min())
    badValue(key);
  return static_cast<int>(d);
}

const Json* map(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return nullptr;
  if (!value->is_object()) badValue(key);
  return value;
}

}  // namespace

AuthFlowInput AuthFlowInput::fromJson(const Json& json) {
  // The input's own name is not known here, so the error names the enclosing map.
  if (!json.is_object()) badValue("inputs");
  AuthFlowInput input;
  if (auto type = text(json, "type")) input.type = *type;
  input.minLength = number(json, "min_length");
  input.maxLength = number(json, "max_length");
  input.error = text(json, "error");
  // Only the type of this flag is checked; its value is not kept.
  if (const Json* required = present(json, "required"); required && !required->is_boolean())
    badValue("required");
  return input;
}

AuthFlowOperation AuthFlowOperation::fromJson(const Json& json) {
  AuthFlowOperation operation;
  // A null operation is still an offered one, only without inputs: {"operations": {"x": null}}
  // makes offers("x") true.
  if (json.is_null()) return operation;
  if (!json.is_object()) badValue("operations");
  if (const Json* inputs = map(json, "inputs")) {
    for (const auto& [name, value] : inputs->items()) {
      operation.inputs[json::toQ(name)] = AuthFlowInput::fromJson(value);
    }
  }
  return operation;
}

const AuthFlowInput* AuthFlowOperation::input(const QString& name) const {
  auto it = inputs.find(name);
  return it == inputs.end() ? nullptr : &it->second;
}

AuthFlowState AuthFlowState::fromJson(const Json& json) {
  if (!json.is_object()) {
    throw FormatError(QStringLiteral("Invalid authentication response: expected a JSON object"));
  }
  // The fallbacks lean toward failure: an empty object {} gives step "error" and status 500, never
  // a success.
  AuthFlowState state;
  state.flowId = text(json, "flow_id").value_or(QString());
  state.version = number(json, "version").value_or(0);
  if (auto step = text(json, "step")) state.step = *step;
  state.status = number(json, "status").value_or(500);
  if (const Json* operations = map(json, "operations")) {
    for (const auto& [name, value] : operations->items()) {
      state.operations[json::toQ(name)] = AuthFlowOperation::fromJson(value);
    }
  }
  state.setupSecret = text(json, "setup_secret");
  state.error = text(json, "error");
  state.accessToken = text(json, "access_token");
  return state;
}

// The pointer leads into this state's own map, so it must not outlive the state; an unknown name
// gives null.
const AuthFlowOperation* AuthFlowState::operation(const QString& name) const {
  auto it = operations.find(name);
  return it == operations.end() ? nullptr : &it->second;
}
