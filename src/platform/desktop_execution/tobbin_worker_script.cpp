/*
 * Installs the worker script, its launcher and the provider choice in a workspace mailbox. The two
 * programs come from the application's resources and are switched to English unless the app runs
 * in Chinese. exportWorkerScript performs the whole installation, while writeSelectedProvider also
 * works alone to change the provider later. Both create the folders before they write into them.
 */
#include "platform/desktop_execution/tobbin_worker_script.h"

#include "core/app_error.h"
#include "platform/desktop_execution/tobbin_mailbox_files.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"
#include "platform/desktop_execution/tobbin_worker_service.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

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
    // The pattern "*" makes git ignore the whole mailbox, this file included; an existing file
    // keeps its content.
    TobbinMailboxFiles::writeIfMissing(mailboxPath + QStringLiteral("/.gitignore"), QByteArrayLiteral("*\n"));
}

}  // namespace

QByteArray scriptBytes() {
    QByteArray script = resourceBytes(kScriptName);
    // The match covers the entire line with its LF ends. If the bundled script words that line
    // differently, nothing is replaced and the language stays as bundled.
    if (!l10n::texts().isChinese())
        script.replace(QByteArrayLiteral("\n$script:Lang = 'zh'\n"), QByteArrayLiteral("\n$script:Lang = 'en'\n"));
    // Without a byte order mark Windows PowerShell reads a script in the system's legacy code page
    // and garbles its Chinese text.
    return QByteArrayLiteral("\xEF\xBB\xBF") + script;
}

QByteArray launcherBytes() {
    QByteArray launcher = resourceBytes(kLauncherName);
    // This text must equal the launcher's line byte for byte, so both have to change together.
    if (!l10n::texts().isChinese())
        launcher.replace(QString::fromUtf8("  echo 缺少 tobbin-worker.ps1，请在 App 设置中重新启动 Worker。").toUtf8(),
                         QByteArrayLiteral("  echo tobbin-worker.ps1 is missing; start the worker again from the app's settings."));
    return launcher;
}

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
    // The launcher comes last, and its path is returned only after every write before it has
    // succeeded.
    writeInMailbox(launcherPath, launcherBytes());
    co_return launcherPath;
}

}  // namespace TobbinWorkerScript
