/*
 * Drives the view models behind the settings pages against controllers that mostly keep their data
 * in memory, and checks the texts, signals and stored values that come out. A test binds a view
 * model to the controllers through its setters, acts on it, and reads the outcome from the view
 * model or from the controller beneath it. No dialog is shown: a QSignalSpy or a connected lambda
 * sees the request signal, and the test plays the page by calling the answering method, such as
 * continueAfterPasscode, confirmDelete or answerImport. Coroutines are run to their end with
 * runTask. The localizations are process-wide state, so the expected strings depend on the
 * language set last.
 */
#include "application/state/account_controller.h"
#include "application/state/cold_archive_controller.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_error.h"
#include "data/backup/app_data_backup.h"
#include "data/local/cold_archived_todo_store.h"
#include "data/local/preference_store.h"
#include "features/settings/local_data_view_model.h"
#include "features/settings/notification_settings_view_model.h"
#include "application/state/private_list_unlocks.h"
#include "features/settings/settings_page_view_model.h"
#include "features/settings/todo_archive_sheet_view_model.h"
#include "features/settings/todo_category_editor_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/test_support.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// GoogleTest builds a new fixture object for each test, so the controllers start from empty stores
// every time. The LocalizationState and PrivateListUnlocks singletons outlive the fixture and have
// to be put into a known state by hand.
class SettingsViewModels : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        // An unlock lasts for the whole run of the process. One left over from another test could
        // make requestPrivate(false) skip the passcode request that a test waits for.
        PrivateListUnlocks::instance()->resetForTesting();
        // The settings must report ready before a test reads or changes them.
        runTask(settings->ready().wait());
    }
    // Runs even when an ASSERT has ended the test early, so a test may switch the language midway
    // and leave it that way.
    void TearDown() override { LocalizationState::instance()->setLocalizations(AppLocalizations::chinese()); }

    // Returns the id of the last list, which relies on a new list being appended at the end. The
    // check is an EXPECT because an ASSERT returns without a value and would not compile in a
    // function that returns a QString.
    QString addList(const QString &name, CategorySaveOptions options = {}, const QString &icon = u"list_alt"_s) {
        EXPECT_TRUE(lists->saveCategory(icon, name, {}, options));
        return lists->categories().constLast().id;
    }
    // Searches again on each call, so an assertion made after a save sees the stored state and not
    // an earlier one.
    const TodoCategory &list(const QString &id) {
        for (const TodoCategory &c : lists->categories())
            if (c.id == id) return c;
        // GoogleTest reports an exception that leaves the test body as a failure of that test, so
        // callers need no check for a missing list.
        throw StateError(u"no list "_s + id);
    }

    // Settings and lists each get a store of their own, so nothing one writes can turn up in the
    // other. The view models take these controllers as raw pointers; as locals of the test body
    // they are destroyed before the fixture's members.
    std::unique_ptr<SettingsController> settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    TodoController todos;
};

// ---- list editor -----------------------------------------------------------------------------------------------

TEST_F(SettingsViewModels, ListEditorSavesTrimmedNamesAndRefusesDuplicates) {
    // Without setCategoryId the editor stands for a new list, and save adds one. Name and note are
    // both trimmed on the way: "  Garden  " is stored as "Garden" and " seeds " as "seeds".
    TodoCategoryEditorViewModel editor;
    editor.setLists(lists.get());
    EXPECT_TRUE(editor.isNew());
    EXPECT_EQ(editor.title(), u"New List"_s);
    ASSERT_TRUE(editor.save(u"  Garden  "_s, u" seeds "_s));
    const TodoCategory &garden = lists->categories().constLast();
    EXPECT_EQ(garden.name, u"Garden"_s);
    EXPECT_EQ(garden.note, u"seeds"_s);
    EXPECT_FALSE(garden.isPrivate());

    TodoCategoryEditorViewModel second;
    second.setLists(lists.get());
    // An exact repeat of a stored name is refused. Empty, overlong and duplicate names share one
    // message, so the text alone does not tell which rule was broken.
    EXPECT_FALSE(second.save(u"Garden"_s, {}));
    EXPECT_EQ(second.errorText(), u"Category name cannot be empty, longer than 20 characters, or duplicated."_s);

    // The list's own name is no duplicate; the edit keeps its id.
    TodoCategoryEditorViewModel edit;
    edit.setLists(lists.get());
    edit.setCategoryId(garden.id);
    EXPECT_EQ(edit.title(), u"Edit List"_s);
    EXPECT_EQ(edit.initialName(), u"Garden"_s);
    edit.chooseColor(u"sky"_s);
    EXPECT_TRUE(edit.save(u"Garden"_s, u"seeds"_s));
    EXPECT_EQ(list(garden.id).backgroundColorId, u"sky"_s);
    EXPECT_TRUE(edit.errorText().isEmpty());

    // Reopening after a cancelled edit starts from the stored list again.
    edit.chooseIcon(u"work"_s);
    edit.chooseColor(u"rose"_s);
    // The refused save comes after two choices that were not stored, so start has to put back the
    // icon and the colour and clear the error line. The icon returns to list_alt because the list
    // was created without choosing one.
    EXPECT_FALSE(edit.save(u""_s, {}));
    edit.start(garden.id);
    EXPECT_EQ(edit.iconId(), u"list_alt"_s);
    EXPECT_EQ(edit.backgroundColorId(), u"sky"_s);
    EXPECT_TRUE(edit.errorText().isEmpty());
}

TEST_F(SettingsViewModels, ListEditorCloudLimitOnlyStopsNewLists) {
    // The limit belongs to lists kept in the cloud, so the query has to answer that the user is
    // signed in. The loop then adds lists 0 to 99, all of which are accepted, and the next one
    // would be number 101.
    lists->setIsSignedInQuery([] { return true; });
    QString first;
    for (int i = 0; i < 100; ++i) {
        const QString id = addList(u"L%1"_s.arg(i));
        if (i == 0) first = id;
    }
    TodoCategoryEditorViewModel create;
    create.setLists(lists.get());
    EXPECT_FALSE(create.save(u"One more"_s, {}));
    EXPECT_EQ(create.errorText(), u"Cloud lists reached the limit (100). Archive or delete some, then create again."_s);

    TodoCategoryEditorViewModel edit;
    edit.setLists(lists.get());
    edit.setCategoryId(first);
    // Renaming replaces an entry and leaves the count at 100, so a user at the limit can still
    // edit the lists already there.
    EXPECT_TRUE(edit.save(u"Renamed"_s, {}));
    EXPECT_EQ(list(first).name, u"Renamed"_s);
}

TEST_F(SettingsViewModels, ListEditorShowsIconAndColourSetsByCurrentValue) {
    // The two flags say whether the editor opens with the whole set unfolded. It has to when the
    // stored value lies beyond the first ones, or the current choice would not be visible. Folded,
    // there are 7 colour chips; unfolded, 20.
    struct Case {
        QString icon, colour;
        bool allIcons, allColours;
        int colourChips;
    };
    const Case cases[] = {
        {u"star"_s, u"sky"_s, false, false, 7},     // both among the first shown
        {u"eco"_s, u"mint"_s, true, true, 20},      // the 14th icon; mint is not first-shown
        {u"bogus"_s, u"bogus"_s, false, false, 7},  // unknown values read as list_alt and none
    };
    for (const Case &c : cases) {
        CategorySaveOptions options;
        options.backgroundColorId = c.colour;
        const QString id = addList(u"List "_s + c.icon, options, c.icon);
        TodoCategoryEditorViewModel editor;
        editor.setLists(lists.get());
        editor.setCategoryId(id);
        SCOPED_TRACE(c.icon.toStdString());
        EXPECT_EQ(editor.showAllIcons(), c.allIcons);
        EXPECT_EQ(editor.showAllColors(), c.allColours);
        EXPECT_EQ(editor.colorOptions().size(), c.colourChips);
    }
    // The split falls after the 13th icon, which is why "eco", the 14th, opens the whole set in
    // the case above.
    EXPECT_EQ(TodoCategoryEditorViewModel().primaryIcons().size(), 13);
    EXPECT_EQ(TodoCategoryEditorViewModel().moreIcons().size(), 27);

    // Folding the colours while a later one is chosen keeps it, after the seven.
    TodoCategoryEditorViewModel editor;
    editor.setLists(lists.get());
    // This editor starts with no colour chosen and so stays folded, unlike the stored "mint"
    // above, which opened all 20. Choosing mint now adds its chip behind the seven, giving 8;
    // without it the chosen colour would have no chip.
    editor.chooseColor(u"mint"_s);
    const QVariantList folded = editor.colorOptions();
    QStringList ids;
    for (const QVariant &v : folded) ids << v.toMap().value(u"id"_s).toString();
    EXPECT_EQ(ids, (QStringList{u"none"_s, u"blush"_s, u"wheat"_s, u"sky"_s, u"sage"_s, u"coral"_s, u"lavender"_s,
                                u"mint"_s}));
    EXPECT_EQ(folded.first().toMap().value(u"name"_s).toString(), u"Default"_s);
}

TEST_F(SettingsViewModels, ListEditorPrivateSwitchFlow) {
    // New list: the set dialog refuses a short entry; a cancelled dialog leaves the list open.
    TodoCategoryEditorViewModel create;
    create.setLists(lists.get());
    QSignalSpy asksSet(&create, &TodoCategoryEditorViewModel::setPasscodeRequested);
    // Turning the switch on only asks for a passcode. The list counts as private once
    // setNewPasscode has accepted an entry, so a cancelled dialog needs no undoing.
    create.requestPrivate(true);
    EXPECT_EQ(asksSet.count(), 1);
    EXPECT_FALSE(create.isPrivate());
    // The return value is the error text for the dialog, and an empty string means the code was
    // taken.
    EXPECT_EQ(create.setNewPasscode(u"12"_s), u"Passcode must be at least 4 digits"_s);
    EXPECT_FALSE(create.isPrivate());
    ASSERT_TRUE(create.save(u"Open"_s, {}));
    EXPECT_FALSE(lists->categories().constLast().isPrivate());

    TodoCategoryEditorViewModel secret;
    secret.setLists(lists.get());
    secret.requestPrivate(true);
    EXPECT_EQ(secret.setNewPasscode(u" 2468 "_s), QString());
    EXPECT_TRUE(secret.isPrivate());
    ASSERT_TRUE(secret.save(u"Secret"_s, {}));
    const QString id = lists->categories().constLast().id;
    // The hash is taken from the trimmed entry: " 2468 " is stored as the hash of "2468". If the
    // spaces were hashed too, typing the four digits later would not match.
    EXPECT_EQ(list(id).passwordHash, hashCategoryPassword(u"2468"_s));

    // Codes the unlock dialog could not take back are refused as well.
    for (const QString &entry : {u"12345678901"_s, u"12ab"_s, u"１２３４"_s})
        EXPECT_EQ(secret.setNewPasscode(entry), u"Passcode must be at least 4 digits"_s) << entry.toStdString();
    // The refused entries are eleven digits, digits mixed with letters, and four full-width
    // digits, which Unicode counts as digits although they are not the characters 0 to 9. All
    // three get the message for a short code, and the hash already stored stays as it was.
    EXPECT_EQ(list(id).passwordHash, hashCategoryPassword(u"2468"_s));

    // Turning it off asks the passcode dialog for this list; until it proves the code nothing changes.
    TodoCategoryEditorViewModel edit;
    edit.setLists(lists.get());
    edit.setCategoryId(id);
    EXPECT_TRUE(edit.isPrivate());
    QSignalSpy asksVerify(&edit, &TodoCategoryEditorViewModel::verifyPasscodeRequested);
    edit.requestPrivate(false);
    // An ASSERT, because at(0) on an empty spy would be out of range.
    ASSERT_EQ(asksVerify.count(), 1);
    EXPECT_EQ(asksVerify.at(0).at(0).toString(), id);
    EXPECT_EQ(asksVerify.at(0).at(1).value<TodoCategoryEditorViewModel::PasscodePurpose>(),
              TodoCategoryEditorViewModel::PasscodePurpose::TurnPrivateOff);
    EXPECT_TRUE(edit.isPrivate());
    // The page calls this once its dialog has proved the code, handing back the purpose that came
    // with the signal. The purpose lets one dialog serve both turning privacy off and deleting.
    // Only the editor's own state changes here; the stored list follows on save.
    edit.continueAfterPasscode(TodoCategoryEditorViewModel::PasscodePurpose::TurnPrivateOff);
    EXPECT_FALSE(edit.isPrivate());
    // Cancel in the editor: the stored list keeps its passcode.
    EXPECT_TRUE(list(id).isPrivate());
    ASSERT_TRUE(edit.save(u"Secret"_s, {}));
    EXPECT_FALSE(list(id).isPrivate());

    // Unlocked for the run (the dialog's box was ticked): turning it off asks nothing.
    CategorySaveOptions locked;
    // With previousId set, saveCategory changes the existing list instead of adding one. The list
    // becomes private again under the same id, which is the id unlocked just below.
    locked.previousId = id;
    locked.passwordHash = hashCategoryPassword(u"2468"_s);
    ASSERT_TRUE(lists->saveCategory(u"list_alt"_s, u"Secret"_s, {}, locked));
    PrivateListUnlocks::instance()->unlock(id);
    TodoCategoryEditorViewModel again;
    again.setLists(lists.get());
    again.setCategoryId(id);
    QSignalSpy asksAgain(&again, &TodoCategoryEditorViewModel::verifyPasscodeRequested);
    again.requestPrivate(false);
    EXPECT_EQ(asksAgain.count(), 0);
    EXPECT_FALSE(again.isPrivate());
}

TEST_F(SettingsViewModels, ListDeleteAsksOnceOrTwiceByTodoCount) {
    const QString id = addList(u"Chores"_s);
    for (int i = 0; i < 3; ++i) todos.create(TodoDraft{.title = u"t%1"_s.arg(i), .categoryId = id});
    TodoCategoryEditorViewModel edit;
    edit.setLists(lists.get());
    edit.setTodos(&todos);
    edit.setCategoryId(id);
    QSignalSpy confirm(&edit, &TodoCategoryEditorViewModel::deleteConfirmationRequested);
    QSignalSpy deleted(&edit, &TodoCategoryEditorViewModel::deleted);
    // requestDelete only sends the name and the count for the page to build its question from. The
    // list goes when confirmDelete is called.
    edit.requestDelete();
    ASSERT_EQ(confirm.count(), 1);
    EXPECT_EQ(confirm.at(0).at(0).toString(), u"Chores"_s);
    EXPECT_EQ(confirm.at(0).at(1).toInt(), 3);
    EXPECT_EQ(lists->categories().size(), 1);  // nothing until confirmed
    edit.confirmDelete();
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_TRUE(lists->categories().isEmpty());
    EXPECT_EQ(todos.countInCategory(id), 3);  // the todos keep their list id ("Other")

    struct Case {
        int count;
        bool second;
        QString first;
    };
    const Case cases[] = {{0, false, u"Delete \"Chores\"?"_s},
                          {-1, false, u"Delete \"Chores\"?"_s},
                          {3, true, u"Delete \"Chores\"? Its todos will move to \"Other\"."_s}};
    for (const Case &c : cases) {
        ListDeleteConfirmationTexts texts;
        // The values are set by property name, the way QML would bind them, so renaming a property
        // breaks this test as well as the page.
        texts.setProperty("name", u"Chores"_s);
        texts.setProperty("count", c.count);
        EXPECT_EQ(texts.firstText(), c.first);
        EXPECT_EQ(texts.needsSecond(), c.second);
    }
    EXPECT_EQ(ListDeleteConfirmationTexts::secondText(u"Chores"_s, 3),
              u"\"Chores\" has 3 todos. After deletion they move to \"Other\". Delete this list anyway?"_s);
    // The text is put together at the moment of the call, so the same function answers in Chinese
    // right after the switch.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(ListDeleteConfirmationTexts::secondText(u"家务"_s, 3),
              u"「家务」中还有 3 条待办，删除后这些事项会归入「其他」。仍要删除该清单吗？"_s);
}

TEST_F(SettingsViewModels, PrivateListDeleteAsksForThePasscodeFirst) {
    CategorySaveOptions options;
    // The list is private from the start, since a password hash in the save options is enough to
    // make it so.
    options.passwordHash = hashCategoryPassword(u"1357"_s);
    const QString id = addList(u"Vault"_s, options);
    TodoCategoryEditorViewModel edit;
    edit.setLists(lists.get());
    edit.setTodos(&todos);
    edit.setCategoryId(id);
    QSignalSpy verify(&edit, &TodoCategoryEditorViewModel::verifyPasscodeRequested);
    QSignalSpy confirm(&edit, &TodoCategoryEditorViewModel::deleteConfirmationRequested);
    edit.requestDelete();
    ASSERT_EQ(verify.count(), 1);
    EXPECT_EQ(verify.at(0).at(1).value<TodoCategoryEditorViewModel::PasscodePurpose>(),
              TodoCategoryEditorViewModel::PasscodePurpose::Delete);
    EXPECT_EQ(confirm.count(), 0);
    // Proving the code leads on to the usual question and not straight to the deletion. The order
    // is passcode, confirmation, then confirmDelete, and this test stops before the last step.
    edit.continueAfterPasscode(TodoCategoryEditorViewModel::PasscodePurpose::Delete);
    EXPECT_EQ(confirm.count(), 1);
    EXPECT_EQ(lists->categories().size(), 1);  // still only asked
}

// ---- notifications -------------------------------------------------------------------------------------------

TEST_F(SettingsViewModels, NotificationSwitchesAskPermissionOnlyWhenTurnedOn) {
    // How the scripted permission request ends: it returns true, returns false, or throws.
    enum class Answer { granted, refused, fails };
    // A row names the switch, its stored value beforehand, the value the user picks and how the
    // request ends. It expects the number of requests made and the value stored afterwards.
    struct Case {
        const char *name;
        bool tobbin;  // else the reminders switch
        bool start, value;
        Answer answer;
        int asks;
        bool stored;
    };
    // A refusal still stores the switch as on; only a request that throws leaves it off. The rows
    // that turn a switch off expect no request at all, so their scripted failure must never come
    // into play.
    const Case cases[] = {
        {"reminders on, refused", false, false, true, Answer::refused, 1, true},
        {"reminders on, granted", false, false, true, Answer::granted, 1, true},
        {"reminders on, request fails", false, false, true, Answer::fails, 1, false},
        {"reminders off", false, true, false, Answer::fails, 0, false},
        {"results on, request fails", true, false, true, Answer::fails, 1, false},
        {"results off", true, true, false, Answer::fails, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are shared by all rows, so both switches are set each time. The one not
        // under test gets a fixed value, reminders off or results on, and no row inherits what the
        // row before it stored.
        settings->setNotificationsEnabled(c.tobbin ? false : c.start);
        settings->setTobbinResultNotifications(c.tobbin ? c.start : true);
        NotificationSettingsViewModel vm;
        vm.setSettings(settings.get());
        int asks = 0;
        // The captures of a coroutine lambda live in the closure object and not in the coroutine
        // frame, so the closure has to outlast the task. It does here because runTask finishes the
        // task within the same pass of the loop.
        vm.setPermissionRequest([&asks, answer = c.answer]() -> QCoro::Task<bool> {
            ++asks;
            // Thrown inside a coroutine, the exception is kept in the task and comes out where the
            // view model awaits it, not where it calls the function.
            if (answer == Answer::fails) throw StateError(u"no notification service"_s);
            co_return answer == Answer::granted;
        });
        QSignalSpy changed(&vm, &NotificationSettingsViewModel::changed);
        runTask(c.tobbin ? vm.applyTobbinResults(c.value) : vm.applyReminders(c.value));
        EXPECT_EQ(asks, c.asks);
        EXPECT_EQ(c.tobbin ? vm.tobbinResultNotifications() : vm.remindersEnabled(), c.stored);
        EXPECT_GE(changed.count(), 1);  // a refused change still redraws the switch
    }
    int asks = 0;
    NotificationSettingsViewModel vm;
    vm.setSettings(settings.get());
    vm.setPermissionRequest([&asks]() -> QCoro::Task<bool> {
        ++asks;
        co_return true;
    });
    // Sound is turned on here and still asks nothing, so the permission belongs to the two
    // notification switches and not to every switch of the page.
    vm.setAmbientSound(true);
    EXPECT_TRUE(settings->ambientSound());
    EXPECT_EQ(asks, 0);
}

TEST_F(SettingsViewModels, NotificationTitlesCarryTheSupervisorName) {
    NotificationSettingsViewModel vm;
    vm.setSettings(settings.get());
    // No name has been stored yet, so the default name of the current language fills the text.
    EXPECT_EQ(vm.tobbinResultTitle(), u"Vidu ZI Vuzaruduze result notifications"_s);
    EXPECT_EQ(vm.tobbinResultSubtitle(), u"Let you know when Vidu ZI Vuzaruduze finishes, fails or needs you."_s);
    ASSERT_TRUE(settings->setTobbinName(u"Pip"_s));
    EXPECT_EQ(vm.tobbinResultTitle(), u"Pip result notifications"_s);
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(vm.tobbinResultTitle(), u"Pip结果通知"_s);
    // A null name is accepted and brings the default back, now the Chinese one. The view model is
    // the same object throughout, so its texts have to follow both the name and the language.
    ASSERT_TRUE(settings->setTobbinName(QString()));
    EXPECT_EQ(vm.tobbinResultSubtitle(), u"ZIzod跑完、失败或需要你处理时，提醒你回来看一眼。"_s);
}

// ---- settings hub ----------------------------------------------------------------------------------------------

TEST_F(SettingsViewModels, HubLanguageArchiveAndEntries) {
    SettingsPageViewModel vm;
    vm.setSettings(settings.get());
    // Each language is named in its own script whatever the current one is, so a user can find it
    // again after a wrong choice. The order fixes the indexes: 0 is Chinese and 1 is English.
    EXPECT_EQ(vm.languageLabels(), (QStringList{u"简体中文"_s, u"English"_s}));
    vm.chooseLanguage(1);
    EXPECT_EQ(settings->language(), AppLanguage::english);
    EXPECT_TRUE(settings->languageChosen());
    EXPECT_EQ(vm.languageIndex(), 1);
    // There are two languages, so index 7 is out of range; it is ignored and the earlier choice
    // stays.
    vm.chooseLanguage(7);  // nothing
    EXPECT_EQ(settings->language(), AppLanguage::english);

    EXPECT_TRUE(vm.autoColdArchive());
    vm.setAutoColdArchive(false);
    EXPECT_FALSE(settings->autoColdArchiveEnabled());

    settings->setSyncIntervalMinutes(7);  // from a backup: stays choosable
    const QVariantList options = vm.syncIntervalOptions();
    ASSERT_EQ(options.size(), 6);
    // The row is looked up through syncIntervalIndex, so the test fixes that 7 is offered and
    // selected, not where it stands among the options.
    EXPECT_EQ(options.at(vm.syncIntervalIndex()).toMap().value(u"minutes"_s).toInt(), 7);
    EXPECT_EQ(options.at(0).toMap().value(u"label"_s).toString(), u"Only after changes"_s);
    vm.chooseSyncInterval(0);
    EXPECT_EQ(settings->syncIntervalMinutes(), 0);

    // Every entry's page is built, the supervisor's worker settings included.
    QHash<QString, bool> available;
    // Collected by key, so the order of the entries is left open. A key that is absent reads as
    // false, which makes a missing entry fail in the same way as an unavailable one.
    for (const QVariant &e : vm.pageEntries())
        available.insert(e.toMap().value(u"key"_s).toString(), e.toMap().value(u"available"_s).toBool());
    EXPECT_TRUE(available.value(u"appearance"_s));
    EXPECT_TRUE(available.value(u"workers"_s));
    EXPECT_TRUE(available.value(u"about"_s));
    EXPECT_EQ(settingsEntryUrl(u"appearance"_s), u"qrc:/Quillmere/Settings/AppearanceSettingsPage.qml"_s);
    EXPECT_EQ(vm.notificationsUrl(), u"qrc:/Quillmere/Settings/NotificationSettingsPage.qml"_s);
}

TEST_F(SettingsViewModels, HubAccountEntryFollowsTheServerAddress) {
    AccountController account(PreferenceStore::inMemory());
    account.setBackendConfigProvider([](AccountRegion region) {
        // Only the China region has a server address here; the other region gets an empty one, and
        // an empty address is what hides the account entry.
        return SyncBackendConfig{
            u"pocketbase"_s, region == AccountRegion::china ? u"https://pb.example"_s : QString(), {}, {}, {}};
    });
    SettingsPageViewModel vm;
    vm.setSettings(settings.get());
    vm.setAccount(&account);
    // The region changes after the account was bound, so the view model has to follow the
    // controller and not keep the answer from setAccount. The account is declared first and
    // therefore outlives it.
    account.setAccountRegion(AccountRegion::international);
    EXPECT_FALSE(vm.showsAccountEntry());
    account.setAccountRegion(AccountRegion::china);
    EXPECT_TRUE(vm.showsAccountEntry());
}

// ---- local data and the cold archive -------------------------------------------------------------------------

// Root callbacks that answer what the test scripts.
class ScriptedActions final : public ScreenServices {
public:
    // A test must set the callback before the matching call, as calling an empty std::function
    // throws std::bad_function_call. An empty optional stands for a cancelled action and an
    // exception for a failed one.
    std::function<std::optional<QString>()> onExport;
    std::function<std::optional<int>()> onImport;
    // Only the ids are recorded; nothing is changed in an archive.
    QStringList restored, deleted;

    QCoro::Task<std::optional<QString>> exportData() override { co_return onExport(); }
    // The backup read carries `imported`; an import the check refuses is cancelled.
    std::optional<ImportedSettings> imported;
    // The check is awaited before onImport runs, so a refusal leaves the import undone and counts
    // as cancelled. With `imported` unset the question is skipped, which is how the message test
    // gets through without anyone answering.
    QCoro::Task<std::optional<int>> importData(ImportCheck check) override {
        if (imported && check) {
            auto ask = check(*imported);
            if (!co_await ask) co_return std::nullopt;
        }
        co_return onImport();
    }
    QCoro::Task<> restoreArchived(Todo todo) override {
        restored << todo.id;
        co_return;
    }
    QCoro::Task<> deleteArchived(Todo todo) override {
        deleted << todo.id;
        co_return;
    }
};

TEST_F(SettingsViewModels, ExportAndImportMessages) {
    ScriptedActions actions;
    LocalDataViewModel vm;
    vm.setSettings(settings.get());
    vm.setActions(&actions);
    QSignalSpy snack(&vm, &LocalDataViewModel::snackBarRequested);
    // Takes the newest message off the spy, so an old text cannot satisfy a later check. With no
    // message it gives an empty string, and the comparison fails instead of reading past the end.
    const auto last = [&] { return snack.isEmpty() ? QString() : snack.takeLast().at(0).toString(); };

    actions.onExport = [] { return std::optional(u"/tmp/quillmere-backup.json"_s); };
    runTask(vm.runExport());
    EXPECT_EQ(last(), u"Exported: /tmp/quillmere-backup.json"_s);
    actions.onExport = [] { return std::optional<QString>(); };
    runTask(vm.runExport());
    EXPECT_EQ(last(), u"Export canceled"_s);
    // The callback runs inside a coroutine, so the exception reaches the view model through the
    // awaited task. Its what() text then follows the prefix.
    actions.onExport = []() -> std::optional<QString> { throw std::runtime_error("disk full"); };
    runTask(vm.runExport());
    EXPECT_EQ(last(), u"Export failed: disk full"_s);

    actions.onImport = [] { return std::optional(12); };
    runTask(vm.runImport());
    EXPECT_EQ(last(), u"Import complete. 12 todo records are now on this device."_s);
    actions.onImport = [] { return std::optional<int>(); };
    runTask(vm.runImport());
    EXPECT_EQ(last(), u"Import canceled"_s);

    // The backup reader's refusals are shown as they are, in both languages.
    for (const QString &refusal : {AppDataBackup::kNotAnObjectMessage, AppDataBackup::kWrongFormatMessage,
                                   AppDataBackup::kTooNewMessage, AppDataBackup::kMissingTodosMessage}) {
        actions.onImport = [refusal]() -> std::optional<int> { throw StateError(refusal); };
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        runTask(vm.runImport());
        EXPECT_EQ(last(), u"Import failed: "_s + refusal);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
        runTask(vm.runImport());
        EXPECT_EQ(last(), u"导入失败："_s + refusal);
    }
    // An AppError is named by its code, as its text form.
    actions.onImport = []() -> std::optional<int> { throw AppError(AppErrorCode::notLoggedIn); };
    // The last pass of the loop left the localizations in Chinese, hence the Chinese prefix. An
    // error code such as notLoggedIn is not translated.
    runTask(vm.runImport());
    EXPECT_EQ(last(), u"导入失败：notLoggedIn"_s);
}

// The import's question comes once the backup is read and names every setting of this device
// the backup will change, with the value it takes; what the page answers decides.
TEST_F(SettingsViewModels, ImportAsksOnceTheBackupIsReadAndNamesEverySettingItChanges) {
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    // The backup's language is compared with this setting and not with the localizations in use.
    // It has to be English for "en" below to count as no change.
    settings->setLanguage(AppLanguage::english);
    ScriptedActions actions;
    LocalDataViewModel vm;
    vm.setSettings(settings.get());
    vm.setActions(&actions);
    const QString plain = AppLocalizations::english().text(u"localDataImportConfirmText"_s);
    const AppPaletteSeeds brown{AppColor::fromArgb32(0xFF3E2723), AppColor::fromArgb32(0xFFEFE3DC),
                                AppColor::fromArgb32(0xFFF48FB1), AppColor::fromArgb32(0xFFF8BBD0)};
    // Values equal to this device's change nothing and are not named.
    const ImportedSettings same{.ambientSound = settings->ambientSound(),
                                .colorSchemeId = settings->colorSchemeName(),
                                .fontScale = settings->fontScale(),
                                .language = u"en"_s,
                                .syncIntervalMinutes = settings->syncIntervalMinutes()};
    EXPECT_EQ(vm.importConfirmText(same), plain);
    // A field left unset means the backup says nothing about that setting, so an empty set of
    // values adds nothing to the plain question.
    EXPECT_EQ(vm.importConfirmText(ImportedSettings{}), plain);
    const ImportedSettings everything{.ambientSound = !settings->ambientSound(),
                                      .autoMinimizeOnFocusStart = true,
                                      .colorSchemeId = u"night"_s,
                                      .customFontFamily = u"Noto Serif"_s,
                                      .customPalette = brown,
                                      .fontScale = 1.6,
                                      .language = u"zh-Hans"_s,
                                      .notificationsEnabled = !settings->notificationsEnabled(),
                                      .reduceMotion = !settings->reduceMotion(),
                                      .showsCompanionOverlay = false,
                                      .syncIntervalMinutes = 30};
    // Indexed by a bool: false gives "Off" and true gives "On". The switches in the backup are the
    // negation of the current values, so the expected text holds whatever the defaults are.
    const QString onOff[] = {u"Off"_s, u"On"_s};
    // The lines come in the order of the text and not in that of the fields: the language stands
    // first although ambientSound is declared before it. Values appear as the settings pages word
    // them, so 1.6 reads as 160%.
    EXPECT_EQ(vm.importConfirmText(everything),
              plain + u"\n\nImporting it also changes these settings:"_s +
                  u"\n• Language: 简体中文\n• Color scheme: Xilan Night\n• Custom colors: the backup's four colors"_s +
                  u"\n• Font: Noto Serif\n• Text size: 160%\n• Reduce motion: "_s + onOff[!settings->reduceMotion()] +
                  u"\n• Todo reminders: "_s + onOff[!settings->notificationsEnabled()] + u"\n• Ambient sound: "_s +
                  onOff[!settings->ambientSound()] + u"\n• Sync interval: Every 30 min"_s);
    // A family id naming a custom family that is still blank is not taken; a scale is taken as
    // the page would hold it.
    EXPECT_EQ(vm.importConfirmText({.fontFamilyId = u"custom"_s, .fontScale = 9.0}),
              plain + u"\n\nImporting it also changes these settings:\n• Text size: 160%"_s);
    // Once applied, the same backup changes nothing more.
    settings->applyImportedSettings(everything);
    // The comparison is with the settings as they are now, so the differences vanish once the
    // values are applied. From here on the language setting is Chinese, which gives the "en"
    // import below something to change.
    EXPECT_TRUE(settings->changesFromImport(everything).isEmpty());
    // The messages checked below are in English, so the localizations are set again after an
    // import that changed the language setting.
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());

    QSignalSpy snack(&vm, &LocalDataViewModel::snackBarRequested);
    QStringList asked;
    bool answer = false;
    // This handler answers from inside the signal, before the emitting call has returned. The view
    // model therefore has to accept an answer that arrives before it starts to wait for one.
    QObject::connect(&vm, &LocalDataViewModel::importConfirmRequested, &vm, [&](const QString &text) {
        asked.append(text);
        vm.answerImport(answer);
    });
    int imports = 0;
    // The counter doubles as the number of records. It stays 0 after a refusal, which shows that
    // nothing was imported, and becomes 1 in the message after the accepted import.
    actions.onImport = [&] { return std::optional(++imports); };
    actions.imported = ImportedSettings{.language = u"en"_s};
    runTask(vm.runImport());
    // Comparing the whole list also proves that the question was asked exactly once.
    EXPECT_EQ(asked, QStringList{vm.importConfirmText(*actions.imported)});
    EXPECT_EQ(imports, 0);
    EXPECT_EQ(snack.takeLast().at(0).toString(), u"Import canceled"_s);
    answer = true;
    runTask(vm.runImport());
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(snack.takeLast().at(0).toString(), u"Import complete. 1 todo records are now on this device."_s);
    // Answered later, as a dialog does.
    QObject::disconnect(&vm, &LocalDataViewModel::importConfirmRequested, &vm, nullptr);
    // The queued call runs in a later pass of the event loop, after the signal has returned, so
    // the import really is suspended when the answer comes. The first handler had to be
    // disconnected, or it would have answered at once.
    QObject::connect(&vm, &LocalDataViewModel::importConfirmRequested, &vm,
                     [&] { QMetaObject::invokeMethod(&vm, [&] { vm.answerImport(true); }, Qt::QueuedConnection); });
    runTask(vm.runImport());
    EXPECT_EQ(imports, 2);
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
}

TEST_F(SettingsViewModels, NoMessageAfterTheSectionIsGone) {
    bool released = false;
    class SlowActions final : public ScreenServices {
    public:
        explicit SlowActions(bool &flag) : released(flag) {}
        // A reference to the test's own flag, so the timer below can end an export that is already
        // under way.
        bool &released;
        QCoro::Task<std::optional<QString>> exportData() override {
            // Holds the export open until the flag is set. Events have to be processed during this
            // wait, since it is a timer that sets the flag.
            const bool ok = waitUntil([this] { return released; });
            co_return ok ? std::optional(u"/x.json"_s) : std::nullopt;
        }
        QCoro::Task<std::optional<int>> importData(ImportCheck) override { co_return std::nullopt; }
        QCoro::Task<> restoreArchived(Todo) override { co_return; }
        QCoro::Task<> deleteArchived(Todo) override { co_return; }
    } actions(released);
    int messages = 0;
    auto vm = std::make_unique<LocalDataViewModel>();
    vm->setActions(&actions);
    QObject::connect(vm.get(), &LocalDataViewModel::snackBarRequested, [&] { ++messages; });
    // Destroys the view model first, while the export is still waiting; the second timer lets the
    // export finish 10 ms later. The task then ends with a path, but its owner is gone and no
    // message may be sent.
    QTimer::singleShot(0, [&] { vm.reset(); });
    QTimer::singleShot(10, [&] { released = true; });
    vm->exportData();
    waitUntil([&] { return released; });
    EXPECT_EQ(messages, 0);
}

Todo archived(int i, const QString &listId, bool withArchiveTime = true) {
    Todo t;
    t.id = u"a%1"_s.arg(i);
    t.title = u"Archived %1"_s.arg(i);
    t.categoryId = listId;
    t.status = TodoStatus::archived;
    t.createdAt = Instant::fromLocalFields(2025, 1, 1);
    t.updatedAt = Instant::fromLocalFields(2025, 3, 7, 9, 5);
    if (withArchiveTime) t.archivedAt = Instant::fromLocalFields(2025, 3, 8, 14, 30).addSeconds(-i);
    return t;
}

TEST_F(SettingsViewModels, ArchiveCountAndFullSwitchAtTwentyThousand) {
    // Declared before the archive, so the directory is removed only after the store that uses it
    // is gone.
    QTemporaryDir dir;
    ColdArchiveController archive(std::make_unique<ColdArchivedTodoStore>(dir.path()));
    runTask(archive.switchOwner(u"guest"_s));
    const QString listId = addList(u"Home"_s);

    LocalDataViewModel local;
    local.setColdArchive(&archive);
    TodoArchiveSheetViewModel sheet;
    sheet.setArchive(&archive);
    sheet.setLists(lists.get());
    sheet.setSettings(settings.get());
    EXPECT_EQ(local.archiveSubtitle(), u"0 items (on this device only)"_s);
    EXPECT_EQ(sheet.countText(), u"0 items · Stored on this device only"_s);

    QList<Todo> many;
    many.reserve(19999);
    // Fills the archive to one below the limit. Two entries are special: a0 belongs to a list that
    // does not exist, and a1 has no archive time.
    for (int i = 0; i < 19999; ++i) many.append(archived(i, i == 0 ? u"gone"_s : listId, i != 1));
    runTask(archive.upsertAll(many));
    EXPECT_EQ(local.archiveSubtitle(), u"19999 items (on this device only)"_s);
    EXPECT_EQ(sheet.fullNote(), QString());
    // Entry number 20000, with the id a19999, makes the archive full. The note was still empty at
    // 19999.
    runTask(archive.upsertAll({archived(19999, listId)}));
    // Full with auto-archive on: the sheet says why a restore leaves the count where it was.
    EXPECT_EQ(sheet.fullNote(),
              u"The archive is full (20000). With auto-archive on, the place a restore frees is taken at once by "
              u"the next completed todo that is due, so the count stays the same."_s);
    // The note needs both a full archive and auto-archiving turned on, and it follows the setting
    // without the sheet being bound again.
    settings->setAutoColdArchiveEnabled(false);
    EXPECT_EQ(sheet.fullNote(), QString());
    settings->setAutoColdArchiveEnabled(true);
    EXPECT_EQ(local.archiveSubtitle(), u"Local archive is full. Delete old items to keep auto-archiving."_s);
    EXPECT_EQ(sheet.count(), 20000);
    EXPECT_EQ(sheet.countText(), u"20000 items · Stored on this device only"_s);
    EXPECT_EQ(sheet.rows()->rowCount(), 20000);

    const auto row = [&](const QString &id) {
        for (int r = 0; r < sheet.rows()->rowCount(); ++r)
            if (sheet.rows()->index(r, 0).data(TodoRoles::Id).toString() == id) return sheet.rows()->index(r, 0);
        return QModelIndex();
    };
    // A list that is gone is named as the list its todos gather in, never by its id; a todo without an archive time shows its update time. Times of
    // an earlier year than the clock's carry their year.
    EXPECT_EQ(row(u"a0"_s).data(ArchiveSheetRowsModel::ListNameRole).toString(), u"Other"_s);
    EXPECT_EQ(row(u"a2"_s).data(ArchiveSheetRowsModel::ListNameRole).toString(), u"Home"_s);
    ASSERT_TRUE(lists->saveCategory(u"list_alt"_s, u"House"_s, {}, {.previousId = listId}));
    EXPECT_EQ(row(u"a2"_s).data(ArchiveSheetRowsModel::ListNameRole).toString(), u"House"_s);
    // This is the update time of a1; an entry with an archive time, such as a0, shows 8 March at
    // 14:30 instead.
    EXPECT_EQ(row(u"a1"_s).data(ArchiveSheetRowsModel::ArchivedTextRole).toString(), u"Archived 3/7/2025 09:05"_s);
    EXPECT_EQ(row(u"a0"_s).data(ArchiveSheetRowsModel::AccessibleLabelRole).toString(),
              u"Archived 0, Other, archived 3/8/2025 14:30"_s);
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(row(u"a1"_s).data(ArchiveSheetRowsModel::ArchivedTextRole).toString(), u"归档于 2025年3月7日 09:05"_s);
    EXPECT_EQ(local.archiveSubtitle(), u"本机归档已满，删除旧归档后可继续自动归档。"_s);

    // Restore and delete hand the archived todo to the root.
    ScriptedActions actions;
    local.setActions(&actions);
    runTask(local.runRestore(u"a5"_s));
    runTask(local.runDelete(u"a6"_s));
    // An id that is not in the archive reaches no callback, so the list of deleted ids below holds
    // a6 alone.
    runTask(local.runDelete(u"missing"_s));
    EXPECT_EQ(actions.restored, QStringList{u"a5"_s});
    EXPECT_EQ(actions.deleted, QStringList{u"a6"_s});
    // The scripted callbacks only recorded the ids, so the archive still holds 20000 entries.
    // Deleting a6 for real brings it to 19999, and the subtitle goes back from the warning to the
    // count.
    runTask(archive.deleteLocal(u"a6"_s));
    EXPECT_EQ(LocalDataViewModel::archiveSubtitleFor(archive.archivedCount()), u"共 19999 项（仅本机）"_s);
}

}  // namespace
