/*
 * Turns a failure of a service call into an exception that callers can show and tell apart.
 * handleRequestException rethrows the stored exception to find its type, and mapTransport then
 * chooses by status or, without one, by the kind of failure. For answers with a status,
 * _extractErrorMessage draws the text from the body. rethrowMapped does the same mapping and
 * throws the result.
 */
#include "core/net/exception_handler.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"

#include <typeinfo>

namespace {

// A search for words, in any letter case. The transport begins its Connection messages with
// "Connection error: ", so those match whatever detail follows.
bool mentionsConnection(const QString& message) {
  const QString lower = message.toLower();
  return lower.contains(QLatin1String("network")) || lower.contains(QLatin1String("connection")) ||
         lower.contains(QLatin1String("internet"));
}

std::exception_ptr mapTransport(const TransportError& failure) {
  // A copy of the transport failure travels along as the cause, so its kind and body are kept
  // beside the friendlier message.
  auto cause = std::make_shared<TransportError>(failure);
  if (!failure.statusCode()) {
    switch (failure.kind()) {
      case TransportError::Kind::Timeout:
        return std::make_exception_ptr(
            NetworkException(QStringLiteral("Request timeout - Please check your connection"), cause));
      case TransportError::Kind::Connection:
      case TransportError::Kind::Unknown:
        if (mentionsConnection(failure.message())) {
          return std::make_exception_ptr(
              NetworkException(QStringLiteral("No internet connection - Please check your network"), cause));
        }
        // Failures that do not speak of a connection, and kinds such as BadCertificate or
        // Cancelled, keep their own message and become an HttpException without a status.
        break;
      default:
        break;
    }
    const QString message = failure.message().isEmpty() ? QStringLiteral("Unknown error") : failure.message();
    return std::make_exception_ptr(HttpException(message, std::nullopt, cause));
  }
  const int status = *failure.statusCode();
  const QString message = ExceptionHandler::_extractErrorMessage(failure.body(), status);
  // Both 401 and 403 become an AuthenticationException, which carries the status so that the two
  // can still be told apart.
  if (status == 401 || status == 403)
    return std::make_exception_ptr(AuthenticationException(message, status, cause));
  if (status == 422) return std::make_exception_ptr(ValidationException(message, cause));
  return std::make_exception_ptr(HttpException(message, status, cause));
}

}  // namespace

std::exception_ptr ExceptionHandler::handleRequestException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException&) {
    // Returns the pointer it was given, so an error that was mapped before keeps its type, message
    // and cause.
    return error;
  } catch (const TransportError& failure) {
    // Mapping builds strings and parses a body, which can throw as well. The caller then still
    // gets a NetworkException with the transport's message, but without a cause.
    try {
      return mapTransport(failure);
    } catch (const std::exception& inner) {
      AppLogger::error(QStringLiteral("ExceptionHandler: Failed to map a request failure"), inner);
      return std::make_exception_ptr(NetworkException(QStringLiteral("Network error: ") + failure.message()));
    }
  } catch (const std::exception& other) {
    const QString text = exceptionText(other);
    AppLogger::warning(QStringLiteral("ExceptionHandler: Unknown error type"),
                       Json{{"errorType", typeid(other).name()}, {"error", text.toStdString()}});
    return std::make_exception_ptr(NetworkException(QStringLiteral("An unexpected error occurred: ") + text));
  } catch (...) {
    AppLogger::warning(QStringLiteral("ExceptionHandler: Unknown error type"),
                       Json{{"errorType", "unknown"}, {"error", "Unknown error"}});
    return std::make_exception_ptr(
        NetworkException(QStringLiteral("An unexpected error occurred: Unknown error")));
  }
}

void ExceptionHandler::rethrowMapped(std::exception_ptr error) {
  // The pointer must hold an exception: rethrowing a null one is undefined.
  std::rethrow_exception(handleRequestException(std::move(error)));
}

// Tries "detail", then "message", then "error", and falls back to the default text for the status.
// {"detail":"Name taken","message":"Conflict"} gives "Name taken".
QString ExceptionHandler::_extractErrorMessage(const QByteArray& body, int statusCode) {
  try {
    if (body.trimmed().isEmpty()) return HttpException::_getDefaultMessage(statusCode);
    auto parsed = json::parse(body);
    if (!parsed) return QString::fromUtf8(body);  // a text body is shown as it is
    const Json& value = *parsed;
    if (value.is_string()) return json::toQ(value.get<std::string>());
    if (!value.is_object()) return HttpException::_getDefaultMessage(statusCode);
    if (const Json* detail = json::find(value, "detail")) {
      if (detail->is_string()) return json::toQ(detail->get<std::string>());
      // A list of problems is shown by its first entry only. An empty list, or a detail of another
      // type, moves on to "message".
      if (detail->is_array() && !detail->empty()) return json::text(detail->front());
    }
    if (const Json* message = json::find(value, "message")) return json::text(*message);
    if (const Json* err = json::find(value, "error")) return json::text(*err);
    return HttpException::_getDefaultMessage(statusCode);
  } catch (const std::exception& e) {
    AppLogger::warning(QStringLiteral("ExceptionHandler: Could not extract error message"),
                       Json{{"error", exceptionText(e).toStdString()}});
    return HttpException::_getDefaultMessage(statusCode);
  }
}
