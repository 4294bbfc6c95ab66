/*
 * Checks the backup document (key order, version and format rules, settings, merging) and the
 * service and dialogs that carry it to and from disk. Documents are read at the fixed instant
 * kNow, so a file without an export time has a known answer. The service runs on FakeDialogs,
 * which answers from fields the test sets, while two tests drive real QFileDialog windows that a
 * pending task waits on. Many expected messages are Chinese, so the tests that switch the shared
 * LocalizationState leave it on Chinese.
 */
#include "core/json/json_reader.h"
#include "data/backup/app_data_backup.h"
#include "data/backup/app_data_backup_service.h"
#include "data/local/todo_samples.h"
#include "core/app_error.h"
#include "support/test_support.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace app_data_backup_test {

using namespace Qt::StringLiterals;

namespace {

// The last field is microseconds: 42000 is written as ".042". The suggested name below has this
// instant at 17:05, so these tests need a local zone eight hours ahead of UTC.
const Instant kNow = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42000);

AppDataBackup readBytes(const QByteArray &bytes) { return AppDataBackup::fromFileBytes(bytes, kNow); }

// The message of the StateError a read raises, or "" when it raises none.
QString refusal(const QByteArray &bytes) {
    // Only StateError is caught. A FormatError passes through and fails the test, which keeps a
    // refusal with a message apart from a malformed document.
    try {
        readBytes(bytes);
    } catch (const StateError &e) {
        return e.message();
    }
    return {};
}

// Fills each field that expectSameBackup compares except the version, since a field left unset
// would survive the round trip even if it were never written. Some flags are false on purpose: a
// false value lost on the way would come back as unset. One to-do is deleted, so deletedAt travels
// too.
AppDataBackup fullBackup() {
    AppDataBackup b;
    b.exportedAt = kNow;
    b.todos = sampleTodos(3);
    b.todos[1].deletedAt = Instant::fromLocalFields(2025, 3, 1, 8);
    TodoCategory work;
    work.id = u"legacy_Work"_s;
    work.name = u"Work"_s;
    work.note = u"Office"_s;
    work.backgroundColorId = u"sage"_s;
    b.categories = {work};
    b.language = u"zh-Hans"_s;
    b.colorSchemeId = u"custom"_s;
    b.customPalette = AppPaletteSeeds::defaults();
    b.reduceMotion = true;
    b.fontFamilyId = u"custom"_s;
    b.customFontFamily = u"Noto Serif"_s;
    b.fontScale = 1.15;
    b.ambientSound = false;
    b.showsCompanionOverlay = true;
    b.notificationsEnabled = true;
    b.autoMinimizeOnFocusStart = false;
    b.syncIntervalMinutes = 15;
    return b;
}

// A new backup field needs a line here and a value in fullBackup to be covered. Categories are
// compared by count alone; the round-trip test looks at a note itself.
void expectSameBackup(const AppDataBackup &a, const AppDataBackup &b) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.exportedAt, b.exportedAt);
    EXPECT_EQ(a.todos, b.todos);
    EXPECT_EQ(a.categories.size(), b.categories.size());
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.colorSchemeId, b.colorSchemeId);
    EXPECT_EQ(a.customPalette, b.customPalette);
    EXPECT_EQ(a.reduceMotion, b.reduceMotion);
    EXPECT_EQ(a.fontFamilyId, b.fontFamilyId);
    EXPECT_EQ(a.customFontFamily, b.customFontFamily);
    EXPECT_EQ(a.fontScale, b.fontScale);
    EXPECT_EQ(a.ambientSound, b.ambientSound);
    EXPECT_EQ(a.showsCompanionOverlay, b.showsCompanionOverlay);
    EXPECT_EQ(a.notificationsEnabled, b.notificationsEnabled);
    EXPECT_EQ(a.autoMinimizeOnFocusStart, b.autoMinimizeOnFocusStart);
    EXPECT_EQ(a.syncIntervalMinutes, b.syncIntervalMinutes);
}

// The rest must hold at least one member and no outer braces, because the comma before it is
// already written.
QByteArray withTodos(const QByteArray &rest) { return "{\"format\":\"quillmere.backup\",\"todos\":[]," + rest + "}"; }

}  // namespace

TEST(AppDataBackup, FileRoundTripsWithKeysInOrder) {
    const AppDataBackup b = fullBackup();
    const QByteArray bytes = b.toJsonBytes();
    // Pins the bytes themselves: the two-space indent, the order of the first keys and the export
    // time in UTC with milliseconds.
    EXPECT_TRUE(
        bytes.startsWith("{\n  \"format\": \"quillmere.backup\",\n  \"version\": 1,\n  \"exportedAt\": "
                         "\"2025-03-07T09:05:03.042Z\",\n  \"todos\": [\n    {\n"))
        << bytes.left(160).toStdString();
    const qsizetype settingsAt = bytes.indexOf("\"settings\": {");
    ASSERT_GT(settingsAt, bytes.indexOf("\"categories\": ["));
    // The search starts at the settings, so a key of the same name in a to-do or category cannot
    // stand in. The four colour keys are nested in customPalette and therefore come right after it
    // in the text.
    const QByteArray settings = bytes.mid(settingsAt);
    const char *order[] = {"language",
                           "colorSchemeId",
                           "customPalette",
                           "pageBackground",
                           "ink",
                           "accent",
                           "highlight",
                           "reduceMotion",
                           "fontFamilyId",
                           "customFontFamily",
                           "fontScale",
                           "ambientSound",
                           "showsCompanionOverlay",
                           "notificationsEnabled",
                           "autoMinimizeOnFocusStart",
                           "syncIntervalMinutes"};
    qsizetype last = 0;
    for (const char *key : order) {
        const qsizetype at = settings.indexOf(QByteArray("\"") + key + "\":");
        // A missing key gives -1 and fails this check as well.
        EXPECT_GT(at, last) << key;
        last = at;
    }
    // The colour is a plain decimal number, 0xFFF7F8F5 in hex, which is beyond the signed 32-bit
    // range and would turn negative if it were narrowed to an int.
    EXPECT_TRUE(settings.contains("\"pageBackground\": 4294441205"));

    const AppDataBackup read = readBytes(bytes);
    expectSameBackup(read, b);
    EXPECT_EQ(read.categories.first().note, u"Office"_s);
}

TEST(AppDataBackup, UnsetSettingsAreAbsentNotNull) {
    AppDataBackup b;
    b.exportedAt = kNow;
    b.customFontFamily = u""_s;  // an empty custom family is left out too
    // A setting that was never chosen leaves no key, so a reader can tell it from one chosen as
    // false or zero.
    const QJsonObject o = b.toJson();
    EXPECT_EQ(o.value(u"settings"_s).toObject(), QJsonObject{});
    EXPECT_EQ(o.value(u"todos"_s).toArray(), QJsonArray{});
    EXPECT_EQ(o.value(u"categories"_s).toArray(), QJsonArray{});
}

TEST(AppDataBackup, VersionAndFormatRules) {
    const QString tooNew = u"备份文件版本过新，请先升级 App。"_s;
    const QString notOurs = u"不是溪岚手记备份文件。"_s;
    // An empty refusal means that the document must be readable, and only then is the version
    // compared; the 0 in refused rows is never looked at. Only versions above 1 are refused, so 0
    // and -3 pass through unchanged, and one that is no integer counts as 1. A null format counts
    // as absent, but an empty one is refused.
    const struct {
        QByteArray document;
        QString refusal;
        std::int64_t version;
    } cases[] = {
        {R"({"version":"1","todos":[]})", {}, 1},
        {R"({"version":"2","todos":[]})", tooNew, 0},
        {R"({"version":2,"todos":[]})", tooNew, 0},
        {R"({"version":"x","todos":[]})", {}, 1},
        {R"({"version":2.0,"todos":[]})", {}, 1},  // a real's text "2.0" is not an integer
        {R"({"version":null,"todos":[]})", {}, 1},
        {R"({"todos":[]})", {}, 1},
        {R"({"version":0,"todos":[]})", {}, 0},
        {R"({"version":-3,"todos":[]})", {}, -3},
        {R"({"format":"quillmere.backup","version":1,"todos":[]})", {}, 1},
        {R"({"format":"other.backup","version":1,"todos":[]})", notOurs, 0},
        {R"({"format":"","todos":[]})", notOurs, 0},
        {R"({"format":null,"todos":[]})", {}, 1},
        {R"({"format":"other","version":"9"})", notOurs, 0},  // the format is checked first
        {R"({"version":"9"})", tooNew, 0},                    // then the version, before the todos
    };
    for (const auto &c : cases) {
        EXPECT_EQ(refusal(c.document), c.refusal) << c.document.toStdString();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(readBytes(c.document).version, c.version) << c.document.toStdString();
        }
    }
    // A format of the wrong type counts as malformed, not as another program's backup, so it
    // raises the other error.
    EXPECT_THROW(readBytes(R"({"format":1,"todos":[]})"), FormatError);
}

TEST(AppDataBackup, DocumentAndTodoRules) {
    const QString missingTodos = u"备份文件缺少待办数据。"_s;
    const QString notAnObject = u"备份文件格式无效。"_s;
    // Valid JSON of the wrong shape gets a message for the user; text that cannot be parsed at all
    // raises FormatError instead.
    EXPECT_EQ(refusal(R"({"format":"quillmere.backup"})"), missingTodos);
    EXPECT_EQ(refusal(R"({"todos":{}})"), missingTodos);
    EXPECT_EQ(refusal(R"({"todos":null})"), missingTodos);
    EXPECT_EQ(refusal("[]"), notAnObject);
    EXPECT_EQ(refusal("\"text\""), notAnObject);
    EXPECT_THROW(readBytes("{\"todos\": ["), FormatError);                      // not JSON
    // 0xC3 opens a two-byte sequence and 0x28 cannot continue it.
    EXPECT_THROW(readBytes("{\"todos\":[],\"x\":\"\xC3\x28\"}"), FormatError);  // not UTF-8

    const Todo valid = sampleTodo(u"1"_s, 1);
    // List entries that are not objects are skipped without an error, leaving one to-do of the
    // four entries.
    const AppDataBackup read = readBytes("{\"todos\":[1,\"x\",null," + valid.toJsonBytes() + "]}");
    ASSERT_EQ(read.todos.size(), 1);
    EXPECT_EQ(read.todos.first(), valid);
    EXPECT_EQ(read.exportedAt, kNow);  // absent: the time of reading

    QByteArray broken = valid.toJsonBytes();
    // The renamed key leaves an object without a title. Unlike an entry that is no object, such a
    // to-do fails the whole read.
    broken.replace("\"title\":", "\"name\":");
    EXPECT_THROW(readBytes("{\"todos\":[" + broken + "]}"), FormatError);
}

TEST(AppDataBackup, ListsSettingsAndExportTime) {
    const AppDataBackup read = readBytes(withTodos(R"(
        "exportedAt": "2025-03-07T17:05:03+08:00",
        "categories": [{"name": "  "}, 3, {"id": "a", "name": "Home"}, {"name": " Trip "}],
        "settings": {"syncIntervalMinutes": "15", "fontScale": 1, "customPalette": {"ink": 1},
                     "language": null, "reduceMotion": false})"));
    // The offset is applied and the result kept in UTC: 17:05:03 at +08:00 is 09:05:03.
    EXPECT_EQ(read.exportedAt, Instant::fromUtcFields(2025, 3, 7, 9, 5, 3));
    EXPECT_TRUE(read.exportedAt.isUtc());
    ASSERT_EQ(read.categories.size(), 2);  // the blank name is dropped
    EXPECT_EQ(read.categories[0].id, u"a"_s);
    // An entry without an id gets one made from its trimmed name, so " Trip " becomes legacy_Trip.
    EXPECT_EQ(read.categories[1].id, u"legacy_Trip"_s);
    // The interval may also be written as a string, and the whole number 1 is accepted as a font
    // scale.
    EXPECT_EQ(read.syncIntervalMinutes, 15);
    EXPECT_EQ(read.fontScale, 1.0);
    EXPECT_EQ(read.customPalette, std::nullopt);  // needs all four colours
    EXPECT_EQ(read.language, std::nullopt);
    EXPECT_EQ(read.reduceMotion, false);

    // A fractional interval is dropped, not rounded, and zero is kept as a value. A font scale
    // written as a string is ignored, although the interval above may be one.
    const struct {
        QByteArray settings;
        std::optional<std::int64_t> interval;
        std::optional<double> scale;
    } numbers[] = {
        {R"({"syncIntervalMinutes": 15.5})", std::nullopt, std::nullopt},
        {R"({"syncIntervalMinutes": 30, "fontScale": 0.9})", 30, 0.9},
        {R"({"syncIntervalMinutes": "abc", "fontScale": "1.2"})", std::nullopt, std::nullopt},
        {R"({"syncIntervalMinutes": 0})", 0, std::nullopt},
    };
    for (const auto &n : numbers) {
        const AppDataBackup b = readBytes(withTodos("\"settings\":" + n.settings));
        EXPECT_EQ(b.syncIntervalMinutes, n.interval) << n.settings.toStdString();
        EXPECT_EQ(b.fontScale, n.scale) << n.settings.toStdString();
    }

    // A list or settings block of the wrong type is ignored as a whole, but a wrong type inside
    // the settings, or an unreadable export time, fails the read.
    EXPECT_TRUE(readBytes(withTodos(R"("categories": {}, "settings": [1])")).categories.isEmpty());
    EXPECT_THROW(readBytes(withTodos(R"("settings": {"reduceMotion": "yes"})")), FormatError);
    EXPECT_THROW(readBytes(withTodos(R"("settings": {"language": 1})")), FormatError);
    EXPECT_THROW(readBytes(withTodos(R"("exportedAt": "yesterday")")), FormatError);
}

TEST(AppDataBackup, MergeTodosByUpdateTimeAndDeletion) {
    const Instant t0 = Instant::fromLocalFields(2025, 3, 1, 8);
    // A deleted copy takes its update time as its deletion time, so the two never disagree in
    // these cases.
    auto todo = [&](const char *id, std::int64_t sortOrder, const Instant &updated, bool deleted) {
        Todo t = sampleTodo(QString::fromLatin1(id), 1);
        t.sortOrder = sortOrder;
        t.updatedAt = updated;
        if (deleted) t.deletedAt = updated;
        return t;
    };
    const Todo a = todo("a", 3, t0, false);
    const Todo b = todo("b", 1, t0, true);
    const Todo c = todo("c", 2, t0, false);

    const Todo aDeletedSameTime = todo("a", 3, t0, true);
    const Todo bRestoredSameTime = todo("b", 1, t0, false);
    const Todo cOlderDeleted = todo("c", 2, t0.addSeconds(-1), true);
    const Todo d = todo("d", 0, t0, false);
    const Todo dLater = todo("d", 5, t0.addSeconds(1), false);
    // The same instant written as UTC counts as the same time.
    const Todo cSameInstantUtc = todo("c", 2, t0.toUtc(), false).copyWith({.title = u"utc"_s});

    // The later update wins. On equal times a deleted copy beats a live one, whichever side it is
    // on, and otherwise the current copy stays.
    const QList<Todo> merged = AppDataBackup::mergeTodos(
        {a, b, c}, {aDeletedSameTime, bRestoredSameTime, cOlderDeleted, d, dLater, cSameInstantUtc});
    QStringList order;
    for (const Todo &t : merged) order << t.id;
    // The winner's own sortOrder counts: d comes last with the 5 of its later copy, where the 0 of
    // the first would have put it in front.
    EXPECT_EQ(order, (QStringList{u"b"_s, u"c"_s, u"a"_s, u"d"_s}));  // by sortOrder
    auto find = [&](const QString &id) {
        // The result is dereferenced unchecked, so only ids that the merge kept may be asked for.
        return *std::find_if(merged.begin(), merged.end(), [&](const Todo &t) { return t.id == id; });
    };
    EXPECT_EQ(find(u"a"_s), aDeletedSameTime);  // tie: only the imported copy is deleted
    EXPECT_EQ(find(u"b"_s), b);                 // tie: only the current copy is deleted
    EXPECT_EQ(find(u"c"_s), c);                 // older import loses even when deleted; equal time keeps current
    EXPECT_EQ(find(u"d"_s), dLater);            // an id twice in the import: the second against the first

    // With nothing to import the current list still comes back sorted.
    EXPECT_EQ(AppDataBackup::mergeTodos({a, c}, {}), (QList<Todo>{c, a}));
}

TEST(AppDataBackup, SuggestedFileNameUsesTheLocalExportTime) {
    AppDataBackup b;
    b.exportedAt = Instant::fromUtcFields(2025, 3, 6, 16, 5);  // 00:05 the next day in Shanghai
    EXPECT_EQ(b.suggestedFileName(), u"quillmere-backup-20250307-0005.json"_s);
}

namespace {

// Stands in for the user: the test sets the answer before each call, and an unset one means that
// the dialog was cancelled. Answers stay until changed, titles pile up in call order, and only the
// last suggested name is kept.
class FakeDialogs : public BackupFileDialogs {
public:
    std::optional<QString> savePath;
    std::optional<OpenedFile> openFile;
    QStringList titles;
    QString suggested;

    QCoro::Task<std::optional<QString>> chooseSaveFile(const QString &title, const QString &suggestedName,
                                                       const QString &extension) override {
        titles << title;
        suggested = suggestedName;
        EXPECT_EQ(extension, u"json"_s);
        co_return savePath;
    }
    QCoro::Task<std::optional<OpenedFile>> chooseOpenFile(const QString &title, const QString &extension) override {
        titles << title;
        EXPECT_EQ(extension, u"json"_s);
        co_return openFile;
    }
};

QByteArray readFile(const QString &path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, which can never equal a backup's bytes, so a
    // missing file fails the comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(AppDataBackupService, ExportAddsTheJsonEndingOnlyWhenMissing) {
    QTemporaryDir dir;
    auto dialogs = std::make_shared<FakeDialogs>();
    AppDataBackupService service(dialogs);
    const AppDataBackup backup = fullBackup();

    // The ending is matched without regard to case and only at the very end, so "upper.JSON" stays
    // and "notes.json.txt" gains ".json". A blank path counts as a cancelled dialog.
    const struct {
        std::optional<QString> chosen;
        std::optional<QString> written;
    } cases[] = {
        {dir.filePath(u"plain"_s), dir.filePath(u"plain.json"_s)},
        {dir.filePath(u"upper.JSON"_s), dir.filePath(u"upper.JSON"_s)},
        {dir.filePath(u"lower.json"_s), dir.filePath(u"lower.json"_s)},
        {dir.filePath(u"notes.json.txt"_s), dir.filePath(u"notes.json.txt.json"_s)},
        {u"   "_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        dialogs->savePath = c.chosen;
        EXPECT_EQ(runTask(service.exportToFile(backup)), c.written);
        if (c.written) {
            EXPECT_EQ(readFile(*c.written), backup.toJsonBytes());
        }
    }
    EXPECT_EQ(dialogs->titles.first(), u"导出溪岚手记数据"_s);
    EXPECT_EQ(dialogs->suggested, u"quillmere-backup-20250307-1705.json"_s);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);  // nothing written for the blank path

    // An earlier file is replaced; a folder that does not exist fails the export.
    dialogs->savePath = dir.filePath(u"plain.json"_s);
    AppDataBackup smaller;
    smaller.exportedAt = kNow;
    // The earlier file was longer, so any of its bytes left behind the new ones would show in the
    // comparison.
    runTask(service.exportToFile(smaller));
    EXPECT_EQ(readFile(dir.filePath(u"plain.json"_s)), smaller.toJsonBytes());
    dialogs->savePath = dir.filePath(u"missing/folder/x.json"_s);
    EXPECT_THROW(runTask(service.exportToFile(smaller)), StateError);
}

TEST(AppDataBackupService, ImportReadsTheChosenFile) {
    auto dialogs = std::make_shared<FakeDialogs>();
    // The clock supplies the export time for a file that has none, as the last check here shows.
    AppDataBackupService service(dialogs, std::make_shared<FakeClock>(kNow));
    EXPECT_EQ(runTask(service.importFromFile()), std::nullopt);  // cancelled
    EXPECT_EQ(dialogs->titles.first(), u"导入溪岚手记数据"_s);

    const AppDataBackup backup = fullBackup();
    dialogs->openFile = BackupFileDialogs::OpenedFile{u"/x/backup.json"_s, backup.toJsonBytes()};
    const auto imported = runTask(service.importFromFile());
    ASSERT_TRUE(imported.has_value());
    expectSameBackup(*imported, backup);

    dialogs->openFile->bytes = "[1, 2]";
    // The message matters as well as the type, so the error is caught by hand; FAIL covers the
    // case where nothing is raised.
    try {
        runTask(service.importFromFile());
        FAIL() << "an array is no backup";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), u"备份文件格式无效。"_s);
    }
    dialogs->openFile->bytes = "{\"todos\":[]}";
    EXPECT_EQ(runTask(service.importFromFile())->exportedAt, kNow);
}

// The real dialogs, driven the way a user would: the task waits while the dialog is open.
TEST(BackupFileDialogs, NativeDialogsAnswerWithTheChoiceOrNothing) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(u"in.json"_s);
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"todos\":[]}");
    }
    auto dialogs = BackupFileDialogs::native();
    // The dialog interface hands out no widget, so the open dialog is looked up among the visible
    // top-level ones. The result is null if none appears, and callers must check it before use.
    auto openDialog = [] {
        QFileDialog *found = nullptr;
        waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    };

    // The task is held, not awaited, while the dialog is driven; runTask then collects the answer.
    // Running it here would wait for a choice that nobody makes.
    auto save = dialogs->chooseSaveFile(u"导出溪岚手记数据"_s, u"quillmere-backup-20250307-1705.json"_s, u"json"_s);
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"导出溪岚手记数据"_s);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->setDirectory(dir.path());
    dialog->selectFile(u"out"_s);
    // The cast is needed because accept is protected in QFileDialog but public in QDialog; being
    // virtual, it still reaches the file dialog's own version.
    static_cast<QDialog *>(dialog)->accept();  // QFileDialog::accept checks the choice like the button
    // The path comes back without ".json", since adding the ending is the service's work.
    EXPECT_EQ(runTask(std::move(save)), dir.filePath(u"out"_s));

    auto cancelled = dialogs->chooseOpenFile(u"导入溪岚手记数据"_s, u"json"_s);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_EQ(runTask(std::move(cancelled)), std::nullopt);

    auto open = dialogs->chooseOpenFile(u"导入溪岚手记数据"_s, u"json"_s);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->setDirectory(dir.path());
    dialog->selectFile(existing);
    static_cast<QDialog *>(dialog)->accept();  // QFileDialog::accept checks the choice like the button
    const auto opened = runTask(std::move(open));
    ASSERT_TRUE(opened.has_value());
    // The answer carries the content as well as the path, so the service need not open the file
    // itself.
    EXPECT_EQ(opened->path, existing);
    EXPECT_EQ(opened->bytes, QByteArray("{\"todos\":[]}"));
}


// The dialogs are titled in the UI language (an English window showed Chinese titles).
TEST(AppDataBackupService, DialogTitlesFollowTheUiLanguage) {
    auto dialogs = std::make_shared<FakeDialogs>();
    AppDataBackupService service(dialogs, std::make_shared<FakeClock>(kNow));
    // The same service is used across both switches, so a title fixed when the service was built
    // would fail here.
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    runTask(service.exportToFile(AppDataBackup{}));
    runTask(service.importFromFile());
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    runTask(service.exportToFile(AppDataBackup{}));
    EXPECT_EQ(dialogs->titles, (QStringList{u"Export Tandril List Data"_s, u"Import Tandril List Data"_s,
                                            u"导出溪岚手记数据"_s}));
}

// Qt's own dialog speaks the UI language: "Look in" and its buttons in Chinese under a Chinese UI.
// With QUILLMERE_SCREENSHOT_DIR set the Chinese dialog is written as file-dialog-zh.png.
TEST(BackupFileDialogs, NativeDialogsSpeakTheUiLanguage) {
    auto dialogs = BackupFileDialogs::native();
    // Gathers the text of all labels, so that a failed check can print what the dialog showed
    // instead.
    const auto lookInLabel = [](QFileDialog *dialog) {
        QStringList labels;
        for (QLabel *label : dialog->findChildren<QLabel *>()) labels << label->text();
        return labels;
    };
    for (const bool chinese : {true, false}) {
        // The language is set before the dialog is opened. Chinese comes first and English second,
        // so a translation that lingers after the switch would be caught.
        LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese() : AppLocalizations::english());
        auto open = dialogs->chooseOpenFile(l10n::t("localDataImportDialogTitle"), u"json"_s);
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) dialog = d;
            return dialog != nullptr;
        }));
        EXPECT_EQ(dialog->windowTitle(), chinese ? u"导入溪岚手记数据"_s : u"Import Tandril List Data"_s);
        EXPECT_TRUE(lookInLabel(dialog).contains(chinese ? u"查找范围："_s : u"Look in:"_s))
            << lookInLabel(dialog).join(u" | "_s).toStdString();
        if (const QByteArray dir = qgetenv("QUILLMERE_SCREENSHOT_DIR"); chinese && !dir.isEmpty()) {
            dialog->resize(760, 460);
            // Lets the resize take effect before the picture is taken.
            QApplication::processEvents();
            dialog->grab().save(QString::fromLocal8Bit(dir) + u"/file-dialog-zh.png"_s);
        }
        // Closing the dialog lets the pending task finish, and keeps the next round's search from
        // finding this window instead of its own.
        dialog->reject();
        EXPECT_EQ(runTask(std::move(open)), std::nullopt);
    }
    // The loop ends on English, and the language is shared by all tests in the process.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
}

}  // namespace app_data_backup_test
