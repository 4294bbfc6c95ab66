// The supervisor's road with the real Codex agent: todos handed over through the dispatch loop to
// the exported worker script under PowerShell 7, which runs the Codex that scripts/setup installs
// (tests/js) against a scripted model server on 127.0.0.1, with a Codex home of its own. What the
// user would see is checked: status, summary, report, the log viewer's rounds, the stored session.
#include "tobbin_dispatch_fixture.h"

#include "domain/tobbin/tobbin_execution_summary.h"
#include "l10n/stored_texts.h"
#include "platform/desktop_execution/pwsh_worker_run.h"
#include "support/codex_model_server.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

namespace real_codex_e2e_test {

namespace {

QString installedCodex() { return QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/js/node_modules/.bin/codex"); }

const QString kKeyVariable = QStringLiteral("QUILLMERE_MODEL_KEY");

// Skipped only when scripts/setup has not installed the pinned Codex.
#define SKIP_WITHOUT_CODEX()                                                                                   \
    if (!QFileInfo(installedCodex()).isExecutable())                                                           \
    GTEST_SKIP() << "codex is not installed: scripts/setup installs the pinned @openai/codex into "             \
                    "tests/js/node_modules, and the real Codex tests run it"

// The version "codex --version" prints ("codex-cli 0.169.0").
QString runCodexVersion() {
    QProcess codex;
    codex.start(installedCodex(), {QStringLiteral("--version")});
    waitUntil([&] { return codex.state() == QProcess::NotRunning; }, 60000);
    return QString::fromUtf8(codex.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), -1);
}

// The processes working in `folder`: the agent and the commands it runs there (the worker itself
// works in a folder of its own).
QList<qint64> processesIn(const QString &folder) {
    QList<qint64> found;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        const QString cwd = number ? QFileInfo("/proc/" + name + "/cwd").symLinkTarget() : QString();
        if ((cwd == folder || cwd.startsWith(folder + '/')) && processAlive(pid)) found.append(pid);
    }
    return found;
}

std::string describe(const QList<qint64> &pids) {
    QStringList lines;
    for (const qint64 pid : pids)
        lines.append(QString::number(pid) + " " +
                     QString::fromUtf8(readBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)).replace('\0', ' ')));
    return lines.join('\n').toStdString();
}

class RealCodexE2e : public ::testing::Test {
protected:
    // A run takes seconds; the bound leaves room for a loaded machine.
    static constexpr int kRunMs = 120000;

    void SetUp() override {
        SKIP_WITHOUT_CODEX();
        const QString pwsh = findPwsh();
        if (pwsh.isEmpty()) GTEST_SKIP() << "pwsh (PowerShell 7) is not on PATH: the worker script needs it";
        ASSERT_NE(server.start(), 0);
        // Codex refuses to place its helpers in a home under the system's temporary folder and says
        // so on every call: this home lives beside the test binary, and Codex is given a temporary
        // folder of its own beside it, since the build itself may lie in the system's one.
        ASSERT_TRUE(codexHome.isValid());
        ASSERT_TRUE(codexTemp.isValid());
        writeBytes(codexHome.path() + "/config.toml", server.configToml("quillmere-model", kKeyVariable).toUtf8());

        runTask(settings.ready().wait());
        dispatch = std::make_unique<TobbinDispatch>(
            host, TobbinDispatchParts{&todos, &settings, &workers, &lists, &service, &executionStore, &identity,
                                      nullptr, clock});
        run = std::make_unique<WorkerRun>(pwsh, TobbinAgentProvider::codex,
                                          QStringList{"--interval", "0.2", "--provider", "codex"}, true, false);
        ASSERT_TRUE(QFile::link(installedCodex(), run->bin() + "/codex"));
        run->setEnvironment("CODEX_HOME", codexHome.path());
        run->setEnvironment("TMPDIR", codexTemp.path());
        run->setEnvironment(kKeyVariable, "local-test-key");
        // The workspace's own Codex settings, which Codex reads only in a workspace it trusts.
        writeBytes(run->workspace() + "/.codex/config.toml", "model = \"workspace-model\"\n");
        ASSERT_TRUE(workers.upsertTobbinWorker(
            {.agentProvider = TobbinAgentProvider::codex, .name = "Forge", .workspacePath = run->workspace()}));
        worker = workers.tobbinWorkers().last();
        run->addArguments({"--worker-id", worker.id});
    }

    void TearDown() override {
        if (run) {
            // Ctrl-C: the worker ends an agent still running before it goes.
            run->stopWithCtrlC();
            run->waitForExit(30000);
        }
        dispatch.reset();
        run.reset();
    }

    // Starts the worker (through `commands` when given) and waits until the app sees it online.
    void startWorker(const QString &commands = {}) {
        run->start(commands);
        ASSERT_TRUE(run->waitForOutput("Worker 已启动", kRunMs)) << run->output().toStdString();
        ASSERT_TRUE(waitUntil(
            [&] {
                runTask(dispatch->consumeMailboxResults());
                return !workers.availableTobbinWorkers().isEmpty();
            },
            kRunMs))
            << run->output().toStdString();
    }

    QString addTodo(const QString &title, const QString &note = {}) {
        const auto created = todos.create({.title = title, .note = note, .isTobbinTask = true});
        EXPECT_TRUE(created);
        return created ? created->id : QString();
    }

    void handOver(const QString &id) {
        EXPECT_EQ(runTask(dispatch->queueTobbinTask(todo(id), worker)), "已加入「Forge」的本机执行队列。")
            << todo(id).tobbinExecutionSummary().value_or("").toStdString();
    }

    Todo todo(const QString &id) const { return todos.todoById(id).value_or(Todo{}); }

    // The worker removes its running copy (in whichever mailbox it ran) just after it writes the
    // result, and until then a hand-over of the same todo is refused as still running.
    bool runningCopyGone(const QString &id) {
        return waitUntil(
            [&] { return !runTask(service.readRunningTaskIdsHeldByLiveWorkers(run->workspace())).contains(id); },
            kRunMs);
    }

    // The app's mailbox passes until the todo's status is one of `statuses` with `runs` runs.
    bool reaches(const QString &id, const QStringList &statuses, qsizetype runs = 1) {
        return waitUntil(
            [&] {
                runTask(dispatch->consumeMailboxResults());
                const Todo t = todo(id);
                return statuses.contains(t.tobbinExecutionStatus().value_or(QString())) &&
                       t.tobbinExecutionRuns().size() == runs;
            },
            kRunMs);
    }

    std::string account(const QString &id) {
        const Todo t = todo(id);
        // The runs recorded too: a wait for a run count can end with the right status and another count.
        QStringList runs;
        for (const TobbinExecutionRun &r : t.tobbinExecutionRuns()) runs.append(r.status + " " + r.sessionId);
        return ("status " + t.tobbinExecutionStatus().value_or("-") + "\nsummary " +
                t.tobbinExecutionSummary().value_or("-") + "\nruns (" + QString::number(runs.size()) + ") " +
                runs.join(", ") + "\nworker:\n" + run->output())
            .toStdString();
    }

    std::optional<QString> storedThread(const QString &id) {
        const auto state = runTask(executionStore.loadFor(id));
        return state ? state->codexThreadId : std::nullopt;
    }

    // The log viewer's rounds of the session `thread`.
    QList<TobbinWorkerLogRound> viewerRounds(const QString &thread) {
        const auto sessions =
            runTask(service.listWorkerLogSessions(run->workspace(), TobbinAgentProvider::codex, worker.systemPrompt));
        for (const TobbinWorkerLogSession &session : sessions)
            if (session.sessionId == thread)
                return runTask(service.readSessionRounds(session, AppLocalizations::chinese()));
        ADD_FAILURE() << "no log session " << thread.toStdString() << " among " << sessions.size();
        return {};
    }
    // Waits until the todo's long shell command runs and the worker has logged it (Codex then has
    // nothing to print until the command hands back); answers the processes in the workspace.
    QList<qint64> longCommandRunning(const QString &id) {
        const QString log = run->mailbox() + "/logs/" + id + ".log";
        EXPECT_TRUE(waitUntil(
            [&] {
                return QFile::exists(run->workspace() + "/" + CodexModelServer::kSleepMarker) &&
                       readBytes(log).contains("\"type\":\"command_execution\"");
            },
            kRunMs))
            << account(id);
        QFile::remove(run->workspace() + "/" + CodexModelServer::kSleepMarker);
        return processesIn(run->workspace());
    }

    // The log viewer's one round of the run logged at `logPath`.
    QString viewerText(const TobbinExecutionRun &run, const AppLocalizations &texts = AppLocalizations::chinese()) {
        return runTask(service.readLogTranscript(run.logPath.value_or(QString()), texts));
    }

    QTemporaryDir codexHome{QCoreApplication::applicationDirPath() + "/codex-home-XXXXXX"};
    QTemporaryDir codexTemp{QCoreApplication::applicationDirPath() + "/codex-tmp-XXXXXX"};
    CodexModelServer server;
    std::shared_ptr<SystemClock> clock = std::make_shared<SystemClock>();
    SettingsController settings{PreferenceStore::inMemory(), clock};
    TobbinWorkersController workers{PreferenceStore::inMemory(), clock};
    ListsController lists{PreferenceStore::inMemory(), clock};
    TodoController todos{clock};
    TobbinWorkerService service{clock};
    std::shared_ptr<PreferenceStore> prefs = PreferenceStore::inMemory();
    TobbinLocalExecutionStore executionStore{prefs};
    DeviceIdentity identity{prefs, clock};
    FakeDispatchHost host;
    std::unique_ptr<TobbinDispatch> dispatch;
    std::unique_ptr<WorkerRun> run;
    TobbinWorker worker;
};

TEST(RealCodexVersion, TheTestsRunTheCodexVersionTheScriptInstalls) {
    SKIP_WITHOUT_CODEX();
    const QString script = QString::fromUtf8(readBytes(QUILLMERE_SOURCE_DIR "/assets/tobbin/tobbin-worker.ps1"));
    const QString pinned =
        QRegularExpression(QStringLiteral("\\$CodexPackage = '@openai/codex@([^']+)'")).match(script).captured(1);
    const QJsonObject package =
        QJsonDocument::fromJson(readBytes(QUILLMERE_SOURCE_DIR "/tests/js/package.json")).object();
    EXPECT_EQ(package.value("dependencies").toObject().value("@openai/codex").toString(), pinned);
    EXPECT_EQ(runCodexVersion(), pinned);
}

TEST_F(RealCodexE2e, AnswersACommandAndContinuesAThreadInAWorkspaceThatIsNoRepository) {
    startWorker();
    // The trust entry lands in the Codex home Codex reads, not in the profile's.
    EXPECT_TRUE(readBytes(codexHome.path() + "/config.toml")
                    .contains("[projects.\"" + run->workspace().toUtf8() + "\"]\ntrust_level = \"trusted\""));
    EXPECT_FALSE(QFile::exists(run->home() + "/.codex/config.toml"));

    const QString plan = addTodo("Plan the release scenario:markdown", "First line of the note\n\n  second line");
    const QString command = addTodo("Write the file scenario:command");
    const QString chinese = addTodo("整理说明文档 scenario:chinese", "第一行\n第二行");
    const QString longOne = addTodo("Report on every module scenario:long");
    for (const QString &id : {plan, command, chinese, longOne}) handOver(id);

    // A markdown answer: the whole of it is the report, and the summary its lines on one line.
    ASSERT_TRUE(reaches(plan, {"completed"})) << account(plan);
    Todo done = todo(plan);
    EXPECT_EQ(done.tobbinExecutionReport(), CodexModelServer::markdownAnswer(1));
    EXPECT_EQ(done.tobbinExecutionSummary(), TobbinExecutionSummary::compact(CodexModelServer::markdownAnswer(1)));
    const QString thread = done.tobbinExecutionRuns().first().sessionId;
    EXPECT_EQ(storedThread(plan), thread);
    // The prompt reached the model whole, its line breaks and blanks kept.
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_TRUE(server.requests().first().prompt.endsWith(
        "Plan the release scenario:markdown\n\nFirst line of the note\n\n  second line"))
        << server.requests().first().prompt.toStdString();

    // The shell tool wrote its file in the workspace, and its output went back to the model.
    ASSERT_TRUE(reaches(command, {"completed"})) << account(command);
    EXPECT_EQ(todo(command).tobbinExecutionReport(), CodexModelServer::commandAnswer());
    EXPECT_EQ(readBytes(run->workspace() + "/" + CodexModelServer::kMadeFile), CodexModelServer::kMadeText.toUtf8());
    bool outputCameBack = false;
    for (const auto &request : server.requests())
        outputCameBack = outputCameBack || request.commandOutput.contains(CodexModelServer::kMadeText);
    EXPECT_TRUE(outputCameBack);

    ASSERT_TRUE(reaches(chinese, {"completed"})) << account(chinese);
    EXPECT_EQ(todo(chinese).tobbinExecutionReport(), CodexModelServer::chineseAnswer());
    bool chinesePrompt = false;
    for (const auto &request : server.requests())
        chinesePrompt = chinesePrompt || request.prompt.endsWith("整理说明文档 scenario:chinese\n\n第一行\n第二行");
    EXPECT_TRUE(chinesePrompt);

    ASSERT_TRUE(reaches(longOne, {"completed"})) << account(longOne);
    EXPECT_GT(CodexModelServer::longAnswer().toUtf8().size(), 19000);
    EXPECT_EQ(todo(longOne).tobbinExecutionReport(), CodexModelServer::longAnswer());
    EXPECT_EQ(viewerText(todo(longOne).tobbinExecutionRuns().first()), CodexModelServer::longAnswer());

    // Handed over again, the todo continues its thread: the model sees the second prompt of it.
    ASSERT_TRUE(runningCopyGone(plan));
    handOver(plan);
    ASSERT_TRUE(reaches(plan, {"completed"}, 2)) << account(plan);
    done = todo(plan);
    EXPECT_EQ(done.tobbinExecutionReport(), CodexModelServer::markdownAnswer(2));
    EXPECT_EQ(done.tobbinExecutionRuns().last().sessionId, thread);
    EXPECT_EQ(storedThread(plan), thread);
    const auto rounds = viewerRounds(thread);
    ASSERT_EQ(rounds.size(), 2);
    EXPECT_EQ(rounds[0].transcript, CodexModelServer::markdownAnswer(1));
    EXPECT_EQ(rounds[1].transcript, CodexModelServer::markdownAnswer(2));
    EXPECT_EQ(rounds[1].headline, "Plan the release scenario:markdown");

    // Every request came with the workspace's own model: Codex took the workspace for trusted.
    for (const auto &request : server.requests()) EXPECT_EQ(request.model, "workspace-model");
    EXPECT_FALSE(run->output().contains("[error]")) << run->output().toStdString();

    // Codex with --strict-config accepts the configuration the worker wrote, and trusts the workspace.
    QProcess strict;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("RUST_BACKTRACE");
    env.insert("CODEX_HOME", codexHome.path());
    env.insert("TMPDIR", codexTemp.path());
    env.insert(kKeyVariable, "local-test-key");
    strict.setProcessEnvironment(env);
    strict.start(installedCodex(), {"exec", "--strict-config", "--skip-git-repo-check", "-C", run->workspace(),
                                    "--json", "-"});
    ASSERT_TRUE(strict.waitForStarted());
    strict.write("Check the settings scenario:markdown");
    strict.closeWriteChannel();
    const qsizetype before = server.requests().size();
    ASSERT_TRUE(waitUntil([&] { return strict.state() == QProcess::NotRunning; }, kRunMs));
    EXPECT_EQ(strict.exitCode(), 0) << strict.readAllStandardError().toStdString();
    ASSERT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(server.requests().last().model, "workspace-model");
}

TEST_F(RealCodexE2e, AFailedTurnOrRequestIsTheWholeAccountAndAnInterruptKeepsTheWorkersWords) {
    startWorker();
    struct Case {
        const char *scenario;
        QString message;  // what Codex states of it
    };
    const QList<Case> cases = {
        {"failed", "stream disconnected before completion: " + CodexModelServer::kFailedTurnMessage},
        {"http500", QString::fromUtf8("We\u2019re currently experiencing high demand, which may cause temporary errors.")},
        {"http429", "exceeded retry limit, last status: 429 Too Many Requests"},
    };
    QStringList ids;
    for (const Case &c : cases) {
        ids.append(addTodo(QString("Try it scenario:") + c.scenario));
        handOver(ids.last());
    }
    const QString silent = addTodo("Wait for the model scenario:silent");
    handOver(silent);

    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].scenario);
        ASSERT_TRUE(reaches(ids[i], {"failed"})) << account(ids[i]);
        const Todo failed = todo(ids[i]);
        EXPECT_EQ(failed.tobbinExecutionSummary(), cases[i].message);
        EXPECT_EQ(failed.tobbinExecutionReport(), cases[i].message);
        EXPECT_EQ(viewerText(failed.tobbinExecutionRuns().first()), cases[i].message);
    }

    // Interrupted before the model said a word: the worker's own words are the summary.
    ASSERT_TRUE(waitUntil([&] { return server.silentRequests() == 1; }, kRunMs)) << account(silent);
    ASSERT_TRUE(reaches(silent, {"running"}, 0)) << account(silent);
    EXPECT_TRUE(runTask(dispatch->requestTobbinInterrupt(todo(silent))));
    ASSERT_TRUE(reaches(silent, {"queued"})) << account(silent);
    const Todo interrupted = todo(silent);
    EXPECT_EQ(interrupted.tobbinInterruptResult(), "interrupted");
    EXPECT_EQ(interrupted.tobbinExecutionSummary(), "已中断本次执行（processTree），可继续执行或重新排队。");
    // The report says so too, and the log viewer reads the run line by line, how the agent ended last.
    EXPECT_EQ(interrupted.tobbinExecutionReport(), interrupted.tobbinExecutionSummary());
    const QString lines = viewerText(interrupted.tobbinExecutionRuns().first(), AppLocalizations::english());
    EXPECT_FALSE(lines.contains("{\"")) << lines.toStdString();
    EXPECT_TRUE(lines.startsWith("Session started: ")) << lines.toStdString();
    EXPECT_TRUE(lines.endsWith("\nThe agent was ended by signal SIGKILL (exit code 137).")) << lines.toStdString();
}

// However the worker goes while its agent runs a long command (Ctrl-C, its console closed, or killed
// outright and started again), neither the agent nor the command is left running, and the todo leaves
// "running" with a summary that says what happened.
TEST_F(RealCodexE2e, AStoppedOrKilledWorkerLeavesNothingRunningAndTheTodoSaysWhatHappened) {
    struct Way {
        const char *name;
        int signal;
        QString summary;
    };
    const QList<Way> ways = {
        {"Ctrl-C", SIGINT, "Worker 在执行期间停止（Ctrl-C），已结束执行器及其启动的命令。"},
        {"console closed", SIGHUP, "Worker 在执行期间停止（SIGHUP），已结束执行器及其启动的命令。"},
        {"killed, then started again", SIGKILL, "Worker 在执行期间退出，重新启动时已结束本次执行留下的进程。"},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        startWorker();
        const QString id = addTodo("Sleep through the stop scenario:sleep");
        handOver(id);
        const QList<qint64> started = longCommandRunning(id);
        ASSERT_GE(started.size(), 3) << describe(started);  // Codex's launcher, Codex, the command
        // The console's process group, as a terminal signals it; the agent leads a session of its own.
        run->signalWorker(way.signal, true);
        if (way.signal == SIGKILL) {
            ASSERT_TRUE(run->waitForExit(kRunMs));
            startWorker();
        }
        ASSERT_TRUE(reaches(id, {"failed"})) << account(id);
        EXPECT_EQ(todo(id).tobbinExecutionSummary(), way.summary);
        EXPECT_EQ(todo(id).tobbinExecutionReport(), way.summary);
        EXPECT_TRUE(waitUntil([&] { return processesIn(run->workspace()).isEmpty(); }, kRunMs))
            << describe(processesIn(run->workspace()));
        for (const qint64 pid : started) EXPECT_FALSE(processAlive(pid)) << describe({pid});
        if (way.signal != SIGKILL) {
            EXPECT_TRUE(waitUntil([&] { return run->livingProcesses().isEmpty(); }, kRunMs))
                << describe(run->livingProcesses());
        }
    }
}

TEST_F(RealCodexE2e, AnInterruptDuringALongCommandLeavesNoProcessBehind) {
    startWorker();
    const QString id = addTodo("Sleep until interrupted scenario:sleep");
    handOver(id);
    const QList<qint64> started = longCommandRunning(id);
    ASSERT_GE(started.size(), 3) << describe(started);
    ASSERT_TRUE(reaches(id, {"running"}, 0)) << account(id);
    EXPECT_TRUE(runTask(dispatch->requestTobbinInterrupt(todo(id))));
    ASSERT_TRUE(reaches(id, {"queued"})) << account(id);
    EXPECT_EQ(todo(id).tobbinInterruptResult(), "interrupted");
    EXPECT_TRUE(waitUntil([&] { return processesIn(run->workspace()).isEmpty(); }, kRunMs))
        << describe(processesIn(run->workspace()));
    for (const qint64 pid : started) EXPECT_FALSE(processAlive(pid)) << describe({pid});
}

// Killed from outside before the model said a word: the summary and the report say how the agent
// ended, in the language of the screen, and the log viewer reads the run line by line.
TEST_F(RealCodexE2e, ARunKilledBeforeItsFirstAnswerHasAReadableSummaryReportAndLog) {
    startWorker();
    const QString id = addTodo("Wait for the model scenario:silent");
    handOver(id);
    ASSERT_TRUE(waitUntil([&] { return server.silentRequests() == 1; }, kRunMs)) << account(id);
    const QList<qint64> agent = processesIn(run->workspace());
    ASSERT_FALSE(agent.isEmpty());
    for (const qint64 pid : agent) ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(reaches(id, {"failed"})) << account(id);
    const Todo t = todo(id);
    const QString ended = "执行器被信号 SIGKILL 结束（退出码 137）。";
    EXPECT_TRUE(t.tobbinExecutionSummary().value_or("").startsWith(ended)) << account(id);
    EXPECT_TRUE(t.tobbinExecutionReport().value_or("").startsWith(ended)) << account(id);
    EXPECT_TRUE(l10n::storedTextForDisplay(AppLocalizations::english(), t.tobbinExecutionSummary().value_or(""))
                    .startsWith("The agent was ended by signal SIGKILL (exit code 137)."));
    const QString lines = viewerText(t.tobbinExecutionRuns().first(), AppLocalizations::english());
    EXPECT_FALSE(lines.contains("{\"")) << lines.toStdString();
    EXPECT_TRUE(lines.startsWith("Session started: " + t.tobbinExecutionRuns().first().sessionId + "\n"))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains("\nTurn started\n")) << lines.toStdString();
    EXPECT_TRUE(lines.endsWith("\nThe agent was ended by signal SIGKILL (exit code 137).")) << lines.toStdString();
}

TEST_F(RealCodexE2e, ARunWhoseAgentStallsFailsWithItsLastLineAndTheNextTaskRuns) {
    // A short stall bound stands in for the script's ten minutes; it still leaves a loaded machine
    // room to start Codex, whose first lines must come before the stall.
    startWorker("$AgentStallSeconds = 20");
    const QString stalled = addTodo("Wait for the model scenario:silent");
    const QString next = addTodo("Then this scenario:markdown");
    handOver(stalled);
    handOver(next);

    ASSERT_TRUE(reaches(stalled, {"failed"})) << account(stalled);
    EXPECT_EQ(server.silentRequests(), 1);
    const QString summary = todo(stalled).tobbinExecutionSummary().value_or(QString());
    EXPECT_TRUE(summary.startsWith("执行器 20 秒没有新的输出，已停止本次执行。最后一行：")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("turn.started")) << summary.toStdString();
    EXPECT_TRUE(run->output().contains("[stalled] " + stalled)) << run->output().toStdString();

    ASSERT_TRUE(reaches(next, {"completed"})) << account(next);
    EXPECT_EQ(todo(next).tobbinExecutionReport(), CodexModelServer::markdownAnswer(1));
}

TEST_F(RealCodexE2e, AThreadCodexHasNoRecordOfFailsOnceAndIsForgotten) {
    startWorker();
    const QString id = addTodo("Carry on scenario:markdown");
    const QString lost = QStringLiteral("01a27f52-0000-7000-8000-00000000dead");
    runTask(executionStore.saveFor(id, {.codexThreadId = lost, .lastAgentProvider = TobbinAgentProvider::codex}));

    handOver(id);
    ASSERT_TRUE(reaches(id, {"failed"})) << account(id);
    EXPECT_TRUE(todo(id).tobbinExecutionSummary().value_or("").contains("no rollout found for thread id " + lost))
        << account(id);
    EXPECT_EQ(storedThread(id), std::nullopt);
    EXPECT_TRUE(server.requests().isEmpty());

    // "Continue" now starts a new thread instead of failing the same way again.
    ASSERT_TRUE(runningCopyGone(id));
    handOver(id);
    ASSERT_TRUE(reaches(id, {"completed"}, 2)) << account(id);
    const QString thread = todo(id).tobbinExecutionRuns().last().sessionId;
    EXPECT_NE(thread, lost);
    EXPECT_EQ(storedThread(id), thread);
    EXPECT_EQ(todo(id).tobbinExecutionReport(), CodexModelServer::markdownAnswer(1));
}

}  // namespace

}  // namespace real_codex_e2e_test
