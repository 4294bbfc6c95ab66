// Opening a view over a heavy user's todos (10,000 in 100 lists, one of them about 1,200 long):
// first the largest list, opened as a user opens it, in the app's own window (the root over a
// seeded store, the home page alive beside the list's pane at 1400 x 900); then Recently updated
// and the daily report sheet, each in a window of its own. Each opening is timed on the UI thread
// from the call through the polish of every item, as the first frame after it would, against one
// frame (16.7 ms) and against a bare page of 100 plain rows built in the same window, the two
// taking turns and every round counted, the first (cold) one too. The scene graph's sync and render
// are left out (see bench/home_page); the longest of the next frames' UI work is printed too, so
// nothing is deferred into a stall. Run under Xvfb (bench/view_open_bench.sh).
#include "../frames/frame_timing.h"
#include "../heavy_store.h"
#include "../quiet_notifications.h"
#include "app/qml_engine_setup.h"
#include "app/quillmere_app_state.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "application/state/todo_list_filter.h"
#include "core/app_theme.h"
#include "data/local/onboarding_local_store.h"
#include "data/local/preference_store.h"
#include "data/local/todo_local_store.h"
#include "data/platform/app_storefront_country.h"
#include "data/platform/device_preferred_languages.h"
#include "domain/todo/todo_list_target.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QEventLoop>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtQml/QQmlApplicationEngine>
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

// Rounds of each case; RUNS=n changes it (two are enough under callgrind: the cold one and a warm one).
int runs() {
    const int n = qEnvironmentVariableIntValue("RUNS");
    return n > 0 ? n : 7;
}
constexpr double kFrameMs = 16.7;

using namespace frame_timing;

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

struct Times {
    double first = 0, later = 0;
};

// Runs `work` under a name of its own, for callgrind's --toggle-collect='*countedOpening*'; the
// first opening of the list in the app's window runs under countedOpeningCold, so that the two
// show apart (callgrind_annotate --inclusive=yes).
Q_NEVER_INLINE void countedOpening(const std::function<void()> &work) { work(); }
Q_NEVER_INLINE void countedOpeningCold(const std::function<void()> &work) { work(); }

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
    std::printf("%-40s UI work %7.2f ms (x%5.2f frame, x%5.2f bare)  cold %7.2f ms  longest later frame %6.2f ms  %s\n",
                name, f, f / kFrameMs, bare > 0 ? f / bare : 0, runs.isEmpty() ? 0.0 : runs.first().first, l,
                f <= kFrameMs && l <= kFrameMs ? "met" : "missed");
}

double medianFirst(const QList<Times> &runs) {
    QList<double> first;
    for (const Times &t : runs) first.append(t.first);
    return median(first);
}

// The root's services for a desktop with no server, no notices shown and an English device.
class EnglishDesktop final : public DevicePreferredLanguages {
public:
    QCoro::Task<QStringList> read() const override { co_return QStringList{QStringLiteral("en-US")}; }
};
class NoStore final : public AppStorefrontCountry {
public:
    QCoro::Task<std::optional<QString>> readCode() const override { co_return std::nullopt; }
};

bool waitFor(const std::function<bool()> &done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop until a turn of it takes no real time: what the start left to do is done.
void settleLoop() {
    for (int quiet = 0; quiet < 20;) {
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        quiet = timer.nsecsElapsed() < 2'000'000 ? quiet + 1 : 0;
        wait(5);
    }
}

// The largest list a user can open without a passcode: the one whose page shows the most todos.
QString largestList(TodoController &todos, const ListsController &lists, qsizetype *size) {
    QString best;
    *size = 0;
    for (const TodoCategory &list : lists.categories()) {
        if (list.isPrivate()) continue;
        const TodoController::Views views = todos.viewsOf(todoListFilter(TodoListTarget::category(list.id), {}, {}));
        if (views.open.size() + views.completed.size() > *size) {
            *size = views.open.size() + views.completed.size();
            best = list.id;
        }
    }
    return best;
}

// Opening the largest list in the app's window, and a bare page of 100 rows built over the home page
// in the same window, taking turns; every round counted.
int appWindowRounds(int count) {
    auto prefs = PreferenceStore::inMemory();
    const Instant now = Clock::system()->now();
    const QList<TodoCategory> seededLists = heavy::makeLists();
    prefs->setString(ListsController::Keys::todoCategories, QString::fromUtf8(encodeTodoCategoryList(seededLists)));
    prefs->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList(heavy::makeTodos(count, now))));
    prefs->setBool(OnboardingLocalStore::kCompletedKey, true);
    AppRootServices services;
    services.preferences = prefs;
    services.notifications = std::make_shared<bench::QuietNotifications>();
    services.backendConfig = [](AccountRegion) { return SyncBackendConfig{}; };
    services.preferredLanguages = std::make_shared<EnglishDesktop>();
    services.storefront = std::make_shared<NoStore>();
    services.coldArchiveDirectory = QDir::tempPath() + QStringLiteral("/quillmere-view-open-bench");
    auto root = std::make_unique<QuillmereAppState>(services);
    QuillmereAppState::setInstance(root.get());
    if (!waitFor([&] { return root->backendsReadyOnce() && root->todoController()->todoCount() == count; })) {
        std::fprintf(stderr, "the root did not load the store\n");
        return 1;
    }
    qsizetype size = 0;
    const QString largest = largestList(*root->todoController(), *root->listsController(), &size);
    // Another list to leave the largest one for between rounds (not timed).
    const QString other = heavy::listId(0) == largest ? heavy::listId(2) : heavy::listId(0);

    int status = 0;
    {
        QQmlApplicationEngine engine;
        prepareQmlEngine(engine);  // as the app does
        engine.load(QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")));
        auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QQuickItem *home = nullptr;
        if (window) {
            window->resize(1400, 900);
            window->show();
            // The list page's component is made after the first frame, as in the app.
            waitFor([&] {
                auto *stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
                home = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
                return home && home->objectName() == QStringLiteral("homePage") && window->isExposed() &&
                       home->property("listDetailPage").value<QObject *>() != nullptr;
            });
        }
        if (!home) {
            std::fprintf(stderr, "the window showed no home page\n");
            return 1;
        }
        settleLoop();
        QQmlComponent bare(&engine);
        bare.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
ListView {
    width: 900; height: 800
    model: 100
    delegate: Rectangle {
        required property int index
        width: ListView.view.width; height: 72; radius: 12
        color: AppTheme.cardColor
        Label { x: 50; y: 16; text: "Todo number " + parent.index }
    }
})qml",
                     QUrl(QStringLiteral("qrc:/ViewOpenBenchBare.qml")));
        const auto open = [&](const QString &target) {
            QMetaObject::invokeMethod(home, "openList", Q_ARG(QString, target));
        };
        const auto pane = [&](const QString &target) {
            return findItem(window->contentItem(), QStringLiteral("todo-list-detail-pane-") + target);
        };
        QList<Times> bareRuns, listRuns;
        QList<double> listShown;  // from the click until the rows show
        for (int run = 0; run < runs(); ++run) {
            {
                QElapsedTimer timer;
                timer.start();
                auto *item = qobject_cast<QQuickItem *>(bare.create());
                if (item) item->setParentItem(window->contentItem());
                polishAll(window->contentItem());
                const double first = elapsedMs(timer);
                bareRuns.append({first, longestLaterFrame(window)});
                delete item;
            }
            settleLoop();
            {
                QElapsedTimer timer;
                timer.start();
                (run == 0 ? countedOpeningCold : countedOpening)([&] {
                    open("cat:" + largest);
                    polishAll(window->contentItem());
                });
                const double first = elapsedMs(timer);
                // The frames after the click until the list shows its rows, each one's UI work
                // timed (what is built over several frames is built in them), then a few more.
                double later = 0;
                const bool shown = waitFor([&] {
                    QElapsedTimer frame;
                    frame.start();
                    QCoreApplication::processEvents();
                    polishAll(window->contentItem());
                    later = std::max(later, elapsedMs(frame));
                    QQuickItem *opened = pane("cat:" + largest);
                    QQuickItem *rows = opened ? findItem(opened, QStringLiteral("list-detail-list")) : nullptr;
                    auto *content = rows ? rows->property("contentItem").value<QQuickItem *>() : nullptr;
                    return content && !content->childItems().isEmpty();
                });
                if (!shown) {
                    std::fprintf(stderr, "the list did not open\n");
                    status = 1;
                    break;
                }
                listShown.append(elapsedMs(timer));
                listRuns.append({first, std::max(later, longestLaterFrame(window))});
            }
            settleLoop();
            open("cat:" + other);  // leaves the list, so the next round opens it afresh
            waitFor([&] { return pane("cat:" + other) != nullptr; });
            settleLoop();
        }
        if (status == 0) {
            std::printf("the app's window at 1400 x 900, %d todos, largest list %lld todos, load %s\n", count,
                        static_cast<long long>(size), qPrintable(loadAverage()));
            const double reference = medianFirst(bareRuns);
            line("bare page, 100 rows (same window)", bareRuns, reference);
            line("opening the largest list", listRuns, reference);
            std::printf("%-40s %7.2f ms from the click (median), %7.2f ms the first time\n", "  its rows shown", median(listShown),
                        listShown.isEmpty() ? 0.0 : listShown.first());
        }
    }
    root->dispose();
    waitFor([] { return false; }, 300);
    root.reset();
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int count = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    // A second argument ("app", "recent", "daily") runs only that part.
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (only.isEmpty() || only == "app") {
        if (const int status = appWindowRounds(count)) return status;
        if (!only.isEmpty()) return 0;
    }

    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    SettingsController settings(PreferenceStore::inMemory());
    AppTheme::instance()->setPalette(settings.palette(), false);
    ListsController lists(PreferenceStore::inMemory());
    lists.replaceCategoriesForAccountSwitch(heavy::makeLists());
    TodoController todos;
    todos.restore(heavy::makeTodos(count, todos.now()));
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
                           {"todos", QVariant::fromValue(&todos)},
                           {"target", QStringLiteral("recentlyUpdated")}};
    const auto nothing = [](QQuickWindow *) {};
    const auto openDaily = [&](QQuickWindow *window) {
        QObject *sheet = window->findChild<QObject *>(QStringLiteral("daily"));
        if (sheet) QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QString, today));
    };
    const QVariantMap dailyProperties{{"lists", QVariant::fromValue(&lists)}, {"todos", QVariant::fromValue(&todos)}};
    if (only == "recent" || only == "daily") {
        // Once after a warming round, for instruction counts under callgrind
        // (--toggle-collect='*countedOpening*').
        const bool recent = only == "recent";
        timeOpen(engine, recent ? kListPage : kDailyReport, recent ? page : dailyProperties,
                 recent ? std::function<void(QQuickWindow *)>(nothing) : openDaily);
        const Times t = timeOpen(engine, recent ? kListPage : kDailyReport, recent ? page : dailyProperties,
                                 recent ? std::function<void(QQuickWindow *)>(nothing) : openDaily, true);
        std::printf("UI work %.2f ms\n", t.first);
        return 0;
    }

    QList<Times> bare, recent, daily;
    // Taking turns, so that every case sees the same machine; every round counted.
    for (int run = 0; run < runs(); ++run) {
        bare.append(timeOpen(engine, kBarePage, {}, nothing));
        recent.append(timeOpen(engine, kListPage, page, nothing));
        daily.append(timeOpen(engine, kDailyReport, dailyProperties, openDaily));
    }
    const double reference = medianFirst(bare);
    std::printf("a window of its own, %d todos, median of %d (goal: within one frame, %.1f ms)%s\n", count, runs(),
                kFrameMs, engine.incubationController() ? "" : ", rows below the fold built at once");
    line("bare page, 100 rows", bare, reference);
    line("list page, recently updated", recent, reference);
    line("daily report, today", daily, reference);
    return 0;
}
