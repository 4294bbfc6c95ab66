#include "core/json/json_reader.h"
#include "data/local/cold_archive_policy.h"
#include "data/local/cold_archived_todo_store.h"
#include "data/local/todo_samples.h"
#include "core/app_error.h"
#include "support/debug_log_catcher.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file, so callers compare
// with contents they expect to be there.
QByteArray readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. The folder is created
// first, since QFile does not make missing parent folders.
void writeAll(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class ColdArchiveStoreTest : public ::testing::Test {
protected:
    // The order of these members matters: the store is built from the folder and the clock, and
    // being declared last it is destroyed before the folder is deleted.
    QTemporaryDir base;
    // The 42000 microseconds appear as ".042" in the written "updatedAt".
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42000));
    ColdArchivedTodoStore store{base.path(), clock};

    QString archiveDir() const { return base.path() + u"/cold_archive/v1"_s; }
    // Every entry of the archive folder but the owner's own file.
    QStringList otherEntries(const QString &ownerFile) const {
        // Hidden entries are listed as well, so a leftover temporary file with a leading dot would
        // be noticed.
        QStringList out = QDir(archiveDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        out.removeAll(ownerFile);
        return out;
    }
    QByteArray todoObject(const Todo &t) const { return t.toJsonBytes(); }
    // What `read` makes of an owner's file holding these bytes; the file is gone afterwards.
    template <class Read>
    auto readOddFile(const QByteArray &bytes, Read read) {
        const QString path = store.filePathFor(u"odd"_s);
        writeAll(path, bytes);
        // The task has to finish before the file is removed. Deleting it afterwards lets the next
        // case start without a file for the same owner.
        auto result = runTask(read(u"odd"_s));
        QFile::remove(path);
        return result;
    }
    // The todo with a text that is not a time as its creation time, or as its first run's end.
    QByteArray withBadTime(const Todo &t) const {
        // The text is put in front of the existing time, giving "not a time2025-..." or the like,
        // so the JSON stays well formed and the time alone is wrong.
        return todoObject(t).replace("\"createdAt\":\"", "\"createdAt\":\"not a time");
    }
    QByteArray withBadRunTime(const Todo &t) const {
        return todoObject(t).replace("\"finishedAt\":\"", "\"finishedAt\":\"yesterday");
    }
};

}  // namespace

// Blanks around the id are trimmed and an empty rest becomes "guest". Characters other than ASCII
// letters, digits, dot, hyphen and underscore turn into underscores one for one, and so do dots in
// a row or at the end: "../../etc/passwd" gives six underscores before "etc_passwd", while
// "user.name" keeps its dot. The last case really contains a NUL, because the _s literal takes its
// length from the compiler and not from a terminator.
TEST_F(ColdArchiveStoreTest, FileNamesOfOddOwnerIdsStayInTheFolder) {
    const struct {
        QString ownerId;
        QString stem;
    } cases[] = {
        {u"__guest__"_s, u"__guest__"_s},
        {u"   "_s, u"guest"_s},
        {u""_s, u"guest"_s},
        {u" a b/c "_s, u"a_b_c"_s},
        {u"abc123XYZ.-_"_s, u"abc123XYZ.-_"_s},
        {u"user.name"_s, u"user.name"_s},
        {u".."_s, u"__"_s},
        {u"."_s, u"_"_s},
        {u"a."_s, u"a_"_s},
        {u"../../etc/passwd"_s, u"______etc_passwd"_s},
        {u"..\\..\\x"_s, u"______x"_s},
        {u"C:\\Users"_s, u"C__Users"_s},
        {u"a...b"_s, u"a___b"_s},
        {u"用户"_s, u"__"_s},
        {u"a\0b"_s, u"a_b"_s},
    };
    for (const auto &c : cases) {
        const QString stem = ColdArchivedTodoStore::sanitizeOwnerId(c.ownerId);
        EXPECT_EQ(stem, c.stem) << c.ownerId.toStdString();
        const QString path = store.filePathFor(c.ownerId);
        const QString name = QFileInfo(path).fileName();
        EXPECT_EQ(name, c.stem + u".json"_s);
        EXPECT_FALSE(name.contains(u"..") || name.contains(u'/') || name.contains(u'\\')) << name.toStdString();
        EXPECT_EQ(QFileInfo(path).absoluteDir(), QDir(archiveDir()));
    }
    EXPECT_TRUE(QFileInfo(archiveDir()).isDir());  // made when a path was worked out
}

TEST_F(ColdArchiveStoreTest, SaveWritesTheDocumentAndLoadReadsItBack) {
    EXPECT_TRUE(runTask(store.load(u"u1"_s)).isEmpty());  // no file yet

    const QList<Todo> todos = sampleTodos(3);
    // The leading blank is dropped from the file name but kept in the "ownerId" of the document,
    // so loading as "u1" below finds the same file.
    runTask(store.save(u" u1"_s, todos));
    const QString path = store.filePathFor(u"u1"_s);
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(
        bytes.startsWith("{\n  \"version\": 1,\n  \"ownerId\": \" u1\",\n  \"updatedAt\": "
                         "\"2025-03-07T09:05:03.042Z\",\n  \"todos\": [\n    {\n      \"id\": "))
        << bytes.left(200).toStdString();
    EXPECT_EQ(runTask(store.load(u"u1"_s)), todos);
    EXPECT_EQ(otherEntries(u"u1.json"_s), QStringList{});  // no temporary file left behind

    runTask(store.save(u"u1"_s, {}));
    EXPECT_TRUE(runTask(store.load(u"u1"_s)).isEmpty());
}

TEST_F(ColdArchiveStoreTest, LenientReadsOfOddFiles) {
    const Todo valid = sampleTodo(u"7"_s, 7);
    const QByteArray badTime = withBadTime(valid);
    const QByteArray badRunTime = withBadRunTime(valid);
    // A wrong shape or a bad time makes the whole archive read as empty without an error. In the
    // last case the stray number is skipped and its neighbour kept, and neither the version 9 nor
    // the foreign "ownerId" stands in the way.
    const struct {
        const char *name;
        QByteArray bytes;
        qsizetype expected;
    } cases[] = {
        {"array", "[" + todoObject(valid) + "]", 0},
        {"todos object", "{\"todos\":{}}", 0},
        {"todos missing", "{\"version\":1}", 0},
        {"not json", "{\"todos\": [", 0},
        {"bad time", "{\"todos\":[" + badTime + "]}", 0},
        {"bad run time", "{\"todos\":[" + badRunTime + "]}", 0},
        {"number and todo", "{\"version\":9,\"ownerId\":\"x\",\"todos\":[1," + todoObject(valid) + "]}", 1},
    };
    for (const auto &c : cases) {
        const QString path = store.filePathFor(u"odd"_s);
        writeAll(path, c.bytes);
        const QList<Todo> loaded = runTask(store.load(u"odd"_s));
        EXPECT_EQ(loaded.size(), c.expected) << c.name;
        if (c.expected == 1) {
            EXPECT_EQ(loaded.first(), valid);
        }
        QFile::remove(path);
    }
}

TEST_F(ColdArchiveStoreTest, TodoLackingATitleFailsTheLoad) {
    QByteArray noTitle = sampleTodo(u"1"_s).toJsonBytes();
    noTitle.replace("\"title\":", "\"name\":");
    writeAll(store.filePathFor(u"u"_s), "{\"todos\":[" + noTitle + "]}");
    EXPECT_THROW(runTask(store.load(u"u"_s)), FormatError);
}

// A file that cannot be read or parsed is renamed beside itself before the next save could replace
// it: the bytes survive unchanged, and the archive reads as empty and is written afresh.
TEST_F(ColdArchiveStoreTest, UnreadableFileIsStillPresentAfterTheNextSave) {
    QByteArray noTitle = sampleTodo(u"1"_s).toJsonBytes();
    noTitle.replace("\"title\":", "\"name\":");
    const QByteArray unreadable[] = {
        "{\"version\":1,\"todos\":[{\"id\":",  // cut off mid-write by an older version
        "[1,2,3]", "{\"todos\":[" + noTitle + "]}",
        "\xEF\xBB\xBF{\"todos\":[]}",  // a byte-order mark
    };
    int round = 0;
    for (const QByteArray &bytes : unreadable) {
        // An owner of its own for every round, so the copies kept aside from earlier rounds do not
        // match the file name pattern below.
        const QString owner = u"owner%1"_s.arg(++round);
        const QString path = store.filePathFor(owner);
        writeAll(path, bytes);
        // Created anew in each round and alive through the load, the save and the second load.
        // Together they may log the warning once, which shows that the file was set aside at the
        // first attempt and not met again.
        DebugLogCatcher log;
        try {
            EXPECT_TRUE(runTask(store.load(owner)).isEmpty());
        } catch (const FormatError &) {
            // the title case passes its error on; the file is kept all the same
        }
        runTask(store.save(owner, sampleTodos(2)));

        EXPECT_EQ(runTask(store.load(owner)).size(), 2);
        // The part of the name after "unreadable-" varies, so the copy is found by pattern and
        // then identified by its bytes.
        const QStringList kept = QDir(archiveDir()).entryList({QFileInfo(path).fileName() + u".unreadable-*"_s});
        ASSERT_EQ(kept.size(), 1) << bytes.toStdString();
        EXPECT_EQ(readAll(archiveDir() + u'/' + kept.first()), bytes);
        EXPECT_EQ(log.warnings(u"quillmere.storage"_s).filter(u"Cold archive file could not be read"_s).size(), 1);
    }
}

TEST_F(ColdArchiveStoreTest, FolderInPlaceOfTheFileIsKeptAside) {
    const QString path = store.filePathFor(u"u"_s);
    // A folder exists at the path but cannot be opened as a file. It is renamed as a whole, so the
    // file inside moves along with it.
    QDir().mkpath(path);
    writeAll(path + u"/inside.txt"_s, "keep me");
    EXPECT_TRUE(runTask(store.load(u"u"_s)).isEmpty());
    runTask(store.save(u"u"_s, sampleTodos(1)));
    EXPECT_EQ(runTask(store.load(u"u"_s)).size(), 1);
    const QStringList kept = QDir(archiveDir()).entryList({u"u.json.unreadable-*"_s}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readAll(archiveDir() + u'/' + kept.first() + u"/inside.txt"_s), "keep me");
}

TEST_F(ColdArchiveStoreTest, RemoveRewritesOnlyWhenSomethingWasDropped) {
    QList<Todo> todos = sampleTodos(3);
    todos.append(todos[1]);  // the same id twice
    runTask(store.save(u"u"_s, todos));
    const QString path = store.filePathFor(u"u"_s);
    const QByteArray before = readAll(path);

    // Moves the clock on so that any rewrite would change "updatedAt" and show up in the byte
    // comparison.
    clock->advanceSeconds(3600);
    runTask(store.remove(u"u"_s, u"missing"_s));
    EXPECT_EQ(readAll(path), before);  // "updatedAt" included

    runTask(store.remove(u"u"_s, todos[1].id));
    const QList<Todo> left = runTask(store.load(u"u"_s));
    EXPECT_EQ(left, (QList<Todo>{todos[0], todos[2]}));
    EXPECT_TRUE(readAll(path).contains("\"updatedAt\": \"2025-03-07T10:05:03.042Z\""));
}

// Operations started without waiting run in call order, each whole: a remove started right after
// a save sees that save, and the last save wins.
TEST_F(ColdArchiveStoreTest, OverlappingOperationsOfOneOwnerAreChained) {
    const QList<Todo> todos = sampleTodos(25);
    std::vector<QCoro::Task<>> tasks;
    for (int i = 1; i <= todos.size(); ++i) tasks.push_back(store.save(u"u"_s, todos.first(i)));
    tasks.push_back(store.remove(u"u"_s, todos[10].id));
    tasks.push_back(store.remove(u"u"_s, todos[20].id));
    for (auto &t : tasks) runTask(std::move(t));

    QList<Todo> expected = todos;
    expected.removeAt(20);
    expected.removeAt(10);
    EXPECT_EQ(runTask(store.load(u"u"_s)), expected);
}

TEST(ColdArchivePolicy, ManualAndAutomaticRules) {
    const Instant now = Instant::fromUtcFields(2025, 3, 10, 12);
    Todo completed = sampleTodo(u"1"_s, 0);
    completed.status = TodoStatus::completed;
    auto completedAt = [&](std::int64_t secondsAgo) {
        Todo t = completed;
        t.firstCompletedAt = now.addSeconds(-secondsAgo).toLocal();  // stored as a local time
        return t;
    };
    const std::int64_t week = 7 * 24 * 3600;

    EXPECT_FALSE(ColdArchivePolicy::shouldAutoColdArchive(completedAt(week - 3600), now));  // 6 days 23 hours
    EXPECT_TRUE(ColdArchivePolicy::shouldAutoColdArchive(completedAt(week), now));          // exactly 7 days
    EXPECT_FALSE(ColdArchivePolicy::shouldAutoColdArchive(completedAt(week), now.addMicros(-1)));
    EXPECT_TRUE(ColdArchivePolicy::shouldAutoColdArchive(completedAt(30 * week), now));
    // Changed since its completion (brought back from the archive): a week from the change.
    Todo changed = completedAt(30 * week);
    // Changed one second less than a week ago. The completion is 30 weeks old, yet the later
    // change decides, and moving `now` on by one second completes the week.
    changed.updatedAt = now.addSeconds(-week + 1);
    EXPECT_FALSE(ColdArchivePolicy::shouldAutoColdArchive(changed, now));
    EXPECT_TRUE(ColdArchivePolicy::shouldAutoColdArchive(changed, now.addSeconds(1)));

    for (const char16_t *status : {u"queued", u"running"}) {
        Todo busy = completedAt(30 * week);
        busy.editTobbinFields().tobbinExecutionStatus = QString::fromUtf16(status);
        EXPECT_TRUE(ColdArchivePolicy::isTobbinBusy(busy));
        EXPECT_FALSE(ColdArchivePolicy::shouldAutoColdArchive(busy, now));
    }
    // The comparison is exact and case-sensitive: "Running" does not count as busy, nor does an
    // empty status.
    for (const char16_t *status : {u"completed", u"failed", u"Running", u""}) {
        Todo idle = completedAt(30 * week);
        idle.editTobbinFields().tobbinExecutionStatus = QString::fromUtf16(status);
        EXPECT_FALSE(ColdArchivePolicy::isTobbinBusy(idle));
    }

    Todo neverCompleted = completed;
    // Automatic archiving needs a completion time to measure from. Manual archiving goes by the
    // status and does without one.
    neverCompleted.firstCompletedAt.reset();
    EXPECT_FALSE(ColdArchivePolicy::shouldAutoColdArchive(neverCompleted, now));
    EXPECT_TRUE(ColdArchivePolicy::canManualColdArchive(neverCompleted));

    Todo deleted = completedAt(30 * week);
    // A deletion time rules out both ways of archiving, whatever the status and age.
    deleted.deletedAt = now;
    EXPECT_FALSE(ColdArchivePolicy::canManualColdArchive(deleted));
    EXPECT_FALSE(ColdArchivePolicy::shouldAutoColdArchive(deleted, now));

    Todo archived = completedAt(30 * week);
    archived.status = TodoStatus::archived;
    EXPECT_TRUE(ColdArchivePolicy::canManualColdArchive(archived));
    EXPECT_FALSE(ColdArchivePolicy::shouldAutoColdArchive(archived, now));

    Todo pending = completedAt(30 * week);
    // The old completion time is still set here, so it is the pending status that blocks both
    // ways.
    pending.status = TodoStatus::pending;
    EXPECT_FALSE(ColdArchivePolicy::canManualColdArchive(pending));
    EXPECT_FALSE(ColdArchivePolicy::shouldAutoColdArchive(pending, now));
}

// Counting scans the file without decoding it; what it cannot make out is left to the full read.
TEST_F(ColdArchiveStoreTest, CountsArchivedTodosWithoutReadingThem) {
    const QList<Todo> saved{sampleTodo(u"1"_s, 1), sampleTodo(u"2"_s, 2), sampleTodo(u"3"_s, 3)};
    runTask(store.save(u"saved"_s, saved));
    EXPECT_EQ(runTask(store.count(u"saved"_s)), 3);
    // An owner without a file has a definite count of 0, which is not the same answer as nullopt.
    EXPECT_EQ(runTask(store.count(u"nobody"_s)), 0);

    const QByteArray tricky = R"({"version":1,"note":"a } and a ] and \" and [","todos":[{"title":"x\\\"]}"},1,)"
                              R"( {"a":[{}]} ]})";
    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<int> expected;
    } cases[] = {
        {"empty list", R"({"version":1,"todos":[]})", 0},
        {"brackets and quotes inside texts", tricky, 2},
        {"todos missing", R"({"version":1})", std::nullopt},
        {"cut short", R"({"todos":[{"id":"1"},)", std::nullopt},
        {"array", "[{}]", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readOddFile(c.bytes, [&](const QString &owner) { return store.count(owner); }), c.expected);
    }
}

// Reading ids takes a todo at a time and accepts exactly what the full read keeps; a file that the
// full read would set aside or fail on is left to it.
TEST_F(ColdArchiveStoreTest, ReadsArchivedIdsAsTheFullReadWould) {
    // The quote is stored as \" in the file, so the id has to be decoded and not copied from the
    // raw bytes.
    Todo escaped = sampleTodo(u"a\"b"_s, 4);
    const QList<Todo> saved{sampleTodo(u"1"_s, 1), sampleTodo(u"2"_s, 2), escaped};
    runTask(store.save(u"saved"_s, saved));
    EXPECT_EQ(runTask(store.ids(u"saved"_s)), (QSet<QString>{u"1"_s, u"2"_s, u"a\"b"_s}));
    EXPECT_EQ(runTask(store.ids(u"nobody"_s)), QSet<QString>{});

    const Todo valid = sampleTodo(u"7"_s, 7);
    const QByteArray badTime = withBadTime(valid);
    const QByteArray badRunTime = withBadRunTime(valid);
    QByteArray noTitle = todoObject(valid);
    noTitle.replace("\"title\":", "\"name\":");
    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<QSet<QString>> expected;
    } cases[] = {
        {"number and todo", "{\"version\":9,\"ownerId\":\"x\",\"todos\":[1," + todoObject(valid) + "]}",
         QSet<QString>{u"7"_s}},
        {"todos first", "{\"todos\":[" + todoObject(valid) + "], \"version\":1}\n", QSet<QString>{u"7"_s}},
        {"bad time", "{\"todos\":[" + badTime + "]}", std::nullopt},
        {"bad run time", "{\"todos\":[" + badRunTime + "]}", std::nullopt},
        {"todo lacking a title", "{\"todos\":[" + noTitle + "]}", std::nullopt},
        {"broken header", "{\"version\":[,\"todos\":[" + todoObject(valid) + "]}", std::nullopt},
        {"text after the end", "{\"todos\":[" + todoObject(valid) + "]} x", std::nullopt},
        {"cut short", "{\"todos\":[" + todoObject(valid), std::nullopt},
        {"array", "[" + todoObject(valid) + "]", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readOddFile(c.bytes, [&](const QString &owner) { return store.ids(owner); }), c.expected);
    }
}
