/*
 * Rethrows the captured exception to learn its type. An ApiException travels on as it is; another
 * std::exception is logged and wrapped, with a copy from keepCause() attached.
 */
#include "core/net/service_failure.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"

#include <memory>

namespace {

// A type without a branch here is reduced to an AppException holding its text. A copy made through
// the base reference would slice the object, so a type that must survive as a cause needs its own
// branch.
std::shared_ptr<const std::exception> keepCause(const std::exception& error) {
  // Copied as its own type, so the cause keeps its text form.
  if (const auto* format = dynamic_cast<const FormatException*>(&error))
    return std::make_shared<FormatException>(*format);
  if (const auto* format = dynamic_cast<const FormatError*>(&error))
    return std::make_shared<FormatError>(*format);
  return std::make_shared<AppException>(exceptionText(error));
}

}  // namespace

void raiseServiceFailure(const std::exception_ptr& failure, const QString& logMessage,
                         const QString& messagePrefix) {
  raiseServiceFailure(failure, logMessage, messagePrefix, Json());
}

void raiseServiceFailure(const std::exception_ptr& failure, const QString& logMessage,
                         const QString& messagePrefix, const Json& data) {
  try {
    // The pointer must hold an exception, as rethrowing a null one is undefined.
    std::rethrow_exception(failure);
  } catch (const ApiException&) {
    throw;
  } catch (const std::exception& error) {
    AppLogger::error(logMessage, error, data);
    throw NetworkException(messagePrefix + exceptionText(error), keepCause(error));
  }
}
