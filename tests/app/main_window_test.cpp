#include "app/root_fixture.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

// The window over a real root: loads without warnings, shows the restored todos, and the first
// sync's layer follows the settings flag.
TEST_F(RootFixture, MainWindowLoadsOverTheRootWithoutQmlWarnings) {
    Todo t;
    t.id = QStringLiteral("1");
    t.title = QStringLiteral("Seeded");
    t.createdAt = t.updatedAt = Instant::fromLocalFields(2025, 3, 1, 8, 0, 0);
    prefs->setString(QStringLiteral("todos.v1"), QString::fromUtf8(encodeTodoList({t})));
    start();
    QuillmereAppState::setInstance(root.get());
    MessageCatcher catcher;
    QStringList warnings;
    {
        QQmlApplicationEngine engine;
        QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &list) {
            for (const auto &e : list) warnings.append(e.toString());
        });
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.load(QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->objectName(), "mainWindow");
        EXPECT_EQ(window->title(), QStringLiteral("Tandril List"));
        auto *count = window->findChild<QObject *>(QStringLiteral("placeholderText"));
        ASSERT_TRUE(count);
        ASSERT_TRUE(waitUntil([&] { return count->property("text").toString() == QStringLiteral("1 todos"); }));
        auto *layer = window->findChild<QObject *>(QStringLiteral("initialSyncLayer"));
        ASSERT_TRUE(layer);
        EXPECT_FALSE(layer->property("visible").toBool());
        settings()->setInitialSyncing(true);
        EXPECT_TRUE(layer->property("visible").toBool());
        settings()->setInitialSyncing(false);
        QCoreApplication::processEvents();
    }
    QuillmereAppState::setInstance(nullptr);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}
