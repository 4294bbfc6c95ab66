// Opening a view over a heavy user's todos (10,000 in 100 lists, one of them about 1,200 long), on
// the two heavy stores of bench/heavy_store.h (an English user's and a Chinese user's, the app in
// each one's language). First in the app's own window (the root over the store, the home page alive
// beside the list's pane at 1400 x 900), from the input event until the window swaps the frame
// that shows the answer (the UI thread's work, the scene graph's sync and the render thread's
// drawing all included), with the UI and render threads' CPU time meanwhile: a click on the
// largest list until its rows show, against a bare page of 100 plain rows put in the same window,
// the two taking turns, the first (cold) time apart from the later (warm) ones; then search
// keystrokes on the global search page until their results show. Then Recently updated and the
// daily report sheet, each in a window of its own, timed on the UI thread from the call through
// the polish of every item, as the first frame after it would, against one frame (16.7 ms) and the
// bare page; the longest of the next frames' UI work is printed too, so nothing is deferred into a
// stall. Run under Xvfb (bench/view_open_bench.sh).
#include "../frames/frame_timing.h"
#include "../heavy_store.h"
#include "../quiet_notifications.h"
#include "app/scene_graph_settings.h"
#include "app/qml_engine_setup.h"
#include "app/quillmere_app_state.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "application/state/todo_list_filter.h"
#include "core/account_region.h"
#include "core/app_page.h"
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
#include <QtCore/QEventLoop>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtGui/QInputMethodEvent>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QTest>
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

struct Times {
    double first = 0, later = 0;
};

// Runs `work` under a name of its own, for callgrind's --toggle-collect='*countedOpening*'; the
// first opening of the list in the app's window runs under countedOpeningCold, so that the two
// show apart (callgrind_annotate --inclusive=yes).
// Each counts its calls, so that the compiler does not fold the three into one.
Q_NEVER_INLINE void countedOpening(const std::function<void()> &work) {
    static volatile int calls = 0;
    calls = calls + 1;
    work();
}
Q_NEVER_INLINE void countedOpeningCold(const std::function<void()> &work) {
    static volatile int calls = 0;
    calls = calls + 2;
    work();
}
// Each search keystroke until its results show, for --toggle-collect='*countedKeystroke*'.
Q_NEVER_INLINE void countedKeystroke(const std::function<void()> &work) {
    static volatile int calls = 0;
    calls = calls + 3;
    work();
}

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

// The root's services for a desktop with no server and no notices shown, its language the store's.
class DesktopLanguage final : public DevicePreferredLanguages {
public:
    explicit DesktopLanguage(QString code) : m_code(std::move(code)) {}
    QCoro::Task<QStringList> read() const override { co_return QStringList{m_code}; }

private:
    QString m_code;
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

// Whether `item` is drawn: it and every item above it visible and not transparent.
bool drawn(const QQuickItem *item) {
    for (; item; item = item->parentItem())
        if (!item->isVisible() || item->opacity() <= 0) return false;
    return true;
}

// Whether the list view named `name` under `from` is drawn with at least one row.
bool showsRows(QQuickItem *from, const QString &name) {
    QQuickItem *view = from ? findItem(from, name) : nullptr;
    auto *content = view ? view->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content || !drawn(view)) return false;
    const QList<QQuickItem *> rows = content->childItems();
    return std::any_of(rows.cbegin(), rows.cend(), [](const QQuickItem *row) { return row->isVisible(); });
}

// The median of each measure over `runs`.
Waited medianOf(const QList<Waited> &runs) {
    QList<double> ms, ui, render, all, frames;
    for (const Waited &w : runs)
        ms.append(w.ms), ui.append(w.uiCpuMs), render.append(w.renderCpuMs), all.append(w.allCpuMs), frames.append(w.frames);
    return {median(ms), median(ui), median(render), median(all), int(median(frames))};
}
Waited worstOf(const QList<Waited> &runs) {
    Waited worst;
    for (const Waited &w : runs) {
        worst.ms = std::max(worst.ms, w.ms);
        worst.uiCpuMs = std::max(worst.uiCpuMs, w.uiCpuMs);
        worst.renderCpuMs = std::max(worst.renderCpuMs, w.renderCpuMs);
        worst.allCpuMs = std::max(worst.allCpuMs, w.allCpuMs);
        worst.frames = std::max(worst.frames, w.frames);
    }
    return worst;
}
void printWaited(const char *name, const Waited &w) {
    std::printf("  %-34s %7.1f ms (%d frames, x%4.2f a frame)  CPU: UI thread %6.1f ms, render thread %6.1f ms, all %6.1f ms\n",
                name, w.ms, w.frames, w.ms / kFrameMs, w.uiCpuMs, w.renderCpuMs, w.allCpuMs);
}

// In the app's window over the store: clicks on the largest list against a bare page of 100 rows
// built in the same window, taking turns, every round counted; then keystrokes on the global
// search page. `opening` and `searching` pick the parts.
int appWindowRounds(int count, heavy::Store store, bool opening, bool searching) {
    const bool chinese = store == heavy::Store::chinese;
    auto prefs = PreferenceStore::inMemory();
    const Instant now = Clock::system()->now();
    prefs->setString(ListsController::Keys::todoCategories, QString::fromUtf8(encodeTodoCategoryList(heavy::makeLists(store))));
    prefs->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList(heavy::makeTodos(count, now, store))));
    prefs->setBool(OnboardingLocalStore::kCompletedKey, true);
    if (chinese) prefs->setString(SettingsController::Keys::language, appLanguageStorageCode(AppLanguage::simplifiedChinese));
    AppRootServices services;
    services.preferences = prefs;
    services.notifications = std::make_shared<bench::QuietNotifications>();
    services.backendConfig = [](AccountRegion) { return SyncBackendConfig{}; };
    services.preferredLanguages = std::make_shared<DesktopLanguage>(chinese ? QStringLiteral("zh-CN") : QStringLiteral("en-US"));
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
        QQuickItem *stack = nullptr;
        if (window) {
            window->resize(1400, 900);
            window->show();
            // The list page's component is made after the first frame, as in the app.
            waitFor([&] {
                stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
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
        settleFrames(window);
        InputToFrame watch(window);
        std::printf("%s store: the app's window at 1400 x 900, %d todos, largest list %lld todos, load %s\n",
                    heavy::storeName(store), count, static_cast<long long>(size), qPrintable(loadAverage()));

        if (opening) {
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
            QQuickItem *detailPane = findItem(window->contentItem(), QStringLiteral("split-detail-pane"));
            const QString paneName = QStringLiteral("todo-list-detail-pane-cat:") + largest;
            QList<Waited> bareRuns, clicks;
            for (int run = 0; run < runs() && status == 0; ++run) {
                QQuickItem *item = nullptr;
                bareRuns.append(watch.measure([&] {
                    item = qobject_cast<QQuickItem *>(bare.create());
                    if (item) item->setParentItem(window->contentItem());
                }));
                delete item;
                settleFrames(window);
                // A click on the list's tile in the lists pane: pressed, then released at once (a
                // slow machine's wait in between could turn it into a press and hold), the release
                // timed until the frame that shows the list's rows.
                QQuickItem *tile = findItem(window->contentItem(), QStringLiteral("list-") + largest);
                if (!tile) {
                    std::fprintf(stderr, "the lists pane shows no tile of the largest list\n");
                    status = 1;
                    break;
                }
                const QPoint at = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
                QTest::mousePress(window, Qt::LeftButton, {}, at);
                const auto click = [&] {
                    return watch.measure([&] { QTest::mouseRelease(window, Qt::LeftButton, {}, at); },
                                         [&] { return showsRows(findItem(detailPane, paneName), QStringLiteral("list-detail-list")); });
                };
                Waited clicked;
                (run == 0 ? countedOpeningCold : countedOpening)([&] { clicked = click(); });
                if (!clicked.shown()) {
                    std::fprintf(stderr, "the list did not show its rows\n");
                    status = 1;
                    break;
                }
                clicks.append(clicked);
                settleFrames(window);
                settleLoop();
                QMetaObject::invokeMethod(home, "openList", Q_ARG(QString, "cat:" + other));  // leaves the list, so the next round opens it afresh
                waitFor([&] { return findItem(detailPane, QStringLiteral("todo-list-detail-pane-cat:") + other) != nullptr; });
                settleFrames(window);
                settleLoop();
            }
            if (status == 0) {
                const Waited reference = medianOf(bareRuns);
                printWaited("bare page, 100 rows (same window)", reference);
                const Waited warm = medianOf(clicks.mid(1));
                printWaited("click on the largest list, cold", clicks.first());
                printWaited("click on the largest list, warm", warm);
                std::printf("  its rows shown x%.2f the bare page's time warm; goal: within two frames (%.1f ms) warm: %s\n",
                            reference.ms > 0 ? warm.ms / reference.ms : 0, 2 * kFrameMs, warm.ms <= 2 * kFrameMs ? "met" : "missed");
            }
        }

        if (searching && status == 0) {
            QMetaObject::invokeMethod(home, "openEntry", Q_ARG(int, AppPage::Search), Q_ARG(QVariant, QVariantMap()));
            QQuickItem *search = nullptr;
            waitFor([&] {
                search = stack->property("currentItem").value<QQuickItem *>();
                return search && search->objectName() == QStringLiteral("todo-global-search-page") &&
                       !stack->property("busy").toBool() && window->activeFocusItem() &&
                       window->activeFocusItem()->objectName() == QStringLiteral("list-search-field");
            });
            QQuickItem *field = window->activeFocusItem();
            if (!field || field->objectName() != QStringLiteral("list-search-field")) {
                std::fprintf(stderr, "the search page did not open with its field focused\n");
                return 1;
            }
            settleFrames(window);
            // A keystroke: what the field holds after it, and how it is typed.
            struct Key {
                QString text;
                std::function<void()> type;
            };
            QList<Key> keys;
            if (chinese) {
                // Committed by an input method, a character at a time, then erased.
                const QStringList query = heavy::chineseQuery(root->todoController()->todos());
                const auto commit = [&](const QString &text) {
                    return [&, text] {
                        QInputMethodEvent event;
                        event.setCommitString(text);
                        QCoreApplication::sendEvent(field, &event);
                    };
                };
                keys = {{query[0], commit(query[0])},
                        {query[0] + query[1], commit(query[1])},
                        {query[0], [&] { QTest::keyClick(window, Qt::Key_Backspace); }},
                        {QString(), [&] { QTest::keyClick(window, Qt::Key_Backspace); }}};
            } else {
                const QString typed = QStringLiteral("report");
                for (int i = 1; i <= typed.size(); ++i)
                    keys.append({typed.left(i), [&, c = typed.at(i - 1)] { QTest::keyClick(window, c.toLatin1()); }});
                for (int i = typed.size() - 1; i >= 0; --i)
                    keys.append({typed.left(i), [&] { QTest::keyClick(window, Qt::Key_Backspace); }});
            }
            QQuickItem *resultsView = findItem(search, QStringLiteral("todo-search-results"));
            QList<Waited> strokes;
            for (int run = 0; run < runs() && status == 0; ++run) {
                for (const Key &key : keys) {
                    // Shown: the field holds the keystroke's text, and the results show rows unless
                    // the search has none to show.
                    Waited w;
                    countedKeystroke([&] {
                        w = watch.measure(key.type, [&] {
                            return field->property("text").toString() == key.text &&
                                   (!resultsView->isVisible() || showsRows(resultsView, resultsView->objectName()));
                        });
                    });
                    if (!w.shown()) {
                        std::fprintf(stderr, "the search did not show \"%s\"\n", qPrintable(key.text));
                        status = 1;
                        break;
                    }
                    strokes.append(w);
                    settleFrames(window, 30);
                }
            }
            if (status == 0) {
                std::printf("  search keystrokes (%lld, %s), until their results show:\n", static_cast<long long>(strokes.size()),
                            chinese ? "characters committed by an input method, then erased" : "\"report\" typed, then erased");
                printWaited("first keystroke (cold)", strokes.first());
                const QList<Waited> warm = strokes.mid(1);
                printWaited("keystroke, median", medianOf(warm));
                const Waited worst = worstOf(warm);
                printWaited("keystroke, worst of each", worst);
                std::printf("  goal: a keystroke within one frame of UI work (%.1f ms): %s (worst %.1f ms)\n", kFrameMs,
                            worst.uiCpuMs <= kFrameMs ? "met" : "missed", worst.uiCpuMs);
            }
        }
    }
    root->dispose();
    waitFor([] { return false; }, 300);
    root.reset();
    return status;
}

// Recently updated and the daily report, each in a window of its own over the store; `only`
// ("recent" or "daily") times that one once after a warming round, for callgrind.
int ownWindowRounds(int count, heavy::Store store, const QByteArray &only) {
    const bool chinese = store == heavy::Store::chinese;
    LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese() : AppLocalizations::english());
    SettingsController settings(PreferenceStore::inMemory());
    AppTheme::instance()->setPalette(settings.palette(), false);
    ListsController lists(PreferenceStore::inMemory());
    lists.replaceCategoriesForAccountSwitch(heavy::makeLists(store));
    TodoController todos;
    todos.restore(heavy::makeTodos(count, todos.now(), store));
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
        std::printf("%s store: UI work %.2f ms\n", heavy::storeName(store), t.first);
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
    std::printf("%s store: a window of its own, %d todos, median of %d (goal: within one frame, %.1f ms)%s, load %s\n",
                heavy::storeName(store), count, runs(), kFrameMs,
                engine.incubationController() ? "" : ", rows below the fold built at once", qPrintable(loadAverage()));
    line("bare page, 100 rows", bare, reference);
    line("list page, recently updated", recent, reference);
    line("daily report, today", daily, reference);
    return 0;
}

}  // namespace

// quillmere_view_open_bench [todos] [part]: the parts are "app" (the list's opening and search in
// the app's window), "open" and "search" (one of the two), "windows" (Recently updated and the
// daily report in windows of their own), "recent" and "daily" (one of those, once, for callgrind);
// all of them without one. HEAVY_STORE=english or chinese runs one store.
int main(int argc, char **argv) {
    applySceneGraphSettings();  // as the app draws
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int count = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    const bool opening = only.isEmpty() || only == "app" || only == "open";
    const bool searching = only.isEmpty() || only == "app" || only == "search";
    for (const heavy::Store store : heavy::storesFromEnvironment()) {
        if (opening || searching)
            if (const int status = appWindowRounds(count, store, opening, searching)) return status;
    }
    if (!(only.isEmpty() || only == "windows" || only == "recent" || only == "daily")) return 0;
    for (const heavy::Store store : heavy::storesFromEnvironment())
        if (const int status = ownWindowRounds(count, store, only)) return status;
    return 0;
}
