/*
 * Computes mailbox paths and control file names as plain strings, without touching the disk.
 * forWorkspace chooses between the root and a session folder, whose name comes from
 * encodeSessionSegment; decodeSessionSegment leads from such a name back to the id. Encoding keeps
 * the ":" that session ids may contain out of folder names.
 */
#include "platform/desktop_execution/tobbin_session_mailbox.h"

#include "platform/desktop_execution/tobbin_mailbox_ids.h"

#include <QtCore/QStringDecoder>

QString TobbinSessionMailbox::workspaceRoot(const QString &workspacePath) {
    return workspacePath + QStringLiteral("/.tobbin");
}

TobbinSessionMailbox TobbinSessionMailbox::forWorkspace(const QString &workspacePath,
                                                        const std::optional<QString> &sessionId) {
    const QString root = workspaceRoot(workspacePath);
    if (!sessionId || sessionId->trimmed().isEmpty()) return TobbinSessionMailbox(root, std::nullopt);
    const QString id = TobbinMailboxIds::requireSessionId(*sessionId);
    // For workspace "/w" and id "a:b" this gives "/w/.tobbin/sessions/YTpi".
    return TobbinSessionMailbox(root + QLatin1Char('/') + kSessions + QLatin1Char('/') + encodeSessionSegment(id), id);
}

QString TobbinSessionMailbox::encodeSessionSegment(const QString &sessionId) {
    return QString::fromLatin1(
        sessionId.trimmed().toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString TobbinSessionMailbox::decodeSessionSegment(const QString &segment) {
    const QString trimmed = segment.trimmed();
    if (trimmed.isEmpty()) return trimmed;
    // Puts back the padding that encoding leaves off: "YWI" becomes "YWI=".
    QString padded = trimmed;
    while (padded.size() % 4 != 0) padded += QLatin1Char('=');
    const auto bytes = QByteArray::fromBase64Encoding(
        padded.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) return trimmed;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString id = utf8.decode(*bytes);
    // Bytes that are not strict UTF-8 cannot come from encodeSessionSegment, so the name stands
    // for itself.
    if (utf8.hasError()) return trimmed;
    return id;
}

QString TobbinSessionMailbox::interruptFlagName(const QString &taskId) {
    return taskId.trimmed() + QStringLiteral(".interrupt");
}

QString TobbinSessionMailbox::steerFlagName(const QString &taskId) {
    return taskId.trimmed() + QStringLiteral(".steer");
}
