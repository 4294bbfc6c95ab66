#pragma once

#include "domain/tobbin/tobbin_worker.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QCoro/QCoroTask>

// The worker script and its launcher, exported into a workspace mailbox (the workspace's ".tobbin"
// folder) for a console to run.
namespace TobbinWorkerScript {
inline const QString kScriptName = QStringLiteral("tobbin-worker.ps1");
inline const QString kLauncherName = QStringLiteral("tobbin-worker.bat");
inline const QString kSelectedProviderName = QStringLiteral("selected_provider");

// The exported bytes, their console lines in the UI language in force. The script carries a
// byte-order mark: Windows PowerShell 5.1 reads a script without one in the legacy code page and
// would garble its Chinese texts. The launcher has CR LF line ends, as cmd expects.
QByteArray scriptBytes();
QByteArray launcherBytes();

// Makes the mailbox's working folders and "conversations", keeps the mailbox out of version
// control, writes "selected_provider", the script and the launcher (each replaced), and answers the
// launcher's path. File-system failures are raised as StateError.
QCoro::Task<QString> exportWorkerScript(QString mailboxPath, TobbinAgentProvider provider);
// Makes the mailbox's working folders and writes the provider's name and LF to "selected_provider".
QCoro::Task<> writeSelectedProvider(QString mailboxPath, TobbinAgentProvider provider);
}  // namespace TobbinWorkerScript
