/*
 * Finds the server's rejection code inside an error's text and turns it into an application error
 * code. The exception overloads first reduce the error to text with errorText(), then share the
 * one text search.
 */
#include "data/sync/sync_error_mapper.h"

#include "core/exception_text.h"

namespace sync_error_mapper {

// The first match wins, so the bare "CONTENT_TOO_LONG" must stay last: placed earlier, it would
// also match "CONTENT_TOO_LONG:note" and report the title. An unlisted field falls through to it.
std::optional<AppErrorCode> syncQuotaErrorCode(const QString &text) {
    if (text.contains(QLatin1String("STORAGE_QUOTA_EXCEEDED"))) return AppErrorCode::storageQuotaExceeded;
    if (text.contains(QLatin1String("SYNC_QUOTA_EXCEEDED"))) return AppErrorCode::syncQuotaListExceeded;
    if (text.contains(QLatin1String("CONTENT_TOO_LONG:title"))) return AppErrorCode::todoTitleTooLong;
    if (text.contains(QLatin1String("CONTENT_TOO_LONG:note"))) return AppErrorCode::todoNoteTooLong;
    if (text.contains(QLatin1String("CONTENT_TOO_LONG:subtaskTitle"))) return AppErrorCode::todoSubtaskTitleTooLong;
    if (text.contains(QLatin1String("CONTENT_TOO_LONG:tobbinTargetSystemPrompt")))
        return AppErrorCode::tobbinGoalTooLong;
    if (text.contains(QLatin1String("CONTENT_TOO_LONG:listName"))) return AppErrorCode::categoryNameInvalid;
    if (text.contains(QLatin1String("CONTENT_TOO_LONG"))) return AppErrorCode::todoTitleTooLong;
    return std::nullopt;
}

QString errorText(const std::exception &error) {
    // The cast needs the exception's dynamic type, so pass it by reference, not as a sliced copy.
    if (const auto *q = dynamic_cast<const QuillmereException *>(&error)) return q->message();
    return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error) { return exceptionText(error); }

std::optional<AppErrorCode> syncQuotaErrorCode(const std::exception &error) {
    return syncQuotaErrorCode(errorText(error));
}
std::optional<AppErrorCode> syncQuotaErrorCode(std::exception_ptr error) {
    return syncQuotaErrorCode(errorText(error));
}

}  // namespace sync_error_mapper
