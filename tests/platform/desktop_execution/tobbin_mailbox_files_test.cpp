/*
 * Checks which mailbox entries TobbinMailboxFiles will read or list. Each test gets a real folder
 * with plain files, links, a FIFO and a subfolder, and the byte reads run as file work under a
 * time limit, so one that blocks on the FIFO fails the test and does not hang it.
 */
#include "platform/desktop_execution/tobbin_mailbox_files.h"

#include "platform/desktop_execution/tobbin_file_work.h"
#include "special_files.h"

#include <QtCore/QTemporaryDir>

namespace tobbin_mailbox_files_test {

namespace files = TobbinMailboxFiles;
using namespace special_files;

namespace {

// A failed ASSERT leaves just this helper, not the calling SetUp, so the later steps still run.
void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

}  // namespace

// One folder of a mailbox holding every kind of entry a repository can bring.
class TobbinMailboxFilesReading : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are built from it in order of declaration.
    QTemporaryDir dir;
    QString root = dir.path() + "/ws/.tobbin";
    QString inbox = root + "/inbox";
    QString outside = dir.path() + "/outside";

    void SetUp() override {
        write(inbox + "/plain.task", "hello");
        // A lone 0xE9 byte is é in Latin-1 but is not valid UTF-8.
        write(inbox + "/latin1.task", "caf\xe9");
        write(root + "/results/elsewhere.result", "inside the mailbox");
        makeLink(root + "/results/elsewhere.result", inbox + "/inside.task");
        write(outside + "/secret.task", "secret");
        makeLink(outside + "/secret.task", inbox + "/out.task");
        makeFifo(inbox + "/fifo.task");
        // /dev/zero has no end, so reading it until the end would not finish.
        makeLink("/dev/zero", inbox + "/zero.task");
        makeLink(inbox + "/gone", inbox + "/dangling.task");
        QDir().mkpath(inbox + "/folder.task");
        // A folder of the mailbox that is itself a link out of it.
        write(outside + "/logs/x.log", "outside log");
        makeLink(outside + "/logs", root + "/logs");
    }

    // The lambda holds its own copies of the paths, so the work does not depend on this call's
    // variables. The FIFO is named so that a stuck read can be released after the failure is
    // recorded.
    std::optional<QByteArray> read(const QString &path, qint64 cap) {
        auto work = runFileWork([r = root, path, cap] { return files::readBytes(r, path, cap); });
        return runWithoutHanging(std::move(work), {inbox + "/fifo.task"});
    }
};

TEST_F(TobbinMailboxFilesReading, OnlyRegularFilesInsideTheMailboxAreRead) {
    struct Case {
        const char *name;
        QString path;
        std::optional<QByteArray> bytes;
    };
    const QList<Case> cases = {
        {"regular", inbox + "/plain.task", QByteArray("hello")},
        // The worker never makes links: one to another mailbox file would read as a second record.
        {"link inside the mailbox", inbox + "/inside.task", std::nullopt},
        {"link out of the mailbox", inbox + "/out.task", std::nullopt},
        {"FIFO", inbox + "/fifo.task", std::nullopt},
        {"link to an endless device", inbox + "/zero.task", std::nullopt},
        {"dangling link", inbox + "/dangling.task", std::nullopt},
        {"folder", inbox + "/folder.task", std::nullopt},
        {"missing", inbox + "/none.task", std::nullopt},
        {"through a linked folder", root + "/logs/x.log", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.path, files::kRecordCap), c.bytes);
        // isFile must agree with the read, or a caller could be told of a file it then cannot
        // load.
        EXPECT_EQ(files::isFile(root, c.path), c.bytes.has_value());
    }
    // The inbox holds eight names ending in .task, but just the two regular files may be listed.
    EXPECT_EQ(files::fileNamesEndingWith(root, inbox, ".task").size(), 2);
    for (const QString &name : files::fileNamesEndingWith(root, inbox, ".task")) {
        EXPECT_TRUE(name == "plain.task" || name == "latin1.task") << name.toStdString();
    }
    // x.log is a regular file, yet its folder is a link out of the mailbox, so the listing stays
    // empty.
    EXPECT_TRUE(files::fileNamesEndingWith(root, root + "/logs", ".log").isEmpty());
}

TEST_F(TobbinMailboxFilesReading, SizeCapAndText) {
    // "hello" has five bytes: a cap of 5 still admits it, while 4 gives no result at all, not a
    // shortened "hell".
    EXPECT_EQ(read(inbox + "/plain.task", 5), QByteArray("hello"));
    EXPECT_EQ(read(inbox + "/plain.task", 4), std::nullopt);
    EXPECT_EQ(files::readText(root, inbox + "/plain.task"), QString("hello"));
    // Bytes, but no UTF-8 text.
    EXPECT_EQ(read(inbox + "/latin1.task", 10), QByteArray("caf\xe9"));
    EXPECT_EQ(files::readText(root, inbox + "/latin1.task"), std::nullopt);
}

}  // namespace tobbin_mailbox_files_test
