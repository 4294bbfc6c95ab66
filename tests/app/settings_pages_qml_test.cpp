/*
 * Drives the settings page, the list editor, backup export and import, and the archive sheet by
 * clicking in a QML window over a real root. SetUp builds the root with scripted file dialogs,
 * then creates the window from inline QML and hands it the root's controllers. The tests find
 * items by name, act on them, and read the outcome back from the controllers, the snackbar and the
 * theme. Pages, popups and tasks advance in the event loop, so most steps wait for a visible
 * result before the next click. The window has to go before the root whose controllers it uses.
 */
#include "app/root_fixture.h"

#include "application/state/cold_archive_controller.h"
#include "core/app_theme.h"
#include "data/backup/backup_file_dialogs.h"
#include "application/state/private_list_unlocks.h"
#include "application/state/screen_services.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The file dialogs answer with the paths the test sets; no path is a cancelled dialog.
class ScriptedFileDialogs final : public BackupFileDialogs {
public:
    // Both paths are read when a dialog is asked for, so a test sets them before it clicks.
    std::optional<QString> savePath;
    std::optional<QString> openPath;
    QCoro::Task<std::optional<QString>> chooseSaveFile(const QString &, const QString &, const QString &) override {
        co_return savePath;
    }
    // A cancelled dialog and an unreadable file end differently: no value for the first, a
    // StateError for the second. The file is read anew on each call, so a backup rewritten between
    // two imports is seen as it then stands.
    QCoro::Task<std::optional<OpenedFile>> chooseOpenFile(const QString &, const QString &) override {
        if (!openPath) co_return std::nullopt;
        QFile file(*openPath);
        if (!file.open(QIODevice::ReadOnly)) throw StateError(u"cannot read "_s + *openPath);
        co_return OpenedFile{*openPath, file.readAll()};
    }
};

// The settings page over a real root, in a window with a StackView as the application gives it,
// and the list editor dialog beside it.
class SettingsPages : public RootFixture {
protected:
    // Makes the root itself instead of calling start(), because the dialogs must be in the
    // services before the root is built from them. Nothing counts sync passes here, so passes
    // stays at 0 and syncNow() would wait in vain.
    void SetUp() override {
        RootFixture::SetUp();
        // The unlocks belong to a process-wide instance, so those of an earlier test would
        // otherwise still hold.
        PrivateListUnlocks::instance()->resetForTesting();
        AppRootServices s = services();
        s.backupDialogs = dialogs;
        root = std::make_unique<QuillmereAppState>(s);
        ASSERT_TRUE(waitUntil([&] { return root->backendsReadyOnce() && account()->authResolved(); }));
        settle();
        // The tests compare English texts, so the language is set before the pages are created.
        settings()->setLanguage(AppLanguage::english);
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        // The QML comes from the string; the URL below serves as its base for relative paths and
        // as its name in error messages.
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Settings
QuillmereWindow {
    id: win
    required property SettingsController settings
    required property AccountController account
    required property ListsController lists
    required property TodoController todos
    required property ColdArchiveController coldArchive
    required property ScreenServices services
    width: 900; height: 860
    visible: true
    StackView {
        objectName: "stack"
        anchors.fill: parent
        initialItem: SettingsPage {
            settings: win.settings
            account: win.account
            lists: win.lists
            todos: win.todos
            coldArchive: win.coldArchive
            services: win.services
        }
    }
    TodoCategoryEditorDialog {
        objectName: "editorDialog"
        lists: win.lists
        todos: win.todos
    }
})qml",
                          QUrl(u"qrc:/SettingsPagesTest.qml"_s));
        // Required properties must have their values at creation, or the component yields no
        // object. The cast also gives null for a root object that is not a window, and the check
        // below stops the test in either case.
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties({
            {u"settings"_s, QVariant::fromValue(settings())},
            {u"account"_s, QVariant::fromValue(account())},
            {u"lists"_s, QVariant::fromValue(lists())},
            {u"todos"_s, QVariant::fromValue(todos())},
            {u"coldArchive"_s, QVariant::fromValue(root->coldArchiveController())},
            {u"services"_s, QVariant::fromValue(root->screenServices())},
        })));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        // Clicks need a window that is really on screen.
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    void TearDown() override {
        // The pages are bound to the root's controllers, so they go before the base class destroys
        // the root.
        window.reset();
        RootFixture::TearDown();
        // The theme and the localizations are process-wide and outlive the root; they are put back
        // so that the next test does not inherit a large text size or English.
        AppTheme::instance()->setFontScale(1.0);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // Popups live on the overlay, under the window's root item with the pages.
    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(window->contentItem(), name); }
    // Waits for the item, then for its popup's opening transition.
    QQuickItem *waitFor(const QString &name) {
        // A timeout is not reported here. The item is looked up again after the pause, so the
        // caller gets null if it never came or has gone meanwhile.
        waitUntil([&] { return item(name) != nullptr; });
        pause();
        return item(name);
    }
    void click(QQuickItem *target) { qml_screen::click(window.get(), target); }
    static void pause(int ms = 300) { qml_screen::settle(ms); }
    // Scrolls the settings page until the item is inside the window.
    void reveal(QQuickItem *target) {
        pause();
        QQuickItem *flick = item(u"settings-scroll"_s);
        if (!flick || !target) return;
        // Measured in the coordinates of the scrolled content, so the result does not depend on
        // how far the page is scrolled now.
        const qreal y = target->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF()).y();
        // Never below 0, even when the content is shorter than the view; std::clamp needs its
        // upper bound to be no less than its lower one.
        const qreal maxY = std::max(0.0, flick->property("contentHeight").toReal() - flick->height());
        // Leaves 40 above the item where there is room. With content 1500 high in a view of 860,
        // maxY is 640: an item at 1000 asks for 960 and gets 640, which puts it 360 below the top;
        // an item at 20 asks for -20 and gets 0.
        flick->setProperty("contentY", std::clamp(y - 40, 0.0, maxY));
        pause(50);
    }
    // Empty while no snackbar is visible, so a wait can compare the text without checking for the
    // bar first.
    QString snackText() {
        QQuickItem *bar = item(u"settings-snackbar"_s);
        return bar ? bar->property("text").toString() : QString();
    }
    // Searched among the window's child objects, because the tests need the dialog while it is
    // still closed and item() finds visible items only.
    QObject *editorDialog() { return window->findChild<QObject *>(u"editorDialog"_s); }
    // 1 with the settings page alone, 2 once a page has been opened from it.
    int depth() { return item(u"stack"_s)->property("depth").toInt(); }
    bool stackBusy() { return item(u"stack"_s)->property("busy").toBool(); }
    // The page must have a background item with a color; neither is checked for null.
    static QColor backgroundOf(QQuickItem *page) {
        return page->property("background").value<QQuickItem *>()->property("color").value<QColor>();
    }

    Todo archivedTodo(const QString &id, const QString &title) {
        Todo t;
        t.id = id;
        t.title = title;
        t.status = TodoStatus::archived;
        t.createdAt = Instant::fromLocalFields(2025, 1, 1);
        t.updatedAt = Instant::fromLocalFields(2025, 3, 1);
        t.firstCompletedAt = t.updatedAt;
        t.archivedAt = Instant::fromLocalFields(2025, 3, 2, 8, 15);
        return t;
    }

    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    QTemporaryDir folder;
    // Declared before the engine, so it is there before any QML is loaded and until the engine is
    // gone. The tests of behaviour end by expecting it empty.
    MessageCatcher messages;
    QQmlEngine engine;
    // Declared after the engine, so it would be destroyed first even without the reset in
    // TearDown.
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace

TEST_F(SettingsPages, APaletteRepaintsPagesAlreadyOpen) {
    // Kept for the whole test: once another page covers the hub, item() may no longer find it, but
    // the pointer stays good while the page is in the stack.
    QQuickItem *hub = item(u"settingsPage"_s);
    ASSERT_TRUE(hub);
    // The root hands the settings' palette to the theme animated: start from where it lands.
    AppTheme *theme = AppTheme::instance();
    ASSERT_TRUE(waitUntil([&] { return theme->palette() == theme->targetPalette(); }));
    const QColor before = backgroundOf(hub);
    EXPECT_EQ(before, settings()->palette().pageBackground.toQColor());
    EXPECT_FALSE(AppTheme::instance()->isDark());

    QQuickItem *entry = item(u"settings-entry-appearance"_s);
    // The entry may lie below the visible part of the page, where a click would miss it.
    reveal(entry);
    click(entry);
    // While the stack is busy the new page is still moving, and a click could land beside its
    // target.
    ASSERT_TRUE(waitUntil([&] { return depth() == 2 && !stackBusy(); }));
    click(waitFor(u"appearance-scheme-night"_s));
    EXPECT_EQ(settings()->colorSchemeId(), AppColorSchemeId::night);
    // The hub below in the stack, the theme and the window take the dark palette together (the
    // change animates over 200 ms).
    const QColor night = AppPalette::forId(AppColorSchemeId::night).pageBackground.toQColor();
    // Waits for the exact colour, which the animation reaches at its end; the checks after it rely
    // on that.
    ASSERT_TRUE(waitUntil([&] { return window->color() == night; }));
    EXPECT_EQ(backgroundOf(hub), night);
    EXPECT_TRUE(AppTheme::instance()->isDark());
    EXPECT_EQ(window->color(), night);
    EXPECT_NE(before, night);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(SettingsPages, EditAListExportImportAndRestoreFromTheArchive) {
    // The list editor renames the list and gives it an icon from the full set and a colour.
    ASSERT_TRUE(lists()->saveCategory(u"star"_s, u"Errands"_s, {}));
    // A new list is added at the end, and edits and imports below leave it there, so constLast()
    // keeps finding it.
    const QString listId = lists()->categories().constLast().id;
    // A function declared in QML takes its arguments as QVariant, so the id has to be passed as
    // one.
    QMetaObject::invokeMethod(editorDialog(), "openFor", Q_ARG(QVariant, listId));
    QQuickItem *name = waitFor(u"list-editor-name"_s);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), u"Errands"_s);
    // The fields keep their labels while they hold text.
    EXPECT_EQ(item(u"list-editor-name-label"_s)->property("text").toString(), u"List name"_s);
    EXPECT_EQ(item(u"list-editor-note-label"_s)->property("text").toString(), u"List note (optional)"_s);
    EXPECT_FALSE(item(u"list-editor-icon-eco"_s));  // the short set first
    click(item(u"list-editor-more-icons"_s));
    click(waitFor(u"list-editor-icon-eco"_s));
    click(item(u"list-editor-color-sky"_s));
    name->setProperty("text", u"Errands & more"_s);
    click(item(u"list-editor-save"_s));
    // The name field disappearing shows that the editor has closed, so the saved list can be read.
    ASSERT_TRUE(waitUntil([&] { return !item(u"list-editor-name"_s); }));
    const TodoCategory edited = lists()->categories().constLast();
    EXPECT_EQ(edited.name, u"Errands & more"_s);
    EXPECT_EQ(edited.iconId, u"eco"_s);
    EXPECT_EQ(edited.backgroundColorId, u"sky"_s);

    // Export into the temporary folder (".json" added), then change things and import it back.
    ASSERT_TRUE(todos()->create(TodoDraft{.title = u"Buy stamps"_s, .categoryId = listId}));
    dialogs->savePath = folder.filePath(u"backup"_s);
    QQuickItem *exportButton = item(u"settings-export"_s);
    reveal(exportButton);
    click(exportButton);
    const QString written = folder.filePath(u"backup.json"_s);
    ASSERT_TRUE(waitUntil([&] { return snackText() == u"Exported: "_s + written; })) << snackText().toStdString();
    EXPECT_TRUE(QFile::exists(written));

    ASSERT_TRUE(lists()->saveCategory(u"eco"_s, u"Renamed"_s, {}, {.previousId = listId}));
    ASSERT_TRUE(todos()->create(TodoDraft{.title = u"After export"_s}));
    dialogs->openPath = written;
    click(item(u"settings-import"_s));
    click(waitFor(u"settings-import-confirm"_s));
    // The import merges rather than replaces: "Buy stamps" from the backup and "After export",
    // which only this device has, make 2. The list's name goes back to the one in the backup.
    ASSERT_TRUE(waitUntil([&] { return snackText() == u"Import complete. 2 todo records are now on this device."_s; }))
        << snackText().toStdString();
    EXPECT_EQ(lists()->categories().constLast().name, u"Errands & more"_s);
    EXPECT_EQ(titles(), (QStringList{u"Buy stamps"_s, u"After export"_s}));

    // A backup made in the other language, in another scheme and text size names, before anything
    // changes, every setting it will change; cancelled, nothing changes.
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject backup = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject carried = backup.value(u"settings"_s).toObject();
    // Makes sure the backup really carries the settings, in English, so that the values put in
    // below count as changes.
    ASSERT_EQ(carried.value(u"language"_s).toString(), u"en"_s);
    carried.insert(u"language"_s, u"zh-Hans"_s);
    carried.insert(u"colorSchemeId"_s, u"night"_s);
    carried.insert(u"fontScale"_s, 1.6);
    backup.insert(u"settings"_s, carried);
    // The same QFile was closed after reading, as it cannot be opened twice at once; truncating
    // leaves no tail of the older text behind the new JSON.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(backup).toJson());
    file.close();
    ASSERT_TRUE(todos()->create(TodoDraft{.title = u"After the first import"_s}));
    click(item(u"settings-import"_s));
    QObject *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The dialog is written to question from inside the wait. Its "opened" turns true only
        // when the opening transition is over, so the text and the screenshot are taken from a
        // finished dialog.
        question = window->findChild<QObject *>(u"settings-import-dialog"_s);
        return question && question->property("opened").toBool();
    }));
    // Only the end of the text is compared, the part that depends on the backup: each changed
    // setting on its own line, the scale 1.6 shown as 160%.
    EXPECT_TRUE(question->property("text").toString().endsWith(
        u"Importing it also changes these settings:\n• Language: 简体中文\n• Color scheme: Xilan Night\n• Text size: 160%"_s))
        << question->property("text").toString().toStdString();
    if (const QString dir = qml_screen::screenshotDir(); !dir.isEmpty())
        qml_screen::shoot(window.get(), dir, "settings-import-language-switch");
    click(waitFor(u"settings-import-confirm-cancel"_s));
    ASSERT_TRUE(waitUntil([&] { return snackText() == u"Import canceled"_s; }));
    EXPECT_EQ(settings()->language(), AppLanguage::english);
    EXPECT_NE(settings()->colorSchemeId(), AppColorSchemeId::night);
    EXPECT_EQ(settings()->fontScale(), 1.0);
    EXPECT_EQ(titles(), (QStringList{u"Buy stamps"_s, u"After export"_s, u"After the first import"_s}));

    // A cancelled open dialog says so, and asks nothing.
    dialogs->openPath.reset();
    click(item(u"settings-import"_s));
    ASSERT_TRUE(waitUntil([&] { return snackText() == u"Import canceled"_s && !item(u"settings-import-confirm"_s); }));

    // The archive sheet: Delete asks first; Restore brings the todo back and empties the sheet.
    ColdArchiveController *archive = root->coldArchiveController();
    runTask(archive->upsertAll({archivedTodo(u"old1"_s, u"Old report"_s), archivedTodo(u"old2"_s, u"Old memo"_s)}));
    QQuickItem *archiveEntry = item(u"settings-archived-entry"_s);
    reveal(archiveEntry);
    click(archiveEntry);
    click(waitFor(u"archive-more-old2"_s));
    click(waitFor(u"archive-delete-old2"_s));
    click(waitFor(u"archive-delete-confirm-cancel"_s));
    // The question must be gone before the menu is opened again, or it would still lie over the
    // buttons.
    ASSERT_TRUE(waitUntil([&] { return !item(u"archive-delete-confirm"_s); }));
    EXPECT_EQ(archive->archivedCount(), 2);
    click(waitFor(u"archive-more-old2"_s));
    click(waitFor(u"archive-delete-old2"_s));
    click(waitFor(u"archive-delete-confirm"_s));
    ASSERT_TRUE(waitUntil([&] { return archive->archivedCount() == 1; }));

    click(waitFor(u"archive-restore-old1"_s));
    // The controller's count and the sheet's empty state are awaited together, so the label below
    // is read after the sheet has caught up.
    ASSERT_TRUE(waitUntil([&] { return archive->archivedCount() == 0 && item(u"archive-empty"_s); }));
    EXPECT_EQ(item(u"archive-count"_s)->property("text").toString(), u"0 items · Stored on this device only"_s);
    // The todo comes back once the archive file has let it go.
    ASSERT_TRUE(waitUntil([&] { return titles().contains(u"Old report"_s); })) << titles().join(u'|').toStdString();
    EXPECT_EQ(todos()->todos().constLast().status, TodoStatus::completed);  // it had been completed
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// At the largest text scale every row of the settings page grows with its text: scrolled from top
// to bottom, wide and narrow, in both languages, no text is elided or runs out of its row.
TEST_F(SettingsPages, LargestTextScaleCutsNoText) {
    settings()->setFontScale(AppTypography::maxFontScale);
    // The theme takes the scale from the settings; measuring before it arrives would judge smaller
    // text.
    ASSERT_TRUE(waitUntil([&] { return AppTheme::instance()->fontScale() == AppTypography::maxFontScale; }));
    // Keyed by the text, so one that is cut at several positions or widths is reported once.
    QMap<QString, QString> cut;  // text -> where it was first seen
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
        settings()->setLanguage(language);
        for (const int width : {900, 380}) {
            window->resize(width, 860);
            pause();
            QQuickItem *flick = item(u"settings-scroll"_s);
            ASSERT_TRUE(flick);
            // Measured anew for each width and language, since wrapping changes the height. It is
            // negative when everything fits in the view.
            const qreal bottom = flick->property("contentHeight").toReal() - flick->height();
            // Steps by half a view, so a row split by the edge at one stop is whole at another, if
            // it is no taller than half the view. With a view of 800 and content of 2100, bottom
            // is 1300 and the stops are 0, 400, 800, 1200 and 1300. Content that fits gets the
            // single stop 0.
            for (qreal y = 0;; y += flick->height() / 2) {
                flick->setProperty("contentY", std::min(y, std::max(0.0, bottom)));
                pause(80);
                // Gives y before it is limited to the bottom, so the last stop of that example
                // reads 1600, not 1300.
                const QString where = u"%1 wide, %2, at %3"_s.arg(width).arg(int(language)).arg(int(y));
                for (const QString &text : qml_screen::cutTexts(window->contentItem()))
                    if (!cut.contains(text)) cut.insert(text, where);
                // Checked after the texts, so the bottom itself is looked at before the loop ends.
                if (y >= bottom) break;
            }
            flick->setProperty("contentY", 0);
        }
    }
    QStringList listed;
    for (auto it = cut.cbegin(); it != cut.cend(); ++it) listed.append(it.key() + u" ("_s + it.value() + u')');
    EXPECT_TRUE(listed.isEmpty()) << listed.join(u'\n').toStdString();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// The settings pages' tour. Runs only when asked:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='SettingsPages.Screenshots:AppearancePages.Screenshots'
TEST_F(SettingsPages, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const auto shoot = [&](const QString &name) { EXPECT_TRUE(qml_screen::shoot(window.get(), dir, name, 500)); };
    ASSERT_TRUE(lists()->saveCategory(u"star"_s, u"Errands"_s, u"Weekend shopping"_s, {}));
    const QString shortList = lists()->categories().constLast().id;
    ASSERT_TRUE(lists()->saveCategory(u"eco"_s, u"Garden"_s, {}, {.backgroundColorId = u"mint"_s}));
    const QString fullList = lists()->categories().constLast().id;
    QList<Todo> many;
    many.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        Todo t = archivedTodo(u"a%1"_s.arg(i), u"Archived todo number %1 with a longer title to wrap"_s.arg(i));
        t.categoryId = i % 3 ? shortList : u"todo_cat_gone"_s;
        t.archivedAt = t.archivedAt->addSeconds(-60 * i);
        many.append(t);
    }
    runTask(root->coldArchiveController()->upsertAll(many));

    shoot(u"settings-en"_s);
    settings()->setLanguage(AppLanguage::simplifiedChinese);
    window->resize(380, 860);
    shoot(u"settings-zh-narrow"_s);
    settings()->setColorSchemeId(AppColorSchemeId::night);
    shoot(u"settings-zh-narrow-night"_s);
    window->resize(900, 860);
    settings()->setLanguage(AppLanguage::english);

    QQuickItem *archiveEntry = item(u"settings-archived-entry"_s);
    reveal(archiveEntry);
    click(archiveEntry);
    waitFor(u"archive-list"_s);
    shoot(u"archive-sheet-20000-night-en"_s);
    QQuickItem *list = item(u"archive-list"_s);
    // Jumps far down without scrolling through; among 20000 rows this is inside the content once
    // they average a little over 30 in height.
    list->setProperty("contentY", 600000);
    shoot(u"archive-sheet-20000-scrolled-night-en"_s);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // The sheet has to be closed before the editor opens, or it would be in the next pictures.
    waitUntil([&] { return !item(u"archive-list"_s); });

    settings()->setColorSchemeId(AppColorSchemeId::douban);
    QMetaObject::invokeMethod(editorDialog(), "openFor", Q_ARG(QVariant, shortList));
    waitFor(u"list-editor-name"_s);
    shoot(u"list-editor-short-en"_s);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    waitUntil([&] { return !item(u"list-editor-name"_s); });
    settings()->setLanguage(AppLanguage::simplifiedChinese);
    // Garden's icon, eco, is outside the short set of icons, so this shows the editor for a list
    // whose icon comes from the full set.
    QMetaObject::invokeMethod(editorDialog(), "openFor", Q_ARG(QVariant, fullList));
    waitFor(u"list-editor-name"_s);
    shoot(u"list-editor-full-zh"_s);
    window->resize(380, 860);
    shoot(u"list-editor-full-zh-narrow"_s);
}
