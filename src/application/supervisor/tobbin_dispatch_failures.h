#pragma once

#include "core/app_error.h"
#include "core/exception_text.h"
#include "core/log_categories.h"

#include <QtCore/QDebug>
#include <exception>

// How the dispatch loop's background steps report what went wrong: one debug line, a fixed prefix
// naming the step, then the error's text.
namespace tobbin_dispatch {

inline QString errorText(const std::exception_ptr &error) { return exceptionText(error); }

inline void logFailure(const QString &prefix, const std::exception_ptr &error) {
    qCDebug(lcSupervisor).noquote() << prefix + errorText(error);
}

// Mailbox files fail with StateError (a folder or file that cannot be found, read or written).
inline bool isFileSystemError(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const StateError &) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tobbin_dispatch
