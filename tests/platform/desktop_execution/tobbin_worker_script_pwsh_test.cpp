// The exported worker script under a real PowerShell 7, with a fake agent first on PATH.
#include "platform/desktop_execution/tobbin_worker_script.h"

#include "platform/desktop_execution/tobbin_mailbox_protocol.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"

#include "platform/desktop_execution/pwsh_worker_run.h"
#include "support/test_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct TaskOptions {
    QString systemPrompt;
    QString workerId;
    std::optional<QString> resumeSessionId;
};

QByteArray taskText(const QString &id, const QString &title, TobbinAgentProvider provider,
                    const TaskOptions &options = {}) {
    TobbinMailboxTask task;
    task.taskId = id;
    task.title = title;
    task.category = QStringLiteral("Inbox");
    task.agentProvider = provider;
    task.createdAt = Instant::parse(u"2025-03-07T09:05:03.042Z");
    task.systemPrompt = options.systemPrompt;
    task.workerId = options.workerId;
    task.resumeSessionId = options.resumeSessionId;
    return TobbinMailboxProtocol::encodeTask(task).toUtf8();
}

class TobbinWorkerScriptPwshTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pwsh = findPwsh();
        if (m_pwsh.isEmpty()) GTEST_SKIP() << "pwsh (PowerShell 7) is not on PATH: the worker script tests need it";
    }

    QStringList workerArgs(const QString &provider) const {
        return {"--interval", "0.2", "--provider", provider, "--worker-id", "w1"};
    }

    QString m_pwsh;
};

TEST_F(TobbinWorkerScriptPwshTest, ServesTasksOfItsOwnAndSessionMailboxesAndStopsCleanly) {
    WorkerRun run(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
    const QString inbox = run.mailbox() + "/inbox/";
    const QString hostile = "--sandbox read-only \"quoted\" 'single' & echo pwned | %PATH% $(whoami) `n;\nsecond line";
    writeBytes(inbox + "101.task", taskText("101", "Fix the build", TobbinAgentProvider::codex, {"Be brief.", "w1"}));
    writeBytes(inbox + "102.task", taskText("102", "Someone else's", TobbinAgentProvider::codex, {{}, "w2"}));
    writeBytes(inbox + "103.task", taskText("103", hostile, TobbinAgentProvider::codex));
    writeBytes(inbox + "104.task", taskText("104", "Needs Cursor", TobbinAgentProvider::cursorAgent));
    writeBytes(inbox + "105.task", taskText("105", "Already running", TobbinAgentProvider::codex));
    writeBytes(run.mailbox() + "/running/105.task", taskText("105", "Already running", TobbinAgentProvider::codex));
    run.start();

    // A completed run: the prompt line, then the agent's events, in the log.
    const auto done = run.waitForResult(run.mailbox(), "101");
    EXPECT_EQ(done.status, "completed") << run.output().toStdString();
    EXPECT_EQ(done.summary, "执行完成");
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(done.workerId, "w1");
    EXPECT_EQ(done.agentProvider, TobbinAgentProvider::codex);
    EXPECT_FALSE(done.resumeAvailable);
    EXPECT_EQ(done.logPath, run.mailbox() + "/logs/101.log");
    const QString log = QString::fromUtf8(readBytes(run.mailbox() + "/logs/101.log"));
    EXPECT_TRUE(
        log.startsWith("{\"type\":\"prompt\",\"title\":\"Fix the build\",\"content\":\"Be brief.\\n\\nFix the build\","
                       "\"agent_provider\":\"codex\"}\n{\"type\":\"thread.started\""))
        << log.toStdString();
    EXPECT_TRUE(log.contains("\"agent_message\",\"text\":\"fake agent done\""));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(run.mailbox() + "/running/101.task"); }, 10000));

    // A hostile title arrives as the one prompt argument, after "--".
    const auto hostileResult = run.waitForResult(run.mailbox(), "103");
    EXPECT_EQ(hostileResult.status, "completed");
    // The task for Codex on a Cursor-less worker: failed at once with 127.
    const auto notReady = run.waitForResult(run.mailbox(), "104");
    EXPECT_EQ(notReady.status, "failed");
    EXPECT_EQ(notReady.exitCode, 127);
    EXPECT_EQ(notReady.summary, "Cursor Agent 未就绪，请重启 Worker 完成安装与登录。");
    EXPECT_TRUE(
        readBytes(run.mailbox() + "/logs/104.log").endsWith("\nCursor Agent 未就绪，请重启 Worker 并完成安装/登录。"));
    EXPECT_TRUE(run.waitForOutput("[failed] 104：Cursor Agent 未安装或未登录"));
    EXPECT_TRUE(run.waitForOutput("[skip] 105：已有执行在进行中，保留这份副本等下一轮"));

    const QList<QStringList> runs = recordedRuns(run.record() + "/codex.args");
    const QString workspace = run.workspace();
    const QStringList execPrefix = {
        "exec", "-C", workspace, "--sandbox", "danger-full-access", "-c", "approval_policy=\"never\"", "--json"};
    EXPECT_TRUE(runs.contains(execPrefix + QStringList{"--", "Be brief.\n\nFix the build"}));
    EXPECT_TRUE(runs.contains(execPrefix + QStringList{"--", hostile}));

    // The same todo handed over again through its session's mailbox continues that session.
    const QString thread = QString::fromUtf8(readBytes(run.mailbox() + "/logs/101.log"))
                               .section("\"thread_id\":\"", 1, 1)
                               .section('"', 0, 0);
    ASSERT_FALSE(thread.isEmpty());
    const QString session = TobbinSessionMailbox::forWorkspace(run.workspace(), thread).directoryPath();
    writeBytes(session + "/inbox/101.task.tmp",
               taskText("101", "Fix the build", TobbinAgentProvider::codex, {{}, {}, thread}));
    QFile::rename(session + "/inbox/101.task.tmp", session + "/inbox/101.task");
    // A requeue that asks for a fresh start carries no session id and starts afresh.
    writeBytes(session + "/inbox/106.task", taskText("106", "Start over", TobbinAgentProvider::codex));
    const auto resumed = run.waitForResult(session, "101");
    EXPECT_EQ(resumed.status, "completed");
    EXPECT_TRUE(readBytes(session + "/logs/101.log").contains("\"thread_id\":\"" + thread.toUtf8() + "\""));
    EXPECT_EQ(run.waitForResult(session, "106").status, "completed");
    const QList<QStringList> allRuns = recordedRuns(run.record() + "/codex.args");
    EXPECT_TRUE(allRuns.contains(execPrefix + QStringList{"resume", thread, "--", "Fix the build"}));
    EXPECT_TRUE(allRuns.contains(execPrefix + QStringList{"--", "Start over"}));

    // Left alone: the other worker's task and the inbox copy of the running one.
    EXPECT_TRUE(QFile::exists(inbox + "102.task"));
    EXPECT_FALSE(QFile::exists(run.mailbox() + "/results/102.result"));
    EXPECT_TRUE(QFile::exists(inbox + "105.task"));
    EXPECT_EQ(readBytes(run.mailbox() + "/.gitignore"), "*\n");
    EXPECT_TRUE(readBytes(run.home() + "/.codex/config.toml")
                    .contains("[projects.\"" + workspace.toUtf8() + "\"]\ntrust_level = \"trusted\""));

    ASSERT_TRUE(QFile::exists(run.heartbeat()));
    run.stopWithCtrlC();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_FALSE(QFile::exists(run.heartbeat()));
    EXPECT_FALSE(QFile::exists(run.mailbox() + "/.worker.w1.heartbeat.tmp"));
}

TEST_F(TobbinWorkerScriptPwshTest, AnInterruptEndsTheAgentAndItsChildrenWithinSeconds) {
    WorkerRun run(m_pwsh, TobbinAgentProvider::cursorAgent, workerArgs("cursor"));
    writeBytes(run.mailbox() + "/inbox/201.task", taskText("201", "fake:long", TobbinAgentProvider::cursorAgent));
    run.start();
    const QString pids = run.record() + "/cursor-agent.pids";
    ASSERT_TRUE(waitUntil([&] { return !readBytes(pids).trimmed().isEmpty(); }, 60000)) << run.output().toStdString();

    QElapsedTimer clock;
    clock.start();
    writeBytes(run.mailbox() + "/control/201.interrupt", "2025-03-07T09:05:03.042Z");
    const auto result = run.waitForResult(run.mailbox(), "201");
    // The agent would run 30 s; the worker looks for the request four times a second. The bound
    // leaves room for a loaded machine, where PowerShell itself is slow.
    EXPECT_LT(clock.elapsed(), 5000);

    EXPECT_EQ(result.status, "interrupted") << run.output().toStdString();
    EXPECT_EQ(result.exitCode, 130);
    EXPECT_EQ(result.interruptStage, "processTree");
    EXPECT_FALSE(result.resumeAvailable);
    EXPECT_EQ(result.summary, "已中断本次执行（processTree），可继续执行或重新排队。");
    EXPECT_FALSE(QFile::exists(run.mailbox() + "/control/201.interrupt"));
    EXPECT_TRUE(run.waitForOutput("[interrupt] 201：收到中断请求，结束本次执行进程"));
    for (const QByteArray &pid : readBytes(pids).trimmed().split(' ')) {
        EXPECT_TRUE(waitUntil([&] { return !processAlive(pid.toLongLong()); }, 3000))
            << "still running: " << pid.constData();
    }
    const QList<QStringList> runs = recordedRuns(run.record() + "/cursor-agent.args");
    EXPECT_TRUE(runs.contains(QStringList{"--print", "--output-format", "stream-json", "--force", "--trust",
                                          "--workspace", run.workspace(), "--", "fake:long"}));
}

TEST_F(TobbinWorkerScriptPwshTest, AWorkerWhoseAgentIsNotReadyStopsBeforeItsLoop) {
    struct Case {
        const char *name;
        QStringList arguments;
        bool signedIn;
        bool withAgents;
        QStringList expectedLines;
    };
    const QList<Case> cases = {
        {"codex signed out",
         {"--provider", "codex"},
         false,
         true,
         {"当前不是交互式终端，无法自动登录；请先手动执行 codex login。",
          "当前选择的 Codex 未就绪，请完成安装与登录。"}},
        {"cursor signed out",
         {"--provider", "Cursor"},
         false,
         true,
         {"Cursor Agent 尚未登录。", "当前选择的 Cursor Agent 未就绪，请完成安装与登录。"}},
        // Nobody can answer: nothing is installed.
        {"codex missing",
         {"--provider", "CODEX"},
         true,
         false,
         {"当前不是交互式终端，无法询问：是否现在安装 Codex CLI？", "已跳过 Codex 安装。",
          "当前选择的 Codex 未就绪，请完成安装与登录。"}},
        {"unknown provider", {"--provider", "gemini"}, true, true, {"未知执行器「gemini」，请使用 cursor 或 codex。"}},
        {"missing value", {"--worker-id"}, true, true, {"缺少 --worker-id"}},
    };
    // Started side by side: each pays PowerShell's start-up once, together.
    std::vector<std::unique_ptr<WorkerRun>> runs;
    for (const Case &c : cases) {
        runs.push_back(
            std::make_unique<WorkerRun>(m_pwsh, TobbinAgentProvider::codex, c.arguments, c.signedIn, c.withAgents));
        runs.back()->start();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        WorkerRun &run = *runs[i];
        ASSERT_TRUE(run.waitForExit()) << cases[i].name;
        EXPECT_EQ(run.exitCode(), 1) << cases[i].name;
        for (const QString &line : cases[i].expectedLines)
            EXPECT_TRUE(run.output().contains(line)) << cases[i].name << "\n" << run.output().toStdString();
        EXPECT_FALSE(run.output().contains("Worker 已启动")) << cases[i].name;
        EXPECT_TRUE(QDir(run.mailbox()).entryList({"*.heartbeat"}, QDir::Files | QDir::Hidden).isEmpty())
            << cases[i].name;
    }
}

TEST_F(TobbinWorkerScriptPwshTest, CodexTrustCountsOnlyALineInsideThisWorkspacesTable) {
    struct Case {
        const char *name;
        QByteArray config;  // "WS" stands for the workspace path
        QByteArray expected;
    };
    const QList<Case> cases = {
        {"trust under another project",
         "[projects.\"WS\"]\nmodel = \"x\"\n\n[projects.\"/elsewhere\"]\ntrust_level = \"trusted\"\n",
         "[projects.\"WS\"]\ntrust_level = \"trusted\"\nmodel = \"x\"\n\n[projects.\"/elsewhere\"]\ntrust_level = "
         "\"trusted\""},
        {"bare header and bare value", "[projects.WS]\ntrust_level = trusted\n",
         "[projects.\"WS\"]\ntrust_level = \"trusted\""},
        {"already trusted", "a = 1\n[projects.\"WS\"]\ntrust_level = \"trusted\"\n",
         "a = 1\n[projects.\"WS\"]\ntrust_level = \"trusted\"\n"},
        {"no entry", "a = 1\n", "a = 1\n\n[projects.\"WS\"]\ntrust_level = \"trusted\"\n"},
    };
    std::vector<std::unique_ptr<WorkerRun>> runs;
    for (const Case &c : cases) {
        runs.push_back(std::make_unique<WorkerRun>(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex")));
        QByteArray config = c.config;
        writeBytes(runs.back()->home() + "/.codex/config.toml",
                   config.replace("WS", runs.back()->workspace().toUtf8()));
        runs.back()->start();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        WorkerRun &run = *runs[i];
        ASSERT_TRUE(run.waitForOutput("Worker 已启动")) << cases[i].name << run.output().toStdString();
        QByteArray expected = cases[i].expected;
        EXPECT_EQ(readBytes(run.home() + "/.codex/config.toml"), expected.replace("WS", run.workspace().toUtf8()))
            << cases[i].name;
        run.stopWithCtrlC();
    }
    for (auto &run : runs) EXPECT_TRUE(run->waitForExit());
}

}  // namespace
