#include "app/app_walk_support.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "core/app_theme.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"
#include "tobbin_desktop_fakes.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The worker settings page in a window with a StackView, over a real controller on an in-memory
// store. The root's operations are fake supervisor actions that record their calls and answer with
// what the test set on them; `opener` "home" offers them all, "editor" only the delete.
class TobbinSettingsPageQml : public ::testing::Test {
protected:
    void SetUp() override {
        settings = qml_screen::englishScreenSettings(true);
        engine.addImportPath(u"qrc:/"_s);
        ASSERT_TRUE(workspace.isValid());
    }
    void TearDown() override {
        window.reset();
        AppTheme::instance()->setFontScale(1.0);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }
    void load(const QString &opener = u"home"_s, int width = 900, int height = 800) {
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Todos.Workers
import Quillmere.Testing
QuillmereWindow {
    id: root
    required property SettingsController settings
    required property TobbinWorkersController workers
    required property string opener
    visible: true
    readonly property var calls: fake.calls.concat(services.calls)
    FakeScreenServices {
        id: services
    }
    FakeTobbinActions {
        id: fake
        objectName: "fake"
        releaseCount: 3
    }
    StackView {
        objectName: "stack"
        anchors.fill: parent
        initialItem: TobbinSettingsPage {
            settings: root.settings
            workers: root.workers
            dispatch: fake
            offerStatusCheck: root.opener === "home"
            offerRelease: root.opener === "home"
            services: root.opener === "home" ? services : null
        }
    }
})qml",
                          QUrl(u"qrc:/TobbinSettingsPageTest.qml"_s));
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{u"settings"_s, QVariant::fromValue(settings.get())},
                                                   {u"workers"_s, QVariant::fromValue(&workers)},
                                                   {u"opener"_s, opener}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->resize(width, height);
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        qml_screen::settle(50);
    }

    // Visible items only, the popups' overlay included.
    QQuickItem *item(const QString &name, QQuickItem *from = nullptr) {
        if (!from) {
            from = window->contentItem();
            while (from->parentItem()) from = from->parentItem();
        }
        return qml_screen::findVisibleItem(from, name);
    }
    QQuickItem *await(const QString &name) {
        waitUntil([&] { return item(name) != nullptr; });
        return item(name);
    }
    void click(const QString &name, QQuickItem *from = nullptr) {
        QQuickItem *target = item(name, from);
        ASSERT_TRUE(target) << name.toStdString();
        qml_screen::click(window.get(), target);
    }
    QString snack() {
        QQuickItem *bar = item(u"tobbin-settings-snackbar"_s);
        return bar ? bar->property("text").toString() : QString();
    }
    QStringList calls() { return window->property("calls").toStringList(); }
    QString addWorker(const QString &name, bool withWorkspace = true) {
        EXPECT_TRUE(workers.upsertTobbinWorker(
            {.enabled = withWorkspace,
             .name = name,
             .workspacePath = withWorkspace ? std::optional(workspace.path()) : std::nullopt}));
        return workers.tobbinWorkers().constLast().id;
    }
    // Other than the log's word on the mailbox folders a test has the worker pass over.
    void expectNoWarnings() {
        QStringList unexpected = messages.messages();
        unexpected.removeIf([](const QString &line) { return line.contains(u"is not a real folder"_s); });
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'\n').toStdString();
    }

    MessageCatcher messages;
    std::unique_ptr<SettingsController> settings;
    TobbinWorkersController workers{PreferenceStore::inMemory()};
    QTemporaryDir workspace;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace

// The supervisor's main road: the guide asks, a worker is added through the editor with a folder,
// started from the offer, and the guide follows it to connected.
TEST_F(TobbinSettingsPageQml, AddsAWorkerThroughTheEditorAndLaunchesIt) {
    ScopedTobbinDesktopFakes fakes;
    fakes.picker->answers = {workspace.path()};
    load();
    ASSERT_TRUE(await(u"worker-setup-tips-yes"_s));
    click(u"worker-setup-tips-yes"_s);
    ASSERT_TRUE(await(u"worker-setup-guide"_s));
    EXPECT_TRUE(settings->workerSetupPromptAnswered());
    EXPECT_EQ(item(u"worker-setup-guide-title"_s)->property("text").toString(), u"① Add a Worker"_s);
    EXPECT_TRUE(item(u"tobbin-no-workers"_s));

    click(u"tobbin-add-worker"_s);
    ASSERT_TRUE(await(u"tobbin-worker-name"_s));
    item(u"tobbin-worker-name"_s)->setProperty("text", u"Builder"_s);
    click(u"tobbin-worker-save"_s);  // enabled without a folder: refused
    ASSERT_TRUE(await(u"tobbin-worker-error"_s));
    EXPECT_TRUE(workers.tobbinWorkers().isEmpty());
    click(u"tobbin-worker-choose-workspace"_s);
    ASSERT_TRUE(waitUntil([&] { return !item(u"tobbin-worker-error"_s); }));
    EXPECT_EQ(item(u"tobbin-worker-workspace"_s)->property("text").toString(), workspace.path());
    click(u"tobbin-worker-save"_s);

    ASSERT_TRUE(await(u"tobbin-launch-offer-start"_s));
    ASSERT_EQ(workers.tobbinWorkers().size(), 1);
    const TobbinWorker worker = workers.tobbinWorkers().first();
    EXPECT_EQ(worker.name, u"Builder"_s);
    EXPECT_EQ(worker.workspacePath, workspace.path());
    EXPECT_EQ(item(u"worker-setup-guide-title"_s)->property("text").toString(), u"② Start it"_s);
    click(u"tobbin-launch-offer-start"_s);
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), u"Started · keep this terminal window open; closing it puts the Worker off duty."_s);
    ASSERT_EQ(fakes.starter->runs.size(), 1);
    EXPECT_TRUE(fakes.starter->runs.first().join(u' ').contains(worker.id));
    EXPECT_TRUE(QFile::exists(workspace.path() + u"/.tobbin/tobbin-worker.ps1"_s));

    // Its first heartbeat: the card hides Start and the guide reaches connected.
    QQuickItem *card = item(u"tobbin-worker-card-"_s + worker.id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(item(u"tobbin-worker-launch"_s, card));
    workers.updateTobbinWorkerSnapshot(worker.id, TobbinMailboxSnapshot{.heartbeatAt = Clock::system()->now()});
    EXPECT_FALSE(item(u"tobbin-worker-launch"_s, card));
    EXPECT_EQ(item(u"tobbin-worker-status-text"_s, card)->property("text").toString(), u"Online, waiting for tasks."_s);
    EXPECT_EQ(item(u"worker-setup-guide-title"_s)->property("text").toString(), u"✓ Connected"_s);
    click(u"worker-setup-guide-exit"_s);
    EXPECT_FALSE(item(u"worker-setup-guide"_s));
    expectNoWarnings();
}

TEST_F(TobbinSettingsPageQml, CardActionsReachTheRootAndItsAnswersBecomeMessages) {
    ScopedTobbinDesktopFakes fakes;
    settings->setWorkerSetupPromptAnswered();
    const QString id = addWorker(u"Builder"_s);
    load();
    QQuickItem *card = item(u"tobbin-worker-card-"_s + id);
    ASSERT_TRUE(card);

    // The status check: the status read after it.
    workers.updateTobbinWorkerSnapshot(id, TobbinMailboxSnapshot{.heartbeatAt = Clock::system()->now()});
    click(u"tobbin-worker-refresh"_s, card);
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), u"Online, waiting for tasks."_s);

    // The menu: logs, launch, release with its count, then a refused delete with the root's text.
    // The menu closes after each entry, also one that changes the card's entries as it runs.
    const auto choose = [&](const QString &entry) {
        click(u"tobbin-worker-menu"_s, card);
        ASSERT_TRUE(await(u"tobbin-worker-menu-"_s + entry));
        qml_screen::settle(300);  // the menu's opening transition moves its entries
        click(u"tobbin-worker-menu-"_s + entry);
        // The menu has closed once its entries are gone.
        ASSERT_TRUE(waitUntil([&] { return !item(u"tobbin-worker-menu-delete"_s); }))
            << "the menu stayed open after " << entry.toStdString();
    };
    choose(u"viewLogs"_s);
    choose(u"launch"_s);
    ASSERT_TRUE(waitUntil([&] { return snack().startsWith(u"Started"_s); })) << snack().toStdString();
    EXPECT_EQ(fakes.starter->runs.size(), 1);
    choose(u"releaseTasks"_s);
    ASSERT_TRUE(waitUntil([&] { return snack() == u"Unassigned 3 queued task(s) from \"Builder\""_s; }));
    QObject *fake = window->findChild<QObject *>(u"fake"_s);
    fake->setProperty("deleteRefusal", u"「Builder」还有 1 条任务在执行，先中断或等它跑完再删除。"_s);
    fake->setProperty("releaseCount", 0);
    choose(u"delete"_s);
    ASSERT_TRUE(await(u"tobbin-delete-worker-confirm"_s));
    click(u"tobbin-delete-worker-confirm"_s);
    ASSERT_TRUE(waitUntil([&] { return snack().startsWith(u"「Builder」"_s); }));
    EXPECT_EQ(calls(), (QStringList{u"check:"_s + id, u"release:"_s + id, u"delete:"_s + id, u"logs:"_s + id}));
    EXPECT_TRUE(workers.tobbinWorkerById(id));  // the root refused; the fake deleted nothing

    // Failures say what failed: never "no queued tasks", never silence.
    fake->setProperty("releaseFailure", u"disk full"_s);
    choose(u"releaseTasks"_s);
    ASSERT_TRUE(waitUntil([&] {
        return snack() == u"Could not unassign the queued tasks of \"Builder\": disk full"_s;
    })) << snack().toStdString();
    fake->setProperty("deleteRefusal", QString());
    fake->setProperty("deleteFailure", u"disk full"_s);
    choose(u"delete"_s);
    ASSERT_TRUE(await(u"tobbin-delete-worker-confirm"_s));
    click(u"tobbin-delete-worker-confirm"_s);
    ASSERT_TRUE(waitUntil([&] { return snack() == u"Deleting the Worker went wrong: disk full"_s; }))
        << snack().toStdString();

    // The self-check sheet: a row's action closes it and runs on the page.
    click(u"tobbin-worker-checks-entry"_s, card);
    ASSERT_TRUE(await(u"tobbin-checks-summary"_s));
    EXPECT_EQ(item(u"tobbin-checks-summary"_s)->property("text").toString(), u"All set."_s);
    click(u"tobbin-checks-cancel"_s);
    ASSERT_TRUE(waitUntil([&] { return !item(u"tobbin-checks-summary"_s); }));
    expectNoWarnings();
}

// Opened from the todo editor: no status button, no release entry, logs unavailable; deleting
// still goes through the root, which takes the worker's queued tasks off it first.
TEST_F(TobbinSettingsPageQml, OpenedFromTheEditorOffersLessButDeletesThroughTheRoot) {
    settings->setWorkerSetupPromptAnswered();
    const QString id = addWorker(u"Builder"_s);
    load(u"editor"_s);
    QQuickItem *card = item(u"tobbin-worker-card-"_s + id);
    ASSERT_TRUE(card);
    EXPECT_FALSE(item(u"tobbin-worker-refresh"_s, card));
    click(u"tobbin-worker-menu"_s, card);
    ASSERT_TRUE(await(u"tobbin-worker-menu-delete"_s));
    EXPECT_FALSE(item(u"tobbin-worker-menu-releaseTasks"_s));
    EXPECT_FALSE(item(u"tobbin-worker-menu-viewLogs"_s)->isEnabled());
    click(u"tobbin-worker-menu-delete"_s);
    ASSERT_TRUE(await(u"tobbin-delete-worker-confirm"_s));
    click(u"tobbin-delete-worker-confirm"_s);
    ASSERT_TRUE(waitUntil([&] { return calls() == QStringList{u"delete:"_s + id}; }));
    expectNoWarnings();
}

TEST_F(TobbinSettingsPageQml, RenamesTheSupervisorAndSwitchesMutterings) {
    settings->setWorkerSetupPromptAnswered();
    load();
    click(u"tobbin-name-tile"_s);
    ASSERT_TRUE(await(u"tobbin-name-field"_s));
    item(u"tobbin-name-field"_s)->setProperty("text", u"  Scout "_s);
    click(u"tobbin-name-save"_s);
    ASSERT_TRUE(waitUntil([&] { return !item(u"tobbin-name-field"_s); }));
    EXPECT_EQ(settings->tobbinName(), u"Scout"_s);
    EXPECT_EQ(item(u"tobbinSettingsPage"_s)->property("title").toString(), u"Scout Settings"_s);

    const bool before = settings->tobbinMutteringsEnabled();
    click(u"tobbin-mutterings-toggle"_s);
    EXPECT_EQ(settings->tobbinMutteringsEnabled(), !before);

    // "Got it" with the checkbox ticked hides the intro tips for good.
    click(u"tobbin-intro-never-show"_s);
    click(u"tobbin-intro-got-it"_s);
    EXPECT_FALSE(item(u"tobbin-intro-tips"_s));
    EXPECT_TRUE(settings->hideTobbinIntroTips());
    expectNoWarnings();
}

// Names the user typed show in dialog titles as they were typed, never read as markup.
TEST_F(TobbinSettingsPageQml, NamesInDialogTitlesArePlainText) {
    settings->setWorkerSetupPromptAnswered();
    ASSERT_TRUE(settings->setTobbinName(u"<b>Fox</b>"_s));
    const QString id = addWorker(u"<i>Builder</i>"_s);
    load();
    click(u"tobbin-name-tile"_s);
    ASSERT_TRUE(await(u"tobbin-name-dialog-title"_s));
    QQuickItem *title = item(u"tobbin-name-dialog-title"_s);
    EXPECT_EQ(title->property("text").toString(), u"Rename <b>Fox</b>"_s);
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);
    click(u"tobbin-name-cancel"_s);
    ASSERT_TRUE(waitUntil([&] { return !item(u"tobbin-name-field"_s); }));

    click(u"tobbin-worker-checks-entry"_s, item(u"tobbin-worker-card-"_s + id));
    ASSERT_TRUE(await(u"tobbin-worker-checks-title"_s));
    title = item(u"tobbin-worker-checks-title"_s);
    EXPECT_EQ(title->property("text").toString(), u"“<i>Builder</i>” self-check"_s);
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);
    click(u"tobbin-checks-cancel"_s);
    ASSERT_TRUE(waitUntil([&] { return !item(u"tobbin-checks-summary"_s); }));
    expectNoWarnings();
}

// Start reads as a button one can press in every scheme: its label stands out from its fill as
// well as body text does, and the fill stands out from the card, where a faint tint of the
// accent read as a disabled button on dark palettes.
TEST_F(TobbinSettingsPageQml, StartLooksPressableInEveryScheme) {
    settings->setWorkerSetupPromptAnswered();
    load();
    const QString id = addWorker(u"Builder"_s);
    const auto colorOf = [](QObject *o) { return AppColor::fromQColor(o->property("color").value<QColor>()); };
    for (const AppColorSchemeId scheme : allAppColorSchemeIds()) {
        SCOPED_TRACE(appColorSchemeIdName(scheme).toStdString());
        settings->setColorSchemeId(scheme);
        qml_screen::settle(50);
        QQuickItem *card = item(u"tobbin-worker-card-"_s + id);
        ASSERT_TRUE(card);
        QQuickItem *start = item(u"tobbin-worker-launch"_s, card);
        ASSERT_TRUE(start);
        EXPECT_TRUE(start->isEnabled());
        EXPECT_EQ(start->opacity(), 1.0);
        const AppColor fill = colorOf(start->property("background").value<QObject *>());
        EXPECT_EQ(fill.a, 1.0);
        QObject *label = nullptr;
        for (QObject *text : start->findChildren<QObject *>())
            if (text->inherits("QQuickText") && text->property("text").toString() == u"Start"_s) label = text;
        ASSERT_TRUE(label);
        EXPECT_GE(contrastRatio(colorOf(label), fill), 4.5);
        EXPECT_GE(contrastRatio(fill, colorOf(card)), 1.15);
    }
    expectNoWarnings();
}

// A card's texts (name, agent and folder, status, the self-check entry) each show whole and apart
// from one another at every width down to the narrowest window and at every text scale: the card
// grows with its wrapped lines.
TEST_F(TobbinSettingsPageQml, WorkerCardsShowEveryTextWholeAtEveryWidthAndScale) {
    settings->setWorkerSetupPromptAnswered();
    load();
    // Cards laid out wide first and then narrowed, as a user shrinks the window.
    QStringList ids;
    for (const auto &[provider, name] : {std::pair{TobbinAgentProvider::codex, u"Desk"_s},
                                         std::pair{TobbinAgentProvider::cursorAgent, u"Laptop"_s}}) {
        const QString folder = workspace.filePath(u"workspace%1"_s.arg(ids.size()));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(workers.upsertTobbinWorker({.agentProvider = provider, .name = name, .workspacePath = folder}));
        ids.append(workers.tobbinWorkers().constLast().id);
    }
    ids.append(addWorker(u"Reviewer"_s, false));
    // A second line under the status: the mailbox folders passed over.
    workers.updateTobbinWorkerSnapshot(
        ids[0], TobbinMailboxSnapshot{.heartbeatAt = Clock::system()->now(),
                                      .passedOverFolders = {u".tobbin/logs"_s, u".tobbin/sessions/dGgtMDE5YjQ3Mzk"_s}});
    for (const double scale : {1.0, AppTypography::maxFontScale})
        for (const int width : {900, 360, 460}) {
            AppTheme::instance()->setFontScale(scale);
            window->resize(width, 800);
            qml_screen::settle(150);
            for (const QString &id : ids) {
                QQuickItem *card = item(u"tobbin-worker-card-"_s + id);
                ASSERT_TRUE(card) << id.toStdString();
                const std::string where = u"%1 at %2 wide, scale %3"_s.arg(id).arg(width).arg(scale).toStdString();
                const QStringList over = app_walk::overlappingTexts(card, AppTheme::instance()->iconFontFamily(), true);
                EXPECT_TRUE(over.isEmpty()) << where << ":\n" << over.join(u'\n').toStdString();
                const QStringList cut = qml_screen::cutTexts(card);
                EXPECT_TRUE(cut.isEmpty()) << where << ":\n" << cut.join(u'\n').toStdString();
                // Every text lies inside the card.
                for (QQuickItem *text : card->findChildren<QQuickItem *>()) {
                    if (text->inherits("QQuickText") && text->isVisible()) {
                        EXPECT_LE(text->mapToItem(card, QPointF(0, text->height())).y(), card->height() + 1)
                            << where << " " << text->property("text").toString().toStdString();
                    }
                }
            }
        }
    EXPECT_EQ(item(u"tobbin-worker-status-text"_s, item(u"tobbin-worker-card-"_s + ids[1]))->property("text").toString(),
              u"No terminal heartbeat detected."_s);
    expectNoWarnings();
}

// The page with 0, 1 and 3 workers (offline, online, running), the editor and the self-check
// sheet, light and dark, English and Chinese, wide and narrow. Runs only when asked:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_also_run_disabled_tests --gtest_filter='TobbinSettingsPageQml.*Screenshots'
TEST_F(TobbinSettingsPageQml, DISABLED_Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    settings->setWorkerSetupPromptAnswered();
    load();
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, u"tobbin-settings-0-en"_s));

    const QString offline = addWorker(u"Builder"_s);
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, u"tobbin-settings-1-en"_s));
    const QString online = addWorker(u"Reviewer"_s);
    EXPECT_TRUE(workers.upsertTobbinWorker(
        {.agentProvider = TobbinAgentProvider::codex, .name = u"Night shift"_s, .workspacePath = workspace.path()}));
    const QString running = workers.tobbinWorkers().constLast().id;
    workers.updateTobbinWorkerSnapshot(online, TobbinMailboxSnapshot{.heartbeatAt = Clock::system()->now()});
    workers.updateTobbinWorkerSnapshot(running, TobbinMailboxSnapshot{.heartbeatAt = Clock::system()->now(),
                                                                      .runningTaskIds = {u"1"_s, u"2"_s},
                                                                      .passedOverFolders = {u".tobbin/logs"_s}});
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, u"tobbin-settings-3-en"_s));

    click(u"tobbin-worker-checks-entry"_s, item(u"tobbin-worker-card-"_s + offline));
    await(u"tobbin-checks-summary"_s);
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, u"tobbin-checks-en"_s));
    click(u"tobbin-checks-cancel"_s);
    waitUntil([&] { return !item(u"tobbin-checks-summary"_s); });
    click(u"tobbin-add-worker"_s);
    await(u"tobbin-worker-name"_s);
    click(u"tobbin-worker-save"_s);
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, u"tobbin-editor-en"_s));
    click(u"tobbin-worker-cancel"_s);
    waitUntil([&] { return !item(u"tobbin-worker-name"_s); });

    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    settings->setColorSchemeId(AppColorSchemeId::night);
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, u"tobbin-settings-3-zh-dark"_s));
    window->resize(380, 800);
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, u"tobbin-settings-3-zh-dark-narrow"_s));
    click(u"tobbin-worker-card-"_s + running);
    await(u"tobbin-worker-name"_s);
    EXPECT_TRUE(qml_screen::shoot(window.get(), dir, u"tobbin-editor-zh-dark-narrow"_s));
}
