#include "application/state/cold_archive_controller.h"
#include "application/state/lists_controller.h"
#include "core/app_theme.h"
#include "data/local/cold_archived_todo_store.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Some expected texts and ids below spell this number out, such as "20000 items" and a19999, and
// must change with it.
constexpr int kArchived = 20000;

// The sheet over an archive of 20,000 that was only counted, as after start-up.
class TodoArchiveSheetQml : public ::testing::Test {
protected:
    // A failed ASSERT in here skips the test body, but TearDown still runs, possibly with no
    // window.
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        lists.saveCategory(u"work"_s, u"Work"_s, {}, {});
        {
            // The inner scope destroys the writer before the other controller opens the directory,
            // so what the sheet shows has come from the store and not from the writer's memory.
            ColdArchiveController writer(std::make_unique<ColdArchivedTodoStore>(dir.path()));
            runTask(writer.switchOwner(u"guest"_s));
            QList<Todo> todos;
            for (int i = 0; i < kArchived; ++i) {
                Todo t;
                t.id = u"a%1"_s.arg(i);
                t.title = i % 2 ? u"Archived todo %1"_s.arg(i) : u"归档的待办 %1"_s.arg(i);
                t.categoryId = lists.categories().constLast().id;
                t.status = TodoStatus::archived;
                t.createdAt = Instant::fromUtcFields(2025, 1, 1, 9);
                t.updatedAt = t.createdAt;
                t.archivedAt = Instant::fromUtcFields(2025, 3, 8, 14, 30).addSeconds(-60LL * i);  // a0 newest
                todos.append(t);
            }
            runTask(writer.upsertAll(todos));
        }
        runTask(archive.switchOwner(u"guest"_s));
        // Without this check the test could pass on rows that were loaded before the sheet opened.
        ASSERT_FALSE(archive.rowsLoaded());

        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(R"qml(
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
                          QUrl(u"qrc:/TodoArchiveSheetTest.qml"_s));
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{u"archive"_s, QVariant::fromValue(&archive)}, {u"lists"_s, QVariant::fromValue(&lists)}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    void TearDown() override {
        // The window goes first because its QML holds pointers to both controllers. Deletions it
        // left posted are then carried out here and not during a later test.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    QQuickItem *item(const QString &name) const { return qml_screen::findItem(window->contentItem(), name); }
    // Matches the whole text exactly. An item without a text property reads as an empty string, so
    // searching for an empty text would match it.
    static bool showsText(QQuickItem *from, const QString &text) {
        return qml_screen::findItemWhere(from, [&](QQuickItem *i) { return i->property("text").toString() == text; });
    }
    // Rows built and shown in the list's viewport.
    QStringList shownRows(QQuickItem *list) const {
        // A row counts when any part of it lies inside the viewport. With contentY 100 and height
        // 400, a row from 60 to 110 counts and one starting at 500 does not. The ids follow the
        // order of the child items, which need not be the order on screen.
        QStringList shown;
        const auto *content = list->property("contentItem").value<QQuickItem *>();
        const double top = list->property("contentY").toDouble();
        for (const QQuickItem *row : content->childItems()) {
            const QString name = row->objectName();
            if (!name.startsWith(u"archive-row-"_s) || !row->isVisible()) continue;
            if (row->y() + row->height() > top && row->y() < top + list->height()) shown.append(name.mid(12));
        }
        return shown;
    }

    // Must stay above archive, whose initializer reads the path and which has to be destroyed
    // before the directory is removed.
    QTemporaryDir dir;
    ListsController lists{PreferenceStore::inMemory()};
    ColdArchiveController archive{std::make_unique<ColdArchivedTodoStore>(dir.path())};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace

// The newest rows show first, the list scrolls to the oldest, and only about a screenful of rows
// is ever built.
TEST_F(TodoArchiveSheetQml, ShowsTheFirstRowsAndScrollsToTheLast) {
    QQuickItem *list = nullptr;
    // The list is looked up again on each poll, as it may not exist at first.
    ASSERT_TRUE(waitUntil([&] {
        list = item(u"archive-list"_s);
        return list && list->property("count").toInt() == kArchived;
    }, 20000));
    EXPECT_EQ(item(u"archive-count"_s)->property("text").toString(), u"20000 items · Stored on this device only"_s);
    ASSERT_TRUE(waitUntil([&] { return shownRows(list).contains(u"a0"_s); }));
    EXPECT_TRUE(shownRows(list).contains(u"a1"_s));
    QQuickItem *first = item(u"archive-row-a1"_s);
    ASSERT_TRUE(first);
    EXPECT_TRUE(showsText(first, u"Archived todo 1"_s));
    EXPECT_TRUE(showsText(first, u"Work"_s));

    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(waitUntil([&] { return shownRows(list).contains(u"a19999"_s); }))
        << shownRows(list).join(u' ').toStdString();
    EXPECT_TRUE(shownRows(list).contains(u"a19998"_s));
    EXPECT_FALSE(shownRows(list).contains(u"a0"_s));
    // Counts every child of the content item, hidden ones and non-rows too, so it can only
    // overstate the rows built.
    const int built = static_cast<int>(list->property("contentItem").value<QQuickItem *>()->childItems().size());
    EXPECT_LT(built, 60);
}
