/*
 * Writes through a QSaveFile, so the target is replaced only by commit(), and turns a failure at
 * each stage into a StateError.
 */
#include "core/atomic_file.h"

#include "core/app_error.h"

#include <QtCore/QSaveFile>

void writeFileAtomically(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw StateError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // Copied first, because cancelWriting() sets an error text of its own.
        const QString error = file.errorString();
        file.cancelWriting();
        throw StateError(QStringLiteral("Cannot write %1: %2").arg(path, error));
    }
    if (!file.commit()) throw StateError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}
