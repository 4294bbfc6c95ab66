/*
 * Builds mailbox folders on disk with log files of fixed modification times, then checks what the
 * worker service lists, groups and reads from them. Logs are found in the root mailbox and in
 * session mailboxes, gathered into sessions, and read back as numbered rounds or a plain
 * transcript. A log's session can come from the mailbox it lies in, from the conversation index or
 * from its own text. The minute given to each log decides the expected order, so changing one can
 * reorder the results.
 */
#include "mailbox_fixture.h"
#include "special_files.h"

#include "core/app_error.h"
#include "l10n/app_localizations.h"
#include "platform/desktop_execution/tobbin_conversation_index.h"

#include <QtCore/QDateTime>

namespace {

// A Codex run's log: the worker's prompt line, then the agent's events.
QByteArray codexLog(const QString &content, const QString &message, const QString &thread = QString()) {
    // Newlines in the content become the two characters \n, which keeps the prompt record on one
    // line. Nothing else is escaped, so content, message and thread must be free of quotes and
    // backslashes to stay valid JSON.
    QByteArray log = R"({"type":"prompt","title":"t","content":")" + content.toUtf8().replace("\n", "\\n") +
                     R"(","agent_provider":"codex"})"
                     "\n";
    // Without a thread the log names no session itself, so its session has to come from the index
    // or the mailbox.
    if (!thread.isEmpty()) log += R"({"type":"thread.started","thread_id":")" + thread.toUtf8() + "\"}\n";
    log += R"({"type":"item.completed","item":{"type":"agent_message","text":")" + message.toUtf8() + "\"}}\n";
    return log;
}

}  // namespace

class TobbinWorkerServiceLogs : public MailboxFixture {
protected:
    // A fixed UTC start makes the order and the expected times independent of when and where the
    // tests run.
    const QDateTime base = QDateTime(QDate(2025, 3, 7), QTime(9, 0), Qt::UTC);

    // A log file modified `minute` minutes after the base time.
    QString log(const QString &path, const QByteArray &text, int minute) {
        // The text is written first because writing would reset the modification time set below.
        write(path, text);
        QFile file(path);
        // Setting a file time needs an open file, and ReadWrite opens it without truncating the
        // text just written, as WriteOnly would.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(base.addSecs(minute * 60), QFileDevice::FileModificationTime));
        return path;
    }
    static QStringList namesOf(const QList<TobbinWorkerLogFile> &logs) {
        QStringList names;
        for (const auto &l : logs) names.append(l.fileName);
        return names;
    }
    void recordRun(const QString &todoId, const QString &sessionId, const QString &logPath, int minute) {
        runTask(TobbinConversationIndex::append(
            ws, todoId,
            TobbinExecutionRun{"c" + QString::number(minute), sessionId, "completed", "s",
                               Instant::fromQDateTime(base.addSecs(minute * 60)), logPath, QString("codex")}));
    }
};

// A final ".log" is removed, matching case, and then a dash with digits at the end if something
// stands before it. So "a-b-7.log" gives "a-b", while "-5.log" keeps "-5" and "123-.log" keeps its
// dash. A name with nothing left, ".log", has no id.
TEST_F(TobbinWorkerServiceLogs, TaskIdFromFileName) {
    struct Case {
        QString name;
        std::optional<QString> id;
    };
    for (const auto &c : QList<Case>{{"123.log", QString("123")},
                                     {"123-2.log", QString("123")},
                                     {"123-abc.log", QString("123-abc")},
                                     {"-5.log", QString("-5")},
                                     {"123-.log", QString("123-")},
                                     {"a-b-7.log", QString("a-b")},
                                     {".log", std::nullopt},
                                     {"123.LOG", QString("123.LOG")},
                                     {"123", QString("123")}}) {
        EXPECT_EQ(TobbinWorkerLogFile::taskIdFromFileName(c.name), c.id) << c.name.toStdString();
    }
}

// A missing logs folder counts as an empty result in both calls, not as an error.
TEST_F(TobbinWorkerServiceLogs, NoLogsFolderGivesNothing) {
    EXPECT_TRUE(runTask(service.listWorkerLogs(ws)).isEmpty());
    EXPECT_TRUE(runTask(service.listWorkerLogSessions(ws, TobbinAgentProvider::codex, "")).isEmpty());
}

TEST_F(TobbinWorkerServiceLogs, ListsEveryMailboxNewestFirst) {
    const QString session = sessionMailbox("th-9");
    log(root + "/logs/1.log", "a", 1);
    log(session + "/logs/2.log", "b", 3);
    log(root + "/logs/3.LOG", "c", 2);
    // This is the newest file, yet it is not listed because its name does not end in ".log". The
    // listing ignores case in that ending, so 3.LOG is included.
    log(root + "/logs/4.log.err", "d", 4);
    const auto logs = runTask(service.listWorkerLogs(ws));
    EXPECT_EQ(namesOf(logs), (QStringList{"2.log", "3.LOG", "1.log"}));
    EXPECT_EQ(logs[0].sessionId, "th-9");
    EXPECT_EQ(logs[0].taskId, "2");
    EXPECT_EQ(logs[1].sessionId, std::nullopt);
    EXPECT_EQ(logs[0].modified, Instant::fromQDateTime(base.addSecs(180)).toLocal());
}

TEST_F(TobbinWorkerServiceLogs, SessionsFromTheConversationIndexWithNumberedRounds) {
    // Two runs of todo 7 recorded under session S, one path written the Windows way.
    const QString first = log(root + "/logs/7.log", codexLog("First", "round one"), 1);
    const QString second = log(root + "/logs/7-2.log", codexLog("Second\n\nmore", "round two"), 5);
    QString windowsPath = first;
    windowsPath.replace('/', '\\');
    recordRun("7", "S", windowsPath, 1);
    recordRun("7", "S", "C:\\elsewhere\\7-2.log", 5);  // matched by its bare file name
    // A blank log of session T: listed, but gives no round.
    recordRun("8", "T", log(root + "/logs/8.log", " \n ", 2), 2);
    // This log joins session T through the thread in its own text, while 8.log joins it through
    // the index.
    log(root + "/logs/8-1.log", codexLog("Eight", "only round", "T"), 3);
    // A Cursor Agent log is left out of a Codex worker's viewer; a log that names no agent stays.
    log(root + "/logs/9.log", R"({"type":"result","subtype":"success","result":"other agent","session_id":"cx"})", 6);
    log(root + "/logs/10.log", "plain words", 0);
    // A log in a session mailbox keeps that mailbox's session even when its text names another.
    log(sessionMailbox("M") + "/logs/11.log", codexLog("Eleven", "in M", "other"), 4);
    // Not UTF-8: kept with what its name tells.
    log(root + "/logs/12.log", "\xff\xfe", 7);

    const auto sessions = runTask(service.listWorkerLogSessions(ws, TobbinAgentProvider::codex, "prompt"));
    QStringList ids;
    for (const auto &s : sessions) ids.append(s.listId());
    // Sessions run from newest to oldest by their latest log: minutes 7, 5, 4, 3 and 0. The log of
    // minute 6 is the omitted Cursor Agent one. An entry without a session is identified by its
    // log path instead.
    EXPECT_EQ(ids, (QStringList{"log:" + root + "/logs/12.log", "session:S", "session:M", "session:T",
                                "log:" + root + "/logs/10.log"}));

    const TobbinWorkerLogSession &s = sessions[1];
    // Inside a session the order is reversed, oldest log first, so that round numbers follow time.
    EXPECT_EQ(namesOf(s.logs), (QStringList{"7.log", "7-2.log"}));
    EXPECT_EQ(s.logs[0].taskId, "7");
    EXPECT_EQ(s.logs[1].taskId, "7");
    // The title is the first line of the latest prompt, and the session's time is that of its
    // latest log, minute 5 or 300 seconds after the base.
    EXPECT_EQ(s.title(), "Second");
    EXPECT_EQ(s.agentProvider, TobbinAgentProvider::codex);
    EXPECT_EQ(s.modifiedAt(), Instant::fromQDateTime(base.addSecs(300)).toLocal());
    const auto rounds = runTask(service.readSessionRounds(s, AppLocalizations::chinese()));
    ASSERT_EQ(rounds.size(), 2);
    EXPECT_EQ(rounds[0].number, 1);
    EXPECT_EQ(rounds[0].transcript, "round one");
    EXPECT_EQ(rounds[1].number, 2);
    EXPECT_EQ(rounds[1].headline, "Second");
    // The blank line between "Second" and "more" is skipped when the prompt is split into headline
    // and subline.
    EXPECT_EQ(rounds[1].subline, "more");

    EXPECT_EQ(sessions[2].logs[0].sessionId, "M");
    const auto tRounds = runTask(service.readSessionRounds(sessions[3], AppLocalizations::chinese()));
    // The blank 8.log takes no number, so the later 8-1.log is round 1.
    ASSERT_EQ(tRounds.size(), 1);
    EXPECT_EQ(tRounds[0].number, 1);
    EXPECT_EQ(tRounds[0].transcript, "only round");
    EXPECT_EQ(runTask(service.readLogTranscript(root + "/logs/10.log", AppLocalizations::chinese())), "plain words");

    // Listed, then deleted before the session is opened.
    QFile::remove(second);
    // The session still holds the path of the deleted log, and reading goes back to the disk. One
    // missing log fails the whole read even though 7.log is still there. The error is caught by
    // hand because its localized message is checked too.
    try {
        runTask(service.readSessionRounds(s, AppLocalizations::chinese()));
        FAIL() << "no error";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), "找不到执行日志。");
    }
}

TEST_F(TobbinWorkerServiceLogs, GroupingKeepsLogsWithoutSessionApart) {
    // These entries have no files on disk, so grouping has to work from the fields alone.
    auto file = [&](const QString &name, int minute, std::optional<QString> session) {
        TobbinWorkerLogFile f;
        f.path = root + "/logs/" + name;
        f.fileName = name;
        f.modified = Instant::fromQDateTime(base.addSecs(minute * 60));
        f.sessionId = session;
        return f;
    };
    // Session ids are trimmed before comparison, so " S " and "S" form one group, and a blank id
    // counts as none. The groups come out by latest log: d.log at 4, S at 3, a.log at 1.
    const auto sessions =
        TobbinWorkerService::groupLogsBySession({file("a.log", 1, std::nullopt), file("b.log", 3, QString(" S ")),
                                                 file("c.log", 2, QString("S")), file("d.log", 4, QString(" "))});
    ASSERT_EQ(sessions.size(), 3);
    EXPECT_EQ(sessions[0].listId(), "log:" + root + "/logs/d.log");
    EXPECT_EQ(sessions[0].sessionId, "");
    // The input had b.log first; the group is sorted by time, minute 2 before minute 3.
    EXPECT_EQ(namesOf(sessions[1].logs), (QStringList{"c.log", "b.log"}));
    EXPECT_EQ(sessions[1].title(), std::nullopt);
    EXPECT_EQ(sessions[2].listId(), "log:" + root + "/logs/a.log");
    EXPECT_TRUE(TobbinWorkerService::groupLogsBySession({}).isEmpty());
}

// The viewer lists and opens only regular files inside the mailbox. A FIFO, a link to an endless
// device, a link out of logs and a session mailbox linked in from elsewhere are left out of the
// list, and opening one by its path fails instead of blocking or showing what lies outside.
TEST_F(TobbinWorkerServiceLogs, FifosAndLinksOutOfTheMailboxAreNotRead) {
    using namespace special_files;
    log(root + "/logs/ok.log", codexLog("Fine", "kept"), 1);
    const QStringList fifos = {root + "/logs/f.log", sessionMailbox("s1") + "/logs/f.log",
                               root + "/conversations/7.json"};
    for (const QString &fifo : fifos) makeFifo(fifo);
    makeLink("/dev/zero", root + "/logs/zero.log");
    // The linked files hold well-formed Codex logs, so their absence from the list comes from
    // where they lie and not from unreadable text.
    write(dir.path() + "/secret.log", codexLog("Secret", "private words"));
    makeLink(dir.path() + "/secret.log", root + "/logs/out.log");
    write(dir.path() + "/other/logs/s.log", codexLog("Other", "other words"));
    // Here the mailbox folder itself is the link. Its s.log is a regular file, so looking at the
    // last path component alone would let it through.
    makeLink(dir.path() + "/other", sessionMailbox("s2"));

    const auto sessions =
        runWithoutHanging(service.listWorkerLogSessions(ws, TobbinAgentProvider::codex, QString()), fifos);
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(namesOf(sessions[0].logs), QStringList{"ok.log"});
    EXPECT_EQ(runWithoutHanging(service.readLogTranscript(root + "/logs/ok.log", AppLocalizations::chinese()), fifos),
              "kept");
    // A FIFO in place of the index file reads as no recorded runs, whereas opening a log that is
    // one raises an error below.
    EXPECT_TRUE(runWithoutHanging(TobbinConversationIndex::read(ws, "7"), fifos).isEmpty());
    // Being left out of the list is not enough, since a path can be passed directly; the read has
    // to refuse each of these itself.
    for (const QString &path : {root + "/logs/f.log", root + "/logs/zero.log", root + "/logs/out.log",
                                sessionMailbox("s2") + "/logs/s.log"}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(runWithoutHanging(service.readLogTranscript(path, AppLocalizations::chinese()), fifos),
                     StateError);
    }
}
