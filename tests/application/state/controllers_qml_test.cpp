/*
 * Creates a small QML object whose read-only properties are bound to three controllers, then
 * changes the controllers from C++ and reads the bound values back. A binding is evaluated again
 * only when its source property notifies, so the checks cover type registration, property reads
 * and change signals together. The controllers are created before the view and handed in as
 * initial properties, so they outlive it.
 */
#include "application/state/cold_archive_controller.h"
#include "application/state/todo_controller.h"
#include "application/state/todo_user_template_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "support/test_support.h"

#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <gtest/gtest.h>

// Screens receive the controllers from the root and bind to their properties.
TEST(ControllersInQml, PropertiesFollowTheControllers) {
    MessageCatcher messages;
    QTemporaryDir dir;
    TodoController todos(std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 10, 9)));
    ColdArchiveController archive(std::make_unique<ColdArchivedTodoStore>(dir.path()));
    TodoUserTemplateController templates(PreferenceStore::inMemory());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQml
import Quillmere.Ui
QtObject {
    required property TodoController todos
    required property ColdArchiveController archive
    required property TodoUserTemplateController templates
    readonly property string error: todos.lastErrorKey
    readonly property int count: todos.todoCount
    readonly property int archived: archive.archivedCount
    readonly property bool loaded: templates.isLoaded
})",
                      QUrl(QStringLiteral("qrc:/ControllersTest.qml")));
    // All three properties are required, so they must be given at creation. Setting them
    // afterwards would be too late: creation would fail and leave view null.
    std::unique_ptr<QObject> view(
        component.createWithInitialProperties({{QStringLiteral("todos"), QVariant::fromValue(&todos)},
                                               {QStringLiteral("archive"), QVariant::fromValue(&archive)},
                                               {QStringLiteral("templates"), QVariant::fromValue(&templates)}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();

    // A blank title is refused and sets the error key. The valid create that follows clears the
    // key and is the only one counted.
    todos.create({.title = QStringLiteral("  ")});
    EXPECT_EQ(view->property("error").toString(), QStringLiteral("todoTitleTooLong"));
    todos.create({.title = QStringLiteral("ok")});
    EXPECT_EQ(view->property("error").toString(), QString());
    EXPECT_EQ(view->property("count").toInt(), 1);

    runTask(archive.switchOwner(QStringLiteral("u")));
    Todo done = todos.todos().first();
    done.status = TodoStatus::archived;
    runTask(archive.upsertAll({done}));
    EXPECT_EQ(view->property("archived").toInt(), 1);

    EXPECT_FALSE(view->property("loaded").toBool());
    runTask(templates.load());
    EXPECT_TRUE(view->property("loaded").toBool());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}
