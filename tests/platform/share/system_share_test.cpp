/*
 * Tests the gateway that writes share images and saves them where a dialog points, working on real
 * files under a temporary folder. A scripted dialog answers for the user, a fake clock fixes the
 * stamp in file names, and runTask drives the gateway's coroutines to a result. A test sets the
 * dialog's answer first, calls the gateway, then reads back the returned path, the bytes on disk
 * and the questions the dialog recorded.
 */
#include "core/clock.h"
#include "core/app_error.h"
#include "platform/share/system_share.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace system_share_test {

namespace {

// Stands for the user in the save dialog: answers a fixed path (none: cancel).
class ScriptedSaveDialog final : public SaveFileDialog {
public:
    QCoro::Task<std::optional<QString>> chooseSavePath(QString title, QString suggestedName,
                                                       QString extension) override {
        // Recorded before answering, so the question can be checked even after a cancel. An entry
        // holds title, suggested name and extension in that order, so asked[n][1] is the name.
        asked.append({title, suggestedName, extension});
        co_return answer;
    }
    std::optional<QString> answer;
    QList<QStringList> asked;
};

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look alike;
// comparing with non-empty bytes fails for both.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // A fatal assertion leaves this helper but not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SystemShareTest : public ::testing::Test {
protected:
    QString tempFolder() const { return dir.filePath(QStringLiteral("tmp/share")); }

    QTemporaryDir dir;
    // 1767225600000000 microseconds are 1767225600000 milliseconds, the number expected in the
    // file names.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromMicrosUtc(1767225600000000LL));
    std::shared_ptr<ScriptedSaveDialog> dialog = std::make_shared<ScriptedSaveDialog>();
    // Declared after dir, clock and dialog: members are built in declaration order, and this
    // initialiser uses the two pointers.
    DefaultSystemShareGateway gateway{dialog, [this] { return tempFolder(); }, clock};
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n-poster-", 17);
};

}  // namespace

TEST_F(SystemShareTest, TempImageGoesIntoTheTemporaryFolderUnderAStampedName) {
    const QString path = runTask(gateway.createTempImageFile(png, QStringLiteral("quillmere_daily_report")));
    EXPECT_EQ(path, QDir(tempFolder()).filePath(QStringLiteral("quillmere_daily_report_1767225600000.png")));
    EXPECT_EQ(readAll(path), png);

    // Same name in the same millisecond: the same path, replaced.
    const QString again =
        runTask(gateway.createTempImageFile(QByteArray("second"), QStringLiteral("quillmere_daily_report")));
    EXPECT_EQ(again, path);
    EXPECT_EQ(readAll(path), QByteArray("second"));
}

TEST_F(SystemShareTest, TempImageNamesCannotLeaveTheFolder) {
    for (const QString &name : {QStringLiteral("../../evil"), QStringLiteral("a/b\\c:d"), QStringLiteral(".."),
                                QStringLiteral("x\n..\\..y"), QString()}) {
        const QString path = runTask(gateway.createTempImageFile(png, name));
        const QFileInfo info(path);
        // absolutePath is the folder that holds the file, so a separator left in the name would
        // show here as a deeper or different folder.
        EXPECT_EQ(info.absolutePath(), QFileInfo(tempFolder()).absoluteFilePath()) << qPrintable(name);
        EXPECT_FALSE(info.fileName().contains(QLatin1String(".."))) << qPrintable(info.fileName());
        EXPECT_EQ(readAll(path), png);
    }
    EXPECT_EQ(DefaultSystemShareGateway::safeFileStem(QStringLiteral("quillmere_周报")),
              QStringLiteral("quillmere_周报"));
    // Four characters come back as three: two underscores stand where the dots and the slash were.
    EXPECT_EQ(DefaultSystemShareGateway::safeFileStem(QStringLiteral("../a")), QStringLiteral("__a"));
}

TEST_F(SystemShareTest, SavingAlwaysWritesThePathTheUserConfirmed) {
    // The user picks an existing poster.PNG: it is replaced by the new image.
    const QString chosen = dir.filePath(QStringLiteral("poster.PNG"));
    writeAll(chosen, QByteArray("an older poster"));
    dialog->answer = chosen;
    // The ending is matched without regard to case, so poster.PNG comes back unchanged and gets no
    // second extension.
    EXPECT_EQ(runTask(gateway.saveImage(png, QStringLiteral("Save poster"), QStringLiteral("poster"))), chosen);
    EXPECT_EQ(readAll(chosen), png);
    ASSERT_EQ(dialog->asked.size(), 1);
    EXPECT_EQ(dialog->asked[0],
              (QStringList{QStringLiteral("Save poster"), QStringLiteral("poster.png"), QStringLiteral("png")}));

    // A name that already ends in .png keeps it; a chosen path without it gets it; missing
    // folders are created.
    dialog->answer = dir.filePath(QStringLiteral("new/folder/report"));
    const auto saved = runTask(gateway.saveImage(png, QStringLiteral("t"), QStringLiteral("report.Png")));
    EXPECT_EQ(dialog->asked[1][1], QStringLiteral("report.Png"));
    EXPECT_EQ(saved, dir.filePath(QStringLiteral("new/folder/report.png")));
    EXPECT_EQ(readAll(*saved), png);
}

TEST_F(SystemShareTest, CancellingSavesNothingAndAFailedWriteIsAFailure) {
    dialog->answer = std::nullopt;
    EXPECT_EQ(runTask(gateway.saveImage(png, QStringLiteral("t"), QStringLiteral("p"))), std::nullopt);
    // An answer of nothing but spaces counts as a cancel too.
    dialog->answer = QStringLiteral("   ");
    EXPECT_EQ(runTask(gateway.saveImage(png, QStringLiteral("t"), QStringLiteral("p"))), std::nullopt);

    // A folder stands where the file should go: the write fails and says so.
    const QString blocked = dir.filePath(QStringLiteral("taken.png"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    // The path already ends in .png, so nothing is added to it and the write meets the folder
    // itself.
    dialog->answer = blocked;
    EXPECT_THROW(runTask(gateway.saveImage(png, QStringLiteral("t"), QStringLiteral("p"))), StateError);
}

TEST_F(SystemShareTest, SharingOnTheDesktopSavesACopyWhereTheUserChooses) {
    const QString temp = runTask(gateway.createTempImageFile(png, QStringLiteral("quillmere_list")));
    dialog->answer = dir.filePath(QStringLiteral("shared.png"));
    const ShareResult shared = runTask(gateway.shareImage(temp, QRectF(10, 20, 100, 40), QStringLiteral("My list")));
    EXPECT_EQ(shared.status, ShareResultStatus::success);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("shared.png"))), png);
    EXPECT_EQ(dialog->asked.last(),
              (QStringList{QStringLiteral("My list"), QFileInfo(temp).fileName(), QStringLiteral("png")}));

    dialog->answer = std::nullopt;
    EXPECT_EQ(runTask(gateway.shareImage(temp, std::nullopt, QStringLiteral("My list"))).status,
              ShareResultStatus::dismissed);
    // The dialog still answers with a cancel, so an exception instead of a dismissed result shows
    // that the missing source is noticed whatever the answer.
    EXPECT_THROW(runTask(gateway.shareImage(dir.filePath(QStringLiteral("missing.png")), std::nullopt, QString())),
                 StateError);
}

// Images made for sharing go into a folder of their own; at start-up those older than a day are
// removed, newer ones and other files stay.
TEST_F(SystemShareTest, StaleTempImagesAreRemovedAndOthersKept) {
    EXPECT_TRUE(DefaultSystemShareGateway::defaultTemporaryDirectory().startsWith(QDir::tempPath() + QLatin1Char('/')));
    EXPECT_NE(DefaultSystemShareGateway::defaultTemporaryDirectory(), QDir::tempPath());
    // writeAll creates no folders, so this one has to exist before the first call of make.
    ASSERT_TRUE(QDir().mkpath(tempFolder()));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1767225600000LL);
    auto make = [&](const QString &name, qint64 ageSeconds) {
        const QString path = QDir(tempFolder()).filePath(name);
        writeAll(path, png);
        QFile file(path);
        // setFileTime needs an open file, and ReadWrite keeps the bytes that WriteOnly would drop.
        // The time is set last, since a later write would move it.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        return path;
    };
    const QString old = make(QStringLiteral("quillmere_todo_list_1.png"), 2 * 24 * 3600);
    const QString fresh = make(QStringLiteral("quillmere_daily_report_2.png"), 3600);
    const QString other = make(QStringLiteral("notes.txt"), 5 * 24 * 3600);
    // The cut-off lies 86400 seconds before now. The list image is 172800 seconds old and goes;
    // the report at 3600 stays. The text file at 432000 is past the cut-off as well, so its name
    // is what keeps it.
    const int removed = DefaultSystemShareGateway::removeStaleTempImages(
        tempFolder(), Instant::fromMicrosUtc(now.toMSecsSinceEpoch() * 1000).addSeconds(-24 * 3600));
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(DefaultSystemShareGateway::removeStaleTempImages(dir.filePath(QStringLiteral("missing")),
                                                               Instant::fromMicrosUtc(0)),
              0);
}

}  // namespace system_share_test
