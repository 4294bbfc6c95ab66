#include "platform/desktop_execution/tobbin_conversation_index.h"

#include "core/app_error.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "platform/desktop_execution/tobbin_file_work.h"
#include "platform/desktop_execution/tobbin_mailbox_files.h"
#include "platform/desktop_execution/tobbin_mailbox_ids.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <algorithm>

namespace {
// Appends run on pool threads; two of them must not read the same file before either writes it.
QMutex g_appendMutex;
}  // namespace

QString TobbinConversationIndex::directoryPath(const QString &workspacePath) {
    return TobbinSessionMailbox::workspaceRoot(workspacePath) + QStringLiteral("/conversations");
}

QString TobbinConversationIndex::filePath(const QString &workspacePath, const QString &todoId) {
    return directoryPath(workspacePath) + QLatin1Char('/') + TobbinMailboxIds::requireTaskId(todoId) +
           QStringLiteral(".json");
}

TobbinConversationIndex::Load TobbinConversationIndex::load(const QString &workspacePath, const QString &todoId) {
    const QString path = filePath(workspacePath, todoId);
    if (!QFileInfo::exists(path)) return {Load::State::missing, {}};
    // readBytes also gives none for a link, a special file or a file above the cap, so these count
    // as unreadable just like a failed read.
    const auto bytes = TobbinMailboxFiles::readBytes(TobbinSessionMailbox::workspaceRoot(workspacePath), path,
                                                     TobbinMailboxFiles::kLogCap);
    if (!bytes) return {Load::State::unreadable, {}};
    std::shared_ptr<JsonDocument> doc;
    try {
        doc = JsonDocument::parse(*bytes);
    } catch (const FormatError &) {
        return {Load::State::unreadable, {}};
    }
    Load result{Load::State::read, {}};
    // JSON that parses but is no array counts as read with no runs, so the next append replaces it
    // instead of setting it aside.
    if (!doc->root().isArray()) return result;
    try {
        for (const JsonValue v : doc->root().toArray()) {
            // One bad entry drops the runs already collected too: [run, 5] loads as an empty list.
            if (!v.isObject()) return {Load::State::read, {}};
            result.runs.append(TobbinExecutionRun::fromJson(v.toObject()));
        }
    } catch (const FormatError &) {
        return {Load::State::read, {}};
    }
    return result;
}

QList<TobbinExecutionRun> TobbinConversationIndex::readNow(const QString &workspacePath, const QString &todoId) {
    if (!TobbinMailboxIds::isValidTaskId(todoId.trimmed())) return {};
    return load(workspacePath, todoId).runs;
}

void TobbinConversationIndex::appendNow(const QString &workspacePath, const QString &todoId,
                                        const TobbinExecutionRun &run) {
    const QString path = filePath(workspacePath, todoId);
    // A folder a repository shipped as a link is passed over (the worker's status names it): the run
    // still reaches the todo, and a result must not wait on this copy for good.
    if (TobbinMailboxFiles::firstBlockedFolder(directoryPath(workspacePath))) return;
    QMutexLocker lock(&g_appendMutex);
    // Must come before the write, because writeThenRename does not create missing folders.
    TobbinMailboxFiles::makeFolder(directoryPath(workspacePath));
    Load current = load(workspacePath, todoId);
    if (current.state == Load::State::unreadable) {
        // The write below renames over the path, so the damaged file has to be moved away first;
        // throwing leaves it where it is.
        if (!setAsideDamaged(workspacePath, todoId))
            throw StateError(QStringLiteral("Cannot set aside damaged conversation file ") + path);
        current = Load{Load::State::missing, {}};
    }
    if (current.runs.contains(run)) return;
    current.runs.append(run);
    // A run can be appended after one that finished later: 10:02 added to 10:00 and 10:05 lands
    // between them. Equal times keep their append order.
    std::stable_sort(
        current.runs.begin(), current.runs.end(),
        [](const TobbinExecutionRun &a, const TobbinExecutionRun &b) { return a.finishedAt.isBefore(b.finishedAt); });
    TobbinMailboxFiles::writeThenRename(path + QStringLiteral(".tmp"), path, encodeJsonArray(current.runs));
}

std::optional<QString> TobbinConversationIndex::setAsideDamaged(const QString &workspacePath, const QString &todoId) {
    const QString path = filePath(workspacePath, todoId);
    // Not ending in ".json": the log viewer's session lookup never reads it.
    const QString base = path + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    QString aside = base;
    // exists() follows links and is false for a dangling one, hence the second test. A taken name
    // gets "-2", then "-3".
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    if (!QDir().rename(path, aside)) return std::nullopt;
    return aside;
}

QCoro::Task<QList<TobbinExecutionRun>> TobbinConversationIndex::read(QString workspacePath, QString todoId) {
    auto work = runFileWork([=] { return readNow(workspacePath, todoId); });
    co_return co_await work;
}

QCoro::Task<> TobbinConversationIndex::append(QString workspacePath, QString todoId, TobbinExecutionRun run) {
    auto work = runFileWork([=] { appendNow(workspacePath, todoId, run); });
    co_await work;
}
