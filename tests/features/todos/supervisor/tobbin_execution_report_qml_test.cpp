#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

const char *kLongReport = R"(## What changed

The importer now **streams** the file instead of reading it whole, so a 2 GB export no longer runs
out of memory. Each record is validated as it arrives.

- `importer.cpp`: a reader over the file, one record at a time
- `validator.cpp`: the same rules, applied per record
- tests for a truncated file and for a record with a bad date

1. Run `scripts/test` to check the suite.
2. Try the 2 GB sample in `samples/`.

```cpp
for (auto record : reader) validate(record);
```

Everything passes; the old path is removed.)";

// The report sheet and the steer dialog in one window, on real controllers over an in-memory store.
class TobbinRunViewsQml : public ::testing::Test {
protected:
    // The controllers come before the window because they are handed over as its required
    // properties.
    void SetUp() override {
        settings = qml_screen::englishScreenSettings();
        todos = std::make_unique<TodoController>();
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // steerAnswer starts as "unset" so that a dialog closed without a note, which answers
        // undefined, can be told from one that has not answered yet.
        component.setData(R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Supervisor
QuillmereWindow {
    id: root
    required property TodoController todos
    required property SettingsController settings
    property string pageMessage
    property var steerAnswer: "unset"
    width: 1000; height: 800
    visible: true
    function ask() {
        steer.ask(L10n.pick("给正在执行的任务补一句", "Add a note to the running task"), "",
                  note => root.steerAnswer = note)
    }
    TobbinExecutionReportSheet {
        objectName: "reportSheet"
        todoController: root.todos
        settingsController: root.settings
        onPageMessage: text => root.pageMessage = text
    }
    TobbinSteerDialog { id: steer }
})qml",
                          QUrl(QStringLiteral("qrc:/TobbinRunViewsTest.qml")));
        // Required properties have to be present at creation. If one is missing, or the QML has an
        // error, the result is null and the assertion below prints the component's own error text.
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{QStringLiteral("todos"), QVariant::fromValue(todos.get())},
             {QStringLiteral("settings"), QVariant::fromValue(settings.get())}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        // The window owns the sheet, so this pointer is good only until TearDown resets the
        // window.
        sheet = window->findChild<QObject *>(QStringLiteral("reportSheet"));
        ASSERT_TRUE(sheet);
    }
    void TearDown() override {
        // The window goes first, while the controllers its bindings read are still alive.
        window.reset();
        // Delegates a model reset dropped wait for the event loop, which tests never run: their
        // deletion after the application is gone would lay out text without a font database.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Palette and language are process-wide, so a test that switched them would otherwise pass
        // its choice on to the next one.
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::douban), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // Finds visible items only, so a non-null result also says that the item is showing. For items
    // that may be folded or hidden the tests use qml_screen::findItem instead.
    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(window->contentItem(), name); }
    // Scrolls the report so that the target is on screen, then clicks it.
    void click(QQuickItem *target) {
        // This ends the helper alone: the calling test records the failure and goes on with its
        // next line.
        ASSERT_TRUE(target);
        // The focused draft field scrolls itself into sight after typing: let that finish first,
        // or it scrolls the target away again.
        qml_screen::restingCentre(target);
        // Climbs from the target to the report's scroll area. A target outside it, such as a
        // button of the steer dialog, meets no such parent and is clicked where it is.
        for (QQuickItem *p = target->parentItem(); p; p = p->parentItem()) {
            if (p->objectName() != "tobbin-report-scroll") continue;
            // The position is taken inside the content, so it does not depend on how far the
            // report is already scrolled. With content 1500 high in a view of 600, maxY is 900: a
            // target at 700 scrolls to 660, one at 20 stays at 0.
            const QPointF inContent = target->mapToItem(p->property("contentItem").value<QQuickItem *>(), QPointF());
            // The floor of 0 matters for a report shorter than its view, since std::clamp needs an
            // upper bound no smaller than the lower one.
            const qreal maxY = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
            p->setProperty("contentY", std::clamp<qreal>(inContent.y() - 40, 0, maxY));
            QCoreApplication::processEvents();
        }
        qml_screen::clickCentre(window.get(), target);
    }
    void type(const QString &text) { qml_screen::typeText(window.get(), text); }
    // A supervisor todo with a run in each of two sessions and one without a session.
    QString addReportedTodo() {
        Todo todo = *todos->create(TodoDraft{.title = "Stream the importer", .isTobbinTask = true});
        // Ages are counted back from the real clock: c1 is ten minutes old, c2 two hours and c3
        // three days. That puts c1 and c2 in the first group, in that order, and c3 in the second
        // on any day.
        const Instant now = Clock::system()->now();
        todo.editTobbinFields().tobbinExecutionRuns = {
            {"c1", "019a3c4d-77aa-4b1e-9f00-12ab34cd56ef", "completed", kLongReport, now.addSeconds(-600), {}, "codex"},
            {"c2",
             "019a3c4d-77aa-4b1e-9f00-12ab34cd56ef",
             "failed",
             "Tests failed: `test_import` timed out.",
             now.addSeconds(-7200),
             {},
             "codex"},
            {"c3", "", "interrupted", "Stopped before it began.", now.addSeconds(-86400 * 3), {}, {}},
        };
        todo.editTobbinFields().tobbinExecutionReport = QString::fromUtf8(kLongReport);
        QList<Todo> all = todos->todos().toList();
        all.last() = todo;
        todos->restore(all);
        return todo.id;
    }
    void openReport(const QString &todoId) {
        bool ok = false;
        QMetaObject::invokeMethod(sheet, "openForTodo", Q_RETURN_ARG(bool, ok), Q_ARG(QString, todoId),
                                  Q_ARG(QVariant, true));
        ASSERT_TRUE(ok);
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
    }
    // Meant as a test's last step: any message caught up to then, such as a QML binding error,
    // fails it and is printed.
    void expectNoWarnings() {
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    }

    // Members die in reverse order, so the catcher outlasts the engine and the controllers and the
    // window never outlives its engine.
    MessageCatcher messages;
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<TodoController> todos;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QObject *sheet = nullptr;
};

TEST_F(TobbinRunViewsQml, TheReportShowsSessionsFoldsRunsAndSavesFollowUps) {
    const QString id = addReportedTodo();
    openReport(id);
    EXPECT_EQ(item("tobbin-report-title")->property("text").toString(), "Vidu ZI Vuzaruduze Execution Report");
    EXPECT_TRUE(item("wide-sheet-card"));
    QQuickItem *first = item("tobbin-report-group-0");
    QQuickItem *second = item("tobbin-report-group-1");
    ASSERT_TRUE(first && second);
    // The header shows the first 12 characters of the 36 in the session id, then an ellipsis.
    EXPECT_EQ(qml_screen::findItem(first, "tobbin-report-group-header")->property("text").toString(),
              "Agent session 019a3c4d-77a…");
    EXPECT_EQ(qml_screen::findItem(second, "tobbin-report-group-header")->property("text").toString(),
              "Independent session");
    // Both groups contain the button; the one without a session merely hides it, which is why it
    // can still be found below.
    EXPECT_TRUE(qml_screen::findItem(first, "tobbin-report-open-session")->isVisible());
    EXPECT_FALSE(qml_screen::findItem(second, "tobbin-report-open-session")->isVisible());

    // The newest run starts unfolded, the older one folded; a tap on its header unfolds it.
    QQuickItem *older = qml_screen::findItem(first, "tobbin-report-block-1");
    ASSERT_TRUE(older);
    // The same body item is checked before and after the tap, so folding has to hide it, not
    // destroy it.
    QQuickItem *olderBody = qml_screen::findItem(older, "tobbin-report-block-body");
    EXPECT_TRUE(qml_screen::findItem(qml_screen::findItem(first, "tobbin-report-block-0"), "tobbin-report-block-body")
                    ->isVisible());
    EXPECT_FALSE(olderBody->isVisible());
    click(qml_screen::findItem(older, "tobbin-report-block-header"));
    EXPECT_TRUE(waitUntil([&] { return olderBody->isVisible(); }));

    // Steps typed in the draft field, Enter between them, then Save.
    click(item("tobbin-report-draft"));
    type("Delete the old path");
    QTest::keyClick(window.get(), Qt::Key_Return);
    // Typed characters go to whatever has the focus. Enter moves the first step into a row of its
    // own, and the second may be typed only once the draft field has the focus back.
    ASSERT_TRUE(waitUntil([&] { return item("tobbin-report-draft")->hasActiveFocus(); }));
    type("Try a 4 GB file");
    // The second step is still in the draft at this point; saving takes the rows first and then
    // the draft, which gives the two subtasks in typing order.
    click(item("tobbin-report-save"));
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
    QStringList titles;
    const auto saved = todos->todoById(id);
    ASSERT_TRUE(saved);
    for (const auto &s : saved->subtasks) titles << s.title;
    EXPECT_EQ(titles, (QStringList{"Delete the old path", "Try a 4 GB file"}));
    // The sheet has closed by now, so the success message goes to the page through onPageMessage.
    EXPECT_EQ(window->property("pageMessage").toString(), "Saved 2 subtasks");
    expectNoWarnings();
}

TEST_F(TobbinRunViewsQml, TheSteerDialogAnswersTheNoteAsTypedOrNothing) {
    QMetaObject::invokeMethod(window.get(), "ask");
    QQuickItem *field = nullptr;
    // The field is looked up afresh on each poll, because it may not be showing yet when the
    // dialog has only just been asked.
    ASSERT_TRUE(waitUntil([&] { return (field = item("tobbin-steer-field")) && field->hasActiveFocus(); }));
    EXPECT_EQ(item("tobbin-steer-explanation")->property("text").toString(),
              "This does not interrupt the run; the Worker picks it up and continues in that direction.");
    // An empty field already has room for three lines, so this height serves as the measure for
    // the line count below.
    const qreal threeLines = item("tobbin-steer-frame")->height();
    type("  keep the API  ");
    click(item("tobbin-steer-ok"));
    ASSERT_TRUE(waitUntil([&] { return window->property("steerAnswer").toString() != "unset"; }));
    EXPECT_EQ(window->property("steerAnswer").toString(), "  keep the API  ");

    // Six lines show as five; the field grows no further.
    window->setProperty("steerAnswer", "unset");
    QMetaObject::invokeMethod(window.get(), "ask");
    ASSERT_TRUE(waitUntil([&] { return (field = item("tobbin-steer-field")) && field->hasActiveFocus(); }));
    // The note answered the first time must not come back when the dialog is asked again.
    EXPECT_EQ(field->property("text").toString(), "");
    QQuickItem *frame = item("tobbin-steer-frame");
    for (int i = 1; i <= 6; ++i) {
        type("line");
        if (i < 6) QTest::keyClick(window.get(), Qt::Key_Return);
    }
    // Takes 20 pixels off for the frame's padding and divides by the height of one line. If the
    // three-line frame were 80 high, a line would be 20, and a frame of 120 would count as (120 -
    // 20) / 20 = 5.
    const auto lines = [&] { return (frame->height() - 20) / ((threeLines - 20) / 3); };
    EXPECT_TRUE(waitUntil([&] { return lines() > 4.8; }));
    // The wait above ends as soon as the frame nears five lines; settling afterwards gives it time
    // to grow to a sixth, which the tolerance of 0.2 would reject.
    qml_screen::settle(200);
    EXPECT_NEAR(lines(), 5, 0.2);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return window->property("steerAnswer").toString() != "unset"; }));
    // The answer to Escape is undefined, which arrives as an invalid QVariant, while an empty note
    // would be a valid empty string.
    EXPECT_FALSE(window->property("steerAnswer").isValid());
    expectNoWarnings();
}

// Writes the report and the steer dialog as PNGs in QUILLMERE_SCREENSHOT_DIR:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='TobbinRunViewsQml.Screenshots:TobbinWorkerLogViewerQml.Screenshots'
TEST_F(TobbinRunViewsQml, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const QString id = addReportedTodo();
    // Runs through both themes and both languages; the suffix, such as "dark-zh", keeps the four
    // sets of files apart.
    for (const bool dark : {false, true}) {
        settings->setColorSchemeId(dark ? AppColorSchemeId::night : AppColorSchemeId::xilan);
        AppTheme::instance()->setPalette(settings->palette(), false);
        for (const bool chinese : {false, true}) {
            LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                    : AppLocalizations::english());
            const QString suffix = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", chinese ? "zh" : "en");
            window->resize(1000, 800);
            openReport(id);
            EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "report-wide-" + suffix));
            window->resize(400, 760);
            EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "report-narrow-" + suffix));
            // Looked up after the window was narrowed, then scrolled to its end, or left at 0 when
            // the report fits the view.
            QQuickItem *scroll = item("tobbin-report-scroll");
            scroll->setProperty("contentY",
                                std::max(0.0, scroll->property("contentHeight").toReal() - scroll->height()));
            EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "report-narrow-end-" + suffix));
            // The sheet has to be gone before the dialog is asked, or it would be in the dialog's
            // picture.
            QMetaObject::invokeMethod(sheet, "close");
            qml_screen::settle();
            window->resize(1000, 800);
            QMetaObject::invokeMethod(window.get(), "ask");
            EXPECT_TRUE(qml_screen::shoot(window.get(), dir, "steer-" + suffix));
            QTest::keyClick(window.get(), Qt::Key_Escape);
            qml_screen::settle();
        }
    }
    // A run whose agent was killed before it said a word: the worker's account of how it ended.
    Todo killed = *todos->create(TodoDraft{.title = "Rebuild the search index", .isTobbinTask = true});
    // 137 is 128 plus 9, the number of SIGKILL. The account is stored data, so it stays in Chinese
    // in the English picture too.
    const QString account =
        "执行器被信号 SIGKILL 结束（退出码 137）。最后的错误输出：\nerror: the index is locked by pid 4121";
    killed.editTobbinFields().tobbinExecutionRuns = {
        {"k1", "019a3c4e-0a1b", "failed", account, Clock::system()->now(), {}, "codex"}};
    killed.editTobbinFields().tobbinExecutionReport = account;
    QList<Todo> all = todos->todos().toList();
    all.last() = killed;
    todos->restore(all);
    // The loop above ended on the night scheme and nothing changes it back, hence "dark" in these
    // file names.
    for (const bool chinese : {false, true}) {
        LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                : AppLocalizations::english());
        window->resize(1000, 800);
        openReport(killed.id);
        EXPECT_TRUE(
            qml_screen::shoot(window.get(), dir, QStringLiteral("report-killed-dark-") + (chinese ? "zh" : "en")));
        QMetaObject::invokeMethod(sheet, "close");
        qml_screen::settle();
    }
}

}  // namespace
