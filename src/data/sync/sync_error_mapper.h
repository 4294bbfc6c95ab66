#pragma once

#include "core/app_error.h"

#include <QtCore/QString>
#include <exception>
#include <optional>

namespace sync_error_mapper {
// The code of a server push rejection named in an error's text, if any.
std::optional<AppErrorCode> syncQuotaErrorCode(const QString &errorText);
std::optional<AppErrorCode> syncQuotaErrorCode(const std::exception &error);
std::optional<AppErrorCode> syncQuotaErrorCode(std::exception_ptr error);
// The text form of any error (the message of our exceptions, what() of others).
QString errorText(std::exception_ptr error);
QString errorText(const std::exception &error);
}  // namespace sync_error_mapper
