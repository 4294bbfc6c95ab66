#include "app/font_warm_up.h"
#include "app/root_fixture.h"
#include "domain/todo/todo_category.h"
#include "support/qml_screen_support.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace {

// What a font engine is found again by in the thread's font cache, as far as the home page varies it.
QString engineKey(const QFont &font) {
    return QStringLiteral("%1 %2px w%3%4")
        .arg(font.families().value(0, font.family()))
        .arg(font.pixelSize())
        .arg(font.weight())
        .arg(font.italic() ? QStringLiteral(" italic") : QString());
}

void collectTextFonts(QQuickItem *item, QSet<QString> &keys) {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty())
        keys.insert(engineKey(item->property("font").value<QFont>()));
    for (QQuickItem *child : item->childItems()) collectTextFonts(child, keys);
}

}  // namespace

// The UI thread loads the home page's fonts before the window is made: every text the page shows
// over lists with Chinese and English names asks for a font the warm-up loaded.
TEST_F(RootFixture, FontWarmUpCoversTheHomePagesFonts) {
    QList<TodoCategory> lists;
    QList<Todo> todos;
    const QStringList names = {QStringLiteral("工作"), QStringLiteral("Home"), QStringLiteral("读书笔记"),
                               QStringLiteral("Errands")};
    for (int i = 0; i < names.size(); ++i) {
        TodoCategory list;
        list.id = QString::number(1730000000000000LL + i);
        list.name = names[i];
        list.note = i == 0 ? QStringLiteral("每周一回顾 · reviewed on Mondays") : QString();
        list.groups = TodoListGroup::ensureDefaults({TodoListGroup::builtInDefault()});
        lists.append(list);
        for (int j = 0; j < 3; ++j) {
            Todo t;
            t.id = QStringLiteral("%1-%2").arg(i).arg(j);
            t.title = QStringLiteral("Todo %1").arg(j);
            t.categoryId = list.id;
            t.status = j == 0 ? TodoStatus::completed : TodoStatus::pending;
            t.createdAt = t.updatedAt = Instant::fromLocalFields(2025, 3, 1, 8, 0, 0);
            if (j == 0) t.firstCompletedAt = t.updatedAt;
            todos.append(t);
        }
    }
    prefs->setString(ListsController::Keys::todoCategories, QString::fromUtf8(encodeTodoCategoryList(lists)));
    prefs->setString(QStringLiteral("todos.v1"), QString::fromUtf8(encodeTodoList(todos)));
    start();
    QuillmereAppState::setInstance(root.get());

    QSet<QString> warmed;
    for (const UiFontEngineWarmUp::Request &request : UiFontEngineWarmUp::firstScreenFonts(false))
        warmed.insert(engineKey(request.font));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    ASSERT_TRUE(window);
    auto *home = window->findChild<QQuickItem *>(QStringLiteral("homePage"));
    ASSERT_TRUE(home);
    // Shown, so the lists' view lays out and builds its rows.
    window->setVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(waitUntil([&] {
        auto *tile = qml_screen::findItem(home, QStringLiteral("list-") + lists.first().id);
        return tile && tile->isVisible();
    }));
    QSet<QString> shown;
    collectTextFonts(home, shown);
    ASSERT_FALSE(shown.isEmpty());
    for (const QString &key : shown) EXPECT_TRUE(warmed.contains(key)) << qPrintable(key);
}
