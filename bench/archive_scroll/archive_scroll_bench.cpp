// Scrolling the cold-archive sheet through 20,000 archived todos, frame by frame, against a bare
// ListView of 20,000 plain rows of the same height and spacing in the same window size. The two
// take turns over several rounds so that load from other programs falls on both alike. Run under
// Xvfb (bench/archive_scroll_bench.sh). Prints the medians over the rounds, the ratios, and the
// goal: 95 % of frames within 16.7 ms.
#include "../frames/frame_timing.h"
#include "application/state/cold_archive_controller.h"
#include "application/state/settings_controller.h"
#include "core/app_theme.h"
#include "data/local/cold_archived_todo_store.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QCoro/QCoroTask>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQuickControls2/QQuickStyle>

using namespace frame_timing;

namespace {

constexpr int kRows = 20000;
constexpr int kRounds = 5;
constexpr int kFrames = 300;
constexpr double kStep = 24;

QList<Todo> archivedTodos(const QString &listId) {
    QList<Todo> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        Todo t;
        t.id = QStringLiteral("a%1").arg(i);
        t.title = QStringLiteral("Archived todo number %1 with a title of ordinary length").arg(i);
        t.categoryId = listId;
        t.status = TodoStatus::archived;
        t.createdAt = Instant::fromUtcFields(2025, 1, 1, 9);
        t.updatedAt = t.createdAt.addSeconds(i);
        t.archivedAt = Instant::fromUtcFields(2025, 3, 8, 14, 30).addSeconds(-i);
        out.append(t);
    }
    return out;
}

// Scrolls the list back to the top, lets it settle and answers one round's frames.
Frames round(QQuickWindow *window, QQuickItem *list) {
    list->setProperty("contentY", list->property("originY"));
    wait(300);
    return summarise(scroll(window, list, kFrames, kStep));
}

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());

    SettingsController settings(PreferenceStore::inMemory());
    settings.saveCategory("work", "Work", "", {});
    AppTheme::instance()->setPalette(settings.palette(), false);
    QTemporaryDir dir;
    ColdArchiveController archive(std::make_unique<ColdArchivedTodoStore>(dir.path()));
    QCoro::waitFor(archive.switchOwner(QStringLiteral("guest")));
    QCoro::waitFor(archive.upsertAll(archivedTodos(settings.categories().last().id)));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The sheet is 72 % of an 800 high window; the bare rows take the sheet rows' height and gap.
    auto sheet = makeWindow(engine, R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Settings
QuillmereWindow {
    id: root
    required property ColdArchiveController archive
    required property SettingsController settings
    width: 500; height: 576; visible: true
    TodoArchiveSheet {
        anchors.fill: parent
        archive: root.archive
        settings: root.settings
    }
})qml",
                            {{"archive", QVariant::fromValue(&archive)}, {"settings", QVariant::fromValue(&settings)}});
    if (!sheet) return 1;
    wait(800);
    QQuickItem *sheetList = findItem(sheet->contentItem(), QStringLiteral("archive-list"));
    if (!sheetList || sheetList->property("count").toInt() != kRows) {
        std::fprintf(stderr, "the sheet shows no list of %d rows\n", kRows);
        return 1;
    }
    const QQuickItem *firstRow = findItem(sheetList, QStringLiteral("archive-row-a0"));
    const int rowHeight = firstRow ? int(firstRow->height()) : 72;

    auto bare = makeWindow(engine, R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    id: root
    required property int rowHeight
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
            Label { x: 44; y: 10; text: "Archived todo number " + parent.index }
        }
    }
})qml",
                           {{"rowHeight", rowHeight}});
    if (!bare) return 1;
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
