#include "mailbox_fixture.h"

#include "core/app_error.h"
#include "platform/desktop_execution/tobbin_conversation_index.h"

namespace {

// Derives the texts from the conversation name, so "b" gives session "s-b" and summary "summary
// b", and two runs differ whenever their names do.
TobbinExecutionRun runAt(const Instant &finishedAt, const QString &conversation) {
    return TobbinExecutionRun{conversation, "s-" + conversation, "completed",     "summary " + conversation,
                              finishedAt,   std::nullopt,        QString("codex")};
}

}  // namespace

using TobbinConversationIndexFiles = MailboxFixture;

TEST_F(TobbinConversationIndexFiles, AppendsOldestFirstInCompactJson) {
    const Instant t = Instant::fromUtcFields(2025, 3, 7, 9);
    EXPECT_EQ(runTask(TobbinConversationIndex::read(ws, "5")), QList<TobbinExecutionRun>{});
    EXPECT_EQ(TobbinConversationIndex::filePath(ws, "5"), root + "/conversations/5.json");

    const TobbinExecutionRun later = runAt(t.addSeconds(60), "b");
    const TobbinExecutionRun earlier = runAt(t, "a");
    // The later run goes in first, so the order expected below can come just from the finish
    // times, not from the order of the calls.
    runTask(TobbinConversationIndex::append(ws, "5", later));
    runTask(TobbinConversationIndex::append(ws, "5", earlier));
    runTask(TobbinConversationIndex::append(ws, "5", earlier));  // recorded again: kept once
    EXPECT_EQ(runTask(TobbinConversationIndex::read(ws, "5")), (QList<TobbinExecutionRun>{earlier, later}));
    const QByteArray bytes = read(root + "/conversations/5.json");
    EXPECT_TRUE(bytes.startsWith("[{\"conversationId\":\"a\",\"sessionId\":\"s-a\",\"status\":\"completed\""));
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains("logPath"));
    EXPECT_EQ(entries(root + "/conversations"), QStringList{"5.json"});  // no temporary file left
}

TEST_F(TobbinConversationIndexFiles, MalformedEntriesAreDroppedAndADamagedFileIsSetAside) {
    const Instant t = Instant::fromUtcFields(2025, 3, 7, 9);
    const QString folder = root + "/conversations";
    const QString path = folder + "/5.json";
    const TobbinExecutionRun fresh = runAt(t, "new");

    // Parses, but its one entry has no finish time: reads as empty, the append keeps only the new run.
    write(path, R"([{"conversationId":"c","sessionId":"s","status":"completed","summary":"x"}])");
    // An entry without a finish time has no place in the order, so it is dropped; the file as a
    // whole still counts as readable.
    EXPECT_EQ(runTask(TobbinConversationIndex::read(ws, "5")), QList<TobbinExecutionRun>{});
    runTask(TobbinConversationIndex::append(ws, "5", fresh));
    EXPECT_EQ(runTask(TobbinConversationIndex::read(ws, "5")), QList<TobbinExecutionRun>{fresh});

    // Half written or not text: kept under another name for a person to recover, and a new file
    // takes the run. Each damage is set aside separately.
    const QList<QByteArray> damages = {QByteArray(R"([{"conversationId":"c","sessionId")"), QByteArray("\xff\xfe[]")};
    for (const QByteArray &damaged : damages) {
        // In the second round this overwrites the good file left by the first, so each damage is
        // met by its own append.
        write(path, damaged);
        // load reports the damage, while read gives an empty list for it, the same as for a file
        // that is not there.
        EXPECT_EQ(TobbinConversationIndex::load(ws, "5").state, TobbinConversationIndex::Load::State::unreadable);
        EXPECT_EQ(runTask(TobbinConversationIndex::read(ws, "5")), QList<TobbinExecutionRun>{});
        runTask(TobbinConversationIndex::append(ws, "5", fresh));
        EXPECT_EQ(runTask(TobbinConversationIndex::read(ws, "5")), QList<TobbinExecutionRun>{fresh});
    }
    QByteArrayList kept;
    for (const QString &name : entries(folder))
        if (name.startsWith("5.json.damaged-")) kept.append(read(folder + "/" + name));
    // The names of the set-aside files need not sort in the order of the damages, so both lists
    // are sorted and compared by content.
    std::sort(kept.begin(), kept.end());
    QList<QByteArray> expected = damages;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    // No run was stored for "6": missing is a state of its own, and nothing has to be set aside
    // for it.
    EXPECT_EQ(TobbinConversationIndex::load(ws, "6").state, TobbinConversationIndex::Load::State::missing);
}

// Asking for the path and appending both throw, but reading gives an empty list, so a caller that
// just shows history needs no handler for a bad id.
TEST_F(TobbinConversationIndexFiles, InvalidTodoIdsNeverReachAPath) {
    for (const QString bad : {"../x", "..\\x", "a/b", "%PATH%"}) {
        EXPECT_THROW(TobbinConversationIndex::filePath(ws, bad), ArgumentError);
        EXPECT_THROW(runTask(TobbinConversationIndex::append(ws, bad, runAt(Instant(), "c"))), ArgumentError);
        EXPECT_EQ(runTask(TobbinConversationIndex::read(ws, bad)), QList<TobbinExecutionRun>{});
    }
    // The root was not even created, so append checks the id before it touches the disk.
    EXPECT_FALSE(exists(root));
}
