// Opening the worker log viewer and the execution report on long agent output, on the UI thread,
// against a bare page of the same window size measured in the same run. Two cases: a session of
// 10 rounds of about 20 KB of markdown each, and one unrecognised 2 MB log (plain lines that are no
// agent events). The viewer reads real log files from a workspace; its UI work is timed from the
// moment the rounds arrive (the model reset) through the polish of every item, as the first frame
// after it would; the report from handing it the todo's runs. The scene graph's sync and render are
// left out (see bench/home_page). Later frames are polished too and the longest is printed: nothing
// may be deferred into a freeze. For comparison it also times, once, a rounds list that lays every
// round's whole text out at once, as the viewer did before (10 rounds only: 2 MB takes minutes). Run under Xvfb (bench/log_views_bench.sh).
#include "../frames/frame_timing.h"
#include "app/scene_graph_settings.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "core/markdown_pieces.h"
#include "data/local/preference_store.h"
#include "features/todos/supervisor/tobbin_execution_report_view_model.h"
#include "features/todos/workers/tobbin_worker_log_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlIncubationController>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>
#include <utility>

namespace {

constexpr int kRuns = 3;

using namespace frame_timing;

void polishWindow(QQuickWindow *window) { polishAll(window->contentItem()); }

template <typename Done>
bool waitUntil(Done done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QString jsonString(const QString &text) {
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == u'"') out += QStringLiteral("\\\"");
        else if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else out += c;
    }
    return out;
}

// About `bytes` of an agent's markdown answer: headings, paragraphs in both languages, lists and code.
QString agentAnswer(int seed, int bytes) {
    QString out;
    for (int part = 0; out.toUtf8().size() < bytes; ++part) {
        out += QStringLiteral("## Step %1.%2\n\n").arg(seed).arg(part);
        out += QStringLiteral("The importer now **streams** the file instead of reading it whole, so a large export no "
                              "longer runs out of memory; each record is checked as it arrives (`reader.next()`).\n"
                              "导入器现在逐条读取文件，不再一次读入整个文件；每条记录到达时就会校验。\n\n");
        out += QStringLiteral("- `importer.cpp`: a reader over the file, one record at a time\n"
                              "- `validator.cpp`: the same rules, applied per record\n"
                              "- 为截断的文件和日期错误的记录补了测试\n\n");
        out += QStringLiteral("1. Run `scripts/test` to check the suite.\n2. Try the sample in `samples/`.\n\n");
        out += QStringLiteral("```cpp\nfor (auto record : reader)\n    validate(record);\n```\n\n");
    }
    return out;
}

// Plain output lines that no agent wrote as events: the viewer shows such a log as it is.
QByteArray unrecognisedLog(int bytes) {
    QByteArray out;
    out.reserve(bytes + 128);
    for (int i = 0; out.size() < bytes; ++i)
        out += QStringLiteral("[%1] compiling src/module_%2/file_%3.cpp ... ok (%4 ms) 编译完成\n")
                   .arg(i, 6, 10, QLatin1Char('0'))
                   .arg(i % 97)
                   .arg(i % 13)
                   .arg(i % 500)
                   .toUtf8();
    return out;
}

void writeLog(const QString &workspace, const QString &session, const QString &name, const QByteArray &content,
              const QDateTime &modified) {
    const QString mailbox =
        TobbinSessionMailbox::workspaceRoot(workspace) +
        (session.isEmpty() ? QString() : "/sessions/" + TobbinSessionMailbox::encodeSessionSegment(session));
    const QString path = mailbox + "/logs/" + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(content);
    file.close();
    if (file.open(QIODevice::ReadWrite)) file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QByteArray codexLog(const QString &prompt, const QString &answer) {
    return (R"({"type":"prompt","title":"t","content":")" + jsonString(prompt) +
            R"(","agent_provider":"codex"})"
            "\n"
            R"({"type":"item.completed","item":{"type":"agent_message","text":")" +
            jsonString(answer) + "\"}}\n")
        .toUtf8();
}

std::unique_ptr<QQuickWindow> makeWindow(QQmlEngine &engine, const char *qml, const QVariantMap &properties) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/LogViewsBench.qml")));
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties)));
    if (!window) std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    // As the app's engine does: what is built asynchronously is built in the window's spare time.
    // The controller leaves the engine with its window.
    if (window && !engine.incubationController()) engine.setIncubationController(window->incubationController());
    return window;
}

// The reference: the same window size filled with rounds of plain text, a screenful of it unfolded.
const char *kBarePage = R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    id: root
    required property int rounds
    required property string screenful
    width: 1100; height: 760
    ListView {
        anchors.fill: parent
        spacing: 12
        model: rounds
        delegate: Rectangle {
            id: card
            required property int index
            readonly property bool last: index === ListView.view.count - 1
            width: ListView.view.width - 32; x: 16
            height: 44 + (last ? body.implicitHeight + 14 : 0)
            radius: 12
            color: AppTheme.cardBackground
            border.width: 1
            Label { x: 40; y: 12; text: "Round " + (card.index + 1) }
            Text {
                id: body
                visible: card.last
                x: 14; y: 44; width: card.width - 28
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: card.last ? root.screenful : ""
            }
        }
    }
})qml";

const char *kViewer = R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Workers
QuillmereWindow {
    required property TobbinWorkersController workers
    width: 1100; height: 760
    TobbinWorkerLogViewer {
        objectName: "viewer"
        workersController: workers
    }
})qml";

const char *kReport = R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Supervisor
QuillmereWindow {
    required property SettingsController settings
    required property TodoController todos
    width: 1100; height: 760
    TobbinExecutionReportSheet {
        objectName: "report"
        todoController: todos
        settingsController: settings
    }
})qml";

// What the rounds pane did before its texts were built lazily, for comparison in the same run: every
// round's whole text laid out at once, the folded ones hidden.
const char *kEveryTextAtOnce = R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    required property var texts
    width: 1100; height: 760
    ListView {
        anchors.fill: parent
        spacing: 12
        model: texts
        delegate: Rectangle {
            id: card
            required property int index
            required property string modelData
            readonly property bool last: index === ListView.view.count - 1
            width: ListView.view.width - 32; x: 16
            height: 44 + (last ? body.implicitHeight + 14 : 0)
            radius: 12
            clip: true
            color: AppTheme.cardBackground
            border.width: 1
            Label { x: 40; y: 12; text: "Round " + (card.index + 1) }
            ReadableMarkdownText {
                id: body
                visible: card.last
                x: 14; y: 44; width: card.width - 28
                text: card.modelData
                baseSize: 15
                lineHeight: 1.5
            }
        }
    }
})qml";

// Long texts are built in pieces over the frames after the first (asynchronous incubation): every
// one of those frames is timed until nothing is left to build, and counts as a later frame.
double framesUntilBuilt(QQmlEngine &engine, QQuickWindow *window) {
    double longest = 0;
    QElapsedTimer deadline;
    deadline.start();
    QQmlIncubationController *incubation = engine.incubationController();
    while (incubation && incubation->incubatingObjectCount() > 0 && deadline.elapsed() < 60000) {
        QElapsedTimer frame;
        frame.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        polishWindow(window);
        longest = std::max(longest, elapsedMs(frame));
    }
    return longest;
}

// Waits while `busy()` for work done off the UI thread whose result resets `model`. Returns the
// frame the result arrives in (timed from the reset) and the longest frame while waiting.
template <typename Busy>
std::pair<double, double> offThreadFill(QQuickWindow *window, QAbstractItemModel *model, Busy busy) {
    double later = 0;
    QElapsedTimer arrival;
    const auto connection = QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&] { arrival.start(); });
    QElapsedTimer deadline;
    deadline.start();
    while (busy() && deadline.elapsed() < 60000) {
        QElapsedTimer frame;
        frame.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!busy()) break;
        polishWindow(window);
        later = std::max(later, elapsedMs(frame));
    }
    QObject::disconnect(connection);
    polishWindow(window);
    return {elapsedMs(arrival), later};
}

struct Times {
    double first = 0, later = 0;
    // The frame that shows what was read off the UI thread; 0 when all of it came at once.
    double fill = 0;
};

Times barePage(QQmlEngine &engine, int rounds, const QString &screenful) {
    QElapsedTimer timer;
    timer.start();
    auto window = makeWindow(engine, kBarePage, {{"rounds", rounds}, {"screenful", screenful}});
    if (!window) return {};
    polishWindow(window.get());
    const double first = elapsedMs(timer);
    return {first, longestLaterFrame(window.get())};
}

Times everyTextAtOnce(QQmlEngine &engine, const QStringList &texts) {
    QElapsedTimer timer;
    timer.start();
    auto window = makeWindow(engine, kEveryTextAtOnce, {{"texts", texts}});
    if (!window) return {};
    polishWindow(window.get());
    const double first = elapsedMs(timer);
    return {first, longestLaterFrame(window.get())};
}

// The viewer opened on the workspace's one session, timed from the rounds' arrival.
Times viewerOpen(QQmlEngine &engine, TobbinWorkersController &workers, Times *showAll = nullptr) {
    auto window = makeWindow(engine, kViewer, {{"workers", QVariant::fromValue(&workers)}});
    if (!window) return {};
    QObject *viewer = window->findChild<QObject *>(QStringLiteral("viewer"));
    auto *logs = viewer->property("logs").value<TobbinWorkerLogViewModel *>();
    QElapsedTimer timer;
    QObject::connect(logs->rounds(), &QAbstractItemModel::modelAboutToBeReset, [&] {
        if (logs->rounds()->count() == 0) timer.start();
    });
    bool ok = false;
    QMetaObject::invokeMethod(viewer, "openWorker", Q_RETURN_ARG(bool, ok), Q_ARG(QString, "w1"));
    if (!ok || !waitUntil([&] { return logs->detailState() == QLatin1String("rounds") && !logs->loadingRounds(); })) {
        std::fprintf(stderr, "the viewer showed no rounds\n");
        return {};
    }
    polishWindow(window.get());
    const double first = elapsedMs(timer);
    const double building = framesUntilBuilt(engine, window.get());
    Times out{first, std::max(building, longestLaterFrame(window.get()))};
    // "Show all" on the newest round, timed from the tap through its frame; the pieces are built
    // as they scroll in.
    if (showAll) {
        QQuickItem *button = findItem(window->contentItem(), QStringLiteral("markdownShowAll"));
        if (!button || !button->isVisible()) {
            std::fprintf(stderr, "no long text to show whole\n");
            return out;
        }
        QElapsedTimer tap;
        tap.start();
        QMetaObject::invokeMethod(button, "clicked");
        polishWindow(window.get());
        const double tapped = elapsedMs(tap);
        // A long text is cut off the UI thread: its pieces arrive in a later frame, timed from their
        // arrival; every frame while it is cut counts as a later one.
        // The model sits beside the button, in the text's own column.
        auto *cut = button->parentItem() ? button->parentItem()->findChild<MarkdownPieceModel *>() : nullptr;
        if (!cut) std::fprintf(stderr, "no pieces behind \"Show all\"\n");
        double fill = 0, later = 0;
        if (cut && cut->cutting())
            std::tie(fill, later) = offThreadFill(window.get(), cut, [&] { return cut->cutting(); });
        later = std::max(later, framesUntilBuilt(engine, window.get()));
        *showAll = {tapped, std::max(later, longestLaterFrame(window.get())), fill};
    }
    return out;
}

// The report sheet opened on runs of these texts, timed from handing it the runs.
Times reportOpen(QQmlEngine &engine, SettingsController &settings, TodoController &todos, const QStringList &texts) {
    auto window = makeWindow(engine, kReport,
                             {{"settings", QVariant::fromValue(&settings)}, {"todos", QVariant::fromValue(&todos)}});
    if (!window) return {};
    QObject *sheet = window->findChild<QObject *>(QStringLiteral("report"));
    auto *report = sheet->property("report").value<TobbinExecutionReportViewModel *>();
    TobbinExecutionReportViewModel::Inputs inputs;
    for (int i = 0; i < texts.size(); ++i) {
        TobbinExecutionRun run;
        run.conversationId = QStringLiteral("c%1").arg(i);
        run.sessionId = QStringLiteral("019a3c4d-77aa");
        run.status = QStringLiteral("completed");
        run.summary = texts.at(i);
        run.finishedAt = Instant::fromUtcFields(2026, 12, 14, 9, i);
        inputs.runs.prepend(run);
    }
    QElapsedTimer timer;
    timer.start();
    report->open(inputs);
    QMetaObject::invokeMethod(sheet, "open");
    polishWindow(window.get());
    const double first = elapsedMs(timer);
    // The groups read off the UI thread arrive in a later frame, timed from their arrival; every
    // frame while they are read counts as a later one.
    double fill = 0, later = 0;
    if (report->building())
        std::tie(fill, later) = offThreadFill(window.get(), report->groups(), [&] { return report->building(); });
    later = std::max(later, framesUntilBuilt(engine, window.get()));
    return {first, std::max(later, longestLaterFrame(window.get())), fill};
}

void line(const char *name, const QList<Times> &runs, double reference) {
    QList<double> first, later, fill;
    for (const Times &t : runs) first.append(t.first), later.append(t.later), fill.append(t.fill);
    std::printf("%-34s first frame %8.2f ms (x%6.2f bare)  longest later frame %7.2f ms", name, median(first),
                median(first) / reference, median(later));
    if (median(fill) > 0) std::printf("  filled in %7.2f ms (x%6.2f bare)", median(fill), median(fill) / reference);
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    applySceneGraphSettings();  // as the app draws
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());

    QTemporaryDir tenDir, bigDir;
    const QString tenWs = tenDir.path() + "/workspace", bigWs = bigDir.path() + "/workspace";
    QStringList answers;
    for (int i = 0; i < 10; ++i) {
        answers.append(agentAnswer(i, 20000));
        writeLog(tenWs, "019a3c4d-77aa", QStringLiteral("41-%1.log").arg(i + 1),
                 codexLog(QStringLiteral("Stream the importer, step %1").arg(i + 1), answers.last()),
                 QDateTime(QDate(2026, 12, 14), QTime(9, i)));
    }
    const QByteArray big = unrecognisedLog(2 * 1024 * 1024);
    writeLog(bigWs, "", "70.log", big, QDateTime(QDate(2026, 12, 14), QTime(10, 0)));

    auto workersFor = [](const QString &workspace) {
        auto workers = std::make_unique<TobbinWorkersController>(PreferenceStore::inMemory());
        TobbinWorker worker;
        worker.id = "w1";
        worker.name = "Site builder";
        worker.agentProvider = TobbinAgentProvider::codex;
        worker.workspacePath = workspace;
        workers->replaceTobbinWorkers({worker});
        return workers;
    };
    auto tenWorkers = workersFor(tenWs), bigWorkers = workersFor(bigWs);
    SettingsController settings(PreferenceStore::inMemory());
    AppTheme::instance()->setPalette(settings.palette(), false);
    TodoController todos;

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    const QString screenful = answers.first().left(3000);
    const QStringList bigRun{QString::fromUtf8(big)};

    QList<Times> bareTen, bareOne, viewerTen, viewerBig, reportTen, reportBig, showAllBig;
    // Alternating, so that every case sees the same machine; the first round warms caches.
    for (int run = 0; run <= kRuns; ++run) {
        const Times a = barePage(engine, 10, screenful);
        const Times b = viewerOpen(engine, *tenWorkers);
        const Times c = reportOpen(engine, settings, todos, answers);
        const Times d = barePage(engine, 1, screenful);
        Times g;
        const Times e = viewerOpen(engine, *bigWorkers, &g);
        const Times f = reportOpen(engine, settings, todos, bigRun);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        wait(10);
        if (run == 0) continue;
        bareTen.append(a), viewerTen.append(b), reportTen.append(c);
        bareOne.append(d), viewerBig.append(e), reportBig.append(f), showAllBig.append(g);
    }
    const auto firstOf = [](const QList<Times> &runs) {
        QList<double> v;
        for (const Times &t : runs) v.append(t.first);
        return median(v);
    };
    // Once, and only for the 10 rounds: the 2 MB text laid out at once takes minutes.
    const Times oldTen = everyTextAtOnce(engine, answers);
    std::printf("opening long agent output, UI thread, median of %d\n", kRuns);
    line("bare page, 10 rounds", bareTen, firstOf(bareTen));
    line("log viewer, 10 rounds of 20 KB", viewerTen, firstOf(bareTen));
    line("report, 10 runs of 20 KB", reportTen, firstOf(bareTen));
    line("every text at once, 10 rounds", {oldTen}, firstOf(bareTen));
    line("bare page, 1 round", bareOne, firstOf(bareOne));
    line("log viewer, unrecognised 2 MB", viewerBig, firstOf(bareOne));
    line("  then \"Show all\" on it", showAllBig, firstOf(bareOne));
    line("report, unrecognised 2 MB", reportBig, firstOf(bareOne));
    const auto goal = [&](const QList<Times> &runs) {
        QList<double> later, fill;
        for (const Times &t : runs) later.append(t.later), fill.append(t.fill);
        return firstOf(runs) <= 16.7 && median(later) <= 16.7 && median(fill) <= 16.7 ? "met" : "missed";
    };
    std::printf("goal within one frame (16.7 ms), first and later: viewer %s / %s, report %s / %s\n", goal(viewerTen),
                goal(viewerBig), goal(reportTen), goal(reportBig));
    return 0;
}
