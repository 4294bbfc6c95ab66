/*
 * Checks that the app's writes into a workspace's .tobbin folder do not reach files outside it
 * when a link, a FIFO or a hard link stands at a name it uses. SetUp exports the worker script to
 * get a real mailbox beside an outside folder; each test then puts such an entry in place, runs
 * one of the app's writing coroutines and compares the outside with how it was before.
 * runsWithoutWritingOutside() drives the coroutine and turns a refusal into false. The task id 101
 * ties the requests to the file names that are planted.
 */
#include "platform/desktop_execution/tobbin_conversation_index.h"
#include "platform/desktop_execution/tobbin_file_work.h"
#include "platform/desktop_execution/tobbin_mailbox_files.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"
#include "platform/desktop_execution/tobbin_worker_script.h"
#include "platform/desktop_execution/tobbin_worker_service.h"
#include "special_files.h"

#include <QtCore/QTemporaryDir>
#include <functional>

namespace tobbin_mailbox_writes_test {

using namespace special_files;

namespace {

// The ASSERT leaves only this helper when the file cannot be opened; the calling test goes on with
// the failure recorded.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

Todo todoWithId(const QString &id) {
    Todo t;
    t.id = id;
    t.title = "Write the report";
    t.categoryId = "todo_cat_work";
    return t;
}

// What a repository can plant at a name the app writes.
enum class Plant { linkToOutsideFile, linkToOutsideFolder, danglingLink, fifo };

}  // namespace

// A workspace whose mailbox holds a planted entry at one of the names the app writes, next to a
// folder outside the workspace that must never change.
class TobbinMailboxWrites : public ::testing::Test {
protected:
    // Declared first because the paths below are initialised from it in order of declaration; it
    // is also destroyed last, after the service.
    QTemporaryDir dir;
    QString ws = dir.path() + "/workspace";
    QString root = ws + "/.tobbin";
    QString outside = dir.path() + "/outside";
    TobbinWorkerService service;

    void SetUp() override {
        writeFile(outside + "/bashrc", "the user's own file");
        QDir().mkpath(outside + "/folder");
        // A mailbox as the app leaves it, so only the planted name differs.
        runTask(TobbinWorkerScript::exportWorkerScript(root, TobbinAgentProvider::codex));
        // Takes the exported files away again but leaves the folders, which the linked-folder test
        // needs to rename.
        for (const QString &name : {QStringLiteral("tobbin-worker.ps1"), QStringLiteral("tobbin-worker.bat"),
                                    QStringLiteral("selected_provider"), QStringLiteral(".gitignore")})
            QFile::remove(root + "/" + name);
    }

    void plant(Plant kind, const QString &path) {
        // The order matters: remove() takes away a link itself, so the recursive removal that
        // follows meets a real folder or nothing and does not empty the folder a link points to.
        QFile::remove(path);
        QDir(path).removeRecursively();
        switch (kind) {
        case Plant::linkToOutsideFile: makeLink(outside + "/bashrc", path); break;
        case Plant::linkToOutsideFolder: makeLink(outside + "/folder", path); break;
        case Plant::danglingLink: makeLink(outside + "/missing", path); break;
        case Plant::fifo: makeFifo(path); break;
        }
    }

    // Runs the write to its end; a write that blocks on a FIFO fails the test instead of hanging.
    bool runsWithoutWritingOutside(const std::function<QCoro::Task<>()> &write, const QStringList &fifos) {
        // Turns a refused write, thrown as a QuillmereException, into false; another exception
        // type still gets past it. The answer says whether the write went through, so callers
        // compare the outside folder themselves. The task is taken by value and thus lives in the
        // coroutine's own frame.
        auto settle = [](QCoro::Task<> task) -> QCoro::Task<bool> {
            try {
                co_await task;
                co_return true;
            } catch (const QuillmereException &) {
                co_return false;
            }
        };
        return runWithoutHanging(settle(write()), fifos);
    }
};

TEST_F(TobbinMailboxWrites, NoWriteFollowsALinkOrOpensASpecialFileAndTheNextWriteWorks) {
    TobbinEnqueueRequest request{ws, todoWithId("101"), "list", "", std::nullopt, TobbinAgentProvider::codex,
                                 std::nullopt, "prompt", "w1"};
    const TobbinExecutionRun run{"c1", "s1", "completed", "done", Instant::fromUtcFields(2025, 3, 7, 9, 0, 0),
                           std::nullopt, QStringLiteral("codex")};
    struct Write {
        const char *what;
        QStringList names;  // below the mailbox root
        std::function<QCoro::Task<>()> call;
    };
    // The list has to outlive each run: the lambda that uses co_await reads its captures from the
    // closure stored here, even after it has been suspended. Names ending in .tmp are tried too,
    // because a write may go to a temporary file first.
    const QList<Write> writes = {
        {"worker script export",
         {"tobbin-worker.ps1", "tobbin-worker.ps1.tmp", "tobbin-worker.bat", "selected_provider",
          "selected_provider.tmp", ".gitignore"},
         [&]() -> QCoro::Task<> { co_await TobbinWorkerScript::exportWorkerScript(root, TobbinAgentProvider::codex); }},
        {"hand-over", {"inbox/101.task", "inbox/101.task.tmp"}, [&] { return service.enqueueTodo(request); }},
        {"interrupt", {"control/101.interrupt"}, [&] { return service.requestInterrupt(ws, "101"); }},
        {"steer note",
         {"control/" + TobbinSessionMailbox::steerFlagName("101"),
          "control/" + TobbinSessionMailbox::steerFlagName("101") + ".tmp"},
         [&] { return service.steerTask(ws, "101", "also do this"); }},
        {"conversation index",
         {"conversations/101.json", "conversations/101.json.tmp"},
         [&] { return TobbinConversationIndex::append(ws, "101", run); }},
    };
    const QStringList outsideBefore = treeOf(outside);
    for (const Write &write : writes) {
        for (const QString &name : write.names) {
            for (const Plant kind : {Plant::linkToOutsideFile, Plant::linkToOutsideFolder, Plant::danglingLink,
                                     Plant::fifo}) {
                SCOPED_TRACE(std::string(write.what) + " / " + name.toStdString() + " / plant " +
                             std::to_string(int(kind)));
                const QString path = root + "/" + name;
                plant(kind, path);
                // The answer is not checked: replacing the planted entry and refusing to write are
                // both fine here, as long as the outside stays the same.
                runsWithoutWritingOutside(write.call, kind == Plant::fifo ? QStringList{path} : QStringList{});
                EXPECT_EQ(treeOf(outside), outsideBefore);
                // Cleared, the same write goes through: the worker service keeps serving.
                QFile::remove(path);
                EXPECT_TRUE(runsWithoutWritingOutside(write.call, {}));
            }
        }
    }
}

TEST_F(TobbinMailboxWrites, AFolderOnTheWayThatIsALinkIsNeverEntered) {
    TobbinEnqueueRequest request{ws, todoWithId("101"), "list", "", std::nullopt, TobbinAgentProvider::codex,
                                 std::nullopt, "prompt", "w1"};
    const TobbinExecutionRun run{"c1", "s1", "completed", "done", Instant::fromUtcFields(2025, 3, 7, 9, 0, 0),
                                 std::nullopt, QStringLiteral("codex")};
    const QStringList outsideBefore = treeOf(outside);
    struct Case {
        const char *folder;  // below the workspace
        std::function<QCoro::Task<>()> call;
        bool refused = true;  // or passed over: the run still reaches its todo without its copy here
    };
    const QList<Case> cases = {
        {".tobbin", [&]() -> QCoro::Task<> { co_await TobbinWorkerScript::exportWorkerScript(root, TobbinAgentProvider::codex); }},
        {".tobbin/inbox", [&] { return service.enqueueTodo(request); }},
        {".tobbin/control", [&] { return service.requestInterrupt(ws, "101"); }},
        {".tobbin/conversations", [&] { return TobbinConversationIndex::append(ws, "101", run); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = ws + "/" + c.folder;
        const QString aside = folder + ".real";
        // The real folder is set aside and put back at the end of the round, since .tobbin is the
        // parent of the folders in the later cases.
        ASSERT_TRUE(QDir().rename(folder, aside));
        makeLink(outside + "/folder", folder);
        EXPECT_EQ(runsWithoutWritingOutside(c.call, {}), !c.refused);
        EXPECT_EQ(treeOf(outside), outsideBefore);
        QFile::remove(folder);
        ASSERT_TRUE(QDir().rename(aside, folder));
    }
    // A removal through a linked folder does not reach the file outside either.
    writeFile(outside + "/folder/101.task", "outside task");
    QDir(root + "/running").removeRecursively();
    // The outside folder now holds a file with the very name that discarding task 101 looks for,
    // so following the link would delete it.
    makeLink(outside + "/folder", root + "/running");
    runTask(service.discardRunningTask(ws, "101"));
    EXPECT_EQ(fileBytes(outside + "/folder/101.task"), "outside task");
}

TEST_F(TobbinMailboxWrites, AHardLinkAtANameTheAppWritesLosesTheNameAndItsOtherNamesKeepTheirBytes) {
    TobbinEnqueueRequest request{ws, todoWithId("101"), "list", "", std::nullopt, TobbinAgentProvider::codex,
                                 std::nullopt, "prompt", "w1"};
    struct Write {
        QString name;  // below the mailbox root
        std::function<QCoro::Task<>()> call;
    };
    const QList<Write> writes = {
        {"control/101.interrupt", [&] { return service.requestInterrupt(ws, "101"); }},
        {"control/" + TobbinSessionMailbox::steerFlagName("101"),
         [&] { return service.steerTask(ws, "101", "also do this"); }},
        {"inbox/101.task", [&] { return service.enqueueTodo(request); }},
    };
    for (const Write &write : writes) {
        SCOPED_TRACE(write.name.toStdString());
        const QString path = root + "/" + write.name;
        QFile::remove(path);
        // A hard link looks like an ordinary file to a check for symbolic links, and writing in
        // place through it would change bashrc as well, since both names share one inode.
        ASSERT_EQ(::link(QFile::encodeName(outside + "/bashrc").constData(), QFile::encodeName(path).constData()), 0);
        runTask(write.call());
        EXPECT_EQ(fileBytes(outside + "/bashrc"), "the user's own file");
        EXPECT_NE(fileBytes(path), "the user's own file");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(outside + "/bashrc").constData(), &st), 0);
        // link() raised the count to 2. Back at 1, the planted name has been replaced by a new
        // file instead of being written through.
        EXPECT_EQ(st.st_nlink, 1u);
    }
}

}  // namespace tobbin_mailbox_writes_test
