/*
 * Turns error codes into their names and back, using a list expanded from the same macro as the
 * enumeration, so that position i names code i.
 */
#include "core/app_error.h"

#include <QtCore/QHash>

namespace {
const QList<QString> &codeNames() {
    static const QList<QString> names = {
#define QUILLMERE_X(name) QStringLiteral(#name),
        QUILLMERE_APP_ERROR_CODES(QUILLMERE_X)
#undef QUILLMERE_X
    };
    return names;
}
}  // namespace

QString appErrorCodeName(AppErrorCode code) { return codeNames().at(static_cast<int>(code)); }

std::optional<AppErrorCode> appErrorCodeFromName(const QString &name) {
    // Built once, on the first call; names match exactly and by case.
    static const QHash<QString, AppErrorCode> byName = [] {
        QHash<QString, AppErrorCode> h;
        const auto &names = codeNames();
        for (int i = 0; i < names.size(); ++i) h.insert(names[i], static_cast<AppErrorCode>(i));
        return h;
    }();
    const auto it = byName.constFind(name);
    if (it == byName.constEnd()) return std::nullopt;
    return *it;
}
