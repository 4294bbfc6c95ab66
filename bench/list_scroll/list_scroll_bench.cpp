// Scrolling the list page through the largest list of a heavy user's 10,000 todos (about 1,200;
// bench/heavy_store.h), frame by frame, on the English user's store and on the Chinese user's (the
// app in each one's language), against a bare ListView of plain rows of the same height showing the
// same titles, taking turns over several rounds in the same run; then the UI-thread time of
// completing a todo in that list. Run under Xvfb (bench/list_scroll_bench.sh). Prints, per store,
// the medians over the rounds, the ratios, and the goal: the p95 frame within x1.15 the bare
// ListView's. HEAVY_STORE=english or chinese runs one store.
// With an argument ("page" or "bare") it only scrolls that view by 200 steps of 24 px, each step's
// UI-thread work (the polish that builds, reuses and lays out rows) inside countedScroll, for
// instruction counts under callgrind (--toggle-collect='*countedScroll*').
#include "../frames/frame_timing.h"
#include "../heavy_store.h"
#include "app/scene_graph_settings.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "domain/todo/todo.h"
#include "core/app_theme.h"
#include "data/local/preference_store.h"
#include "features/todos/lists/todo_detail_list_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQuickControls2/QQuickStyle>
#include <cstdio>
#include <functional>

using namespace frame_timing;

namespace {

// Runs `work` under a name of its own, for callgrind's --toggle-collect='*countedScroll*'.
Q_NEVER_INLINE void countedScroll(const std::function<void()> &work) { work(); }

// Scrolls `view` down by `step` `count` times, each followed by the polish pass a frame runs.
void scrollSteps(QQuickWindow *window, QQuickItem *view, int count, double step) {
    for (int i = 0; i < count; ++i) {
        view->setProperty("contentY", view->property("contentY").toDouble() + step);
        polishAll(window->contentItem());
    }
}

// Scrolls the store's largest list, or with `only` ("page" or "bare") counts that view's scrolling.
int scrollStore(heavy::Store store, const QByteArray &only) {
    const bool chinese = store == heavy::Store::chinese;
    LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese() : AppLocalizations::english());
    const int frames = 300, rounds = 5;

    SettingsController settings(PreferenceStore::inMemory());
    ListsController lists(PreferenceStore::inMemory());
    lists.replaceCategoriesForAccountSwitch(heavy::makeLists(store));
    const QString largest = heavy::listId(heavy::kLargestList);
    AppTheme::instance()->setPalette(settings.palette(), false);
    TodoController todos;
    todos.restore(heavy::makeTodos(10000, todos.now(), store));
    // The list's open todos, to complete, and every title it shows, for the bare rows.
    QStringList open, titles;
    for (const Todo &t : todos.todos()) {
        if (t.categoryId != largest && !t.categoryIds.contains(largest)) continue;
        titles.append(t.title);
        if (t.status != TodoStatus::completed) open.append(t.id);
    }
    if (open.size() < 60) return 1;

    // The controller alone, without a screen following it.
    QList<double> bareCompleting;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        todos.toggleCompleted(open.at(i));
        bareCompleting.append(timer.nsecsElapsed() / 1e6);
    }
    const Frames controllerOnly = summarise(bareCompleting);

    // The page's row model following the controller, without a view.
    QList<double> modelCompleting;
    {
        TodoDetailListModel rows;
        rows.setSettings(&settings);
        rows.setLists(&lists);
        rows.setTodos(&todos);
        rows.setTarget("cat:" + largest);
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            todos.toggleCompleted(open.at(20 + i));
            modelCompleting.append(timer.nsecsElapsed() / 1e6);
        }
    }
    const Frames modelOnly = summarise(modelCompleting);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));

    auto bare = makeWindow(engine, R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    required property var titles
    width: 500; height: 800; visible: true
    ListView {
        objectName: "bare-list"
        anchors.fill: parent
        model: titles
        delegate: Rectangle {
            required property string modelData
            width: ListView.view.width; height: 72; radius: 12
            color: AppTheme.cardColor
            Label { x: 50; y: 16; width: parent.width - 60; elide: Text.ElideRight; text: parent.modelData }
        }
    }
})qml",
                           {{"titles", titles}});
    if (!bare) return 1;
    QQuickItem *bareList = findItem(bare->contentItem(), "bare-list");

    auto page = makeWindow(engine, R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Lists
QuillmereWindow {
    id: root
    required property SettingsController settings
    required property ListsController lists
    required property TodoController todos
    required property string target
    width: 500; height: 800; visible: true
    TodoCategoryDetailPage {
        anchors.fill: parent
        settings: root.settings
        lists: root.lists
        todos: root.todos
        target: root.target
    }
})qml",
                           {{"settings", QVariant::fromValue(&settings)},
                            {"lists", QVariant::fromValue(&lists)},
                            {"todos", QVariant::fromValue(&todos)},
                            {"target", "cat:" + largest}});
    if (!page) return 1;
    wait(800);
    QQuickItem *list = findItem(page->contentItem(), "list-detail-list");

    if (!only.isEmpty()) {
        const bool onPage = only == "page";
        QQuickWindow *window = onPage ? page.get() : bare.get();
        QQuickItem *view = onPage ? list : bareList;
        scrollSteps(window, view, 200, 24);  // warms what the first rows built leave cold
        countedScroll([&] { scrollSteps(window, view, 200, 24); });
        return 0;
    }

    // The two take turns, each from the top, so that load from other programs falls on both alike.
    // The render thread's CPU time a frame too, which a loaded machine moves far less.
    QList<double> bareRender, pageRender;
    const auto round = [&](QQuickWindow *window, QQuickItem *view, QList<double> *renderCpu) {
        window->raise();
        view->setProperty("contentY", view->property("originY"));
        wait(300);
        double cpu = 0;
        const Frames summary = summarise(scroll(window, view, frames, 24, &cpu));
        renderCpu->append(cpu);
        return summary;
    };
    QList<Frames> bareRounds, pageRounds;
    for (int i = 0; i < rounds; ++i) {
        bareRounds.append(round(bare.get(), bareList, &bareRender));
        pageRounds.append(round(page.get(), list, &pageRender));
    }
    bare.reset();
    const Frames reference = medianOf(bareRounds);
    const Frames listPage = medianOf(pageRounds);

    // Completing a todo as its card does (the page's row model toggles the row's todo): the
    // controller's change and every model following it, on the UI thread.
    auto *rows = qvariant_cast<TodoDetailListModel *>(list->property("model"));
    if (!rows) return 1;
    QList<double> completing;
    for (int i = 0; i < 20; ++i) {
        const int row = rows->rowOfTodo(open.at(40 + i));  // the card knows its row
        QElapsedTimer timer;
        timer.start();
        rows->toggleCompleted(row);
        completing.append(timer.nsecsElapsed() / 1e6);
        wait(20);
    }
    const Frames complete = summarise(completing);

    std::printf("%s store: %d rounds of %d frames, 24 px a frame, the largest list (%lld of 10,000 todos; medians over "
                "rounds), load %s\n",
                heavy::storeName(store), rounds, frames, static_cast<long long>(titles.size()), qPrintable(loadAverage()));
    std::printf("  bare ListView  median %.2f ms  p95 %.2f ms  worst %.2f ms\n", reference.median, reference.p95,
                reference.worst);
    std::printf("  list page      median %.2f ms  p95 %.2f ms  worst %.2f ms\n", listPage.median, listPage.p95,
                listPage.worst);
    std::printf("  ratio to bare  median x%.2f  p95 x%.2f\n", listPage.median / reference.median,
                listPage.p95 / reference.p95);
    std::printf("  render thread's CPU a frame  bare %.2f ms  list page %.2f ms  x%.2f\n", median(bareRender),
                median(pageRender), median(pageRender) / median(bareRender));
    const double p95Ratio = listPage.p95 / reference.p95;
    std::printf("  goal p95 <= x1.15 the bare ListView's: x%.2f, %s\n", p95Ratio, p95Ratio <= 1.15 ? "met" : "missed");
    // The first completion after the scrolling pays for whatever the page and the heap left cold.
    std::printf("  completing a todo  first %.2f ms  median %.2f ms  worst %.2f ms  (goal < 16 ms: %s)\n",
                completing.first(), complete.median, complete.worst, complete.worst < 16 ? "met" : "missed");
    std::printf(
        "  the controller alone  median %.2f ms; with the row model following a change made elsewhere  median "
        "%.2f ms\n",
        controllerOnly.median, modelOnly.median);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    applySceneGraphSettings();  // as the app draws
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    for (const heavy::Store store : heavy::storesFromEnvironment())
        if (const int status = scrollStore(store, only)) return status;
    return 0;
}
