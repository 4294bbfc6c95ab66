#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "features/share/share_preview_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtGui/QWheelEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlListReference>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <gtest/gtest.h>

using qml_screen::findItem;
using qml_screen::settle;

namespace {

// The share preview of a list in a window, over real controllers on an in-memory store.
class SharePreviewQml : public ::testing::Test {
protected:
    void SetUp() override {
        settings = qml_screen::englishScreenSettings();
        todos = std::make_unique<TodoController>(clock);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Connected before any component is built, so warnings raised while the QML loads are
        // caught as well.
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const auto &e : list) warnings.append(e.toString());
        });
        EXPECT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), QStringLiteral("Weekend errands"), {}, {}));
        list = lists->categories().last().id;
    }
    void TearDown() override {
        // Destroying the window before the check lets warnings raised by its teardown count too.
        window.reset();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }
    // With `sheetsUnder`, the preview opens over that many other open sheets, as it does from the
    // daily report over the calendar.
    void load(int width = 1000, int height = 860, int sheetsUnder = 0) {
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Share
QuillmereWindow {
    id: root
    required property SettingsController settings
    required property ListsController lists
    required property TodoController todos
    required property string listId
    readonly property TodoSharePreviewSheet sheet: share
    readonly property list<FullscreenBottomSheet> under: [under1, under2]
    visible: true
    FullscreenBottomSheet { id: under1; cardOnWideScreen: true }
    FullscreenBottomSheet { id: under2; cardOnWideScreen: true }
    TodoSharePreviewSheet {
        id: share
        todoController: root.todos
        listsController: root.lists
        listId: root.listId
    }
})qml",
                          QUrl(QStringLiteral("qrc:/SharePreviewTest.qml")));
        // Assigning the new window destroys the one from an earlier load.
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(settings.get())},
                                                   {QStringLiteral("lists"), QVariant::fromValue(lists.get())},
                                                   {QStringLiteral("todos"), QVariant::fromValue(todos.get())},
                                                   {QStringLiteral("listId"), list}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->resize(width, height);
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        // Owned by the window, so this pointer is valid only until the window is reset; the next
        // load sets it again.
        sheet = window->property("sheet").value<QObject *>();
        // The QML above declares two sheets for this list, so sheetsUnder may be at most 2.
        const QQmlListReference under(window.get(), "under");
        for (int i = 0; i < sheetsUnder; ++i) {
            QObject *below = under.at(i);
            QMetaObject::invokeMethod(below, "open");
            // Waiting for each sheet before opening the next keeps their order fixed, with the
            // share preview opened last.
            ASSERT_TRUE(waitUntil([&] { return below->property("opened").toBool(); }));
        }
        QMetaObject::invokeMethod(sheet, "open");
        // Nothing here checks that the share sheet reports itself opened; a test that depends on
        // it waits for that itself.
        settle(350);
    }
    void addTodos(int count, int completedEvery) {
        for (int i = 1; i <= count; ++i) {
            TodoDraft draft;
            draft.title =
                i % 4 == 1 ? QStringLiteral("Pick up the dry cleaning and drop the parcel at the post office %1").arg(i)
                           : QStringLiteral("Errand %1").arg(i);
            draft.categoryId = list;
            if (i % 5 == 0)
                draft.subtasks = {{QString(), QStringLiteral("Bring the receipt"), false},
                                  {QString(), QStringLiteral("Ask about Sunday hours"), true}};
            const auto todo = todos->create(draft);
            // A failed ASSERT leaves only this helper; the calling test goes on.
            ASSERT_TRUE(todo) << todos->lastErrorKeyText().toStdString();
            // Zero completes none, and testing it first also avoids a division by zero.
            if (completedEvery > 0 && i % completedEvery == 0) todos->toggleCompleted(*todo);
        }
    }
    QQuickItem *item(const QString &name) { return findItem(window->contentItem(), name); }
    QObject *preview() { return sheet->property("preview").value<QObject *>(); }
    // The image Save writes, beside the screenshots.
    void savePoster(const QString &dir, const QString &name) {
        // Takes the PNG bytes from the view model and not from a grab of the window, so the
        // window's size does not crop the file.
        auto *vm = qobject_cast<SharePreviewViewModel *>(preview());
        ASSERT_TRUE(vm);
        const std::optional<QByteArray> png = vm->capturePngBytes();
        ASSERT_TRUE(png);
        QFile file(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*png);
    }

    // Built from local fields, so it is ten in the morning in whatever time zone the test runs.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2026, 3, 14, 10));
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    QString list;
    QQmlEngine engine;
    // Declared after the engine and the controllers, so it is destroyed before them.
    std::unique_ptr<QQuickWindow> window;
    QObject *sheet = nullptr;
    QStringList warnings;
};

}  // namespace

// A list's share starts without its completed todos; the chips change the poster at once.
TEST_F(SharePreviewQml, ChipsRebuildThePoster) {
    addTodos(30, 3);
    load();
    QQuickItem *poster = item(QStringLiteral("share-poster"));
    ASSERT_TRUE(poster);
    // Every third of the 30 is completed, which leaves 20.
    EXPECT_EQ(preview()->property("totalCount").toInt(), 20);
    EXPECT_EQ(preview()->property("overflowNote").toString(), QString());
    const qreal withSubtasks = poster->implicitHeight();
    qml_screen::clickCentre(window.get(), item(QStringLiteral("share-preview-include-subtasks")));
    EXPECT_FALSE(preview()->property("includeSubtasks").toBool());
    EXPECT_LT(poster->implicitHeight(), withSubtasks);
    qml_screen::clickCentre(window.get(), item(QStringLiteral("share-preview-include-completed")));
    EXPECT_EQ(preview()->property("totalCount").toInt(), 30);
    // All 30 now count, and the poster lists 25 of them.
    EXPECT_EQ(preview()->property("overflowNote").toString(), QStringLiteral("… and 5 more items"));
}

// A poster taller than the sheet scrolls with the mouse wheel over it, also where the preview
// opens over other sheets (the daily report's, over the calendar).
TEST_F(SharePreviewQml, WheelScrollsThePreview) {
    // Added once for all three rounds, because the controller outlives each window.
    addTodos(30, 0);
    for (const int sheetsUnder : {0, 1, 2}) {
        SCOPED_TRACE(sheetsUnder);
        load(1000, 600, sheetsUnder);
        QQuickItem *scroller = item(QStringLiteral("share-preview-scroll"));
        ASSERT_TRUE(scroller);
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
        // The window is only 600 high to make the poster overflow; without overflow the wheel
        // would have nothing to move.
        ASSERT_GT(scroller->property("contentHeight").toReal(), scroller->height());
        // The wheel event needs the same point twice, in window and in screen coordinates.
        const QPointF at = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
        const QPoint global = window->mapToGlobal(at.toPoint());
        for (int i = 0; i < 3; ++i) {
            // An angle delta of 120 is one notch of a common mouse wheel, and negative means down,
            // so the loop turns it three notches.
            QWheelEvent wheel(at, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            // Sent to the window and not to the scroller, so Qt Quick picks the receiver under the
            // pointer. That is what shows whether a sheet below takes the wheel instead.
            QCoreApplication::sendEvent(window.get(), &wheel);
        }
        EXPECT_TRUE(waitUntil([&] { return scroller->property("contentY").toReal() > 40; }))
            << scroller->property("contentY").toReal();
        window.reset();
    }
}

//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_also_run_disabled_tests --gtest_filter='SharePreviewQml.Screenshots'
TEST_F(SharePreviewQml, DISABLED_Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    load();
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "share-preview-empty-en"));
    savePoster(dir, "share-poster-empty-en");
    addTodos(30, 3);
    qml_screen::clickCentre(window.get(), item(QStringLiteral("share-preview-include-completed")));
    for (const bool dark : {false, true}) {
        settings->setColorSchemeId(dark ? AppColorSchemeId::night : AppColorSchemeId::xilan);
        // The theme is a shared object and is handed the new palette explicitly after the scheme
        // changes.
        AppTheme::instance()->setPalette(settings->palette(), false);
        for (const bool chinese : {false, true}) {
            LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                    : AppLocalizations::english());
            // Gives names such as dark-zh, so the four combinations do not overwrite each other's
            // files.
            const QString suffix = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", chinese ? "zh" : "en");
            // Undoes the narrow size left by the previous round.
            window->resize(1000, 860);
            EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "share-preview-overflow-" + suffix));
            savePoster(dir, "share-poster-overflow-" + suffix);
            window->resize(380, 760);
            EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "share-preview-narrow-" + suffix));
        }
    }
}
