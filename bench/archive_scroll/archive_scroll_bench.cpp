// Scrolling the cold-archive sheet through a heavy user's 20,000 archived todos (bench/heavy_store.h),
// frame by frame, against a bare ListView of 20,000 plain rows of the same height and spacing in the
// same window size. The two take turns over several rounds so that load from other programs falls on
// both alike. Run under Xvfb (bench/archive_scroll_bench.sh). Prints the medians over the rounds, the
// ratios, and the goal: 95 % of frames within 16.7 ms.
//
// First it prints the resident memory that opening the sheet adds, as the app would see it: the
// archive only counted (as after start-up), the allocator tuned as the app tunes it, and the bare
// window already open so that the QML engine, the style and the fonts are paid for; the sheet opens
// in that window. Goal: at most 20 MB.
#include "../frames/frame_timing.h"
#include "../heavy_store.h"
#include "app/scene_graph_settings.h"
#include "application/state/cold_archive_controller.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "core/allocator_tuning.h"
#include "core/clock.h"
#include "core/app_theme.h"
#include "data/local/cold_archived_todo_store.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQuickControls2/QQuickStyle>
#include <malloc.h>

using namespace frame_timing;

namespace {

constexpr int kRows = 20000;
constexpr int kRounds = 5;
constexpr int kFrames = 300;
constexpr double kStep = 24;

// Resident memory in MB (Linux).
double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Scrolls the list back to the top, lets it settle and answers one round's frames.
Frames round(QQuickWindow *window, QQuickItem *list) {
    list->setProperty("contentY", list->property("originY"));
    wait(300);
    return summarise(scroll(window, list, kFrames, kStep));
}

}  // namespace

int main(int argc, char **argv) {
    tuneAllocatorForLargeDocuments();
    applySceneGraphSettings();  // as the app draws
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());

    SettingsController settings(PreferenceStore::inMemory());
    ListsController lists(PreferenceStore::inMemory());
    lists.replaceCategoriesForAccountSwitch(heavy::makeLists());
    AppTheme::instance()->setPalette(settings.palette(), false);
    QTemporaryDir dir;
    {
        // Written by a controller of its own: the one the sheet reads has only counted the file.
        ColdArchiveController writer(std::make_unique<ColdArchivedTodoStore>(dir.path()));
        QCoro::waitFor(writer.switchOwner(QStringLiteral("guest")));
        QCoro::waitFor(writer.upsertAll(heavy::makeArchivedTodos(kRows, Clock::system()->now())));
    }
    ColdArchiveController archive(std::make_unique<ColdArchivedTodoStore>(dir.path()));
    QCoro::waitFor(archive.switchOwner(QStringLiteral("guest")));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    malloc_trim(0);
    const double beforeBare = residentMb();
    auto bare = makeWindow(engine, R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    id: root
    property int rowHeight: 72
    width: 500; height: 576; visible: true
    ListView {
        objectName: "bare-list"
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        model: 20000
        delegate: Rectangle {
            required property int index
            width: ListView.view.width - 8; height: root.rowHeight; radius: 14
            color: AppTheme.cardColor
            // The same scripts and the icon font as the sheet's rows: the app has shown both before
            // the sheet opens, so their fonts are not the sheet's cost.
            MaterialIcon { x: 12; y: 10; name: "inventory_2" }
            Label {
                x: 44; y: 10
                text: parent.index % 2 ? "Review quarterly report #" + parent.index : "整理第 " + parent.index + " 季度的项目报告"
            }
        }
    }
})qml",
                           {});
    if (!bare) return 1;
    wait(800);
    const double beforeSheet = residentMb();
    // The rows first, as the sheet would ask for them, so that their share is seen apart.
    QCoro::waitFor(archive.loadRows());
    wait(300);
    const double rowsRead = residentMb();
    // Opened in the window already on screen, as the app opens it: a window of its own would add
    // its own render thread, graphics context and glyph caches, which the app does not pay.
    double afterSheet = 0;
    {
        QQmlComponent inPlace(&engine);
        inPlace.setData(R"qml(
import QtQuick
import Quillmere.Settings
TodoArchiveSheet { anchors.fill: parent; z: 1 }
)qml",
                        QUrl(QStringLiteral("qrc:/ArchiveSheetInPlace.qml")));
        std::unique_ptr<QObject> shown(inPlace.createWithInitialProperties(
            {{"archive", QVariant::fromValue(&archive)},
             {"lists", QVariant::fromValue(&lists)},
             {"parent", QVariant::fromValue(bare->contentItem())}}));
        QQuickItem *inPlaceList =
            shown ? findItem(qobject_cast<QQuickItem *>(shown.get()), QStringLiteral("archive-list")) : nullptr;
        for (int i = 0; i < 600 && (!inPlaceList || inPlaceList->property("count").toInt() != kRows); ++i) wait(50);
        if (!inPlaceList || inPlaceList->property("count").toInt() != kRows) {
            std::fprintf(stderr, "the sheet shows no list of %d rows: %s\n", kRows, qPrintable(inPlace.errorString()));
            return 1;
        }
        wait(800);
        afterSheet = residentMb();
    }
    std::printf("resident memory: bare ListView window +%.1f MB; opening the archive sheet of %d +%.1f MB "
                "(reading its rows +%.1f MB, the sheet over them +%.1f MB)\n",
                beforeSheet - beforeBare, kRows, afterSheet - beforeSheet, rowsRead - beforeSheet, afterSheet - rowsRead);
    std::printf("goal opening the sheet <= +20 MB: %s\n", afterSheet - beforeSheet <= 20 ? "met" : "missed");
    // What of that the allocator only keeps: freed blocks it has not handed back yet.
    malloc_trim(0);
    std::printf("after handing freed heap back: +%.1f MB\n", residentMb() - beforeSheet);

    // For the scrolling, the sheet in a window of its own beside the bare one. The sheet is 72 % of
    // an 800 high window; the bare rows take the sheet rows' height and gap.
    auto sheet = makeWindow(engine, R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Settings
QuillmereWindow {
    id: root
    required property ColdArchiveController archive
    required property ListsController lists
    width: 500; height: 576; visible: true
    TodoArchiveSheet {
        anchors.fill: parent
        archive: root.archive
        lists: root.lists
    }
})qml",
                            {{"archive", QVariant::fromValue(&archive)}, {"lists", QVariant::fromValue(&lists)}});
    if (!sheet) return 1;
    QQuickItem *sheetList = findItem(sheet->contentItem(), QStringLiteral("archive-list"));
    for (int i = 0; i < 600 && (!sheetList || sheetList->property("count").toInt() != kRows); ++i) wait(50);
    if (!sheetList || sheetList->property("count").toInt() != kRows) {
        std::fprintf(stderr, "the sheet shows no list of %d rows\n", kRows);
        return 1;
    }

    const QQuickItem *firstRow = findItem(sheetList, QStringLiteral("archive-row-a0"));
    const int rowHeight = firstRow ? int(firstRow->height()) : 72;
    bare->setProperty("rowHeight", rowHeight);
    QQuickItem *bareList = findItem(bare->contentItem(), QStringLiteral("bare-list"));

    QList<Frames> bareRounds, sheetRounds;
    for (int i = 0; i < kRounds; ++i) {
        bare->raise();
        bareRounds.append(round(bare.get(), bareList));
        sheet->raise();
        sheetRounds.append(round(sheet.get(), sheetList));
    }
    const Frames reference = medianOf(bareRounds);
    const Frames shown = medianOf(sheetRounds);

    std::printf("archive sheet: %d rows %d px high, %d rounds of %d frames, %.0f px a frame (medians over rounds)\n",
                kRows, rowHeight, kRounds, kFrames, kStep);
    print("bare ListView", reference);
    print("archive sheet", shown);
    std::printf("ratio to bare  median x%.2f  p95 x%.2f\n", shown.median / reference.median, shown.p95 / reference.p95);
    std::printf("goal 60 fps (p95 <= 16.7 ms): %s\n", shown.p95 <= 16.7 ? "met" : "missed");
    return 0;
}
