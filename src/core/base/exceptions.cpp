/*
 * Builds the exception types and turns a caught exception into text for display. TransportError
 * and ApiException pass their message to AppException and keep the status code and other details
 * beside it. The exception_ptr form of exceptionText rethrows and hands over to the reference
 * form, which picks the wording by dynamic type.
 */
#include "core/base/exceptions.h"

// The member m_message is declared before m_utf8, so the move is finished when toUtf8() reads it;
// reading the parameter there would see a moved-from string. The pointer given by what() lasts
// only as long as this object.
AppException::AppException(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

TransportError::TransportError(Kind kind, QString message, std::optional<int> statusCode, QByteArray body,
                               QString contentType)
    : AppException(std::move(message)),
      m_kind(kind),
      m_statusCode(statusCode),
      m_body(std::move(body)),
      m_contentType(std::move(contentType)) {}

ApiException::ApiException(QString message, std::optional<int> statusCode,
                           std::shared_ptr<const std::exception> cause)
    : AppException(std::move(message)), m_statusCode(statusCode), m_cause(std::move(cause)) {}

QString HttpException::_getDefaultMessage(int statusCode) {
  switch (statusCode) {
    case 400:
      return QStringLiteral("Bad Request - Invalid data provided");
    case 401:
      return QStringLiteral("Unauthorized - Please log in again");
    case 403:
      return QStringLiteral("Forbidden - You do not have permission");
    case 404:
      return QStringLiteral("Not Found - Resource does not exist");
    case 409:
      return QStringLiteral("Conflict - Resource already exists");
    case 422:
      return QStringLiteral("Validation Error - Invalid input data");
    case 429:
      return QStringLiteral("Too Many Requests - Please try again later");
    case 500:
      return QStringLiteral("Internal Server Error - Please try again later");
    case 502:
      return QStringLiteral("Bad Gateway - Server is temporarily unavailable");
    case 503:
      return QStringLiteral("Service Unavailable - Server is under maintenance");
    default:
      return QStringLiteral("HTTP Error ") + QString::number(statusCode);
  }
}

QString exceptionText(const std::exception& error) {
  // Must be tested before AppException, which is its base through FormatError; the other order
  // would lose the prefix. A plain FormatError gets none.
  if (auto* format = dynamic_cast<const FormatException*>(&error))
    return QStringLiteral("FormatException: ") + format->message();
  if (auto* app = dynamic_cast<const AppException*>(&error)) return app->message();
  return QString::fromUtf8(error.what());
}

QString exceptionText(const std::exception_ptr& error) {
  // Rethrowing a null pointer is undefined, so it gives an empty string instead.
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return exceptionText(e);
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}
