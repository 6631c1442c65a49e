#pragma once

// The failure style of the subtitle, highlight, AI, dictionary and
// membership calls: an ApiException passes unchanged; anything else is
// logged as an error and raised as a NetworkException "<prefix><its text>"
// with the failure as its cause.

#include "core/base/json_fwd.h"

#include <QString>

#include <exception>

[[noreturn]] void raiseServiceFailure(const std::exception_ptr& failure, const QString& logMessage,
                                      const QString& messagePrefix);
[[noreturn]] void raiseServiceFailure(const std::exception_ptr& failure, const QString& logMessage,
                                      const QString& messagePrefix, const Json& data);
