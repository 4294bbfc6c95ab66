#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Replaces `path` with `bytes` so that at every moment either the old or the new file is complete
// (written beside, synced, then renamed over). The folder must exist. Throws StateError naming the path and the cause.
void writeFileAtomically(const QString &path, const QByteArray &bytes);
