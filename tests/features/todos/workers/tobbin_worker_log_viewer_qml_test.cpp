#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "core/app_theme.h"
#include "core/markdown_pieces.h"
#include "data/local/preference_store.h"
#include "features/todos/workers/tobbin_worker_log_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"
#include "tobbin_codex_log.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// The log viewer in a window over a real workspace with three sessions of Codex logs.
class TobbinWorkerLogViewerQml : public ::testing::Test {
protected:
    void SetUp() override {
        TobbinWorkerLogViewModel::resetRememberedPaneWidth();
        settings = qml_screen::englishScreenSettings();
        TobbinWorker worker;
        worker.id = "w1";
        worker.name = "Site builder";
        worker.agentProvider = TobbinAgentProvider::codex;
        worker.workspacePath = ws;
        workers.replaceTobbinWorkers({worker});
        writeLog("019a3c4d-77aa", "41.log", "Stream the importer", "Reading the file whole ran out of memory.", 1);
        writeLog("019a3c4d-77aa", "41-2.log", "Stream the importer\\n\\nKeep the old flag for a release",
                 "## Done\\n\\n- `importer.cpp` streams records\\n- the flag stays until 2.4\\n\\nAll tests pass.", 20);
        writeLog("019a3c4d-77aa", "41-3.log", "Stream the importer\\n\\nAdd a test for a truncated file",
                 "Added `truncated_file_test`; it fails on the old path and passes now.", 35);
        writeLog("thread-88", "52.log", "Translate the help page", "Translated and checked the links.", 10);
        writeLog("", "60.log", "Tidy the changelog", "Merged the duplicate entries.", 5);

        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Workers
QuillmereWindow {
    required property TobbinWorkersController workers
    width: 1100; height: 760
    visible: true
    TobbinWorkerLogViewer {
        objectName: "viewer"
        workersController: workers
    }
})qml",
                          QUrl(QStringLiteral("qrc:/TobbinWorkerLogViewerTest.qml")));
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("workers"), QVariant::fromValue(&workers)}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        viewer = window->findChild<QObject *>(QStringLiteral("viewer"));
        ASSERT_TRUE(viewer);
        logs = viewer->property("logs").value<TobbinWorkerLogViewModel *>();
        ASSERT_TRUE(logs);
    }
    void TearDown() override {
        window.reset();
        // Delegates a model reset dropped wait for the event loop, which tests never run: their
        // deletion after the application is gone would lay out text without a font database.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TobbinWorkerLogViewModel::resetRememberedPaneWidth();
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::douban), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // A Codex log in the mailbox of `session` (the root mailbox when empty), `minute` minutes in.
    void writeLog(const QString &session, const QString &name, const QString &prompt, const QString &answer,
                  int minute) {
        writeCodexLog(ws, session, name, prompt, answer, QDateTime(QDate(2026, 12, 14), QTime(9, minute)));
    }
    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(window->contentItem(), name); }
    void openViewer() {
        bool ok = false;
        QMetaObject::invokeMethod(viewer, "openWorker", Q_RETURN_ARG(bool, ok), Q_ARG(QString, "w1"));
        ASSERT_TRUE(ok);
        ASSERT_TRUE(waitUntil([&] { return logs->detailState() == "rounds" && !logs->loadingRounds(); }));
        qml_screen::settle(300);
    }
    void expectNoWarnings() {
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    }

    MessageCatcher messages;
    QTemporaryDir dir;
    QString ws = dir.path() + "/workspace";
    std::unique_ptr<SettingsController> settings;
    TobbinWorkersController workers{PreferenceStore::inMemory()};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QObject *viewer = nullptr;
    TobbinWorkerLogViewModel *logs = nullptr;
};

TEST_F(TobbinWorkerLogViewerQml, ListsSessionsShowsRoundsAndDragsTheSplitter) {
    ASSERT_NO_FATAL_FAILURE(openViewer());
    QQuickItem *title = item("tobbin-log-title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Site builder Execution Log");
    QQuickItem *newest = item("tobbin-log-session-0");
    ASSERT_TRUE(newest);
    EXPECT_TRUE(newest->property("selected").toBool());
    EXPECT_EQ(newest->property("subtitle").toString(), "3 rounds · 12-14 09:35");
    QQuickItem *caption = item("tobbin-log-caption");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->property("text").toString(), "Stream the importer · 41-3.log · 019a3c4d-77aa · 3 rounds");
    // Only the last round starts unfolded.
    for (int i = 0; i < 3; ++i) {
        QQuickItem *round = item(QStringLiteral("tobbin-log-round-%1").arg(i));
        ASSERT_TRUE(round);
        EXPECT_EQ(round->property("expanded").toBool(), i == 2) << i;
    }
    // A folded round opens on a tap and stays open across a reload.
    QQuickItem *firstRound = item("tobbin-log-round-0");
    qml_screen::clickCentre(window.get(), qml_screen::findItem(firstRound, "tobbin-log-round-header"));
    ASSERT_TRUE(waitUntil([&] { return firstRound->property("expanded").toBool(); }));
    qml_screen::clickCentre(window.get(), item("tobbin-log-refresh"));
    ASSERT_TRUE(waitUntil([&] { return !logs->loadingSessions() && !logs->loadingRounds(); }));
    QQuickItem *reloaded = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (reloaded = item("tobbin-log-round-0")) != nullptr; }));
    EXPECT_TRUE(reloaded->property("expanded").toBool());

    // Another session on a tap; one without a session id cannot be opened in a console.
    qml_screen::clickCentre(window.get(), item("tobbin-log-session-2"));
    ASSERT_TRUE(waitUntil([&] { return logs->selectedListId().startsWith("log:") && !logs->loadingRounds(); }));
    QQuickItem *openSession = item("tobbin-log-open-session");
    ASSERT_TRUE(openSession);
    EXPECT_FALSE(openSession->isEnabled());

    // The splitter: far left stops at 180, far right where the detail pane keeps 320.
    QQuickItem *pane = item("tobbin-log-list-pane");
    QQuickItem *splitter = item("tobbin-log-splitter");
    const auto drag = [&](int dx) {
        const QPoint from = splitter->mapToScene(QPointF(4, 200)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(window.get(), from + QPoint(dx * step / 4, 0));
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
    };
    EXPECT_EQ(pane->width(), 280);
    drag(-400);
    EXPECT_EQ(pane->width(), 180);
    drag(900);  // as far as the window goes
    EXPECT_EQ(pane->width(), 1100 - 328);
    drag(-300);
    EXPECT_EQ(TobbinWorkerLogViewModel::rememberedPaneWidth(), pane->width());
    expectNoWarnings();
}

// On a phone-wide window at the largest text scale the detail pane keeps its caption, its button
// and its rounds inside the window.
TEST_F(TobbinWorkerLogViewerQml, TheDetailPaneStaysInsideANarrowWindow) {
    AppTheme::instance()->setFontScale(1.6);
    window->resize(360, 760);
    ASSERT_NO_FATAL_FAILURE(openViewer());
    for (const char *name : {"tobbin-log-caption", "tobbin-log-open-session", "tobbin-log-round-2"}) {
        QQuickItem *part = item(name);
        ASSERT_TRUE(part) << name;
        const QRectF onScreen = part->mapRectToScene(QRectF(0, 0, part->width(), part->height()));
        EXPECT_LE(onScreen.right(), 360.5) << name << " spans " << onScreen.left() << " to " << onScreen.right();
    }
    AppTheme::instance()->setFontScale(1.0);
    expectNoWarnings();
}

// Narrower than the split width one pane shows at a time, the whole width: the newest session's
// rounds, the session list behind the back arrow, another session's rounds on a tap. Wide again,
// both side by side.
TEST_F(TobbinWorkerLogViewerQml, ANarrowWindowShowsOnePaneAtATime) {
    window->resize(420, 760);
    ASSERT_NO_FATAL_FAILURE(openViewer());
    QQuickItem *list = qml_screen::findItem(window->contentItem(), "tobbin-log-list-pane");
    QQuickItem *detail = qml_screen::findItem(window->contentItem(), "tobbin-log-detail");
    ASSERT_TRUE(list && detail);
    const auto showing = [&](QQuickItem *pane) {
        return pane->isVisible() && (pane == list ? !detail->isVisible() : !list->isVisible()) &&
               pane->width() >= 400;
    };
    EXPECT_TRUE(showing(detail)) << list->isVisible() << " " << detail->width();
    EXPECT_FALSE(item("tobbin-log-splitter"));

    qml_screen::clickCentre(window.get(), item("tobbin-log-back"));
    ASSERT_TRUE(waitUntil([&] { return showing(list); }));
    EXPECT_TRUE(viewer->property("visible").toBool());
    qml_screen::clickCentre(window.get(), item("tobbin-log-session-1"));
    ASSERT_TRUE(waitUntil([&] { return showing(detail) && !logs->loadingRounds(); }));
    EXPECT_TRUE(logs->selectedListId().contains("thread-88")) << logs->selectedListId().toStdString();

    window->resize(1100, 760);
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && detail->isVisible(); }));
    EXPECT_EQ(detail->x(), list->width() + 8);
    EXPECT_TRUE(item("tobbin-log-splitter"));
    expectNoWarnings();
}

// Writes the log viewer as PNGs in QUILLMERE_SCREENSHOT_DIR (see TobbinRunViewsQml.Screenshots).
TEST_F(TobbinWorkerLogViewerQml, Screenshots) {
    const QString shots = qml_screen::screenshotDir();
    if (shots.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    for (const bool dark : {false, true}) {
        settings->setColorSchemeId(dark ? AppColorSchemeId::night : AppColorSchemeId::xilan);
        AppTheme::instance()->setPalette(settings->palette(), false);
        for (const bool chinese : {false, true}) {
            LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                    : AppLocalizations::english());
            const QString suffix = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", chinese ? "zh" : "en");
            window->resize(1100, 760);
            ASSERT_NO_FATAL_FAILURE(openViewer());
            EXPECT_TRUE(qml_screen::shoot(window.get(), shots, "logs-wide-" + suffix));
            window->resize(520, 760);
            EXPECT_TRUE(qml_screen::shoot(window.get(), shots, "logs-narrow-" + suffix));
            QMetaObject::invokeMethod(viewer, "close");
            qml_screen::settle();
        }
    }
    // A run whose agent was killed before it said a word, read line by line; the newest session.
    const QString killed = TobbinSessionMailbox::workspaceRoot(ws) + "/sessions/" +
                           TobbinSessionMailbox::encodeSessionSegment("019a3c4e-0a1b") + "/logs/70.log";
    QDir().mkpath(QFileInfo(killed).absolutePath());
    QFile file(killed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"type":"prompt","title":"t","content":"Rebuild the search index","agent_provider":"codex"})"
               "\n"
               R"({"type":"thread.started","thread_id":"019a3c4e-0a1b"})"
               "\n"
               R"({"type":"turn.started"})"
               "\n"
               R"({"type":"item.started","item":{"type":"command_execution","command":"/bin/bash -lc 'make index'"}})"
               "\n"
               "\n执行器被信号 SIGKILL 结束（退出码 137）。\n"
               "\nWorker 在执行期间停止（SIGHUP），已结束执行器及其启动的命令。\n");
    file.close();
    for (const bool chinese : {false, true}) {
        LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                : AppLocalizations::english());
        window->resize(1100, 760);
        ASSERT_NO_FATAL_FAILURE(openViewer());
        EXPECT_TRUE(
            qml_screen::shoot(window.get(), shots, QStringLiteral("logs-killed-dark-") + (chinese ? "zh" : "en")));
        QMetaObject::invokeMethod(viewer, "close");
        qml_screen::settle();
    }
}

// A round's header folds from the keyboard as from a click; a folded round holds no copy of its
// transcript, an unfolded one shows it.
TEST_F(TobbinWorkerLogViewerQml, ARoundFoldsFromTheKeyboardAndHoldsItsTextOnlyUnfolded) {
    ASSERT_NO_FATAL_FAILURE(openViewer());
    QQuickItem *round = item("tobbin-log-round-0");
    ASSERT_TRUE(round);
    EXPECT_FALSE(round->property("expanded").toBool());
    EXPECT_EQ(round->property("transcript").toString(), QString());
    qml_screen::findItem(round, "tobbin-log-round-header")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window.get(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return round->property("expanded").toBool(); }));
    EXPECT_FALSE(round->property("transcript").toString().isEmpty());
    // The text is laid out after the round unfolds, over the frames that follow.
    EXPECT_TRUE(waitUntil([&] { return qml_screen::findVisibleItem(round, "markdownParagraph") != nullptr; }));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !round->property("expanded").toBool(); }));
    expectNoWarnings();
}

// With the app's incubation controller in place, an unfolded round's text is built over the
// frames after the first, and shows whole once built; folding and unfolding builds it again.
TEST_F(TobbinWorkerLogViewerQml, AnUnfoldedRoundBuildsItsTextInTheWindowsSpareTime) {
    engine.setIncubationController(window->incubationController());
    ASSERT_NO_FATAL_FAILURE(openViewer());
    const auto paragraphIn = [](QQuickItem *round, const QString &text) {
        return qml_screen::findItemWhere(round, [&](QQuickItem *i) {
            return i->isVisible() && i->objectName() == "markdownParagraph" &&
                   (text.isEmpty() || i->property("text").toString() == text);
        }) != nullptr;
    };
    QQuickItem *newest = item("tobbin-log-round-2");
    ASSERT_TRUE(newest);
    ASSERT_TRUE(newest->property("expanded").toBool());
    ASSERT_TRUE(waitUntil([&] { return paragraphIn(newest, {}); }));
    QQuickItem *body = qml_screen::findItem(newest, "tobbin-log-round-body");
    ASSERT_TRUE(body);
    EXPECT_TRUE(waitUntil([&] { return body->height() > 0 && newest->height() >= body->y() + body->height(); }));

    QQuickItem *older = item("tobbin-log-round-1");
    ASSERT_TRUE(older);
    EXPECT_FALSE(paragraphIn(older, {}));
    qml_screen::findItem(older, "tobbin-log-round-header")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return paragraphIn(older, "All tests pass."); }));
    expectNoWarnings();
}

// A long transcript shows its tail under "Show all", then all of it in pieces built as they scroll
// in; folded rounds build no text at all.
TEST_F(TobbinWorkerLogViewerQml, ALongRoundShowsItsTailUntilAllIsAsked) {
    QString answer;
    for (int i = 0; answer.size() < 30000; ++i)
        answer += QStringLiteral("Paragraph %1 of the importer notes.\\n\\n").arg(i);
    writeLog("thread-99", "70.log", "Import everything", "First look around.", 50);
    writeLog("thread-99", "70-2.log", "Import everything", answer, 55);
    ASSERT_NO_FATAL_FAILURE(openViewer());
    EXPECT_EQ(logs->selectedListId(), "session:thread-99");
    QQuickItem *folded = item("tobbin-log-round-0");
    ASSERT_TRUE(folded);
    QQuickItem *foldedBody = qml_screen::findItem(folded, "tobbin-log-round-body");
    ASSERT_TRUE(foldedBody);
    EXPECT_FALSE(foldedBody->property("item").value<QObject *>());

    QQuickItem *round = item("tobbin-log-round-1");
    ASSERT_TRUE(round);
    QQuickItem *showAll = qml_screen::findVisibleItem(round, "markdownShowAll");
    ASSERT_TRUE(showAll);
    QQuickItem *paragraph = qml_screen::findVisibleItem(round, "markdownParagraph");
    ASSERT_TRUE(paragraph);
    // The newest paragraphs show, the first does not.
    EXPECT_FALSE(qml_screen::findItemWhere(round, [](QQuickItem *i) {
        return i->objectName() == "markdownParagraph" && i->property("text").toString() ==
                                                              "Paragraph 0 of the importer notes.";
    }));
    qml_screen::clickCentre(window.get(), showAll);
    QQuickItem *list = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (list = qml_screen::findVisibleItem(round, "markdownPieces")) != nullptr; }));
    qml_screen::settle(200);
    EXPECT_FALSE(qml_screen::findVisibleItem(round, "markdownShowAll"));
    const int pieces = list->property("count").toInt();
    EXPECT_GT(pieces, 5);
    // Only the pieces in view are built; the first one starts at the beginning.
    int built = 0;
    for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
        built += child->isVisible() ? 1 : 0;
    EXPECT_LT(built, pieces);
    EXPECT_TRUE(qml_screen::findItemWhere(list, [](QQuickItem *i) {
        return i->objectName() == "markdownParagraph" &&
               i->property("text").toString() == "Paragraph 0 of the importer notes.";
    }));
    expectNoWarnings();
}

// A transcript long enough to be cut off the UI thread keeps its tail under a busy indicator until
// its pieces arrive, then shows them from the beginning.
TEST_F(TobbinWorkerLogViewerQml, AVeryLongRoundShowsItsPiecesOnceCut) {
    QString answer;
    for (int i = 0; answer.size() < 3 * markdown_pieces::kCutInPlaceLimit; ++i)
        answer += QStringLiteral("Paragraph %1 of the importer notes.\\n\\n").arg(i);
    writeLog("thread-99", "70.log", "Import everything", answer, 55);
    ASSERT_NO_FATAL_FAILURE(openViewer());
    QQuickItem *round = item("tobbin-log-round-0");
    ASSERT_TRUE(round);
    QQuickItem *showAll = qml_screen::findVisibleItem(round, "markdownShowAll");
    ASSERT_TRUE(showAll);
    qml_screen::clickCentre(window.get(), showAll);
    // The tail shows until the list does, never neither.
    QQuickItem *list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = qml_screen::findVisibleItem(round, "markdownPieces");
        EXPECT_TRUE(list || qml_screen::findVisibleItem(round, "markdownParagraph"));
        return list != nullptr;
    }));
    EXPECT_FALSE(qml_screen::findVisibleItem(round, "markdownCutting"));
    EXPECT_GT(list->property("count").toInt(), 5);
    EXPECT_TRUE(waitUntil([&] {
        return qml_screen::findItemWhere(list, [](QQuickItem *i) {
                   return i->objectName() == "markdownParagraph" &&
                          i->property("text").toString() == "Paragraph 0 of the importer notes.";
               }) != nullptr;
    }));
    expectNoWarnings();
}

}  // namespace
