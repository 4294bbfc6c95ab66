#include "app/root_fixture.h"
#include "app/startup_window.h"
#include "application/state/models/todo_category_list_model.h"
#include "core/app_palette.h"
#include "core/app_theme.h"
#include "domain/todo/todo_category.h"

#include <QtQml/QQmlApplicationEngine>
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
        stop();
    }
}
