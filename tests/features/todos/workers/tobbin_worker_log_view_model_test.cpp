/*
 * Drives the log viewer over mailbox files in a temporary workspace, and checks its static title,
 * caption and width functions on values built in memory. Tests that need loaded state call
 * openAndLoad, which opens worker w1 and waits until the session list and the rounds have both
 * arrived, then read the result through the viewer and its list models. Loading is asynchronous,
 * so state is checked only after waitUntil or runTask has let it settle. The UI language and the
 * remembered pane width outlive a viewer, so the fixture sets them before each test and resets
 * them afterwards.
 */
#include "features/todos/workers/tobbin_worker_log_view_model.h"

#include "application/state/tobbin_workers_controller.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"
#include "support/recording_process_starter.h"
#include "support/test_support.h"
#include "tobbin_codex_log.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QCoro/QCoroSignal>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Builds a log entry in memory only: the path names no real file, so such an entry suits the title
// and caption functions, or a viewer whose rounds reader has been replaced.
TobbinWorkerLogFile logFile(const QString &name, const Instant &modified, std::optional<QString> taskId = std::nullopt,
                            std::optional<QString> headline = std::nullopt) {
    TobbinWorkerLogFile log;
    log.path = "/ws/.tobbin/logs/" + name;
    log.fileName = name;
    log.modified = modified;
    log.taskId = std::move(taskId);
    log.headline = std::move(headline);
    return log;
}

// Holds a rounds read until the test lets it finish.
class Gate : public QObject {
    Q_OBJECT
signals:
    // Carries the list id of the read that may finish. Gate is a Q_OBJECT class declared in a .cpp
    // file, so its meta-object code comes from the .moc include further down, which has to follow
    // this definition.
    void released(const QString &listId);
};

// The session is taken by value so that the coroutine frame owns a copy across the suspension; a
// reference could dangle by the time the gate opens. The gate is held by raw pointer and must
// outlive the wait.
QCoro::Task<QList<TobbinWorkerLogRound>> gatedRounds(Gate *gate, TobbinWorkerLogSession session) {
    const QString listId = session.listId();
    // An emission wakes every read waiting on the gate, so a read released under another list id
    // goes back to waiting. With reads for A and B pending, releasing "session:B" finishes B and
    // leaves A suspended.
    for (;;) {
        const QString released = co_await qCoro(gate, &Gate::released);
        if (released == listId) break;
    }
    co_return QList<TobbinWorkerLogRound>{
        {1, session.modifiedAt(), "transcript of " + listId, std::nullopt, std::nullopt}};
}

// The viewer over a real workspace folder, with a recording console starter.
class TobbinWorkerLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts are English unless a test switches the language itself.
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        TobbinWorkerLogViewModel::resetRememberedPaneWidth();
        workers = std::make_unique<TobbinWorkersController>(PreferenceStore::inMemory());
        TobbinWorker w;
        w.id = "w1";
        w.name = "Builder";
        w.agentProvider = TobbinAgentProvider::codex;
        w.workspacePath = ws;
        // The worker has to be registered before openWorker("w1") can find it; its workspace path
        // points the viewer at this test's own temporary folder.
        workers->replaceTobbinWorkers({w});
        viewer = std::make_unique<TobbinWorkerLogViewModel>();
        viewer->setWorkersController(workers.get());
        viewer->setProcessStarter(starter);
    }
    void TearDown() override {
        // Gone first: a viewer reads its rounds again when the language changes, through a reader a
        // test may have left pointing at its own objects.
        viewer.reset();
        TobbinWorkerLogViewModel::resetRememberedPaneWidth();
        // The localization state is a shared instance, so it is put back to Chinese whichever
        // language the test ended in.
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // A Codex log in the mailbox of `session` (the root mailbox when empty), `minute` minutes in.
    void writeLog(const QString &session, const QString &name, const QString &prompt, const QString &answer,
                  int minute) {
        // The minute places the log in time, and the tests rely on it for newest-first order. It
        // must stay within 0 to 59, or QTime is invalid.
        writeCodexLog(ws, session, name, prompt, answer, QDateTime(QDate(2025, 3, 7), QTime(9, minute)));
    }
    // ASSERT macros need a function returning void, and a failure here leaves only this helper:
    // the calling test carries on.
    void openAndLoad() {
        ASSERT_TRUE(viewer->openWorker("w1"));
        // Both flags are awaited because opening a worker lists its sessions and also loads the
        // rounds of the one selected.
        ASSERT_TRUE(waitUntil([&] { return !viewer->loadingSessions() && !viewer->loadingRounds(); }));
    }
    QStringList sessionTitles() {
        QStringList titles;
        auto *model = viewer->sessions();
        for (int i = 0; i < model->count(); ++i)
            titles << model->data(model->index(i), TobbinLogSessionListModel::TitleRole).toString();
        return titles;
    }

    // Declaration order matters: ws is computed from dir, so dir must come first. The viewer holds
    // a raw pointer to the controller, so it is declared after it and destroyed before it.
    QTemporaryDir dir;
    QString ws = dir.path() + "/workspace";
    std::shared_ptr<RecordingProcessStarter> starter = std::make_shared<RecordingProcessStarter>();
    std::unique_ptr<TobbinWorkersController> workers;
    std::unique_ptr<TobbinWorkerLogViewModel> viewer;
};

TEST_F(TobbinWorkerLog, SessionTilesAndRoundsAreTitledByWhatTheyHold) {
    const Instant t1 = Instant::fromLocalFields(2025, 3, 7, 9, 5);
    const Instant t2 = Instant::fromLocalFields(2025, 11, 30, 21, 40);
    struct Case {
        TobbinWorkerLogSession session;
        QString title;
        QString subtitle;
    };
    const auto &en = AppLocalizations::english();
    // The title falls back step by step. The newer log's headline wins over "old" and is trimmed;
    // without a headline the trimmed task id serves; then the session id, cut to 14 characters
    // plus an ellipsis only when longer; and with no id, the first log's file name. The subtitle
    // takes the latest modification time, and a round count only when there are several logs.
    const QList<Case> cases = {
        {{"s1",
          {logFile("1.log", t1, QString("1"), QString("old")),
           logFile("1-2.log", t2, QString("1"), QString(" Fix it "))},
          {}},
         "Fix it",
         "2 rounds · 11-30 21:40"},
        {{"s2", {logFile("7.log", t1, QString(" 7 "))}, {}}, "7", "03-07 09:05"},
        {{"01234567890123456789", {logFile("x.log", t1)}, {}}, "Session 01234567890123…", "03-07 09:05"},
        {{"01234567890123", {logFile("x.log", t1)}, {}}, "Session 01234567890123", "03-07 09:05"},
        {{"", {logFile("only.log", t1), logFile("b.log", t1), logFile("c.log", t2)}, {}},
         "only.log",
         "3 rounds · 11-30 21:40"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TobbinWorkerLogViewModel::sessionTitle(c.session, en), c.title);
        EXPECT_EQ(TobbinWorkerLogViewModel::sessionSubtitle(c.session, en), c.subtitle);
    }
    EXPECT_EQ(TobbinWorkerLogViewModel::sessionSubtitle(cases[4].session, AppLocalizations::chinese()),
              "3 轮 · 11-30 21:40");

    // Caption: title, the newest distinct file name, the id, the round count when above one.
    EXPECT_EQ(TobbinWorkerLogViewModel::metaCaptionFor(cases[0].session, 2, en), "Fix it · 1-2.log · s1 · 2 rounds");
    // A title that is only a fallback, here "7" and in the next check "only.log", is left out of
    // the caption.
    EXPECT_EQ(TobbinWorkerLogViewModel::metaCaptionFor(cases[1].session, 1, en), "7.log · s2");
    EXPECT_EQ(TobbinWorkerLogViewModel::metaCaptionFor(cases[4].session, 3, AppLocalizations::chinese()),
              "c.log · 3 轮");

    struct RoundCase {
        std::optional<QString> headline;
        std::optional<QString> subline;
        QString en;
        QString zh;
    };
    // A subline with text wins over the headline, a blank one gives way to it, and with neither
    // the round number is put into the language passed in.
    for (const RoundCase &c : QList<RoundCase>{{QString("Head"), QString(" Sub "), "Sub", "Sub"},
                                               {QString(" Head "), QString("  "), "Head", "Head"},
                                               {std::nullopt, std::nullopt, "Round 3", "第 3 轮"}}) {
        const TobbinWorkerLogRound round{3, t1, "text", c.headline, c.subline};
        EXPECT_EQ(TobbinWorkerLogViewModel::roundTitle(round, en), c.en);
        EXPECT_EQ(TobbinWorkerLogViewModel::roundTitle(round, AppLocalizations::chinese()), c.zh);
    }
    // The key joins list id, round number and modification time in milliseconds, so the same round
    // gets a different key once its log's time changes.
    EXPECT_EQ(TobbinWorkerLogViewModel::roundKey("session:s1", {2, t1, "", {}, {}}),
              "session:s1-2-" + QString::number(t1.millisSinceEpoch()));
}

TEST_F(TobbinWorkerLog, SplitterStaysWithinItsLimitsAndIsRememberedForTheRun) {
    struct Case {
        double width;
        double body;
        double shown;
    };
    // 180 is the lower limit and 672 the upper one for a body of 1000. A body of 150 is narrower
    // than the lower limit itself, so there the pane takes the whole body.
    for (const Case &c : QList<Case>{{280, 1000, 280},
                                     {100, 1000, 180},
                                     {900, 1000, 672},
                                     {280, 400, 180},  // the detail pane would be too narrow: the list gives way
                                     {280, 150, 150}}) {
        EXPECT_EQ(TobbinWorkerLogViewModel::clampPaneWidth(c.width, c.body), c.shown) << c.width << " in " << c.body;
    }
    EXPECT_EQ(viewer->leftPaneWidth(), 280);
    // Each drag is a change added to the current clamped width, not a position: 280 - 5000 stops
    // at 180, then 180 + 5000 stops at 672, then 672 - 72 gives 600.
    viewer->dragSplitter(-5000, 1000);
    EXPECT_EQ(viewer->leftPaneWidth(), 180);
    viewer->dragSplitter(5000, 1000);
    EXPECT_EQ(viewer->leftPaneWidth(), 672);
    viewer->dragSplitter(-72, 1000);
    // A newly built viewer starts at 600, which shows the width is kept outside the instance.
    EXPECT_EQ(TobbinWorkerLogViewModel().leftPaneWidth(), 600);
}

TEST_F(TobbinWorkerLog, AnEmptyMailboxAndAMissingWorkspaceShowTheirStates) {
    EXPECT_EQ(viewer->detailState(), "hint");
    openAndLoad();
    EXPECT_EQ(viewer->title(), "Builder Execution Log");
    EXPECT_EQ(viewer->sessions()->count(), 0);
    EXPECT_EQ(viewer->detailState(), "empty");
    // The title follows the language at once, without the worker being opened again.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(viewer->title(), "「Builder」执行日志");

    TobbinWorker unbound = *workers->tobbinWorkerById("w1");
    // A path of spaces counts as no workspace. The expected error is Chinese because the language
    // was switched above.
    unbound.workspacePath = QString("   ");
    viewer->open(unbound);
    ASSERT_TRUE(waitUntil([&] { return !viewer->loadingSessions(); }));
    EXPECT_EQ(viewer->errorText(), "请先在设置中选择工作区。");
    EXPECT_EQ(viewer->detailState(), "error");
}

TEST_F(TobbinWorkerLog, AReloadKeepsTheSelectionByListIdElseTakesTheNewest) {
    writeLog("S", "1.log", "First task", "one", 1);
    // The doubled backslashes put the characters \n into the prompt rather than real line breaks.
    // The round is then titled "again", the text after the blank line, while the session keeps the
    // title "First task".
    writeLog("S", "1-2.log", "First task\\n\\nagain", "two", 3);
    writeLog("T", "2.log", "Second task", "other", 2);
    openAndLoad();
    // S comes first although its first log is the oldest of all: its second log, at minute 3, is
    // newer than T's at minute 2.
    EXPECT_EQ(sessionTitles(), (QStringList{"First task", "Second task"}));
    EXPECT_EQ(viewer->selectedListId(), "session:S");
    EXPECT_EQ(viewer->detailState(), "rounds");
    ASSERT_EQ(viewer->rounds()->count(), 2);
    auto *rounds = viewer->rounds();
    EXPECT_EQ(rounds->data(rounds->index(1), TobbinLogRoundListModel::TitleRole).toString(), "again");
    EXPECT_EQ(rounds->data(rounds->index(1), TobbinLogRoundListModel::TranscriptRole).toString(), "two");
    // Only the latest round starts expanded.
    EXPECT_FALSE(rounds->data(rounds->index(0), TobbinLogRoundListModel::InitiallyExpandedRole).toBool());
    EXPECT_TRUE(rounds->data(rounds->index(1), TobbinLogRoundListModel::InitiallyExpandedRole).toBool());

    // T is chosen because it is not the newest, so a reload that fell back to the newest session
    // would be noticed.
    runTask(viewer->openSession(viewer->sessions()->sessions().at(1)));
    EXPECT_EQ(viewer->selectedListId(), "session:T");
    writeLog("U", "3.log", "Newest", "new", 9);
    runTask(viewer->reloadNow());
    // The new session pushes T from row 1 to row 2, so keeping T selected proves that the
    // selection goes by list id and not by row.
    EXPECT_EQ(sessionTitles(), (QStringList{"Newest", "First task", "Second task"}));
    EXPECT_EQ(viewer->selectedListId(), "session:T");
    EXPECT_EQ(viewer->rounds()->count(), 1);

    // This was T's only log, so the session disappears from the next listing and the selection
    // moves to the newest, U.
    QFile::remove(ws + "/.tobbin/sessions/" + TobbinSessionMailbox::encodeSessionSegment("T") + "/logs/2.log");
    runTask(viewer->reloadNow());
    EXPECT_EQ(viewer->selectedListId(), "session:U");
    EXPECT_EQ(viewer->metaCaption(), "Newest · 3.log · U");
}

TEST_F(TobbinWorkerLog, ARoundsLoadOvertakenByAnotherSelectionIsDropped) {
    writeLog("A", "1.log", "Task A", "a", 1);
    writeLog("B", "2.log", "Task B", "b", 2);
    openAndLoad();
    Gate gate;
    // Installed after the first load, so that only the two selections below wait on the gate.
    viewer->setRoundsReader([&gate](TobbinWorkerLogSession session) { return gatedRounds(&gate, session); });
    // Rows run newest first, so row 1 is A and row 0 is B. Signals are not stored: each read must
    // already be waiting when its id is emitted, or the release is lost.
    viewer->selectSession(1);  // A, slow
    viewer->selectSession(0);  // B
    emit gate.released("session:B");
    ASSERT_TRUE(waitUntil([&] { return !viewer->loadingRounds(); }));
    // A's read finishes only now, after B's rounds are shown. Its result must neither replace them
    // nor disturb the loading flag.
    emit gate.released("session:A");
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->selectedListId(), "session:B");
    ASSERT_EQ(viewer->rounds()->count(), 1);
    EXPECT_EQ(viewer->rounds()->rounds().first().transcript, "transcript of session:B");
    EXPECT_FALSE(viewer->loadingRounds());
}

TEST_F(TobbinWorkerLog, OpenSessionPassesOnlyUsableIdsToTheConsole) {
    openAndLoad();
    // These sessions have no logs on disk, so the reader is replaced by one that returns no
    // rounds.
    viewer->setRoundsReader([](TobbinWorkerLogSession) -> QCoro::Task<QList<TobbinWorkerLogRound>> { co_return {}; });
    const Instant t = Instant::fromLocalFields(2025, 3, 7, 9, 5);
    struct Case {
        QString sessionId;
        QString message;  // empty: the console opened
    };
    // The launcher's refusal shows in the UI language (English here).
    const QString refused = "There is no session ID, so the agent cannot be opened.";
    // The refused ids hold quotes, ampersands, percent signs or a caret, which have special
    // meaning on a Windows command line.
    for (const Case &c :
         QList<Case>{{"th-1", ""}, {"x\" & calc & \"", refused}, {"%PATH%", refused}, {"a^&b", refused}}) {
        starter->started.clear();
        runTask(viewer->openSession({c.sessionId, {logFile("1.log", t)}, TobbinAgentProvider::codex}));
        // A non-empty id is enough to offer the console; the characters in it are judged only when
        // the launch is attempted.
        EXPECT_TRUE(viewer->canOpenSession());
        // Created after the session is opened, so it counts only messages from the console
        // attempt.
        QSignalSpy messages(viewer.get(), &TobbinWorkerLogViewModel::message);
        runTask(viewer->openSessionConsoleNow());
        EXPECT_FALSE(viewer->openingConsole());
        if (c.message.isEmpty()) {
            ASSERT_EQ(starter->started.size(), 1);
            // The id travels as a separate argument, and the console starts in the worker's
            // workspace folder.
            EXPECT_EQ(starter->started[0].arguments, (QStringList{"resume", "th-1"}));
            EXPECT_EQ(starter->started[0].workingDirectory, ws);
        } else {
            EXPECT_TRUE(starter->started.isEmpty()) << c.sessionId.toStdString();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0][0].toString(), c.message);
        }
    }
    runTask(viewer->openSession({"", {logFile("1.log", t)}, std::nullopt}));
    EXPECT_FALSE(viewer->canOpenSession());
}

}  // namespace

#include "tobbin_worker_log_view_model_test.moc"

// Stray bytes that are not UTF-8 show as replacement characters and the rest of the log stays;
// a log gone before its session opens gives the translated text, without the log's path.
TEST_F(TobbinWorkerLog, BrokenBytesShowAsReplacementsAndErrorsAreTranslatedWithoutPaths) {
    writeLog("A", "1.log", "Alpha", "whole answer", 1);
    const QString broken = TobbinSessionMailbox::workspaceRoot(ws) + "/sessions/" +
                           TobbinSessionMailbox::encodeSessionSegment("B") + "/logs/2.log";
    // Written normally first so that the mailbox folder exists, since QFile creates no missing
    // directories; the content is then replaced below.
    writeLog("B", "2.log", "Beta", "placeholder", 2);
    {
        // The inner scope closes the file, which flushes it to disk before the viewer reads it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Raw literals do not process escapes, so the two bytes sit in an ordinary literal between
        // them. Neither 0xFF nor 0xFE can occur in UTF-8, and each becomes one U+FFFD.
        file.write(R"({"type":"prompt","title":"t","content":"Beta","agent_provider":"codex"})"
                   "\n"
                   R"({"type":"item.completed","item":{"type":"agent_message","text":"caf)"
                   "\xff\xfe"
                   R"( and the rest"}})"
                   "\n");
    }
    openAndLoad();
    EXPECT_EQ(sessionTitles(), (QStringList{"Beta", "Alpha"}));
    ASSERT_EQ(viewer->rounds()->rounds().size(), 1);
    EXPECT_EQ(viewer->rounds()->rounds().first().transcript, QString("caf\uFFFD\uFFFD and the rest"));
    EXPECT_EQ(viewer->detailState(), "rounds");

    // Removed after the list was loaded, so row 1 still offers Alpha although its log is gone.
    QFile::remove(TobbinSessionMailbox::workspaceRoot(ws) + "/sessions/" +
                  TobbinSessionMailbox::encodeSessionSegment("A") + "/logs/1.log");
    viewer->selectSession(1);
    ASSERT_TRUE(waitUntil([&] { return !viewer->loadingRounds(); }));
    EXPECT_EQ(viewer->errorText(), "The execution log was not found.");
    EXPECT_FALSE(viewer->errorText().contains(ws));
    EXPECT_EQ(viewer->detailState(), "error");
}

// A run whose agent was ended before it said a word shows its events and how it ended as lines in the
// language in force, read again when the language changes.
TEST_F(TobbinWorkerLog, ARunWhoseAgentSaidNothingReadsLineByLineInTheLanguageInForce) {
    const QString path = TobbinSessionMailbox::workspaceRoot(ws) + "/logs/5.log";
    // No writeLog call has created the root mailbox's folder here, so the test makes it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The log holds events but no agent message, and its last line is plain Chinese text
        // rather than JSON. That line is still recognised and appears in English below, while the
        // prompt and the blank line add nothing to the transcript.
        file.write(R"({"type":"prompt","title":"t","content":"Ship it","agent_provider":"codex"})"
                   "\n"
                   R"({"type":"thread.started","thread_id":"th-5"})"
                   "\n"
                   R"({"type":"turn.started"})"
                   "\n"
                   "\n执行器被信号 SIGKILL 结束（退出码 137）。\n");
    }
    openAndLoad();
    ASSERT_EQ(viewer->rounds()->rounds().size(), 1);
    EXPECT_EQ(viewer->rounds()->rounds().first().transcript,
              "Session started: th-5\nTurn started\nThe agent was ended by signal SIGKILL (exit code 137).");

    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    // The loading flag alone is not enough, as it may be false before the new read begins, with
    // the English text still in place. The count is checked before first(), which must not be
    // called on an empty list.
    ASSERT_TRUE(waitUntil([&] {
        return !viewer->loadingRounds() && viewer->rounds()->count() == 1 &&
               viewer->rounds()->rounds().first().transcript.startsWith("会话开始");
    }));
    EXPECT_EQ(viewer->rounds()->rounds().first().transcript,
              "会话开始：th-5\n本轮开始\n执行器被信号 SIGKILL 结束（退出码 137）。");
}
