#include "application/state/models/todo_list_model.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "support/test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

// A screen's list bound to the todo model of 10,000 todos: completing one from QML updates its
// delegate in place; the model is never reset and the other delegates stay as they are.
TEST(TodoModelInQml, ListViewFollowsOneCompletionWithoutAReset) {
    MessageCatcher messages;
    TodoController todos(std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 10, 9)));
    QList<Todo> all;
    for (int i = 0; i < 10000; ++i) {
        Todo t;
        t.id = QStringLiteral("todo-%1").arg(i);
        t.title = QStringLiteral("Todo %1").arg(i);
        t.createdAt = Instant::fromLocalFields(2025, 3, 1).addSeconds(i);
        t.updatedAt = t.createdAt;
        all.append(t);
    }
    todos.restore(all);
    TodoListModel model;
    model.setController(&todos);
    // Both spies start after the model is filled, so they count only what the completion causes.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Declared after the controller and the model, so the engine and the window are destroyed
    // while both still exist.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    // The delegate's required properties are filled from the model roles of the same name.
    component.setData(R"qml(
import QtQuick
import Quillmere.Types
Window {
    required property TodoController todos
    required property TodoListModel todoModel
    width: 400; height: 600
    visible: true
    function complete(id) { todos.toggleCompleted(id) }
    ListView {
        objectName: "list"
        anchors.fill: parent
        model: todoModel
        delegate: Text {
            required property string title
            required property bool completed
            height: 30
            text: title + (completed ? " (done)" : "")
        }
    }
})qml",
                      QUrl(QStringLiteral("qrc:/TodoModelTest.qml")));
    // Required properties must have values at creation, so they are passed here and not set
    // afterwards. The caller owns the returned window.
    std::unique_ptr<QObject> window(
        component.createWithInitialProperties({{QStringLiteral("todos"), QVariant::fromValue(&todos)},
                                               {QStringLiteral("todoModel"), QVariant::fromValue(&model)}}));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("list"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), 10000);

    // Forces pending layout first, because itemAtIndex gives null for a row without a delegate. At
    // 30 pixels a row, about 20 rows fit the 600 pixel window, so only low rows can be expected to
    // have one.
    auto delegateAt = [&](int row) {
        QMetaObject::invokeMethod(list, "forceLayout");
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        return item;
    };
    ASSERT_TRUE(waitUntil([&] { return delegateAt(2) != nullptr; }));
    QQuickItem *second = delegateAt(1);
    QQuickItem *third = delegateAt(2);
    ASSERT_TRUE(second && third);

    // Arguments of an untyped QML function are passed as QVariant.
    QMetaObject::invokeMethod(window.get(), "complete", Q_ARG(QVariant, QStringLiteral("todo-1")));
    EXPECT_EQ(resets.count(), 0);
    // Must stop the test if no signal came, since the first one is read next; its argument 0 is
    // the top left index.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().at(0).toModelIndex().row(), 1);
    // The same pointer means the delegate was kept and updated, not created again.
    EXPECT_EQ(delegateAt(1), second);
    EXPECT_EQ(delegateAt(2), third);
    EXPECT_EQ(second->property("text").toString(), QStringLiteral("Todo 1 (done)"));
    EXPECT_EQ(third->property("text").toString(), QStringLiteral("Todo 2"));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}
