// Opening a view over a heavy user's todos (10,000 in 100 lists): the list page on its largest
// list, on Recently updated, and the daily report sheet; each timed on the UI thread from building
// it through the polish of every item, as the first frame after it would, against one frame
// (16.7 ms) and against a bare page of 100 plain rows in the same window, taking turns. The scene
// graph's sync and render are left out (see bench/home_page); the longest of the next frames' UI
// work is printed too, so nothing is deferred into a stall. Run under Xvfb (bench/view_open_bench.sh).
#include "../frames/frame_timing.h"
#include "../heavy_store.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kRuns = 5;
constexpr double kFrameMs = 16.7;

using namespace frame_timing;

struct Times {
    double first = 0, later = 0;
};

// Runs `work` under a name of its own, for callgrind's --toggle-collect='*countedOpening*'.
Q_NEVER_INLINE void countedOpening(const std::function<void()> &work) { work(); }

// Builds the window from `qml`, then runs `open` on it (nothing for a view built open); times
// both and the polish after them. With `counted`, that work runs inside countedOpening.
template <typename Open>
Times timeOpen(QQmlEngine &engine, const char *qml, const QVariantMap &properties, Open open,
               bool counted = false) {
    QElapsedTimer timer;
    timer.start();
    QQmlComponent component(&engine);
    std::unique_ptr<QQuickWindow> window;
    const auto build = [&] {
        component.setData(qml, QUrl(QStringLiteral("qrc:/ViewOpenBench.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties)));
        if (!window) return;
        open(window.get());
        polishAll(window->contentItem());
    };
    if (counted)
        countedOpening(build);
    else
        build();
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return {};
    }
    const double first = elapsedMs(timer);
    const Times out{first, longestLaterFrame(window.get())};
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
}

const char *kBarePage = R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    width: 500; height: 800
    ListView {
        anchors.fill: parent
        model: 100
        delegate: Rectangle {
            required property int index
            width: ListView.view.width; height: 72; radius: 12
            color: AppTheme.cardColor
            Label { x: 50; y: 16; text: "Todo number " + parent.index }
        }
    }
})qml";

const char *kListPage = R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Lists
QuillmereWindow {
    id: root
    required property SettingsController settings
    required property ListsController lists
    required property TodoController todos
    required property string target
    width: 500; height: 800
    TodoCategoryDetailPage {
        anchors.fill: parent
        settings: root.settings
        lists: root.lists
        todos: root.todos
        target: root.target
    }
})qml";

const char *kDailyReport = R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Calendar
QuillmereWindow {
    required property ListsController lists
    required property TodoController todos
    width: 500; height: 800
    TodoDailyReportSheet {
        objectName: "daily"
        todoController: todos
        listsController: lists
    }
})qml";

void line(const char *name, const QList<Times> &runs, double bare) {
    QList<double> first, later;
    for (const Times &t : runs) first.append(t.first), later.append(t.later);
    const double f = median(first), l = median(later);
    std::printf("%-36s UI work %7.2f ms (x%5.2f frame, x%5.2f bare)  longest later frame %6.2f ms  %s\n", name, f,
                f / kFrameMs, bare > 0 ? f / bare : 0, l, f <= kFrameMs && l <= kFrameMs ? "met" : "missed");
}

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    const int count = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;

    SettingsController settings(PreferenceStore::inMemory());
    AppTheme::instance()->setPalette(settings.palette(), false);
    ListsController lists(PreferenceStore::inMemory());
    lists.replaceCategoriesForAccountSwitch(heavy::makeLists());
    TodoController todos;
    todos.restore(heavy::makeTodos(count, todos.now()));
    // The list with the most open todos: the longest list page.
    QHash<QString, int> perList;
    for (const Todo &t : todos.todos())
        if (t.status != TodoStatus::completed) ++perList[t.categoryId];
    QString largest;
    for (auto it = perList.cbegin(); it != perList.cend(); ++it)
        if (largest.isEmpty() || it.value() > perList.value(largest)) largest = it.key();
    const QString today = QDate::currentDate().toString(Qt::ISODate);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // As in the app, whose engine takes its window's incubation controller: what a view builds
    // asynchronously (a list's rows below the fold) is built in the window's spare time after the
    // first frame. QUILLMERE_BENCH_SYNC=1 builds everything in the first frame instead.
    QQuickWindow host;
    if (qEnvironmentVariableIntValue("QUILLMERE_BENCH_SYNC") == 0)
        engine.setIncubationController(host.incubationController());
    const QVariantMap page{{"settings", QVariant::fromValue(&settings)},
                           {"lists", QVariant::fromValue(&lists)},
                           {"todos", QVariant::fromValue(&todos)}};
    const auto pageOn = [&](const QString &target) {
        QVariantMap p = page;
        p.insert("target", target);
        return p;
    };
    const auto nothing = [](QQuickWindow *) {};
    const auto openDaily = [&](QQuickWindow *window) {
        QObject *sheet = window->findChild<QObject *>(QStringLiteral("daily"));
        if (sheet) QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QString, today));
    };

    // A second argument ("bare", "list", "recent", "daily") opens only that case, once after the
    // warming round: for instruction counts under callgrind (--toggle-collect='*countedOpening*').
    if (argc > 2) {
        const QByteArray only = argv[2];
        const auto once = [&](const char *qml, const QVariantMap &properties, auto open) {
            timeOpen(engine, qml, properties, open);
            const Times t = timeOpen(engine, qml, properties, open, true);
            std::printf("UI work %.2f ms\n", t.first);
        };
        if (only == "bare") once(kBarePage, {}, nothing);
        else if (only == "list") once(kListPage, pageOn("cat:" + largest), nothing);
        else if (only == "recent") once(kListPage, pageOn("recentlyUpdated"), nothing);
        else if (only == "daily")
            once(kDailyReport, {{"lists", QVariant::fromValue(&lists)}, {"todos", QVariant::fromValue(&todos)}},
                 openDaily);
        return 0;
    }

    QList<Times> bare, largestList, recent, daily;
    // Taking turns, so that every case sees the same machine; the first round warms caches.
    for (int run = 0; run <= kRuns; ++run) {
        const Times a = timeOpen(engine, kBarePage, {}, nothing);
        const Times b = timeOpen(engine, kListPage, pageOn("cat:" + largest), nothing);
        const Times c = timeOpen(engine, kListPage, pageOn("recentlyUpdated"), nothing);
        const Times d = timeOpen(engine, kDailyReport, {{"lists", QVariant::fromValue(&lists)},
                                                        {"todos", QVariant::fromValue(&todos)}},
                                 openDaily);
        if (run == 0) continue;
        bare.append(a), largestList.append(b), recent.append(c), daily.append(d);
    }
    QList<double> bareFirst;
    for (const Times &t : bare) bareFirst.append(t.first);
    const double reference = median(bareFirst);
    std::printf("opening a view over %d todos, UI thread, median of %d (goal: within one frame, %.1f ms)%s\n", count,
                kRuns, kFrameMs, engine.incubationController() ? "" : ", rows below the fold built at once");
    line("bare page, 100 rows", bare, reference);
    line(qPrintable(QStringLiteral("list page, largest list (%1 open)").arg(perList.value(largest))), largestList,
         reference);
    line("list page, recently updated", recent, reference);
    line("daily report, today", daily, reference);
    return 0;
}
