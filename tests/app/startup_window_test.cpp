#include "app/root_fixture.h"
#include "app/startup_window.h"
#include "application/state/models/todo_category_list_model.h"
#include "core/app_palette.h"
#include "core/app_theme.h"
#include "data/local/todo_local_store.h"
#include "domain/todo/todo_category.h"
#include "features/todos/home/home_page_view_model.h"
#include "features/todos/home/home_stored_figures.h"
#include "support/held_todo_store_work.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

// The window's first frame shows what is stored: it is shown (and so first drawn) only once the
// stored palette is applied and the stored todos are counted, however the settings and the todos
// race the window's making.
TEST_F(RootFixture, TheFirstFrameShowsTheStoredPaletteAndCounts) {
    TodoCategory work;
    work.id = QStringLiteral("1730000000000000");
    work.name = QStringLiteral("Work");
    prefs->setString(ListsController::Keys::todoCategories, QString::fromUtf8(encodeTodoCategoryList({work})));
    QList<Todo> seeded;
    for (int i = 0; i < 3; ++i) {
        Todo t;
        t.id = QString::number(1 + i);
        t.title = QStringLiteral("Seeded %1").arg(i);
        t.categoryId = work.id;
        t.status = i == 0 ? TodoStatus::completed : TodoStatus::pending;
        t.createdAt = t.updatedAt = Instant::fromLocalFields(2025, 3, 1, 8, 0, 0);
        seeded.append(t);
    }
    prefs->setString(QStringLiteral("todos.v1"), QString::fromUtf8(encodeTodoList(seeded)));
    prefs->setString(QStringLiteral("settings.colorScheme"), QStringLiteral("night"));
    const AppPalette stored = AppPalette::forId(AppColorSchemeId::night);

    // The window made at once (before the settings or the todos are in), after the settings, and
    // after everything: each shows the same first frame.
    for (const bool early : {true, false}) {
        SCOPED_TRACE(early ? "made at once" : "made once the settings are in");
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::douban), false);
        start(false);
        QuillmereAppState::setInstance(root.get());
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        const StartupWindow::Waits waits{early ? std::chrono::milliseconds(0) : std::chrono::milliseconds(60000),
                                         std::chrono::milliseconds(60000)};
        StartupWindow startup(engine, *root, QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")), waits);
        struct Seen {
            QString scheme;
            QColor background;
            QString progress;
        };
        std::optional<Seen> seen;
        QObject::connect(&startup, &StartupWindow::made, [&](QQuickWindow *window) {
            EXPECT_FALSE(window->isVisible());
            QObject::connect(window, &QWindow::visibleChanged, [&, window](bool visible) {
                if (!visible || seen) return;
                const auto *home = window->findChild<QQuickItem *>(QStringLiteral("homePage"));
                // The tiles' delegates are made as the first frame is laid out, from the page's list model.
                QStringList progress;
                if (home)
                    for (const auto *model : home->findChildren<TodoCategoryListModel *>())
                        for (int row = 0; row < model->rowCount(); ++row) {
                            const QModelIndex at = model->index(row, 0);
                            progress.append(at.data(TodoCategoryListModel::DoneCount).toString() + "/" +
                                            at.data(TodoCategoryListModel::TotalCount).toString());
                        }
                seen = Seen{AppTheme::instance()->schemeId(), AppTheme::instance()->pageBackground(), progress.join(u' ')};
            });
        });
        startup.start();
        ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
        EXPECT_EQ(seen->scheme, "night");
        EXPECT_EQ(seen->background, QColor(stored.pageBackground.toQColor()));
        EXPECT_EQ(seen->progress, "1/3");
        // The window's asynchronous builds are paced by the start's controller, not the window's.
        EXPECT_TRUE(dynamic_cast<PacedIncubation *>(engine.incubationController()));
        stop();
    }
}

namespace startup_window_test {

struct HomeSeen {
    bool visible = false;
    bool todosIn = false;
    QString progress;  // the tiles' done/total
    QList<int> figures;  // the home page's counts
    friend bool operator==(const HomeSeen &, const HomeSeen &) = default;
};

HomeSeen homeSeen(QQuickWindow *window, const QuillmereAppState &root) {
    HomeSeen seen{window->isVisible(), root.todosRestored(), {}, {}};
    const auto *home = window->findChild<QQuickItem *>(QStringLiteral("homePage"));
    if (!home) return seen;
    QStringList progress;
    for (const auto *model : home->findChildren<TodoCategoryListModel *>())
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex at = model->index(row, 0);
            progress.append(at.data(TodoCategoryListModel::DoneCount).toString() + "/" +
                            at.data(TodoCategoryListModel::TotalCount).toString());
        }
    seen.progress = progress.join(u' ');
    for (const auto *vm : home->findChildren<HomePageViewModel *>())
        seen.figures << vm->todayOpenCount() << vm->importantOpenCount() << vm->recentlyUpdatedCount()
                     << vm->otherDoneCount() << vm->otherTotalCount() << int(vm->emptyState());
    return seen;
}

}  // namespace startup_window_test

// The first frame does not wait for the todo list: it shows the figures stored beside it, which
// hold on the day they were counted (the recently updated count follows the time), and the todos
// arriving after it change none of them. On another day the window waits for the todos instead.
TEST_F(RootFixture, TheFirstFrameShowsTheFiguresStoredBesideTheTodos) {
    using namespace startup_window_test;
    TodoCategory work;
    work.id = QStringLiteral("1730000000000000");
    work.name = QStringLiteral("Work");
    prefs->setString(ListsController::Keys::todoCategories, QString::fromUtf8(encodeTodoCategoryList({work})));
    const Instant firstStart = clock->nowUtc();
    QList<Todo> seeded;
    for (int i = 0; i < 4; ++i) {
        Todo t;
        t.id = QString::number(1 + i);
        t.title = QStringLiteral("Seeded %1").arg(i);
        t.categoryId = work.id;
        t.status = i == 0 ? TodoStatus::completed : TodoStatus::pending;
        t.createdAt = t.updatedAt = Instant::fromUtcFields(2025, 3, 1, 8);
        if (i == 1) t.updatedAt = firstStart.addMicros(-30LL * 60'000'000);  // recently updated
        if (i == 2) t.plannedDate = firstStart;                               // today
        if (i == 3) t.backgroundColorId = QStringLiteral("5");           // important
        seeded.append(t);
    }
    prefs->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList(seeded)));
    // The start of an earlier version's store describes the list once it is decoded.
    start(false);
    ASSERT_TRUE(waitUntil([&] { return prefs->containsKey(TodoLocalStore::kDescriptionKey); }));
    stop();

    struct Case {
        const char *name;
        std::int64_t laterSeconds;  // after the first start
        bool beforeTodos;           // the window shows before the todos are in
        int today, recentlyUpdated;
    };
    for (const Case &c : {Case{"same hour", 60, true, 1, 1}, Case{"out of the recent window", 100 * 60, true, 1, 0},
                          Case{"the next day", 24 * 3600, false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        clock->set(firstStart.addMicros(c.laterSeconds * 1'000'000));
        HeldTodoLoads held;
        start(false);
        QuillmereAppState::setInstance(root.get());
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        StartupWindow startup(engine, *root, QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")),
                              {std::chrono::milliseconds(0), std::chrono::milliseconds(60000)});
        QPointer<QQuickWindow> window;
        std::optional<HomeSeen> first;
        QObject::connect(&startup, &StartupWindow::made, [&](QQuickWindow *made) {
            window = made;
            // Gone with `startup`, before the window: the window's end (in the engine's, declared
            // before these) hides it, when it is a QQuickWindow no more and `first` is gone.
            QObject::connect(made, &QWindow::visibleChanged, &startup, [&] {
                if (!first && window->isVisible()) first = homeSeen(window, *root);
            });
        });
        startup.start();
        if (c.beforeTodos) {
            ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return window && settings()->ready().isSet(); }));
            settle();
            EXPECT_FALSE(first.has_value());
        }
        held.release();
        ASSERT_TRUE(waitUntil([&] { return first.has_value() && root->todosRestored(); }));
        settle();
        EXPECT_EQ(first->todosIn, !c.beforeTodos);
        EXPECT_EQ(first->progress, "1/4");
        // today, important, recently updated, other done, other total, empty
        EXPECT_EQ(first->figures, QList<int>({c.today, 1, c.recentlyUpdated, 0, 0, 0}));
        HomeSeen now = homeSeen(window, *root);
        now.todosIn = first->todosIn;
        EXPECT_EQ(now, *first);
        stop();
    }
}

// What is stored beside the list follows every save, so a later start shows the figures of the
// list as it was last saved.
TEST_F(RootFixture, TheStoredFiguresFollowEverySave) {
    start();
    ASSERT_TRUE(lists()->saveCategory(QStringLiteral("list_alt"), QStringLiteral("Work"), QString()));
    const QString listId = lists()->categories().last().id;
    const auto stored = [&] {
        const std::optional<QString> text = prefs->getString(TodoLocalStore::kDescriptionKey);
        std::optional<HomeStoredFigures> figures = text ? HomeStoredFigures::read(text->toUtf8()) : std::nullopt;
        return figures ? figures->progressByList().value(listId) : TodoProgress{-1, -1};
    };
    const auto one = todos()->create({.title = QStringLiteral("One"), .categoryId = listId});
    ASSERT_TRUE(waitUntil([&] { return stored() == TodoProgress{0, 1}; }));
    todos()->create({.title = QStringLiteral("Two"), .categoryId = listId});
    ASSERT_TRUE(waitUntil([&] { return stored() == TodoProgress{0, 2}; }));
    todos()->toggleCompleted(*one);
    ASSERT_TRUE(waitUntil([&] { return stored() == TodoProgress{1, 2}; }));
    todos()->deleteTodo(*todos()->todoById(one->id));
    ASSERT_TRUE(waitUntil([&] { return stored() == TodoProgress{0, 1}; }));
}

// The window shows before the stored todos are in: a todo added meanwhile joins them, is saved
// with them and goes to sync, instead of being replaced by the stored list.
TEST_F(RootFixture, ATodoAddedBeforeTheStoredTodosArriveJoinsThem) {
    Todo stored;
    stored.id = QStringLiteral("1700000000000001");
    stored.title = QStringLiteral("Stored");
    stored.createdAt = stored.updatedAt = Instant::fromUtcFields(2025, 3, 1, 8);
    prefs->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList({stored})));
    HeldTodoLoads held;
    start(false);
    const std::optional<Todo> added = todos()->create({.title = QStringLiteral("Added meanwhile")});
    ASSERT_TRUE(added);
    settle();
    held.release();
    ASSERT_TRUE(waitUntil([&] { return root->todosRestored(); }));
    QStringList sorted = titles();
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({QStringLiteral("Added meanwhile"), QStringLiteral("Stored")}));
    ASSERT_TRUE(waitUntil([&] {
        return prefs->getString(TodoLocalStore::kPreferenceKey).value_or(QString()).contains(added->title);
    }));
    EXPECT_EQ(todos()->takeDirtyIds(), QStringList{added->id});
}

// The window is made once its types are in, the settings are in and every hold on the making is
// released (the GL driver's loading holds it at start-up), so the making never blocks the UI thread
// on the loader; the making's wait stands over a hold.
TEST_F(RootFixture, TheWindowIsMadeOnceItsTypesTheSettingsAndEveryHoldAreIn) {
    const QUrl main(QStringLiteral("qrc:/Quillmere/Main.qml"));
    for (const bool waitOverHolds : {false, true}) {
        SCOPED_TRACE(waitOverHolds ? "the making's wait ends" : "the holds are released");
        start(false);
        QuillmereAppState::setInstance(root.get());
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        const StartupWindow::Waits waits{waitOverHolds ? std::chrono::milliseconds(0) : std::chrono::milliseconds(60000),
                                         std::chrono::milliseconds(60000)};
        StartupWindow startup(engine, *root, main, waits);
        QQuickWindow *made = nullptr;
        QObject::connect(&startup, &StartupWindow::made, [&](QQuickWindow *window) { made = window; });
        startup.holdMaking();
        startup.holdMaking();
        startup.start();
        if (waitOverHolds) {
            EXPECT_TRUE(waitUntil([&] { return made != nullptr; }));
            stop();
            continue;
        }
        // The window's types, shared with the making's own load: told in the same pass as its.
        QQmlComponent types(&engine, main, QQmlComponent::Asynchronous);
        ASSERT_TRUE(waitUntil([&] { return !types.isLoading() && root->settingsController()->ready().isSet(); }));
        QCoreApplication::processEvents();
        startup.releaseMaking();
        QCoreApplication::processEvents();
        EXPECT_EQ(made, nullptr);
        startup.releaseMaking();
        EXPECT_TRUE(waitUntil([&] { return made != nullptr; }));
        stop();
    }
}
