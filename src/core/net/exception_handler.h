#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one place where failures of service calls become ApiException family
// members.
class ExceptionHandler {
 public:
  // The ApiException for any failure: ApiExceptions pass unchanged,
  // TransportErrors are mapped, anything else becomes a NetworkException.
  static std::exception_ptr handleRequestException(std::exception_ptr error);
  [[noreturn]] static void rethrowMapped(std::exception_ptr error);
  static QString _extractErrorMessage(const QByteArray& body, int statusCode);
};
