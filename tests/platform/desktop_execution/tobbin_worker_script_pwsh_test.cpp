// The exported worker script under a real PowerShell 7, with a fake agent first on PATH.
#include "platform/desktop_execution/tobbin_worker_script.h"

#include "platform/desktop_execution/tobbin_mailbox_protocol.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"
#include "platform/desktop_execution/tobbin_worker_service.h"

#include "platform/desktop_execution/pwsh_worker_run.h"
#include "platform/desktop_execution/special_files.h"
#include "platform/desktop_execution/tobbin_mailbox_files.h"
#include "platform/desktop_execution/windows_command_model.h"
#include "support/test_support.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tobbin_worker_script_pwsh_test {

namespace {

// Left at its defaults, gives a task with no system prompt, addressed to no particular worker,
// that starts a session of its own. Braced lists such as {{}, "w2"} fill the fields in this order,
// so reordering them would silently change the tests.
struct TaskOptions {
    QString systemPrompt;
    QString workerId;
    std::optional<QString> resumeSessionId;
};

QByteArray taskText(const QString &id, const QString &title, TobbinAgentProvider provider,
                    const TaskOptions &options = {}) {
    // Goes through the app's own encoder, so a change of the task format reaches the script under
    // test as it would in use. The created-at time is the same for each task; tests that need an
    // order set the file's modification time with setModified instead.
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

// A task file with the fields in the order given, a key possibly twice.
QByteArray rawTask(const QList<std::pair<QString, QString>> &fields) {
    return TobbinMailboxProtocol::encodeMap(fields).toUtf8();
}

// A larger secondsAgo makes the file older. Callers hand out falling ages, such as 40, 39, 38, and
// rely on the oldest task being taken first. The file is opened without truncation, as setFileTime
// works on an open file and the content has to stay.
void setModified(const QString &path, int secondsAgo) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
}

// Starts the worker on one "fake:tree" task and waits until the agent has started its commands;
// answers the three processes the run stands on (the agent, its command of a session of its own and
// the one left to init), or fewer when it never got there.
QList<qint64> startTreeRun(WorkerRun &run, const QString &id, TobbinAgentProvider provider,
                           const TaskOptions &options = {}) {
    // The title travels to the agent as its prompt, which is how a test picks the fake agent's
    // behaviour.
    writeBytes(run.mailbox() + "/inbox/" + id + ".task", taskText(id, "fake:tree", provider, options));
    run.start();
    const QString pids = run.record() + (provider == TobbinAgentProvider::codex ? "/codex.pids" : "/cursor-agent.pids");
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // Callers assert that three ids came back before they go on.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(pids); }, kWorkerStepMs)) << run.output().toStdString();
    const QList<qint64> started = pidsIn(readBytes(pids));
    for (const qint64 pid : started) EXPECT_TRUE(processAlive(pid)) << pid;
    return started;
}

// Runs `commands` with the worker script's functions loaded, the mailbox in `dir` + "/ws/.tobbin"
// and the home folder in `dir` + "/home"; answers what they saved with Save-Result (as JSON) and
// what they printed.
struct FunctionsRun {
    // Stays empty when the saved JSON is an object or nothing was saved; a test that saves an
    // object reads out.json itself.
    QJsonArray results;
    QString output;
};

// Writes the commands to a file, has the loader run them against the repository's script, and
// picks up what they saved. One start can answer many cases, so tests collect their results in $r
// and save once: a second Save-Result would overwrite the first.
FunctionsRun runScriptFunctions(const QString &pwsh, const QString &dir, const QString &commands) {
    const QString mailbox = dir + "/ws/.tobbin";
    QDir().mkpath(mailbox);
    QDir().mkpath(dir + "/home");
    const QString out = dir + "/out.json";
    // -InputObject keeps an array of one element an array, where piping it in would unroll it. The
    // default depth of ConvertTo-Json is 2, which cuts off results nested more deeply.
    const QString prelude = "$Out = " + psQuoted(out) +
                            "\nfunction Save-Result($Value) { [IO.File]::WriteAllText($Out, "
                            "(ConvertTo-Json -InputObject $Value -Depth 8 -Compress)) }\n";
    writeBytes(dir + "/commands.ps1", (prelude + commands).toUtf8());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited values could lead the script to the real home folder or Codex settings of whoever
    // runs the tests; HOME then points into the temporary folder.
    for (const char *name : {"USERPROFILE", "CODEX_HOME"}) env.remove(name);
    env.insert("HOME", dir + "/home");
    env.insert("POWERSHELL_TELEMETRY_OPTOUT", "1");
    env.insert("POWERSHELL_UPDATECHECK", "Off");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(pwsh, {"-NoProfile", "-File", functionLoaderPath(), "-ScriptPath",
                         QUILLMERE_SOURCE_DIR "/assets/tobbin/tobbin-worker.ps1", "-CommandsPath",
                         dir + "/commands.ps1", "-MailboxDir", mailbox});
    // A run that fails or takes longer than four minutes shows up as missing results, so callers
    // check what was saved and print `output` with it.
    process.waitForFinished(240000);
    FunctionsRun run;
    run.output = QString::fromUtf8(process.readAll());
    run.results = QJsonDocument::fromJson(readBytes(out)).array();
    return run;
}

QString psArray(const QStringList &texts) {
    QStringList quoted;
    for (const QString &text : texts) quoted.append(psQuoted(text));
    return "@(" + quoted.join(", ") + ")";
}

// Python's TOML reader over each file: the document as JSON, or the reader's complaint.
QList<QJsonObject> parseToml(const QStringList &paths, QStringList *errors) {
    // An independent TOML reader, so the script's edits are judged by the language and not by the
    // script's own idea of it. Each file gives exactly one line, since json.dumps escapes line
    // breaks, and a file that fails still gives one, {"error": ...}. The documents therefore keep
    // the order and the indexes of the paths.
    QProcess python;
    python.start("python3", QStringList{"-c",
                                        "import sys, json, tomllib\n"
                                        "for path in sys.argv[1:]:\n"
                                        "    try:\n"
                                        "        print(json.dumps(tomllib.load(open(path, 'rb'))))\n"
                                        "    except Exception as e:\n"
                                        "        print(json.dumps({'error': str(e)}))\n"} +
                                paths);
    python.waitForFinished(60000);
    QList<QJsonObject> documents;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        const QJsonObject document = QJsonDocument::fromJson(line).object();
        // A config in a test must not have a top-level key "error", or it would count as a
        // complaint here.
        if (document.contains("error")) errors->append(document.value("error").toString());
        documents.append(document);
    }
    return documents;
}

// Sets the Codex trust for each workspace in its file twice (the second start must find the entry
// and leave the file alone), then reads every file back with Python's TOML reader. Each result holds
// both answers and the text after the first.
struct TrustRuns {
    FunctionsRun run;
    QList<QJsonObject> documents;
    QStringList errors;
};

TrustRuns setTrustTwice(const QString &pwsh, const QString &dir, const QList<std::pair<QString, QString>> &targets) {
    QString commands = "$r = @()\n";
    QStringList files;
    for (const auto &[file, workspace] : targets) {
        files.append(file);
        // For each target: set the trust, read the file, set it again. The saved `once` lets a
        // test compare the text after the first call with the file left by the second, which shows
        // whether the second call changed anything.
        commands += "$first = Set-CodexWorkspaceTrust " + psQuoted(file) + " " + psQuoted(workspace) + "\n";
        commands += "$once = [IO.File]::ReadAllText(" + psQuoted(file) + ")\n";
        commands += "$second = Set-CodexWorkspaceTrust " + psQuoted(file) + " " + psQuoted(workspace) + "\n";
        commands += "$r += @{ first = $first; second = $second; once = $once }\n";
    }
    TrustRuns out;
    out.run = runScriptFunctions(pwsh, dir, commands + "Save-Result $r\n");
    out.documents = parseToml(files, &out.errors);
    EXPECT_EQ(out.run.results.size(), targets.size()) << out.run.output.toStdString();
    EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join("\n").toStdString();
    EXPECT_EQ(out.documents.size(), targets.size());
    return out;
}

class TobbinWorkerScriptPwshTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp keeps the test body from running, so the tests can use m_pwsh
        // without checking it.
        m_pwsh = findPwsh();
        if (m_pwsh.isEmpty()) GTEST_SKIP() << "pwsh (PowerShell 7) is not on PATH: the worker script tests need it";
    }

    // The worker id w1 is part of the names that tests look for, worker.w1.heartbeat and
    // worker.w1.<process id>.run, and it decides which addressed tasks this worker takes.
    QStringList workerArgs(const QString &provider) const {
        return {"--interval", "0.2", "--provider", provider, "--worker-id", "w1"};
    }

    QString m_pwsh;
};

// One worker gets five tasks with one peculiarity each: 101 is addressed to it, 102 to another
// worker, 103 has awkward text, 104 needs an agent that is not ready, and 105 has a running copy
// already. Afterwards the session taken from 101's log is continued through its own mailbox, and
// Ctrl-C ends the worker.
TEST_F(TobbinWorkerScriptPwshTest, ServesTasksOfItsOwnAndSessionMailboxesAndStopsCleanly) {
    WorkerRun run(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
    const QString inbox = run.mailbox() + "/inbox/";
    // Starts like an option, then mixes both kinds of quote, shell and cmd separators, variable
    // and command substitution and a line break. A shell line built from it without quoting would
    // be cut or changed somewhere.
    const QString hostile = "--sandbox read-only \"quoted\" 'single' & echo pwned | %PATH% $(whoami) `n;\nsecond line";
    writeBytes(inbox + "101.task", taskText("101", "Fix the build", TobbinAgentProvider::codex, {"Be brief.", "w1"}));
    writeBytes(inbox + "102.task", taskText("102", "Someone else's", TobbinAgentProvider::codex, {{}, "w2"}));
    writeBytes(inbox + "103.task", taskText("103", hostile, TobbinAgentProvider::codex));
    writeBytes(inbox + "104.task", taskText("104", "Needs Cursor", TobbinAgentProvider::cursorAgent));
    writeBytes(inbox + "105.task", taskText("105", "Already running", TobbinAgentProvider::codex));
    // Stands for a run in progress. It names no worker, so it is not taken for a copy that w1 left
    // behind, which a start would settle as failed.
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
    // The result is written before the running copy goes, so the copy's absence has to be waited
    // for.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(run.mailbox() + "/running/101.task"); }, 10000));

    // A hostile title arrives whole as the prompt, on standard input.
    const auto hostileResult = run.waitForResult(run.mailbox(), "103");
    EXPECT_EQ(hostileResult.status, "completed");
    // The task for Codex on a Cursor-less worker: failed at once with 127.
    const auto notReady = run.waitForResult(run.mailbox(), "104");
    EXPECT_EQ(notReady.status, "failed");
    // 127 is the shells' code for a command that was not found.
    EXPECT_EQ(notReady.exitCode, 127);
    EXPECT_EQ(notReady.summary, "Cursor Agent 未就绪，请重启 Worker 完成安装与登录。");
    EXPECT_TRUE(
        readBytes(run.mailbox() + "/logs/104.log").endsWith("\nCursor Agent 未就绪，请重启 Worker 并完成安装/登录。"));
    EXPECT_TRUE(run.waitForOutput("[failed] 104：Cursor Agent 未安装或未登录"));
    EXPECT_TRUE(run.waitForOutput("[skip] 105：已有执行在进行中，保留这份副本等下一轮"));

    const QList<QStringList> runs = recordedRuns(run.record() + "/codex.args");
    const QString workspace = run.workspace();
    // The arguments that both kinds of run share. A new session ends them with "-", a continued
    // one with "resume", the session id and "-". The "-" makes Codex read its prompt from standard
    // input, which is why the hostile title is looked for in codex.stdin and not among the
    // arguments.
    const QStringList execPrefix = {"exec",       "--skip-git-repo-check", "-C",
                                    workspace,    "--sandbox",             "danger-full-access",
                                    "-c",         "approval_policy=\"never\"", "--json"};
    EXPECT_TRUE(runs.contains(execPrefix + QStringList{"-"}));
    const QStringList inputs = recordedInputs(run.record() + "/codex.stdin");
    EXPECT_TRUE(inputs.contains("Be brief.\n\nFix the build")) << inputs.join('|').toStdString();
    EXPECT_TRUE(inputs.contains(hostile)) << inputs.join('|').toStdString();

    // The same todo handed over again through its session's mailbox continues that session.
    const QString thread = QString::fromUtf8(readBytes(run.mailbox() + "/logs/101.log"))
                               .section("\"thread_id\":\"", 1, 1)
                               .section('"', 0, 0);
    // Section 1 of the log is what follows the first "thread_id":" marker, and section 0 of that
    // ends at the next quote, so "thread_id":"t-1"} gives t-1. A log without the marker gives an
    // empty text, caught here before it is used to name a folder.
    ASSERT_FALSE(thread.isEmpty());
    const QString session = TobbinSessionMailbox::forWorkspace(run.workspace(), thread).directoryPath();
    // The worker is polling by now. Writing under a .tmp name and renaming makes the task appear
    // under its final name in one step, complete.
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
    EXPECT_TRUE(allRuns.contains(execPrefix + QStringList{"resume", thread, "-"}));
    const QStringList allInputs = recordedInputs(run.record() + "/codex.stdin");
    EXPECT_TRUE(allInputs.contains("Fix the build"));
    EXPECT_TRUE(allInputs.contains("Start over"));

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

// The todo promises that a steer note reaches the agent: when the run ends with a note waiting, the
// agent runs once more in the same session with the note as its prompt, before the result is
// written. A note that comes after the result waits for the task's next run.
TEST_F(TobbinWorkerScriptPwshTest, ASteerNoteWaitingWhenTheRunEndsContinuesTheSameSession) {
    WorkerRun run(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
    const QString note = "Also update the changelog.\nKeep it short.";
    // Task and note are both in place before the start, so the note is certain to be waiting when
    // the first run ends.
    writeBytes(run.mailbox() + "/inbox/301.task", taskText("301", "Fix the build", TobbinAgentProvider::codex));
    writeBytes(run.mailbox() + "/control/301.steer", note.toUtf8());
    run.start();

    const auto result = run.waitForResult(run.mailbox(), "301");
    EXPECT_EQ(result.status, "completed") << run.output().toStdString();
    EXPECT_FALSE(QFile::exists(run.mailbox() + "/control/301.steer"));
    const QString log = QString::fromUtf8(readBytes(run.mailbox() + "/logs/301.log"));
    const QString thread = log.section("\"thread_id\":\"", 1, 1).section('"', 0, 0);
    ASSERT_FALSE(thread.isEmpty()) << log.toStdString();
    EXPECT_TRUE(log.startsWith("{\"type\":\"prompt\",\"title\":\"Fix the build\"")) << log.toStdString();
    // Both runs write to one log, and the same thread id announced twice shows that the second run
    // joined the first session instead of opening another.
    EXPECT_EQ(log.count("\"type\":\"thread.started\",\"thread_id\":\"" + thread + "\""), 2) << log.toStdString();
    const QStringList execPrefix = {"exec", "--skip-git-repo-check", "-C", run.workspace(), "--sandbox",
                                    "danger-full-access", "-c", "approval_policy=\"never\"", "--json"};
    const auto agentRuns = [&] {
        QList<QStringList> runs = recordedRuns(run.record() + "/codex.args");
        runs.removeIf([](const QStringList &args) { return args.value(0) != "exec"; });  // the readiness probes
        return runs;
    };
    // Exact lists here: one fresh run, then one resumed run that gets the note on standard input.
    // A third entry would mean that the note was used twice.
    EXPECT_EQ(agentRuns(), (QList<QStringList>{execPrefix + QStringList{"-"},
                                               execPrefix + QStringList{"resume", thread, "-"}}));
    EXPECT_EQ(recordedInputs(run.record() + "/codex.stdin"), (QStringList{"Fix the build", note}));

    // After the result: the note stays, and no run takes it until the task runs again.
    writeBytes(run.mailbox() + "/control/301.steer", "Later note");
    writeBytes(run.mailbox() + "/inbox/302.task", taskText("302", "Another task", TobbinAgentProvider::codex));
    EXPECT_EQ(run.waitForResult(run.mailbox(), "302").status, "completed");
    EXPECT_EQ(readBytes(run.mailbox() + "/control/301.steer"), "Later note");
    EXPECT_EQ(agentRuns().size(), 3);
}

// The agent runs until it is ended: the result says so, and neither the agent nor anything it
// started is left, a command in a session of its own and one whose parent exited included.
TEST_F(TobbinWorkerScriptPwshTest, AnInterruptEndsTheAgentAndItsChildren) {
    WorkerRun run(m_pwsh, TobbinAgentProvider::cursorAgent, workerArgs("cursor"));
    // The three processes need different ways of being found: the agent is known directly, one
    // command has left its session and with it the process group, and one has lost its parent.
    const QList<qint64> agentPids = startTreeRun(run, "201", TobbinAgentProvider::cursorAgent);
    ASSERT_EQ(agentPids.size(), 3);

    writeBytes(run.mailbox() + "/control/201.interrupt", "2025-03-07T09:05:03.042Z");
    // An agent that ran its course would report success: an interrupted result is the interrupt's.
    const auto result = run.waitForResult(run.mailbox(), "201");
    EXPECT_EQ(result.status, "interrupted") << run.output().toStdString();
    // 130 is 128 + 2, the usual code for an interrupt, although the agent itself was ended with
    // SIGKILL; the log below records that as 137, which is 128 + 9.
    EXPECT_EQ(result.exitCode, 130);
    EXPECT_EQ(result.interruptStage, "processTree");
    EXPECT_FALSE(result.resumeAvailable);
    EXPECT_EQ(result.summary, "已中断本次执行（processTree），可继续执行或重新排队。");
    EXPECT_FALSE(QFile::exists(run.mailbox() + "/control/201.interrupt"));
    EXPECT_TRUE(run.waitForOutput("[interrupt] 201：收到中断请求，结束本次执行进程"));
    for (const qint64 pid : agentPids) EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); })) << "running: " << pid;
    // How the agent ended closes its log.
    EXPECT_TRUE(readBytes(run.mailbox() + "/logs/201.log").endsWith("\n执行器被信号 SIGKILL 结束（退出码 137）。\n"));
    const QList<QStringList> runs = recordedRuns(run.record() + "/cursor-agent.args");
    // Cursor gets its prompt as an argument. The "--" before it ends the options, so a title that
    // begins with a dash is not read as one.
    EXPECT_TRUE(runs.contains(QStringList{"--print", "--output-format", "stream-json", "--force", "--trust",
                                          "--workspace", run.workspace(), "--", "fake:tree"}));
    run.stopWithCtrlC();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_TRUE(waitUntil([&] { return run.livingProcesses().isEmpty(); })) << run.livingProcesses().size();
}

// Ctrl-C, a closed console (SIGHUP to the console's process group) and a request to end: the
// worker ends its agent and all it started, and the task leaves "running" saying so.
TEST_F(TobbinWorkerScriptPwshTest, AStoppedWorkerEndsItsAgentWithAllItStartedAndSettlesTheTask) {
    const QList<std::pair<int, QString>> ways = {{SIGINT, "Ctrl-C"}, {SIGHUP, "SIGHUP"}, {SIGTERM, "SIGTERM"}};
    for (const auto &[signal, how] : ways) {
        SCOPED_TRACE(how.toStdString());
        WorkerRun run(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
        const QList<qint64> agentPids = startTreeRun(run, "601", TobbinAgentProvider::codex);
        ASSERT_EQ(agentPids.size(), 3);
        // The run record, named worker.w1.<process id>.run, is there while the worker lives; the
        // last check of the loop wants it gone.
        ASSERT_EQ(QDir(run.mailbox()).entryList({"worker.w1.*.run"}).size(), 1);

        run.signalWorker(signal, true);
        // The console's own process exits at the signal; the worker's goes once it is done.
        ASSERT_TRUE(waitUntil([&] { return run.livingProcesses().isEmpty(); }, kWorkerStepMs))
            << run.livingProcesses().size() << run.output().toStdString();
        for (const qint64 pid : agentPids) EXPECT_FALSE(processAlive(pid)) << pid;
        const auto result = resultOf(run.mailbox() + "/results/601.result");
        EXPECT_EQ(result.status, "failed") << run.output().toStdString();
        const QString summary = "Worker 在执行期间停止（" + how + "），已结束执行器及其启动的命令。";
        EXPECT_EQ(result.summary, summary);
        EXPECT_EQ(result.exitCode, 137);
        // The log ends with two messages in a fixed order: how the agent ended, then a blank line
        // and the reason, the same text as the result's summary.
        EXPECT_TRUE(readBytes(run.mailbox() + "/logs/601.log")
                        .endsWith(("\n执行器被信号 SIGKILL 结束（退出码 137）。\n\n" + summary + "\n").toUtf8()));
        EXPECT_TRUE(
            readBytes(run.mailbox() + "/logs/601.log").startsWith("{\"type\":\"prompt\",\"title\":\"fake:tree\""));
        EXPECT_FALSE(QFile::exists(run.mailbox() + "/running/601.task"));
        EXPECT_TRUE(QDir(run.mailbox()).entryList({"*.run", "*.run.tmp", "*.heartbeat"}).isEmpty());
    }
}

// A worker killed outright runs no cleanup: its next start ends what the killed one left running
// (the agent, a command of a session of its own, one whose parent exited) and settles its task, and
// a running copy of its own that no record holds. A live copy of the same worker and another
// worker's task are left alone.
TEST_F(TobbinWorkerScriptPwshTest, AKilledWorkersNextStartEndsWhatItLeftAndSettlesItsTasks) {
    WorkerRun run(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
    const QString running = run.mailbox() + "/running/";
    const QList<qint64> agentPids = startTreeRun(run, "701", TobbinAgentProvider::codex, {{}, "w1"});
    ASSERT_EQ(agentPids.size(), 3);
    run.signalWorker(SIGKILL, true);
    ASSERT_TRUE(run.waitForExit());
    // If the agents had died with the worker, there would be nothing left for the next start to
    // clean up, and the checks on their end below would pass for no reason.
    for (const qint64 pid : agentPids) ASSERT_TRUE(processAlive(pid)) << pid;
    const QStringList left = QDir(run.mailbox()).entryList({"worker.w1.*.run"});
    // A killed worker cannot delete its record, and this file is how its next start learns of the
    // run it left.
    ASSERT_EQ(left.size(), 1);

    // Left by an earlier worker that kept no record; another worker's; a live copy's of this one
    // (this test's own process stands in for it).
    writeBytes(running + "702.task", taskText("702", "Older run", TobbinAgentProvider::codex, {{}, "w1"}));
    writeBytes(running + "703.task", taskText("703", "Not mine", TobbinAgentProvider::codex, {{}, "w2"}));
    writeBytes(running + "704.task", taskText("704", "Live copy", TobbinAgentProvider::codex, {{}, "w1"}));
    const QString live = QString("worker.w1.%1.run").arg(::getpid());
    // The record pairs the process id with its start time and the boot it belongs to, because an
    // id alone may have passed to another process. These values are true of this test's process,
    // so the record has to be taken for a live one and 704 left alone.
    writeBytes(
        run.mailbox() + "/" + live,
        QJsonDocument(
            QJsonObject{{"worker", QJsonObject{{"Id", qint64(::getpid())}, {"Started", processStartTicks(::getpid())}}},
                        {"boot", QString::fromUtf8(readBytes("/proc/sys/kernel/random/boot_id").trimmed())},
                        {"mailbox", run.mailbox()},
                        {"task", "704"}})
            .toJson());

    // The second start works on the mailbox the first one left. 701 is settled through its record,
    // 702 through the worker id in its running copy, both with the same summary.
    run.start();
    const auto settled = run.waitForResult(run.mailbox(), "701");
    EXPECT_EQ(settled.status, "failed") << run.output().toStdString();
    const QString summary = "Worker 在执行期间退出，重新启动时已结束本次执行留下的进程。";
    EXPECT_EQ(settled.summary, summary);
    EXPECT_EQ(settled.workerId, "w1");
    for (const qint64 pid : agentPids) EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); })) << pid;
    EXPECT_TRUE(run.waitForOutput("[failed] 701：上次 Worker 在执行期间退出，已结束其遗留的 3 个进程"));
    EXPECT_TRUE(readBytes(run.mailbox() + "/logs/701.log").endsWith(("\n" + summary + "\n").toUtf8()));
    EXPECT_EQ(run.waitForResult(run.mailbox(), "702").summary, summary);
    EXPECT_TRUE(run.waitForOutput("ZIzod Worker 已启动"));
    for (const char *id : {"701", "702"}) EXPECT_FALSE(QFile::exists(running + id + ".task")) << id;
    for (const char *id : {"703", "704"}) {
        EXPECT_TRUE(QFile::exists(running + id + ".task")) << id;
        EXPECT_FALSE(QFile::exists(run.mailbox() + "/results/" + id + ".result")) << id;
    }
    const QStringList records = QDir(run.mailbox()).entryList({"worker.w1.*.run"});
    // The dead worker's record goes once its task is settled, while the live one's stays, also
    // after this worker has stopped.
    EXPECT_FALSE(records.contains(left.first()));
    EXPECT_TRUE(records.contains(live));

    run.stopWithCtrlC();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_TRUE(waitUntil([&] { return run.livingProcesses().isEmpty(); })) << run.livingProcesses().size();
    EXPECT_EQ(QDir(run.mailbox()).entryList({"*.run"}), QStringList{live});
}

// The rules that find and end a run's processes, on tables standing in for each system's listing:
// Windows and macOS cannot run here, and Linux's own are checked by the runs above.
TEST_F(TobbinWorkerScriptPwshTest, TheRunsProcessesAreFoundAndEndedByEachSystemsRules) {
    // The script's functions run against made-up process tables. Row builds one entry from id,
    // parent, start time and whether it carries the run's mark; Ids reduces rows to sorted ids, so
    // their order does not matter. For the ending rules, Get-ProcessTable is replaced by one that
    // hands out $script:Tables one by one, and the calls that would end or signal processes are
    // replaced by ones that write down what they were given. Results collect in $r under the keys
    // read below.
    const QString commands = R"(
function Row($Id, $Parent, $Started, $Marked = $false) { New-ProcessRow $Id $Parent $Started $Marked }
function Ids($Rows) { return ,@($Rows | Where-Object { $null -ne $_ } | ForEach-Object { [long]$_.Id } | Sort-Object) }
function Fields($Rows) { $out = @(); foreach ($row in $Rows) { $out += @($row.Id, $row.ParentId, $row.Started) }; return ,$out }
$agent = @{ Id = 100; Started = 60 }
$r = [ordered]@{}
# Linux: a command of its own session is still a child; one left to init is found by its mark, and so
# are its children; nothing older than the agent that names its id, nor the worker itself.
$r.linux = Ids (Get-RunProcesses @((Row 100 1 60), (Row 101 100 61), (Row 102 101 62), (Row 103 1 63 $true),
    (Row 104 103 64), (Row 105 100 59), (Row 106 1 65), (Row $PID 1 66 $true)) @($agent))
# Windows: a child keeps the id of its parent that exited; once a newer process holds that id, a
# child started after it is that one's.
$r.windows = Ids (Get-RunProcesses @((Row 101 100 61), (Row 100 7 65), (Row 150 100 70), (Row 151 100 63)) @($agent))
$r.reused = Ids (Get-RunProcesses @((Row 100 1 99)) @($agent))
$r.marks = Ids (Get-RunProcesses @((Row 5 1 1 $true), (Row 6 5 2), (Row 7 1 3)) @())
$r.cim = Fields (ConvertFrom-WindowsProcesses @(
    [pscustomobject]@{ ProcessId = 4; ParentProcessId = 0; CreationDate = [DateTime]::new(2025, 3, 7, 9, 5, 3, [DateTimeKind]::Utc) },
    [pscustomobject]@{ ProcessId = 9; ParentProcessId = 4; CreationDate = $null }))
$r.ps = Fields (ConvertFrom-PsListing @('  412     1 Wed Dec 17 15:51:02 2025', '    7   412 Thu Jan  1 00:00:05 1970', 'garbage'))

# Ending: each listing is taken whole before any of it ends. Windows ends what it found and looks
# again; elsewhere each process is stopped as found and all are killed at the end.
$script:Tables = @()
$script:Calls = New-Object System.Collections.Generic.List[string]
function Get-ProcessTable([string]$Mark) { $next = $script:Tables[0]; $script:Tables = @($script:Tables | Select-Object -Skip 1); if ($null -eq $next) { return ,@() } return ,$next }
function Stop-ProcessRows($Rows) { $script:Calls.Add('end ' + ((Ids $Rows) -join ',')) }
function Send-ProcessSignal([string]$Signal, $Rows) { $script:Calls.Add($Signal + ' ' + ((Ids $Rows) -join ',')); return $true }
$script:OnWindows = $true
$script:Tables = @(@((Row 100 1 60), (Row 101 100 61)), @((Row 102 101 62)), @((Row 102 101 62)))
$ended = Stop-RunProcesses @($agent) ''
$r.windowsCalls = @($script:Calls); $r.windowsEnded = Ids $ended
$script:Calls.Clear()
$script:OnWindows = $false
$script:Tables = @(@((Row 100 1 60), (Row 101 100 61)), @((Row 100 1 60), (Row 101 100 61), (Row 102 101 62)),
    @((Row 100 1 60), (Row 101 100 61), (Row 102 101 62)))
[void](Stop-RunProcesses @($agent) 'm')
$r.unixCalls = @($script:Calls)

$r.ends = @(@(137, $false), @(143, $false), @(135, $false), @(1, $false), @(128, $false), @(255, $false),
    @(-1073741510, $true), @(137, $true), @(1, $true)) | ForEach-Object { Get-AgentEndText $_[0] $_[1] }
$long = 'x' * 400
$r.account = Get-AgentAccount 1 ("Reading additional input from stdin...`n`nfirst`r`nsecond`nthird`n  fourth  `nfifth`n" + $long + "`n")
$r.quiet = Get-AgentAccount 1 "Reading additional input from stdin...`n"

# Windows' handler (which holds the signal until the worker is done) is built and runs here too.
$kill = Find-Application 'kill'
$script:OnWindows = $true
Register-StopSignals
& $kill -s TERM $PID
for ($i = 0; $i -lt 400 -and (Get-StopSignal) -eq ''; $i++) { Start-Sleep -Milliseconds 50 }
$r.signal = Get-StopSignal
$script:StopDone.Set()
Save-Result $r
)";
    QTemporaryDir dir;
    const FunctionsRun run = runScriptFunctions(m_pwsh, dir.path(), commands);
    // Saved as an object with named keys, so it is read from the file and not from run.results,
    // which takes arrays.
    const QJsonObject r = QJsonDocument::fromJson(readBytes(dir.path() + "/out.json")).object();
    ASSERT_FALSE(r.isEmpty()) << run.output.toStdString();
    // toInteger keeps 64-bit values exact; the tick counts below are beyond what a double can hold
    // without rounding.
    auto numbers = [&](const char *key) {
        QList<qint64> out;
        for (const QJsonValue v : r.value(key).toArray()) out.append(v.toInteger());
        return out;
    };
    auto texts = [&](const char *key) {
        QStringList out;
        for (const QJsonValue v : r.value(key).toArray()) out.append(v.toString());
        return out;
    };
    // The agent is 100, started at 60. 101 and 102 descend from it, 103 carries the mark and 104
    // is its child. Left out are 105, which names 100 as parent but started at 59, before the
    // agent; 106, a child of init without a mark; and the script's own process despite its mark.
    EXPECT_EQ(numbers("linux"), (QList<qint64>{100, 101, 102, 103, 104}));
    // Id 100 went to a new process at 65. Of the two rows with parent 100, 151 started at 63 and
    // is the agent's child; 150 started at 70 and belongs to the newcomer, which is itself not
    // counted because its start time is not 60.
    EXPECT_EQ(numbers("windows"), (QList<qint64>{101, 151}));
    EXPECT_EQ(numbers("reused"), QList<qint64>{});
    EXPECT_EQ(numbers("marks"), (QList<qint64>{5, 6}));
    // Windows start times are .NET ticks of 100 ns counted from the year 1: milliseconds times
    // 10000, plus the ticks up to 1970. A process without a creation date gets 0.
    const qint64 created = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3), Qt::UTC).toMSecsSinceEpoch() * 10000 +
                           Q_INT64_C(621355968000000000);
    EXPECT_EQ(numbers("cim"), (QList<qint64>{4, 0, created, 9, 4, 0}));
    // Start times read from ps are whole seconds, also counted from the year 1; the second row
    // began 5 seconds into 1970. The line "garbage" gives no row.
    EXPECT_EQ(numbers("ps"),
              (QList<qint64>{
                  412, 1,
                  QDateTime(QDate(2025, 12, 17), QTime(15, 51, 2), Qt::UTC).toSecsSinceEpoch() + Q_INT64_C(62135596800),
                  7, 412, 5 + Q_INT64_C(62135596800)}));
    // The first table ends 100 and 101, the second brings 102 to light, a child of 101. The third
    // still lists 102, but it is not ended twice: with nothing new found, the loop stops.
    EXPECT_EQ(texts("windowsCalls"), (QStringList{"end 100,101", "end 102"}));
    EXPECT_EQ(numbers("windowsEnded"), (QList<qint64>{100, 101, 102}));
    // Stopping each process as it is found keeps it from starting more while the tables are read.
    // The third table brings nothing new, so the three are killed in one go. Killed at once, a
    // parent would leave children not yet seen to init, and the link to it would be lost.
    EXPECT_EQ(texts("unixCalls"), (QStringList{"STOP 100,101", "STOP 102", "KILL 100,101,102"}));
    // Outside Windows, codes above 128 are read as signals: 137 is 128 + 9, 143 is 128 + 15, and
    // 135 is signal 7, given by number. 128 and 255 are not read that way. On Windows 137 is a
    // plain code, and -1073741510 is shown in its unsigned 32-bit form, 0xC000013A.
    EXPECT_EQ(texts("ends"),
              (QStringList{"执行器被信号 SIGKILL 结束（退出码 137）。", "执行器被信号 SIGTERM 结束（退出码 143）。",
                           "执行器被信号 7 结束（退出码 135）。", "执行器退出，退出码 1。", "执行器退出，退出码 128。",
                           "执行器退出，退出码 255。", "执行器退出，退出码 0xC000013A。", "执行器退出，退出码 137。",
                           "执行器退出，退出码 1。"}));
    // Six lines remain once the notice about stdin and the blank lines are gone; the last five are
    // kept, so "first" drops out. Blanks around a line are trimmed, and the 400 x's are cut to 300
    // with an ellipsis.
    EXPECT_EQ(r.value("account").toString(),
              "执行器退出，退出码 1。最后的错误输出：\nsecond\nthird\nfourth\nfifth\n" + QString(300, 'x') + "…");
    EXPECT_EQ(r.value("quiet").toString(), "执行器退出，退出码 1。");
    // The commands send a real SIGTERM to their own process and wait up to 20 seconds, 400 times
    // 50 ms, for the handler to note it.
    EXPECT_EQ(r.value("signal").toString(), "SIGTERM");
}

// A full disk when the result of a finished run is written: the worker keeps the result and the
// task's running copy, says so, and writes the result once there is room. The results folder is a
// full 64 KiB tmpfs in a mount namespace of the worker's own; the test reaches into it through the
// worker's /proc root.
TEST_F(TobbinWorkerScriptPwshTest, AResultTheDiskCannotTakeWaitsWithTheRunningCopyUntilItIsWritten) {
    // Root may mount in a namespace of its own; anyone else needs a user namespace to.
    const QStringList unshare = ::geteuid() == 0 ? QStringList{"unshare", "-m"} : QStringList{"unshare", "-r", "-m"};
    // Tries the kind of mount the test needs, in a namespace that vanishes with the probe, and
    // skips the test where the system does not permit it.
    QProcess probe;
    probe.start(unshare.first(), unshare.mid(1) + QStringList{"sh", "-c", "mount -t tmpfs -o size=4k tmpfs /mnt"});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace with a tmpfs here (unshare -m, or unshare -r -m without root): "
                     << probe.readAllStandardError().toStdString();

    WorkerRun run(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
    const QString results = run.mailbox() + "/results";
    QDir().mkpath(results);
    // The shell gets the results folder as $0 and the worker's command line as "$@". It mounts the
    // tmpfs there, lets dd write a filler until the space runs out, and then becomes the worker
    // through exec, which keeps the process id. dd is meant to fail, so its message is dropped and
    // a ";" follows it, not "&&".
    run.setLauncher(unshare + QStringList{"sh", "-c",
                                          "mount -t tmpfs -o size=64k tmpfs \"$0\" && "
                                          "{ dd if=/dev/zero of=\"$0/filler\" bs=4096 2>/dev/null; exec \"$@\"; }",
                                          results});
    writeBytes(run.mailbox() + "/inbox/801.task", taskText("801", "Finish on a full disk", TobbinAgentProvider::codex));
    run.start();

    ASSERT_TRUE(run.waitForOutput("[waiting] 801：结果暂时无法写入（")) << run.output().toStdString();
    EXPECT_TRUE(run.output().contains("No space left on device")) << run.output().toStdString();
    EXPECT_TRUE(run.output().contains("），保留结果与执行中的副本，每 2 秒重试")) << run.output().toStdString();
    EXPECT_TRUE(QFile::exists(run.mailbox() + "/running/801.task"));
    // The mount exists only in the worker's namespace; under the plain path the test would see the
    // empty folder beneath it. /proc/<pid>/root shows the file system as that process sees it.
    const QString inside = QString("/proc/%1/root").arg(run.pid()) + results;
    EXPECT_FALSE(QFile::exists(inside + "/801.result"));

    ASSERT_TRUE(QFile::remove(inside + "/filler"));
    ASSERT_TRUE(run.waitForOutput("[written] 801：结果已写入")) << run.output().toStdString();
    const auto result = resultOf(inside + "/801.result");
    EXPECT_EQ(result.status, "completed");
    EXPECT_EQ(result.summary, "执行完成");
    // This order is what keeps the task from being lost: as long as the result is not written, the
    // running copy stays as its trace.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(run.mailbox() + "/running/801.task"); }, kWorkerStepMs));
    run.stopWithCtrlC();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_TRUE(waitUntil([&] { return run.livingProcesses().isEmpty(); })) << run.livingProcesses().size();
}

// Each case ends during start-up: signed out, no agent program found, or bad arguments. The worker
// must explain itself on the console, exit with 1 and leave no heartbeat, since a heartbeat would
// tell the app that tasks are being served.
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

// The user's own "untrusted" for the workspace: the worker is not ready there, says why and where,
// and runs nothing.
TEST_F(TobbinWorkerScriptPwshTest, AWorkspaceTheUserMarkedUntrustedGetsNoWorker) {
    WorkerRun run(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
    const QString config = run.home() + "/.codex/config.toml";
    writeBytes(config, "[projects.\"" + run.workspace().toUtf8() + "\"] # mine\ntrust_level = \"untrusted\"\n");
    writeBytes(run.mailbox() + "/inbox/401.task", taskText("401", "Fix the build", TobbinAgentProvider::codex));
    run.start();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(run.output().contains("Codex 未就绪：配置 " + config +
                                      " 将本工作区设为 trust_level = \"untrusted\"，"
                                      "Worker 不在此执行任务。"))
        << run.output().toStdString();
    EXPECT_FALSE(run.output().contains("Worker 已启动"));
    EXPECT_TRUE(QFile::exists(run.mailbox() + "/inbox/401.task"));
    EXPECT_FALSE(QFile::exists(run.heartbeat()));
    for (const QStringList &args : recordedRuns(run.record() + "/codex.args"))
        EXPECT_NE(args.value(0), "exec") << args.join(' ').toStdString();
    EXPECT_TRUE(readBytes(config).contains("trust_level = \"untrusted\""));
    // The app's self-check reads why, for as long as no start gets through.
    const TobbinMailboxSnapshot snapshot = runTask(TobbinWorkerService().readMailboxSnapshot(run.workspace(), "w1"));
    EXPECT_TRUE(snapshot.notReadyReason.value_or(QString()).startsWith("Codex 未就绪：配置 " + config))
        << snapshot.notReadyReason.value_or(QString()).toStdString();
    EXPECT_EQ(describeMailboxSnapshot(snapshot, *Clock::system()).notReadyReason, snapshot.notReadyReason);
}

// The console speaks the language the app had when it exported the script, whatever it speaks
// later; what the worker writes for the app stays as the app reads it.
TEST_F(TobbinWorkerScriptPwshTest, TheConsoleSpeaksTheLanguageOfTheAppAtExport) {
    // The script is exported while a WorkerRun is constructed, so both are built with English set
    // and started after the switch back to Chinese. The setting is shared by the whole process,
    // and other tests compare Chinese console lines, so it must end on Chinese.
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    WorkerRun missing(m_pwsh, TobbinAgentProvider::codex, {"--provider", "codex"}, true, false);
    WorkerRun ready(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    ASSERT_TRUE(readBytes(missing.mailbox() + "/tobbin-worker.ps1").contains("\n$script:Lang = 'en'\n"));
    // A refusal of a planted entry is said in that language too.
    const QString planted = ready.mailbox() + "/.worker.w1.heartbeat.tmp";
    special_files::makeFifo(planted);
    missing.start();
    ready.start();
    ASSERT_TRUE(missing.waitForExit());
    for (const char *line : {"Not an interactive terminal, cannot ask: Install Codex CLI now?", "Skipped installing Codex.",
                             "The chosen Codex is not ready; finish installing it and signing in."})
        EXPECT_TRUE(missing.output().contains(line)) << line << "\n" << missing.output().toStdString();
    ASSERT_TRUE(ready.waitForOutput("ZIzod Worker started: ")) << ready.output().toStdString();
    EXPECT_TRUE(ready.waitForOutput("Refused to write " + planted + ": a link or special file stands at its name or on its way"))
        << ready.output().toStdString();
    // Searches both outputs for a character of the main CJK block, so one line left in Chinese
    // fails the test even if no check above names it.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")).match(ready.output() + missing.output()).hasMatch())
        << ready.output().toStdString();
    ready.stopWithCtrlC();
    EXPECT_TRUE(ready.waitForExit());
    EXPECT_TRUE(readBytes(missing.mailbox() + "/tobbin-worker.bat").contains("echo tobbin-worker.ps1 is missing"));
}

TEST_F(TobbinWorkerScriptPwshTest, CodexTrustCountsOnlyALineInsideThisWorkspacesTable) {
    struct Case {
        const char *name;
        QByteArray config;  // "WS" stands for the workspace path
        QByteArray expected;
    };
    // In the first case the workspace's table has no trust level and the neighbour's must not be
    // mistaken for it, so the line is added right below the header. Where an existing table is
    // edited, the expected text ends without the final line break; the untouched file and the
    // appended entry keep it.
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
        // A copy, since replace() changes the array it is called on. The letters WS must not occur
        // in a config other than as the placeholder.
        QByteArray config = c.config;
        writeBytes(runs.back()->home() + "/.codex/config.toml",
                   config.replace("WS", runs.back()->workspace().toUtf8()));
        runs.back()->start();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        WorkerRun &run = *runs[i];
        // The start message comes after the config has been settled, so the file can be read as
        // soon as it appears.
        ASSERT_TRUE(run.waitForOutput("Worker 已启动")) << cases[i].name << run.output().toStdString();
        QByteArray expected = cases[i].expected;
        EXPECT_EQ(readBytes(run.home() + "/.codex/config.toml"), expected.replace("WS", run.workspace().toUtf8()))
            << cases[i].name;
        run.stopWithCtrlC();
    }
    // A worker still running says whether it took the Ctrl-C: its heartbeat goes on only while it serves.
    for (auto &run : runs) {
        const auto at = [](const QDateTime &t) { return t.toString(Qt::ISODateWithMs).toStdString(); };
        EXPECT_TRUE(run->waitForExit()) << run->output().toStdString() << "\nheartbeat at "
                                        << at(QFileInfo(run->heartbeat()).lastModified()) << ", now "
                                        << at(QDateTime::currentDateTime());
    }
}

// The agent keeps printing, but the same line again and again, and that must count as no progress.
// Once the bound is passed, the worker ends the run as failed, gives the last line as part of the
// reason and goes on to the next task.
TEST_F(TobbinWorkerScriptPwshTest, AnAgentThatOnlyRepeatsItsLastLineIsStoppedAndTheNextTaskRuns) {
    WorkerRun run(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
    const QString inbox = run.mailbox() + "/inbox/";
    writeBytes(inbox + "501.task", taskText("501", "fake:retry", TobbinAgentProvider::codex));
    writeBytes(inbox + "502.task", taskText("502", "After it", TobbinAgentProvider::codex));
    setModified(inbox + "501.task", 40);
    // A short bound stands in for the script's ten minutes.
    run.start("$AgentStallSeconds = 3");

    const auto stalled = run.waitForResult(run.mailbox(), "501");
    EXPECT_EQ(stalled.status, "failed") << run.output().toStdString();
    const QString reason = "执行器 3 秒没有新的输出，已停止本次执行。最后一行：Reconnecting... waiting for network";
    EXPECT_EQ(stalled.summary, reason);
    EXPECT_TRUE(readBytes(run.mailbox() + "/logs/501.log").endsWith(("\n" + reason + "\n").toUtf8()));
    EXPECT_TRUE(run.waitForOutput("[stalled] 501：" + reason));
    EXPECT_EQ(run.waitForResult(run.mailbox(), "502").status, "completed") << run.output().toStdString();
    run.stopWithCtrlC();
    ASSERT_TRUE(run.waitForExit());
}

// Tasks are listed first and read later, so a file may be gone by the time its turn comes; 302 is
// such a case. 304 and 305 carry the same two worker ids in opposite order and show that the
// script picks the same one as the app's decoder.
TEST_F(TobbinWorkerScriptPwshTest, AVanishedTaskIsSkippedAndADoubleKeyReadsAsInTheApp) {
    WorkerRun run(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
    const QString inbox = run.mailbox() + "/inbox/";
    writeBytes(inbox + "301.task", taskText("301", "fake:long", TobbinAgentProvider::codex));
    writeBytes(inbox + "302.task", taskText("302", "Withdrawn", TobbinAgentProvider::codex, {{}, "w1"}));
    // A key written twice: the last one counts, for the app as for the worker.
    const QByteArray notMine = rawTask({{"version", "1"},
                                        {"task_id", "304"},
                                        {"title", "Not mine"},
                                        {"agent_provider", "codex"},
                                        {"worker_id", "w1"},
                                        {"worker_id", "w2"}});
    const QByteArray mine = rawTask({{"version", "1"},
                                     {"task_id", "305"},
                                     {"title", "Mine"},
                                     {"agent_provider", "codex"},
                                     {"worker_id", "w2"},
                                     {"worker_id", "w1"}});
    EXPECT_EQ(TobbinMailboxProtocol::decodeTaskWorkerId(QString::fromUtf8(notMine)), "w2");
    EXPECT_EQ(TobbinMailboxProtocol::decodeTaskWorkerId(QString::fromUtf8(mine)), "w1");
    writeBytes(inbox + "304.task", notMine);
    writeBytes(inbox + "305.task", mine);
    // Ages 40, 39, 38 and 37 put the tasks in the order 301, 302, 304, 305.
    int age = 40;
    for (const char *id : {"301", "302", "304", "305"}) setModified(inbox + id + ".task", age--);
    run.start();

    // 302 is listed with 301; while 301 runs, the app withdraws it.
    const QString pids = run.record() + "/codex.pids";
    // Waits for content and not just for the file, since ids in it prove that the agent of 301 is
    // running and 302 is already listed behind it.
    ASSERT_TRUE(waitUntil([&] { return !readBytes(pids).trimmed().isEmpty(); }, kWorkerStepMs))
        << run.output().toStdString();
    // The order matters: 302 is withdrawn while 301 still holds up the worker, and the interrupt
    // that frees it comes after.
    ASSERT_TRUE(QFile::remove(inbox + "302.task"));
    writeBytes(run.mailbox() + "/control/301.interrupt", "2025-03-07T09:05:03.042Z");
    EXPECT_EQ(run.waitForResult(run.mailbox(), "301").status, "interrupted") << run.output().toStdString();

    EXPECT_EQ(run.waitForResult(run.mailbox(), "305").status, "completed") << run.output().toStdString();
    writeBytes(inbox + "303.task", taskText("303", "After the gap", TobbinAgentProvider::codex));
    // 303 arrives after the gap and shows that the loop went on. The missing results of 302 and
    // 304 then mean that they were passed over and are not merely late.
    EXPECT_EQ(run.waitForResult(run.mailbox(), "303").status, "completed") << run.output().toStdString();

    EXPECT_FALSE(QFile::exists(run.mailbox() + "/results/302.result"));
    EXPECT_TRUE(QFile::exists(inbox + "304.task"));
    EXPECT_FALSE(QFile::exists(run.mailbox() + "/results/304.result"));
    EXPECT_FALSE(run.output().contains("[error]")) << run.output().toStdString();
    run.stopWithCtrlC();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_FALSE(QFile::exists(run.heartbeat()));
}

// Functions of the script are wrapped so that named files fail a set number of times; each failed
// call uses one up, and then the real function runs. 401 fails 3 times, 402 30 times, the
// temporary result file of 403 twice, and reading 404 fails each time. The counts are kept by file
// name without the folder, so a task's inbox and running copies draw on the same number.
TEST_F(TobbinWorkerScriptPwshTest, FailedFileStepsAreRetriedOrShownAndTheWorkerKeepsServing) {
    WorkerRun run(m_pwsh, TobbinAgentProvider::codex, workerArgs("codex"));
    const QString inbox = run.mailbox() + "/inbox/";
    int age = 40;
    for (const char *id : {"401", "402", "403", "404"}) {
        writeBytes(inbox + id + ".task", taskText(id, "Task", TobbinAgentProvider::codex));
        setModified(inbox + id + ".task", age--);
    }
    // Stand-ins for a file another program holds open: the named files fail so many times.
    run.start(R"(
$script:Failures = @{ '401.task' = 3; '402.task' = 30; '403.result.tmp' = 2 }
function Test-Failure([string]$Path) {
    $name = [IO.Path]::GetFileName($Path)
    if ($script:Failures[$name] -gt 0) {
        $script:Failures[$name]--
        throw [System.IO.IOException]::new('The file is in use by another process.')
    }
}
$script:RealRemove = ${function:Remove-MailboxFile}
function Remove-MailboxFile([string]$Path) { Test-Failure $Path; & $script:RealRemove $Path }
$script:RealWrite = ${function:Write-MailboxFile}
function Write-MailboxFile([string]$Path, [string]$Text, [switch]$Append) {
    Test-Failure $Path; & $script:RealWrite $Path $Text -Append:$Append
}
$script:RealRead = ${function:Read-TaskFields}
function Read-TaskFields([string]$Path) {
    if ([IO.Path]::GetFileName($Path) -eq '404.task') { throw [System.IO.IOException]::new('Disk read error.') }
    & $script:RealRead $Path
}
)");

    for (const char *id : {"401", "402", "403"}) {
        EXPECT_EQ(run.waitForResult(run.mailbox(), id).status, "completed") << id << run.output().toStdString();
    }
    // 30 failures outlast the retries made on the spot, so this running copy stays for a while and
    // is removed in a later pass of the loop.
    const QString held = run.mailbox() + "/running/402.task";
    for (const char *id : {"401", "402", "403"}) {
        const QString copy = run.mailbox() + "/running/" + id + ".task";
        EXPECT_TRUE(waitUntil([&] { return !QFile::exists(copy); }, kWorkerStepMs)) << id << run.output().toStdString();
    }
    // The worker goes on serving while a copy it could not delete waits for a later pass.
    writeBytes(inbox + "405.task", taskText("405", "Later", TobbinAgentProvider::codex));
    EXPECT_EQ(run.waitForResult(run.mailbox(), "405").status, "completed") << run.output().toStdString();

    const QString output = run.output();
    // Trouble that retries get over, as with 401 and 403, is not mentioned. 402 fails far more
    // often but is reported once, and 404, which cannot be read, is reported once and stays in the
    // inbox.
    EXPECT_FALSE(output.contains("401.task：")) << output.toStdString();
    EXPECT_EQ(output.count("[error] " + held + "：The file is in use by another process."), 1) << output.toStdString();
    EXPECT_FALSE(output.contains("403.result")) << output.toStdString();
    EXPECT_EQ(output.count("[error] 404：Disk read error."), 1) << output.toStdString();
    EXPECT_TRUE(QFile::exists(inbox + "404.task"));
    run.stopWithCtrlC();
    ASSERT_TRUE(run.waitForExit());
}

// Inside double quotes TOML treats a backslash as an escape, so a Windows path has to be written
// with each one doubled. The cases cover new entries, entries in older unescaped forms that are
// repaired, and entries the user wrote, whose "untrusted" is kept.
TEST_F(TobbinWorkerScriptPwshTest, TheCodexTrustEntryIsValidTomlAndKeepsTheUsersTrustLevel) {
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QString path;
        QByteArray config;   // before; empty for no file
        QString trustLevel;  // what a TOML reader finds for the path afterwards
        bool answer;
        QByteArray after;  // the file afterwards, when it is fixed
    };
    const QList<Case> cases = {
        {"new entry", "C:\\Users\\me\\repo", "", "trusted", true,
         "\n[projects.\"C:\\\\Users\\\\me\\\\repo\"]\ntrust_level = \"trusted\"\n"},
        {"beside other settings", "D:\\work\\x", "model = \"o3\"\n", "trusted", true,
         "model = \"o3\"\n\n[projects.\"D:\\\\work\\\\x\"]\ntrust_level = \"trusted\"\n"},
        {"drive root", "D:\\", "", "trusted", true, "\n[projects.\"D:\\\\\"]\ntrust_level = \"trusted\"\n"},
        {"unescaped header written earlier", "C:\\Users\\me\\repo",
         "[projects.\"C:\\Users\\me\\repo\"]\ntrust_level = \"trusted\"\n", "trusted", true,
         "[projects.\"C:\\\\Users\\\\me\\\\repo\"]\ntrust_level = \"trusted\""},
        {"bare header and value", "D:\\work\\x", "[projects.D:\\work\\x]\ntrust_level = trusted\n", "trusted", true,
         "[projects.\"D:\\\\work\\\\x\"]\ntrust_level = \"trusted\""},
        {"the user's untrusted", "C:\\Users\\me\\repo",
         "[projects.\"C:\\\\Users\\\\me\\\\repo\"]\ntrust_level = \"untrusted\"\n", "untrusted", false,
         "[projects.\"C:\\\\Users\\\\me\\\\repo\"]\ntrust_level = \"untrusted\"\n"},
        {"untrusted under an unescaped header", "D:\\",
         "[projects.\"D:\\\"]\ntrust_level = \"untrusted\" # mine\nmodel = \"x\"\n", "untrusted", false,
         "[projects.\"D:\\\\\"]\ntrust_level = \"untrusted\" # mine\nmodel = \"x\""},
        {"literal header", "D:\\work\\x", "[projects.'D:\\work\\x']\ntrust_level = \"trusted\"\n", "trusted", true,
         "[projects.'D:\\work\\x']\ntrust_level = \"trusted\"\n"},
        {"quotes in a path", "/srv/it's \"x\"", "", "trusted", true,
         "\n[projects.\"/srv/it's \\\"x\\\"\"]\ntrust_level = \"trusted\"\n"},
    };
    QStringList files;
    QList<std::pair<QString, QString>> targets;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString file = dir.path() + QString("/config%1.toml").arg(i);
        files.append(file);
        targets.append({file, cases[i].path});
        if (!cases[i].config.isEmpty()) writeBytes(file, cases[i].config);
    }
    const auto [run, documents, errors] = setTrustTwice(m_pwsh, dir.path(), targets);
    // setTrustTwice has already failed the test when a size is wrong; returning keeps the loop
    // from indexing past the end.
    if (run.results.size() != cases.size() || documents.size() != cases.size()) return;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QJsonObject result = run.results[i].toObject();
        EXPECT_EQ(result.value("first").toBool(), c.answer) << c.name;
        EXPECT_EQ(result.value("second").toBool(), c.answer) << c.name;
        EXPECT_EQ(result.value("once").toString().toUtf8(), c.after) << c.name;
        EXPECT_EQ(readBytes(files[i]), c.after) << c.name;
        const QJsonObject projects = documents[i].value("projects").toObject();
        // Exactly one project key, spelled as the real path: a repair that added an entry beside
        // the faulty one, or left an odd key, would fail here.
        EXPECT_EQ(projects.keys(), QStringList{c.path}) << c.name;
        EXPECT_EQ(projects.value(c.path).toObject().value("trust_level").toString(), c.trustLevel) << c.name;
    }
    EXPECT_EQ(documents[1].value("model").toString(), "o3");
    EXPECT_TRUE(
        run.output.contains("C:\\Users\\me\\repo\n配置中本工作区的 trust_level 为 \"untrusted\"，按你的设置保留；"
                            "未授权时任务可能被拒绝。"))
        << run.output.toStdString();
}

// TOML lets the project's entry be written many ways; whichever the file uses, the trust level is
// set there in place (or the user's own kept), and the file still reads as TOML.
TEST_F(TobbinWorkerScriptPwshTest, TheCodexTrustEntryIsChangedInPlaceInEveryFormTomlAllows) {
    QTemporaryDir dir;
    const QString workspace = "D:\\w";
    // `key` is how the project is spelled in the parsed file. It is the workspace path except
    // where the file uses slashes, which the edit has to recognise as the same folder and keep.
    struct Case {
        const char *name;
        QByteArray config;
        QString trustLevel;  // for the project afterwards
        bool keepsModel;     // the project's other key survives
        QString key = "D:\\w";
    };
    // The order is part of the test: documents 6, 15 and 16 are looked up by position after the
    // loop, so a new case belongs at the end or those numbers change. The untrusted cases expect
    // the answer false and an unchanged level, the rest true; keepsModel is false where the
    // project has no model key.
    const QList<Case> cases = {
        {"header with a comment", R"([projects."D:\\w"] # mine
model = "x"
)",
         "trusted", true},
        {"header with a comment, untrusted", R"([projects."D:\\w"] # mine
trust_level = "untrusted" # keep
model = "x"
)",
         "untrusted", true},
        {"quoted table name, literal path, blanks", R"([ 'projects' . 'D:\w' ]  # x
model = "x"
)",
         "trusted", true},
        {"escaped path", R"([projects."D:\u005Cw"]
model = "x"
)",
         "trusted", true},
        {"header written unescaped earlier, with a comment", R"([projects."D:\w"] # old
model = "x"
)",
         "trusted", true},
        {"the slash form", R"([projects."D:/w"]
model = "x"
)",
         "trusted", true, "D:/w"},
        {"dotted keys at the top", R"(a = 1
projects."D:\\w".model = "x"

[other]
y = 2
)",
         "trusted", true},
        {"dotted keys at the top, untrusted", R"(projects.'D:\w'.trust_level = "untrusted"
projects.'D:\w'.model = "x"
)",
         "untrusted", true},
        {"dotted keys under [projects]", R"([projects]
"D:\\w".model = "x"
)",
         "trusted", true},
        {"bare trusted as a dotted key", R"(projects."D:\\w".trust_level = trusted
)",
         "trusted", false},
        {"inline table", R"(projects."D:\\w" = { model = "x" }
)",
         "trusted", true},
        {"empty inline table", R"(projects."D:\\w" = {}
)",
         "trusted", false},
        {"inline table, untrusted", R"(projects."D:\\w" = { model = "x", trust_level = "untrusted" }
)",
         "untrusted", true},
        {"inline table under [projects]", R"([projects]
'D:\w' = { model = "x" } # c
)",
         "trusted", true},
        {"inline projects table", R"(projects = { "D:\\w" = { model = "x" } }
)",
         "trusted", true},
        {"inline projects table without the project", R"(projects = { "/elsewhere" = { trust_level = "trusted" } }
)",
         "trusted", false},
        {"look-alikes inside a string and an array", R"(notes = """
[projects."D:\\w"]
trust_level = "untrusted"
"""
list = [
  "a", # [projects."D:\\w"]
  "b",
]
)",
         "trusted", false},
    };
    QStringList files;
    QList<std::pair<QString, QString>> targets;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString file = dir.path() + QString("/forms%1.toml").arg(i);
        files.append(file);
        targets.append({file, workspace});
        writeBytes(file, cases[i].config);
    }
    const auto [run, documents, errors] = setTrustTwice(m_pwsh, dir.path(), targets);
    if (run.results.size() != cases.size() || documents.size() != cases.size()) return;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QJsonObject result = run.results[i].toObject();
        const bool trusted = c.trustLevel == "trusted";
        EXPECT_EQ(result.value("first").toBool(), trusted) << c.name;
        EXPECT_EQ(result.value("second").toBool(), trusted) << c.name;
        EXPECT_EQ(result.value("once").toString().toUtf8(), readBytes(files[i])) << c.name;  // once, in place
        const QJsonObject project = documents[i].value("projects").toObject().value(c.key).toObject();
        EXPECT_EQ(project.value("trust_level").toString(), c.trustLevel) << c.name << "\n"
                                                                         << readBytes(files[i]).constData();
        if (c.keepsModel) {
            EXPECT_EQ(project.value("model").toString(), "x") << c.name;
        }
    }
    // Settings beside the edited entry must come through: a later table, another project in the
    // same inline table, and a multi-line string that merely looks like an entry.
    EXPECT_EQ(documents[6].value("other").toObject().value("y").toInt(), 2);
    EXPECT_EQ(documents[15].value("projects").toObject().value("/elsewhere").toObject().value("trust_level").toString(),
              "trusted");
    EXPECT_TRUE(documents[16].value("notes").toString().contains("untrusted"));
}

// Windows hands a program one string, not a list, so the quoting decides where arguments begin and
// end. The script's lines are split again by a model of the C runtime and of cmd, and the texts
// have to come back unchanged.
TEST_F(TobbinWorkerScriptPwshTest, TheScriptsWindowsCommandLinesKeepEveryArgumentWhole) {
    // These touch the awkward rules: a trailing backslash, which would swallow the closing quote
    // unless doubled; quotes after backslashes; the empty argument, which needs a bare pair of
    // quotes; and %, ! and ^, which cmd itself can act on.
    const QStringList texts = {"D:\\",
                               "C:\\Users\\me\\repo",
                               "C:\\a b\\",
                               "C:\\a b\\\\",
                               "a\"b",
                               "a\\\"b",
                               "\"quoted\"",
                               "",
                               "100%",
                               "%PATH%",
                               "%%",
                               "!PATH!",
                               "hey!",
                               "a&b|c<d>e^f(g)@h",
                               "^^&",
                               "with blank",
                               "tab\there",
                               "approval_policy=\"never\"",
                               "a,b;c=d",
                               "*?[]`$x",
                               "中文 提示",
                               "-C",
                               "ends in \\\\\\"};
    const QStringList programs = {"C:\\Users\\me\\AppData\\Roaming\\npm\\codex.cmd",
                                  "C:\\Program Files (x86)\\npm\\codex.cmd", "C:\\a&b^c!\\codex.cmd",
                                  "C:\\Users\\a%b%\\100% (x)\\codex.cmd"};
    const QStringList multiline = {"line one\nline two", "a\r\nb"};
    // The answers come back in one flat list: one line per text, one per program with the full set
    // of texts, and last the one with the multi-line texts. With 23 texts and 4 programs that
    // makes 28, and the loops below count on these offsets.
    QString commands = "$texts = " + psArray(texts) + "\n$r = @()\n";
    commands += "foreach ($t in $texts) { $r += ConvertTo-WindowsArgument $t }\n";
    for (const QString &program : programs)
        commands += "$r += Get-CmdShimCommandLine " + psQuoted(program) + " $texts\n";
    commands += "$r += Get-CmdShimCommandLine " + psQuoted(programs[0]) + " " + psArray(multiline) + "\n";
    commands += "Save-Result $r\n";
    QTemporaryDir dir;
    const FunctionsRun run = runScriptFunctions(m_pwsh, dir.path(), commands);
    ASSERT_EQ(run.results.size(), texts.size() + programs.size() + 1) << run.output.toStdString();

    // A program of its own splits its command line by the C runtime's rules.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString line = run.results[i].toString();
        EXPECT_EQ(WindowsCommandModel::splitArguments(line), QStringList{texts[i]}) << line.toStdString();
    }
    // A batch-file shim: cmd, then the shim's own line, then the C runtime.
    for (qsizetype i = 0; i < programs.size(); ++i) {
        const auto shim = WindowsCommandModel::runThroughShim(run.results[texts.size() + i].toString());
        EXPECT_EQ(shim.error, "") << programs[i].toStdString();
        EXPECT_EQ(shim.program, programs[i]);
        EXPECT_TRUE(shim.programQuoted) << programs[i].toStdString();
        EXPECT_EQ(shim.arguments, texts) << programs[i].toStdString();
    }
    // cmd ends a command at a line break: a prompt's lines arrive joined by blanks.
    const auto joined = WindowsCommandModel::runThroughShim(run.results.last().toString());
    // A CR LF pair becomes one blank, not two: a\r\nb arrives as "a b".
    EXPECT_EQ(joined.arguments, (QStringList{"line one line two", "a b"}));

    // The model sees the fault of a closing quote after an undoubled backslash.
    const auto swallowed =
        WindowsCommandModel::runThroughShim("/d /v:off /s /c \"C:\\x.cmd ^^^\"D:\\^^^\" ^^^\"--json^^^\"\"");
    // Stripped of cmd's carets, the tail is "D:\" "--json". The C runtime reads \" as a quote
    // inside the argument, so the two run together. This shows that the checks above are able to
    // fail.
    EXPECT_NE(swallowed.arguments, (QStringList{"D:\\", "--json"}));
}

// With a batch file between worker and Codex, line breaks in an argument are lost, so the prompt
// must not be on the command line. The test pretends to be on Windows, asks for the command of a
// new and of a resumed session, and looks at command line and input separately.
TEST_F(TobbinWorkerScriptPwshTest, CodexThroughABatchFileShimTakesItsPromptWholeOnStandardInput) {
    const QString program = "C:\\Program Files (x86)\\nodejs\\100% & more\\codex.cmd";
    const QString prompt = "Be brief.\n\nline one\n  line two & %PATH% \"quoted\" ^!";
    // These replacements come after the script's functions are loaded, so the real
    // Get-AgentCommand takes its Windows path without a Windows system.
    const QString commands = "$script:OnWindows = $true\n"
                             "function Find-Application([string]$Name) { return " + psQuoted(program) + " }\n"
                             "$r = @()\n"
                             "foreach ($resume in @('', 'th-1')) {\n"
                             "    $c = Get-AgentCommand @{ Provider = 'codex'; Prompt = " + psQuoted(prompt) +
                             "; ResumeSessionId = $resume }\n"
                             "    $r += Get-CmdShimCommandLine $c.Program $c.Arguments\n"
                             "    $r += $c.Input\n"
                             "}\n"
                             "Save-Result $r\n";
    QTemporaryDir dir;
    const FunctionsRun run = runScriptFunctions(m_pwsh, dir.path(), commands);
    // Two rounds with two answers each: the command line at 2i and the standard input at 2i + 1.
    ASSERT_EQ(run.results.size(), 4) << run.output.toStdString();
    const QStringList prefix = {"exec", "--skip-git-repo-check", "-C", dir.path() + "/ws", "--sandbox",
                                "danger-full-access", "-c", "approval_policy=\"never\"", "--json"};
    const QList<QStringList> expected = {prefix + QStringList{"-"}, prefix + QStringList{"resume", "th-1", "-"}};
    for (int i = 0; i < 2; ++i) {
        const auto shim = WindowsCommandModel::runThroughShim(run.results[2 * i].toString());
        EXPECT_EQ(shim.error, "") << run.results[2 * i].toString().toStdString();
        EXPECT_EQ(shim.program, program);
        EXPECT_TRUE(shim.programQuoted);
        EXPECT_EQ(shim.arguments, expected[i]);
        EXPECT_EQ(run.results[2 * i + 1].toString(), prompt);
    }
}

// A provider chosen in the config counts as ready when its own table names an environment variable
// that is set or holds a token. The script is asked once per config, within one PowerShell run.
TEST_F(TobbinWorkerScriptPwshTest, ACustomProviderWithItsKeyMakesCodexReadyInEveryHeaderForm) {
    struct Case {
        const char *name;
        QByteArray config;
        bool ready;
    };
    // The two false cases rule out shortcuts: naming a key is not enough if the variable is unset,
    // and a set key in the table of another provider does not count.
    const QList<Case> cases = {
        {"bare header", "model_provider = \"local\"\n[model_providers.local]\nenv_key = \"QM_SET_KEY\"\n", true},
        {"quoted header", "model_provider = \"local\"\n\n[model_providers.\"local\"]\nenv_key = \"QM_SET_KEY\"\n", true},
        {"literal header", "model_provider = 'local'\n[model_providers.'local'] # mine\nenv_key = 'QM_SET_KEY'\n",
         true},
        {"token", "model_provider = \"local\"\n[model_providers.local]\nexperimental_bearer_token = \"t\"\n", true},
        {"key not set", "model_provider = \"local\"\n[model_providers.local]\nenv_key = \"QM_UNSET_KEY\"\n", false},
        {"another provider's table", "model_provider = \"local\"\n[model_providers.other]\nenv_key = \"QM_SET_KEY\"\n",
         false},
    };
    QTemporaryDir dir;
    // QM_SET_KEY is set inside the run, QM_UNSET_KEY is not. CODEX_HOME is changed before each
    // question, so the script has to read it afresh at each call.
    QString commands = "$env:QM_SET_KEY = 'secret'\n$r = @()\n";
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString home = dir.path() + QString("/codex%1").arg(i);
        writeBytes(home + "/config.toml", cases[i].config);
        commands += "$env:CODEX_HOME = " + psQuoted(home) + "\n$r += [bool](Test-CodexApiKeyConfigured)\n";
    }
    commands += "Save-Result $r\n";
    const FunctionsRun run = runScriptFunctions(m_pwsh, dir.path(), commands);
    ASSERT_EQ(run.results.size(), cases.size()) << run.output.toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) EXPECT_EQ(run.results[i].toBool(), cases[i].ready) << cases[i].name;
}

// Script and app both parse task files, and a difference could make them disagree on whose task it
// is. Each text is read by both, and the answers are compared with each other instead of with a
// fixed value; the decoder's own tests fix what is right.
TEST_F(TobbinWorkerScriptPwshTest, TheScriptReadsATaskFileAsTheAppDoes) {
    auto b64 = [](const QString &value) { return value.toUtf8().toBase64(); };
    const QByteArray title = b64("A title long enough to wrap");
    // Covers repeated keys, blank lines, a value wrapped after 10 characters, CR LF and lone CR
    // line ends, a leading blank, a byte-order mark, text that is no Base64 and a key in the wrong
    // case.
    const QList<QByteArray> texts = {
        "worker_id=" + b64("w1") + "\nworker_id=" + b64("w2") + "\n",
        "title=" + b64("a") + "\n\n   \ntitle=" + b64("b") + "\nworker_id=" + b64("w1") + "\n",
        "title=" + title.left(10) + "\n  " + title.mid(10) + "\n",
        "version=MQ==\r\nworker_id=" + b64("w3") + "\r\ntitle=" + b64("t") + "\r",
        " worker_id=" + b64("x") + "\ntitle=" + b64("t") + "\n",
        "\xEF\xBB\xBFworker_id=" + b64("bom") + "\ntitle=" + b64("t") + "\n",
        "title=not base64!\nworker_id=" + b64("w1") + "\nextra=line\n",
        "Worker_id=" + b64("upper") + "\ntitle=" + b64("\xE4\xB8\xAD\xE6\x96\x87") + "\n",
    };
    QTemporaryDir dir;
    QStringList paths;
    // In the mailbox: the worker reads nothing outside its workspace.
    const QString inbox = dir.path() + "/ws/.tobbin/inbox";
    for (qsizetype i = 0; i < texts.size(); ++i) {
        paths.append(inbox + QString("/%1.task").arg(i));
        writeBytes(paths.last(), texts[i]);
    }
    const QStringList keys = {"worker_id", "title"};
    // The loops run over paths first and keys second, so the answer for path i and key k is at i *
    // 2 + k.
    const QString commands = "$r = @()\nforeach ($p in " + psArray(paths) + ") { foreach ($k in " + psArray(keys) +
                             ") { $r += Read-TaskField $p $k } }\nSave-Result $r\n";
    const FunctionsRun run = runScriptFunctions(m_pwsh, dir.path(), commands);
    ASSERT_EQ(run.results.size(), texts.size() * keys.size()) << run.output.toStdString();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const auto map = TobbinMailboxProtocol::decodeMap(TobbinMailboxFiles::readText(inbox, paths[i]).value_or(QString()));
        for (qsizetype k = 0; k < keys.size(); ++k) {
            EXPECT_EQ(run.results[i * keys.size() + k].toString(), map.value(keys[k]))
                << texts[i].constData() << " / " << keys[k].toStdString();
        }
    }
}

// What a cloned repository can plant in a workspace: links out of it and FIFOs.
enum class Planted { linkToOutsideFile, linkToOutsideFolder, danglingLink, fifo };

// isFile() alone follows a link to its target, so a link to a file would pass; a FIFO fails it
// without the second check.
bool holdsFile(const QString &path) {
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

// A workspace whose mailbox holds one kind of planted entry at every name the worker writes or
// reads, served by one worker, next to a folder outside the workspace that must never change: a
// file (naming an agent, as the worker's choice of agent would) and a folder that looks like a
// mailbox with a task of its own.
TEST_F(TobbinWorkerScriptPwshTest, NoPlantedLinkOrSpecialFileIsFollowedAndTheWorkerKeepsServing) {
    // What a planted entry does to its task: `completes` means that the run finishes regardless;
    // the two refusals mean that the worker will not write there, with or without being able to
    // leave a failed result; `neverRuns` means that the task is not even started.
    enum Expect { completes, refusedWithResult, refusedWithoutResult, anyResult, neverRuns };
    struct Name {
        const char *path;  // below the mailbox, %1 the task id
        Expect links;      // with a link of any kind there
        Expect fifo;
    };
    // Row i belongs to task 601 + i. At the log, result and running names a link does not stop the
    // task, while a FIFO is refused. A refused log still leaves the results folder usable, so the
    // refusal can be written as a failed result; when the result itself or the running copy is
    // refused, the console is where it shows.
    const QList<Name> names = {
        {"logs/%1.log", completes, refusedWithResult},
        {"logs/%1.log.err", completes, refusedWithResult},
        {"results/%1.result.tmp", completes, refusedWithoutResult},
        {"results/%1.result", completes, refusedWithoutResult},
        {"running/%1.task", completes, refusedWithoutResult},
        {"control/%1.steer", completes, completes},
        // Only looked for: anything there asks for the interrupt.
        {"control/%1.interrupt", anyResult, anyResult},
        {"inbox/%1.task", neverRuns, neverRuns},
    };
    // Folders on the way inside a session mailbox, each with a task of its own in that mailbox.
    const QStringList folders = {"logs", "results", "running", "control", "inbox", ""};
    const auto task = [](const QString &id) { return taskText(id, "Task " + id, TobbinAgentProvider::cursorAgent); };

    struct Run {
        Planted kind;
        std::unique_ptr<WorkerRun> worker;
        QString outside;
    };
    std::vector<Run> runs;
    for (const Planted kind :
         {Planted::linkToOutsideFile, Planted::linkToOutsideFolder, Planted::danglingLink, Planted::fifo}) {
        // Without --provider the worker reads its agent from the mailbox, which it never does through a link.
        Run r{kind,
              std::make_unique<WorkerRun>(m_pwsh, TobbinAgentProvider::cursorAgent,
                                          QStringList{"--interval", "0.2", "--worker-id", "w1"}),
              {}};
        const QString box = r.worker->mailbox();
        r.outside = r.worker->root() + "/outside";
        // The word codex makes a followed link visible: a worker that read its agent through it
        // would choose Codex, and the tasks for Cursor would not complete.
        writeBytes(r.outside + "/file", "codex");
        // The folder looks like a mailbox: 950 would be found if it stood in for an inbox, 951 if
        // it stood in for a session folder.
        writeBytes(r.outside + "/folder/950.task", task("950"));
        writeBytes(r.outside + "/folder/inbox/951.task", task("951"));
        const auto plant = [&](const QString &path, const QString &outsideFile) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile::remove(path);
            switch (kind) {
            case Planted::linkToOutsideFile: special_files::makeLink(outsideFile, path); break;
            case Planted::linkToOutsideFolder: special_files::makeLink(r.outside + "/folder", path); break;
            case Planted::danglingLink: special_files::makeLink(r.outside + "/missing", path); break;
            case Planted::fifo: special_files::makeFifo(path); break;
            }
        };
        // Falling ages put the tasks in the order of the table, ahead of the files below that keep
        // the current time.
        int age = 100;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString id = QString::number(601 + i);
            if (names[i].links != neverRuns) writeBytes(box + "/inbox/" + id + ".task", task(id));
            plant(box + "/" + QString(names[i].path).arg(id),
                  r.outside + (names[i].links == neverRuns ? "/folder/950.task" : "/file"));
            // setModified opens its file, and through a planted link it would change the file
            // outside before the test has begun.
            if (holdsFile(box + "/inbox/" + id + ".task")) setModified(box + "/inbox/" + id + ".task", age--);
        }
        // Reading this link's target would never come to an end, so the worker must notice the
        // link before it reads.
        special_files::makeLink("/dev/zero", box + "/inbox/690.task");
        for (const char *shared :
             {".worker.w1.heartbeat.tmp", "worker.w1.heartbeat", ".gitignore", "selected_provider"}) {
            QFile::remove(box + "/" + shared);
            plant(box + "/" + shared, r.outside + "/file");
        }
        // Folder i gets the session mailbox s<i> and, where an inbox can still be read, a task
        // 70<i>. For "inbox" and for the empty name, which plants the session folder itself, no
        // task can be written.
        for (qsizetype i = 0; i < folders.size(); ++i) {
            const QString session = box + "/sessions/s" + QString::number(i);
            if (!folders[i].isEmpty() && folders[i] != "inbox")
                writeBytes(session + "/inbox/70" + QString::number(i) + ".task", task("70" + QString::number(i)));
            plant(folders[i].isEmpty() ? session : session + "/" + folders[i], r.outside + "/file");
        }
        // A task over the cap, for another worker: whom it is for cannot be read, so this one refuses it.
        TaskOptions other;
        // The title's 819200 characters grow by a third in Base64, to about 1.09 million bytes.
        // Its worker id w2 therefore stays unknown to the worker, and w1 answers for it.
        other.workerId = "w2";
        writeBytes(box + "/inbox/680.task",
                   taskText("680", QString(800 * 1024, 'x'), TobbinAgentProvider::cursorAgent, other));
        setModified(box + "/inbox/680.task", age--);
        // Served last: a task in the root mailbox and one in the last session mailbox.
        writeBytes(box + "/inbox/699.task", task("699"));
        // Both keep the current modification time, and zz sorts behind s0 to s5. Their results
        // therefore tell that what came before has been dealt with.
        writeBytes(box + "/sessions/zz/inbox/799.task", task("799"));
        runs.push_back(std::move(r));
    }
    std::vector<QStringList> before;
    for (Run &r : runs) {
        before.push_back(special_files::treeOf(r.outside));
        r.worker->start();
    }

    for (std::size_t k = 0; k < runs.size(); ++k) {
        Run &r = runs[k];
        WorkerRun &worker = *r.worker;
        const QString box = worker.mailbox();
        SCOPED_TRACE("planted kind " + std::to_string(int(r.kind)));
        EXPECT_EQ(worker.waitForResult(box, "699").status, "completed") << worker.output().toStdString();
        EXPECT_EQ(worker.waitForResult(box + "/sessions/zz", "799").status, "completed")
            << worker.output().toStdString();
        const QString output = worker.output();
        EXPECT_EQ(special_files::treeOf(r.outside), before[k]);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString id = QString::number(601 + i);
            const QString planted = box + "/" + QString(names[i].path).arg(id);
            const QString result = box + "/results/" + id + ".result";
            SCOPED_TRACE(planted.toStdString());
            switch (r.kind == Planted::fifo ? names[i].fifo : names[i].links) {
            case completes: EXPECT_EQ(resultOf(result).status, "completed"); break;
            // Whether the interrupt comes before the agent is done is open, so the status is not
            // checked and a real result file will do.
            case anyResult: EXPECT_TRUE(holdsFile(result)); break;
            case refusedWithResult:
                EXPECT_EQ(resultOf(result).status, "failed");
                EXPECT_TRUE(resultOf(result).summary.contains("拒绝写入 " + planted))
                    << resultOf(result).summary.toStdString();
                break;
            case refusedWithoutResult:
                EXPECT_FALSE(holdsFile(result));
                EXPECT_TRUE(output.contains("拒绝写入 " + planted)) << output.toStdString();
                break;
            case neverRuns: EXPECT_FALSE(holdsFile(result)); break;
            }
        }
        EXPECT_FALSE(QFile::exists(box + "/results/690.result"));
        for (qsizetype i = 0; i < folders.size(); ++i) {
            const QString session = box + "/sessions/s" + QString::number(i);
            EXPECT_FALSE(holdsFile(session + "/results/70" + QString::number(i) + ".result")) << session.toStdString();
            // These four folders hold back a task that was found, so the refusal is printed. A
            // planted inbox or session folder yields no task, and there is nothing to refuse.
            if (!folders[i].isEmpty() && folders[i] != "inbox") {
                EXPECT_TRUE(output.contains("拒绝写入 " + session + "/" + folders[i])) << output.toStdString();
            }
        }
        const TobbinMailboxResult refused = resultOf(box + "/results/680.result");
        EXPECT_EQ(refused.status, "failed");
        // The script writes the same sentence as the app's constant, so changing one means
        // changing the other.
        EXPECT_EQ(refused.summary, TobbinWorkerService::kTaskTooLargeSummary);
        EXPECT_EQ(refused.workerId, "w1");
        // A thousand x's in a row come only from the oversized title; finding them would mean that
        // the agent had been started with it.
        EXPECT_FALSE(readBytes(worker.record() + "/cursor-agent.args").contains(QByteArray(1000, 'x')));
        // The heartbeat goes on, except where a FIFO holds its name: that is said instead.
        if (r.kind == Planted::fifo) {
            EXPECT_TRUE(output.contains("[error] heartbeat：拒绝写入 " + box + "/.worker.w1.heartbeat.tmp"))
                << output.toStdString();
        } else {
            EXPECT_TRUE(holdsFile(worker.heartbeat()));
            EXPECT_TRUE(Instant::tryParse(QString::fromUtf8(readBytes(worker.heartbeat())).trimmed()).has_value());
        }
    }
    for (Run &r : runs) {
        r.worker->stopWithCtrlC();
        EXPECT_TRUE(r.worker->waitForExit());
    }
}

}  // namespace

}  // namespace tobbin_worker_script_pwsh_test
