#pragma once

#include "application/state/private_list_unlocks.h"
#include "core/app_theme.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>
#include <functional>
#include <memory>

// Real controllers over an in-memory store and a fixed clock (Friday 7 March 2025, 09:00 local),
// English texts, no list unlocked.
class TodoViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        PrivateListUnlocks::instance()->resetForTesting();
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory(), clock);
        // The settings become ready asynchronously; waiting here means a test does not start on
        // half-loaded ones.
        runTask(settings->ready().wait());
        lists = std::make_unique<ListsController>(PreferenceStore::inMemory(), clock);
        workers = std::make_unique<TobbinWorkersController>(PreferenceStore::inMemory(), clock);
        todos = std::make_unique<TodoController>(clock);
    }
    void TearDown() override {
        PrivateListUnlocks::instance()->resetForTesting();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    QString addList(const QString &name, std::optional<QString> passcode = std::nullopt) {
        CategorySaveOptions options;
        // Only the hash of the passcode goes into the list's options.
        if (passcode) options.passwordHash = hashCategoryPassword(*passcode);
        EXPECT_TRUE(lists->saveCategory("list_alt", name, "", options));
        // Takes the new list to be the last one, so it relies on saving appending it.
        return lists->categories().last().id;
    }
    Todo addTodo(const QString &title, const QString &listId = "todo_cat_work",
                 std::function<void(TodoDraft &)> edit = {}) {
        TodoDraft draft;
        draft.title = title;
        draft.categoryId = listId;
        // Runs after title and list are filled in, so the callback can override both.
        if (edit) edit(draft);
        const std::optional<Todo> todo = todos->create(draft);
        EXPECT_TRUE(todo);
        return *todo;
    }
    // A supervisor todo in the given execution status ("" leaves it waiting).
    Todo addTask(const QString &title, const QString &status = {}) {
        const Todo todo = addTodo(title, "todo_cat_work", [](TodoDraft &d) { d.isTobbinTask = true; });
        if (!status.isEmpty()) todos->setExecutionState(todo.id, status, {});
        return *todos->todoById(todo.id);
    }
    TobbinWorker addWorker(const QString &name, bool enabled = true) {
        EXPECT_TRUE(workers->upsertTobbinWorker(
            {.enabled = enabled, .name = name, .workspacePath = QString("/tmp/ws-" + name)}));
        return workers->tobbinWorkers().last();
    }
    // A heartbeat 3 s ago.
    void bringOnline(const TobbinWorker &worker) {
        // Three seconds in microseconds, so the heartbeat reads 08:59:57 against the fixture's
        // 09:00.
        workers->updateTobbinWorkerSnapshot(worker.id, TobbinMailboxSnapshot{clock->nowUtc().addMicros(-3'000'000)});
    }
    // Aims the todo at the worker, keeping its execution status.
    void target(const Todo &todo, const TobbinWorker &worker) {
        // The caller's copy may be older than the store, and writing back its status would undo a
        // later change.
        const Todo current = *todos->todoById(todo.id);
        TobbinExecutionUpdate update;
        update.targetWorkerId = worker.id;
        update.targetWorkerName = worker.name;
        todos->setExecutionState(todo.id, current.tobbinExecutionStatus().value_or("waiting"),
                                 current.tobbinExecutionSummary().value_or(QString()), update);
    }

    // Shared by the four controllers, so times set by one and judged by another agree.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 7, 9, 0, 0));
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists;
    std::unique_ptr<TobbinWorkersController> workers;
    std::unique_ptr<TodoController> todos;
};

// As TodoViewsTest, with a window made from QML text that takes the controllers as the required
// properties `todos` and `settings` (and `lists` and `workers`, when it declares them); fails on
// any QML warning when asked.
class TodoViewsQmlTest : public TodoViewsTest {
protected:
    void SetUp() override {
        TodoViewsTest::SetUp();
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override {
        // The window must go before the base class touches the language and before the controllers
        // it is bound to are destroyed.
        window.reset();
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        TodoViewsTest::TearDown();
    }
    // Replaces the current window with one built from the given text. The fixture keeps ownership:
    // the returned pointer is good until the next call or TearDown, and it is null when loading
    // failed.
    QQuickWindow *loadWindow(const QString &qml) {
        window.reset();
        QQmlComponent component(&engine);
        component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/TodoViewsTest.qml")));
        // Catches errors in the QML text itself; errors while creating the objects are reported
        // further down.
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        QVariantMap given{{QStringLiteral("todos"), QVariant::fromValue(todos.get())},
                          {QStringLiteral("settings"), QVariant::fromValue(settings.get())}};
        // Passing a property that the window does not declare would cause a warning and spoil
        // expectNoWarnings(). The declaration is found by plain text search, so it must be spelled
        // exactly like this, with one space.
        if (qml.contains(QStringLiteral("ListsController lists")))
            given.insert(QStringLiteral("lists"), QVariant::fromValue(lists.get()));
        if (qml.contains(QStringLiteral("TobbinWorkersController workers")))
            given.insert(QStringLiteral("workers"), QVariant::fromValue(workers.get()));
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(given)));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        if (window) waitUntil([&] { return window->isExposed(); });
        return window.get();
    }
    // Shown items only; popups live in the overlay under the content item.
    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(window->contentItem(), name); }
    void click(QQuickItem *target) { qml_screen::click(window.get(), target); }
    void expectNoWarnings() {
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    }
    // Runs `shoot` in the light and the dark palette, each in English and Chinese; the suffix
    // names the look ("light-en" ... "dark-zh").
    void forEachLook(const std::function<void(const QString &suffix)> &shoot) {
        // The order is light-en, light-zh, dark-en, dark-zh. The same window stays loaded, so it
        // has to follow each switch live.
        for (const bool dark : {false, true}) {
            AppTheme::instance()->setPalette(
                AppPalette::forId(dark ? AppColorSchemeId::night : AppColorSchemeId::xilan), false);
            for (const bool chinese : {false, true}) {
                LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                        : AppLocalizations::english());
                shoot(QStringLiteral("%1-%2").arg(dark ? "dark" : "light", chinese ? "zh" : "en"));
            }
        }
        // Back to the look that SetUp starts with, so the rest of the test is not affected.
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    }

    MessageCatcher messages;
    QQmlEngine engine;
    // Comes after the engine, so it is destroyed before it.
    std::unique_ptr<QQuickWindow> window;
};
