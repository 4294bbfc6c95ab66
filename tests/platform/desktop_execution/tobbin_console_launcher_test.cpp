/*
 * Pins the command lines and process starts that TobbinConsoleLauncher builds for workers and
 * agent sessions. The text-building helpers are static, so their results are compared with
 * literals or run through WindowsCommandModel. The launching methods run through runTask against a
 * RecordingStarter: its fields choose the platform, the terminal and the outcome before a call,
 * and its started list is read afterwards. Several tests reuse one starter, so its counts add up
 * and the order of their steps matters. One test uses the real QtProcessStarter, which needs a
 * shell on the machine.
 */
#include "platform/desktop_execution/tobbin_console_launcher.h"

#include "platform/desktop_execution/tobbin_process_starter.h"
#include "platform/desktop_execution/windows_command_model.h"
#include "support/recording_process_starter.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace tobbin_console_launcher_test {

namespace {

using RecordingStarter = RecordingProcessStarter;
using StartedProcess = RecordingProcessStarter::Started;

// A refused id does not fail the launch: the --worker-id flag and its value are both left out, and
// the provider still follows. Blanks around an id are trimmed first, so "  w2 " passes as "w2",
// while "has blank" and "a&b" are dropped.
TEST(TobbinConsoleLauncherTest, WorkerLaunchArgsPassOnlyAUsableWorkerId) {
    const QStringList base = {"--interval", "5", "--showlog"};
    struct Case {
        TobbinAgentProvider provider;
        QString workerId;
        QStringList expected;
    };
    const QList<Case> cases = {
        {TobbinAgentProvider::codex, "w_1.a-b", base + QStringList{"--worker-id", "w_1.a-b", "--provider", "codex"}},
        {TobbinAgentProvider::cursorAgent, "  w2 ",
         base + QStringList{"--worker-id", "w2", "--provider", "cursorAgent"}},
        {TobbinAgentProvider::codex, "has blank", base + QStringList{"--provider", "codex"}},
        {TobbinAgentProvider::codex, "a&b", base + QStringList{"--provider", "codex"}},
        {TobbinAgentProvider::codex, "", base + QStringList{"--provider", "codex"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TobbinConsoleLauncher::workerLaunchArgs(c.provider, c.workerId), c.expected)
            << c.workerId.toStdString();
    }
}

// Covers the quoting of one text, then the two full argument lists that wrap a command for cmd.
// The lists are compared piece by piece because the place of each quote and caret decides how cmd
// splits the line.
TEST(TobbinConsoleLauncherTest, CmdQuotingKeepsEachTextOneToken) {
    // A quote inside the text is doubled, then the whole is wrapped in one pair: say "hi" becomes
    // "say ""hi""". Empty text still yields a pair of quotes, so it keeps its place as an
    // argument.
    const QList<std::pair<QString, QString>> cases = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"C:\\a b&c", "\"C:\\a b&c\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
    };
    for (const auto &[text, expected] : cases) EXPECT_EQ(TobbinConsoleLauncher::windowsCmdQuoted(text), expected);

    // Two cmd processes read this line. The empty quotes are the window title, since start takes a
    // first quoted argument as one. The carets make the outermost quotes plain characters for the
    // first cmd, so the path's own quotes still shield an & in it. The second cmd, told /s, strips
    // just the outermost pair and is left with the quoted path and its arguments. /v:off on both
    // keeps ! literal, and /d skips AutoRun commands.
    EXPECT_EQ(
        TobbinConsoleLauncher::windowsConsoleLaunchArguments("C:\\ws\\.tobbin\\tobbin-worker.bat", {"--interval", "5"}),
        (QStringList{"/v:off", "/c", "start", "\"\"", "cmd", "/d", "/v:off", "/s", "/c",
                     "^\"\"C:\\ws\\.tobbin\\tobbin-worker.bat\" --interval 5^\""}));
    // /k keeps the window open after the command ends, and /s strips the outer pair of quotes.
    // There are no carets here, so the first cmd pairs the opening quote with the one before C:\w:
    // the path lies outside quotes for it, while the && after the path lies inside and reaches the
    // second cmd.
    EXPECT_EQ(TobbinConsoleLauncher::windowsKeepAliveConsoleArguments("cd /d \"C:\\w\" && echo hi"),
              (QStringList{"/c", "start", "\"\"", "cmd", "/s", "/k", "\"cd /d \"C:\\w\" && echo hi\""}));
}

// Feeds the launch arguments to a model of cmd's parsing and expects the launcher path and every
// argument back unchanged, which shows more than comparing the quoted text would.
TEST(TobbinConsoleLauncherTest, TheWorkerConsoleRunsTheWholeLauncherPathWhateverItHolds) {
    const QStringList args = {"--interval", "5", "--showlog", "--worker-id", "w_1.a-b", "--provider", "codex"};
    // After the plain first one, these hold blanks, command separators, carets, parentheses, @, !,
    // list separators or non-ASCII names. The last mixes several, since one character can change
    // how the next is read. Quotes and percent signs are absent because the worker launch refuses
    // such paths.
    const QStringList workspaces = {
        "C:\\ws",
        "C:\\my ws",
        "C:\\w\\a&b",
        "C:\\w (x)",
        "C:\\Program Files (x86)\\w",
        "C:\\a@b",
        "D:\\@w",
        "C:\\a^b",
        "C:\\a^^&b",
        "C:\\a|b",
        "C:\\<x>",
        "C:\\hey!",
        "C:\\a!b!c",
        "C:\\a;b,c=d",
        "C:\\中文 目录",
        "C:\\w\\a&b (c) ^d! e",
    };
    for (const QString &workspace : workspaces) {
        const QString bat = workspace + "\\.tobbin\\tobbin-worker.bat";
        const auto run =
            WindowsCommandModel::startThroughCmd(TobbinConsoleLauncher::windowsConsoleLaunchArguments(bat, args));
        // An empty error means the model got through the whole line; the program and argument
        // checks then show that nothing was cut off the path or moved into the arguments.
        EXPECT_EQ(run.error, "") << workspace.toStdString();
        EXPECT_EQ(run.program, bat);
        EXPECT_EQ(run.arguments, args) << workspace.toStdString();
    }
    // The model catches the launcher started by "start" itself: cmd /k drops the quotes at the "&".
    const auto direct = WindowsCommandModel::startThroughCmd(
        {"/c", "start", "\"\"", "\"C:\\w\\a&b\\.tobbin\\tobbin-worker.bat\"", "--interval", "5"});
    // This shows that the model can report an error, so the empty errors in the loop above carry
    // weight.
    EXPECT_NE(direct.error, "");
}

// Compares the command text a session window runs. Forward slashes in the workspace come out as
// backslashes, and both the workspace and the session id stand in quotes.
TEST(TobbinConsoleLauncherTest, InteractiveCommandsQuoteTheWorkspaceAndSession) {
    // PATH is extended first so that the agent programs named later in the line are also looked up
    // in .local\bin. cd needs /d because the workspace may be on another drive than the current
    // one.
    const QString prefix = "set PATH=%USERPROFILE%\\.local\\bin;%PATH% && cd /d \"D:\\my work&co\\site\"";
    EXPECT_EQ(TobbinConsoleLauncher::interactiveAgentCliWindowsCommand(TobbinAgentProvider::codex, "th-1",
                                                                       "D:/my work&co/site"),
              prefix + " && codex resume \"th-1\"");
    // Both cursorAgent branches end in these same options, so whichever program runs gets the same
    // workspace.
    const QString rest = " --force --trust --workspace \"D:\\my work&co\\site\"";
    // where tests for cursor-agent with its output thrown away; if it finds none, the part after
    // || starts agent instead. The parentheses keep this choice together as one step after the cd,
    // so a failed cd does not fall through to agent.
    EXPECT_EQ(TobbinConsoleLauncher::interactiveAgentCliWindowsCommand(TobbinAgentProvider::cursorAgent, "c.2",
                                                                       "D:/my work&co/site"),
              prefix + " && (where cursor-agent >nul 2>nul && cursor-agent --resume \"c.2\"" + rest +
                  " || agent --resume \"c.2\"" + rest + ")");
}

// Each bad input must end in a StateError with its exact message and with nothing started. Good
// ids are checked afterwards, so the rule cannot pass by refusing everything.
TEST(TobbinConsoleLauncherTest, UnsafeSessionIdsAndWorkspacePathsNeverReachACommandLine) {
    QTemporaryDir dir;
    const QString good = dir.path() + "/ws";
    struct Case {
        QString workspace;
        QString sessionId;
        QString error;
    };
    // A missing id and a malformed one share this message.
    const QString noSession = "没有会话 ID，无法打开 Agent。";
    // Both launches refuse these characters. Quotes do not help against them: a quote ends the
    // quoting, cmd expands %NAME% inside quotes too, and a line break ends the command.
    const QString unusable = "工作区路径含有双引号、百分号或换行，无法用于命令行，请换一个目录。";
    // Sessions refuse more than workers do, because their command goes through the keep-alive
    // form, where the first cmd sees the path outside quotes and would act on an & or |.
    const QString unusableHere = "工作区路径含有引号、%、!、^、&、|、<、> 或控制字符，无法用于命令行，请换一个目录。";
    // The wider path check comes first: "a\nb" holds a control character, yet it gets the first
    // path message, while a tab gets the second. "--help" is made of allowed characters but starts
    // with a dash, so an agent would take it for an option. The id of 129 characters is one over
    // the limit.
    const QList<Case> cases = {
        {good, "", noSession},
        {good, "   ", noSession},
        {good, "a\"b", noSession},
        {good, "a&calc", noSession},
        {good, "x\" & calc & \"", noSession},
        {good, "%PATH%", noSession},
        {good, "a^&b", noSession},
        {good, "a|b", noSession},
        {good, "a b", noSession},
        {good, "s1\nrd /s", noSession},
        {good, "--help", noSession},
        {good, QString(129, 'a'), noSession},
        {"  ", "s1", "未配置工作区目录。"},
        {dir.path() + "/a\"b", "s1", unusable},
        {dir.path() + "/100%", "s1", unusable},
        {dir.path() + "/a\nb", "s1", unusable},
        {dir.path() + "/a\rb", "s1", unusable},
        {dir.path() + "/a&calc", "s1", unusableHere},
        {dir.path() + "/a^b", "s1", unusableHere},
        {dir.path() + "/a|b", "s1", unusableHere},
        {dir.path() + "/<x>", "s1", unusableHere},
        {dir.path() + "/hey!", "s1", unusableHere},
        {dir.path() + "/a\tb", "s1", unusableHere},
        {dir.path() + "/a\x1b[0m", "s1", unusableHere},
    };
    // The checks do not depend on the platform: a path that just cmd would misread is refused
    // elsewhere too, with the same message.
    for (const bool windows : {true, false}) {
        for (const Case &c : cases) {
            // A fresh starter for each case keeps a start made by one from being blamed on the
            // next.
            RecordingStarter starter;
            starter.windows = windows;
            TobbinConsoleLauncher launcher(starter);
            try {
                runTask(launcher.openAgentCliInTerminal(c.workspace, TobbinAgentProvider::codex, c.sessionId));
                // Reached when the call did not throw. ADD_FAILURE records the case and lets the
                // remaining ones run.
                ADD_FAILURE() << "accepted " << c.workspace.toStdString() << " / " << c.sessionId.toStdString();
            } catch (const StateError &error) {
                EXPECT_EQ(error.message(), c.error) << c.sessionId.toStdString();
            }
            EXPECT_TRUE(starter.started.isEmpty());
        }
    }
    // Ids agents really issue pass whole: a colon, the longest allowed.
    for (const QString &id : {QString("thread:019a-2.b_c"), QString(128, 'a')}) {
        RecordingStarter starter;
        TobbinConsoleLauncher launcher(starter);
        runTask(launcher.openAgentCliInTerminal(good, TobbinAgentProvider::codex, " " + id + " "));
        ASSERT_EQ(starter.started.size(), 1);
        // The id was passed with a blank on each side, so this equality also shows the trimming.
        // At 128 characters the second id sits exactly on the limit.
        EXPECT_EQ(starter.started[0].arguments.last(), id);
    }
    // The worker launch refuses the same paths, before anything is exported.
    for (const QString &path : {dir.path() + "/a\"b", dir.path() + "/100%", dir.path() + "/%USERPROFILE%",
                                dir.path() + "/a\nb", dir.path() + "/a\rb"}) {
        RecordingStarter starter;
        starter.windows = true;
        TobbinConsoleLauncher launcher(starter);
        // An & is not in this list, since the worker launch accepts it; the next test starts a
        // worker in such a folder.
        EXPECT_THROW(runTask(launcher.launchWorkerInTerminal(path, TobbinAgentProvider::codex, "w1")), StateError);
        EXPECT_TRUE(starter.started.isEmpty());
        // The missing .tobbin folder shows that the check comes before the export, so a refused
        // path leaves nothing on disk.
        EXPECT_FALSE(QFile::exists(path + "/.tobbin"));
    }
}

// Follows one worker launch and one session launch on Windows from the call to the recorded cmd
// start, reusing the argument builders that the tests above pin to literals.
TEST(TobbinConsoleLauncherTest, WindowsLaunchStartsTheExportedLauncherThroughCmd) {
    QTemporaryDir dir;
    const QString workspace = dir.path() + "/my ws&x";
    RecordingStarter starter;
    starter.windows = true;
    TobbinConsoleLauncher launcher(starter);

    // The blanks around the workspace must be trimmed, or the returned path would differ from the
    // one expected below.
    const QString path =
        runTask(launcher.launchWorkerInTerminal(" " + workspace + " ", TobbinAgentProvider::codex, "w1"));

    EXPECT_EQ(path, workspace + "/.tobbin/tobbin-worker.bat");
    EXPECT_TRUE(QFile::exists(workspace + "/.tobbin/tobbin-worker.ps1"));
    ASSERT_EQ(starter.started.size(), 1);
    // The launcher waits for this cmd, which is how a failure can reach the caller. The worker
    // itself runs in the window that start opens.
    EXPECT_TRUE(starter.started[0].waited);
    EXPECT_EQ(starter.started[0].program, "cmd");
    // The returned path keeps forward slashes, but the command line needs the platform's own
    // separators, hence the conversion.
    EXPECT_EQ(starter.started[0].arguments,
              TobbinConsoleLauncher::windowsConsoleLaunchArguments(
                  QDir::toNativeSeparators(path),
                  {"--interval", "5", "--showlog", "--worker-id", "w1", "--provider", "codex"}));

    // A different folder, because a session would refuse the & in the worker's one. Blanks and
    // parentheses are accepted.
    const QString sessionWorkspace = dir.path() + "/my ws (x)";
    runTask(launcher.openAgentCliInTerminal(sessionWorkspace, TobbinAgentProvider::cursorAgent, "chat-1"));
    ASSERT_EQ(starter.started.size(), 2);
    EXPECT_EQ(starter.started[1].arguments, TobbinConsoleLauncher::windowsKeepAliveConsoleArguments(
                                                TobbinConsoleLauncher::interactiveAgentCliWindowsCommand(
                                                    TobbinAgentProvider::cursorAgent, "chat-1", sessionWorkspace)));
}

// The error text of a failed cmd becomes the message once trimmed; if nothing but blanks is left,
// a fixed text takes its place so the user does not see an empty error.
TEST(TobbinConsoleLauncherTest, AFailedCmdReportsItsErrorOrAFixedText) {
    QTemporaryDir dir;
    const QList<std::pair<QString, QString>> cases = {{"  系统找不到指定的文件。\r\n", "系统找不到指定的文件。"},
                                                      {" \n", "无法打开命令行窗口。"}};
    for (const auto &[errorOutput, message] : cases) {
        RecordingStarter starter;
        starter.windows = true;
        // The 1 marks the cmd as failed; errorOutput is the text it printed.
        starter.answer = {1, errorOutput};
        TobbinConsoleLauncher launcher(starter);
        try {
            runTask(launcher.launchWorkerInTerminal(dir.path(), TobbinAgentProvider::codex, "w1"));
            ADD_FAILURE() << "a failed cmd passed";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), message);
        }
        // The session launch goes through cmd as well and must report the same message as the
        // worker launch.
        try {
            runTask(launcher.openAgentCliInTerminal(dir.path(), TobbinAgentProvider::codex, "s1"));
            ADD_FAILURE() << "a failed cmd passed";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), message);
        }
    }
}

// One starter goes through five launches in turn. The start count runs 1 in a terminal, 2
// detached, 3 ended at once, 4 in a terminal again, and stays at 4 when pwsh is missing. A step
// added in between shifts every later count and index.
TEST(TobbinConsoleLauncherTest, WithoutCmdTheWorkerRunsUnderPowerShell7InATerminalOrDetachedWithItsLog) {
    QTemporaryDir dir;
    const QString workspace = dir.path() + "/ws";
    const QString script = workspace + "/.tobbin/tobbin-worker.ps1";
    // PowerShell hands everything after the -File path to the script, so its own options must come
    // before it.
    const QStringList pwshArgs = {
        "-NoProfile", "-ExecutionPolicy", "Bypass",      "-File", script,       "--interval",
        "5",          "--showlog",        "--worker-id", "w1",    "--provider", "cursorAgent"};
    RecordingStarter starter;
    // The first entry is the terminal program; the rest are put before the command it is to run.
    starter.terminal = QStringList{"/usr/bin/xterm", "-e"};
    TobbinConsoleLauncher launcher(starter);

    EXPECT_EQ(runTask(launcher.launchWorkerInTerminal(workspace, TobbinAgentProvider::cursorAgent, "w1")), script);
    ASSERT_EQ(starter.started.size(), 1);
    EXPECT_EQ(starter.started[0].program, "/usr/bin/xterm");
    EXPECT_EQ(starter.started[0].arguments, (QStringList{"-e", "/opt/bin/pwsh"} + pwshArgs));
    EXPECT_EQ(starter.started[0].workingDirectory, workspace);
    // The terminal shows the output, so no file is needed. The detached start below has no window
    // and names one.
    EXPECT_TRUE(starter.started[0].outputFile.isEmpty());

    starter.terminal.reset();
    runTask(launcher.launchWorkerInTerminal(workspace, TobbinAgentProvider::cursorAgent, "w1"));
    ASSERT_EQ(starter.started.size(), 2);
    EXPECT_EQ(starter.started[1].program, "/opt/bin/pwsh");
    EXPECT_EQ(starter.started[1].arguments, pwshArgs);
    // The worker id is part of the file name, so workers with different ids in one workspace do
    // not share a console log.
    EXPECT_EQ(starter.started[1].outputFile, workspace + "/.tobbin/logs/worker.w1.console.txt");

    // A script that ends at once started no worker, and the launch says so.
    starter.endsAtOnce = true;
    try {
        runTask(launcher.launchWorkerInTerminal(workspace, TobbinAgentProvider::cursorAgent, "w1"));
        ADD_FAILURE() << "no error";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), "Worker 刚启动就停止了，请查看工作区 .tobbin/logs 里的控制台输出。");
    }
    // The start was made and recorded before the launcher learned that the script had ended, so
    // the count grows although the call threw.
    EXPECT_EQ(starter.started.size(), 3);
    // In a terminal the worker's window shows its own end; the start stands.
    starter.terminal = QStringList{"/usr/bin/xterm", "-e"};
    EXPECT_EQ(runTask(launcher.launchWorkerInTerminal(workspace, TobbinAgentProvider::cursorAgent, "w1")), script);
    // Both settings go back to normal so that the missing program is the one reason left for the
    // next call to throw.
    starter.terminal.reset();
    starter.endsAtOnce = false;

    starter.missingPrograms = {"pwsh"};
    EXPECT_THROW(runTask(launcher.launchWorkerInTerminal(workspace, TobbinAgentProvider::codex, "w1")), StateError);
    // Still 4: the lookup of pwsh fails before anything is started.
    EXPECT_EQ(starter.started.size(), 4);
}

// The real starter: a program that ends at once is told apart from one that keeps running.
TEST(TobbinConsoleLauncherTest, RealStarterTellsAProgramThatEndedAtOnce) {
    QtProcessStarter starter;
    const QString shell = starter.findExecutable("sh");
    // The test needs a real shell, so a machine without one skips it instead of failing.
    if (shell.isEmpty()) GTEST_SKIP() << "no sh";
    QTemporaryDir dir;
    EXPECT_FALSE(runTask(starter.startDetachedAndCheck(shell, {"-c", "exit 3"}, dir.path(), dir.filePath("a.txt"))));
    // A program still running after the check; it ends by itself shortly after.
    EXPECT_TRUE(runTask(starter.startDetachedAndCheck(shell, {"-c", "sleep 4"}, dir.path(), dir.filePath("b.txt"))));
}

// Why a background worker stopped: the last line it printed, without colours or blank lines.
TEST(TobbinConsoleLauncherTest, TheLastPrintedLineWithoutColoursOrBlankLines) {
    // The search goes from the end past the blank lines to "second  \r", whose trailing blanks and
    // carriage return are trimmed.
    EXPECT_EQ(TobbinConsoleLauncher::lastPrintedLine("first\nsecond  \r\n\n  "), QStringLiteral("second"));
    // Colour codes are removed whole, including their digits, so "[1;33m" leaves nothing behind.
    EXPECT_EQ(TobbinConsoleLauncher::lastPrintedLine("\x1b[1;33mwarn\x1b[0m\n"), QStringLiteral("warn"));
    // With no line but blank ones the result is empty, and no blank line is returned in its place.
    EXPECT_EQ(TobbinConsoleLauncher::lastPrintedLine("\n \n"), QString());
    // A line of 400 characters is cut to 300, which bounds a message built from it.
    EXPECT_EQ(TobbinConsoleLauncher::lastPrintedLine(QByteArray(400, 'x')).size(), 300);
}

// Without cmd, arguments go to the program as a list and no shell splits them. That is why the
// workspace is expected bare here, blanks and parentheses included, where the Windows form needs
// quotes.
TEST(TobbinConsoleLauncherTest, WithoutCmdTheAgentSessionOpensWithItsArgumentsWhole) {
    QTemporaryDir dir;
    const QString workspace = dir.path() + "/my ws (x)";
    RecordingStarter starter;
    starter.terminal = QStringList{"/usr/bin/gnome-terminal", "--"};
    // With cursor-agent missing, the launcher must fall back to agent, as the || branch does on
    // Windows.
    starter.missingPrograms = {"cursor-agent"};
    TobbinConsoleLauncher launcher(starter);

    runTask(launcher.openAgentCliInTerminal(workspace, TobbinAgentProvider::cursorAgent, "chat-1"));
    runTask(launcher.openAgentCliInTerminal(workspace, TobbinAgentProvider::codex, "th.1"));
    // From here on there is no terminal, so the third start is the agent itself, with its output
    // in a file.
    starter.terminal.reset();
    runTask(launcher.openAgentCliInTerminal(workspace, TobbinAgentProvider::codex, "th.1"));

    ASSERT_EQ(starter.started.size(), 3);
    // "--" belongs to the terminal and ends its own options; what follows is the agent's command
    // line.
    EXPECT_EQ(starter.started[0].arguments, (QStringList{"--", "/opt/bin/agent", "--resume", "chat-1", "--force",
                                                         "--trust", "--workspace", workspace}));
    EXPECT_EQ(starter.started[1].arguments, (QStringList{"--", "/opt/bin/codex", "resume", "th.1"}));
    EXPECT_EQ(starter.started[2].program, "/opt/bin/codex");
    EXPECT_EQ(starter.started[2].outputFile, workspace + "/.tobbin/logs/agent-session.console.txt");
    for (const StartedProcess &process : starter.started) EXPECT_EQ(process.workingDirectory, workspace);
}

}  // namespace

}  // namespace tobbin_console_launcher_test
