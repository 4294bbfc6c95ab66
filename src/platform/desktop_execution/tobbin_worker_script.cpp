#include "platform/desktop_execution/tobbin_worker_script.h"

#include "core/app_error.h"
#include "platform/desktop_execution/tobbin_mailbox_files.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"
#include "platform/desktop_execution/tobbin_worker_service.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace TobbinWorkerScript {
namespace {

QByteArray resourceBytes(const QString &name) {
    QFile file(QStringLiteral(":/Quillmere/assets/tobbin/") + name);
    if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("缺少内置的 ") + name);
    return file.readAll();
}

void ensureMailboxFolders(const QString &mailboxPath) {
    TobbinWorkerService::ensureMailbox(TobbinSessionMailbox(mailboxPath, std::nullopt));
}

// A workspace is often a cloned repository, so every file written here goes through the mailbox
// writers, which refuse a link planted at its name instead of writing through it.
void writeInMailbox(const QString &path, const QByteArray &bytes) {
    TobbinMailboxFiles::writeThenRename(path + QStringLiteral(".tmp"), path, bytes);
}

// Task files hold prompts and logs hold agent output; a workspace is often a repository.
void writeGitIgnore(const QString &mailboxPath) {
    TobbinMailboxFiles::writeIfMissing(mailboxPath + QStringLiteral("/.gitignore"), QByteArrayLiteral("*\n"));
}

}  // namespace

QByteArray scriptBytes() { return QByteArrayLiteral("\xEF\xBB\xBF") + resourceBytes(kScriptName); }

QByteArray launcherBytes() { return resourceBytes(kLauncherName); }

QCoro::Task<> writeSelectedProvider(QString mailboxPath, TobbinAgentProvider provider) {
    ensureMailboxFolders(mailboxPath);
    writeInMailbox(mailboxPath + QLatin1Char('/') + kSelectedProviderName,
                        (tobbinAgentProviderName(provider) + QLatin1Char('\n')).toUtf8());
    co_return;
}

QCoro::Task<QString> exportWorkerScript(QString mailboxPath, TobbinAgentProvider provider) {
    ensureMailboxFolders(mailboxPath);
    TobbinMailboxFiles::makeFolder(mailboxPath + QStringLiteral("/conversations"));
    writeGitIgnore(mailboxPath);
    co_await writeSelectedProvider(mailboxPath, provider);
    writeInMailbox(mailboxPath + QLatin1Char('/') + kScriptName, scriptBytes());
    const QString launcherPath = mailboxPath + QLatin1Char('/') + kLauncherName;
    writeInMailbox(launcherPath, launcherBytes());
    co_return launcherPath;
}

}  // namespace TobbinWorkerScript
