/*
 * Exports the worker script into temporary workspaces and compares each written file byte for byte
 * with what it should be. The expected bytes come from golden files, the script asset in the
 * source tree, or the exporter's own accessors. The first test covers a fresh export for two
 * providers, the second an export over existing files, and the third a mailbox path that cannot
 * become a folder.
 */
#include "platform/desktop_execution/tobbin_worker_script.h"

#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace tobbin_worker_script_test {

namespace {

// A file that cannot be opened yields a marker holding its path instead of empty bytes. Two
// missing files at different paths therefore still compare unequal, and the failure output names
// them.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing " + path.toUtf8() + ">";
    return file.readAll();
}

QString goldenPath(const QString &name) {
    return QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/platform/desktop_execution/golden/") + name;
}

TEST(TobbinWorkerScriptTest, ExportWritesTheGoldenTextsAndTheMailboxTree) {
    for (const auto provider : {TobbinAgentProvider::codex, TobbinAgentProvider::cursorAgent}) {
        QTemporaryDir workspace;
        // The folder is not created here, so the export has to make it along with its subfolders.
        // Each provider gets its own workspace, so files left by one cannot satisfy the checks for
        // the other.
        const QString mailbox = workspace.path() + QStringLiteral("/.tobbin");
        const QString launcher = runTask(TobbinWorkerScript::exportWorkerScript(mailbox, provider));

        EXPECT_EQ(launcher, mailbox + QStringLiteral("/tobbin-worker.bat"));
        EXPECT_EQ(fileBytes(launcher), fileBytes(goldenPath(QStringLiteral("tobbin-worker.bat"))));
        EXPECT_EQ(fileBytes(mailbox + QStringLiteral("/selected_provider")),
                  fileBytes(goldenPath(QStringLiteral("selected_provider.") + tobbinAgentProviderName(provider))));
        // The script is the resource as written, behind a byte-order mark for Windows PowerShell 5.1.
        EXPECT_EQ(fileBytes(mailbox + QStringLiteral("/tobbin-worker.ps1")),
                  "\xEF\xBB\xBF" + fileBytes(QStringLiteral(QUILLMERE_SOURCE_DIR "/assets/tobbin/tobbin-worker.ps1")));
        EXPECT_EQ(fileBytes(mailbox + QStringLiteral("/.gitignore")), "*\n");
        for (const char *folder : {"inbox", "running", "results", "logs", "control", "conversations"}) {
            EXPECT_TRUE(QDir(mailbox + QLatin1Char('/') + QLatin1String(folder)).exists()) << folder;
        }
    }
}

TEST(TobbinWorkerScriptTest, ExportReplacesScriptsButKeepsAUsersIgnoreFile) {
    QTemporaryDir workspace;
    const QString mailbox = workspace.path() + QStringLiteral("/.tobbin");
    // QFile creates a file but not its parent folders, so the mailbox must exist before the old
    // files are written.
    QDir().mkpath(mailbox);
    for (const char *name : {"/tobbin-worker.ps1", "/tobbin-worker.bat", "/selected_provider", "/.gitignore"}) {
        QFile file(mailbox + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The old text is longer than "codex\n", so an export that overwrote without truncating
        // would leave a tail behind and fail the comparison below.
        file.write("old text that is longer than some of the new files\n");
    }

    runTask(TobbinWorkerScript::exportWorkerScript(mailbox, TobbinAgentProvider::codex));

    EXPECT_EQ(fileBytes(mailbox + QStringLiteral("/tobbin-worker.ps1")), TobbinWorkerScript::scriptBytes());
    EXPECT_EQ(fileBytes(mailbox + QStringLiteral("/tobbin-worker.bat")), TobbinWorkerScript::launcherBytes());
    EXPECT_EQ(fileBytes(mailbox + QStringLiteral("/selected_provider")), "codex\n");
    EXPECT_EQ(fileBytes(mailbox + QStringLiteral("/.gitignore")),
              "old text that is longer than some of the new files\n");
}

TEST(TobbinWorkerScriptTest, ExportIntoAnUnwritablePlaceRaisesAStateError) {
    QTemporaryDir workspace;
    QFile blocker(workspace.path() + QStringLiteral("/.tobbin"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the mailbox folder should be
    blocker.close();
    EXPECT_THROW(runTask(TobbinWorkerScript::exportWorkerScript(blocker.fileName(), TobbinAgentProvider::codex)),
                 StateError);
}

}  // namespace

}  // namespace tobbin_worker_script_test
