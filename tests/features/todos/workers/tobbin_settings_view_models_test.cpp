/*
 * Checks the logic behind the worker settings screens without any QML: status texts, worker cards,
 * page messages, the editor, the self-check sheet and the setup guide. View models are given a
 * settings controller and a workers controller that sit on in-memory stores and share one fake
 * clock. A test changes the controllers, by adding a worker or feeding in a mailbox snapshot, and
 * then reads the view model again to see that it followed. Launches and folder picks go through
 * replaceable desktop seams, so their results arrive through the event loop and have to be waited
 * for.
 */
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "data/local/preference_store.h"
#include "features/todos/workers/tobbin_settings_page_view_model.h"
#include "features/todos/workers/tobbin_setup_guide_view_model.h"
#include "features/todos/workers/tobbin_worker_checks_view_model.h"
#include "features/todos/workers/tobbin_worker_editor_view_model.h"
#include "features/todos/workers/tobbin_worker_status_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/recording_process_starter.h"
#include "support/test_support.h"
#include "tobbin_desktop_fakes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The view models receive raw pointers to the two controllers. The fixture owns these and is
// destroyed after the test body has returned, so view models that are locals of a test never
// outlive them.
class TobbinSettingsViewModels : public ::testing::Test {
protected:
    void SetUp() override {
        // The localization state is one instance for the whole process, so each test chooses
        // English here and TearDown puts Chinese back for whichever tests run next.
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        // The settings must be ready before a test reads or writes them, hence the wait ahead of
        // everything that uses them.
        runTask(settings->ready().wait());
        // A fatal failure in SetUp keeps the test body from running, so no worker is bound to a
        // folder that could not be created.
        ASSERT_TRUE(workspace.isValid());
    }
    void TearDown() override { LocalizationState::instance()->setLocalizations(AppLocalizations::chinese()); }

    // Adds a worker without giving an id and returns the id it was stored under. This relies on
    // the controller appending new workers at the end of its list. Workers added with a workspace
    // all share the fixture's one temporary folder.
    QString addWorker(const QString &name, bool withWorkspace = true, bool enabled = true) {
        EXPECT_TRUE(workers->upsertTobbinWorker(
            {.enabled = enabled,
             .name = name,
             .workspacePath = withWorkspace ? std::optional(workspace.path()) : std::nullopt}));
        return workers->tobbinWorkers().constLast().id;
    }
    // A heartbeat `ageSeconds` old read from the worker's mailbox.
    void heartbeat(const QString &id, int ageSeconds, QStringList running = {}) {
        // The age is counted back from the fake clock, the same one the controller holds: an age
        // of 100 gives a heartbeat stamped 100 seconds before the controller's present. Running
        // task ids make the worker busy rather than idle.
        workers->updateTobbinWorkerSnapshot(
            id, TobbinMailboxSnapshot{.heartbeatAt = clock->now().addSeconds(-ageSeconds), .runningTaskIds = running});
    }

    // Starts at the real time because some code under test is handed the system clock instead;
    // heartbeats stamped from this clock then look equally fresh to both. It must stay declared
    // above the controllers, since members are initialized in declaration order and both take it
    // in their constructors.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Clock::system()->nowUtc());
    std::unique_ptr<SettingsController> settings =
        std::make_unique<SettingsController>(PreferenceStore::inMemory(), clock);
    std::unique_ptr<TobbinWorkersController> workers =
        std::make_unique<TobbinWorkersController>(PreferenceStore::inMemory(), clock);
    QTemporaryDir workspace;
};

// Builds a status by hand so that a text can be checked without a worker or mailbox. What `count`
// counts depends on the kind: tasks for running and inboxWaiting, workers for the summaries.
// `running` matters to summaryRunning, as in 4 online of which 2 are running.
TobbinWorkerStatusDescription described(TobbinWorkerStatusKind kind, std::int64_t count = 0, std::int64_t running = 0,
                                        std::optional<Instant> heartbeat = std::nullopt) {
    TobbinWorkerStatusDescription d;
    d.kind = kind;
    d.count = count;
    d.runningWorkerCount = running;
    d.heartbeatAt = heartbeat;
    return d;
}

}  // namespace

// ---- status texts --------------------------------------------------------------------------------------------

// The tests run at UTC+8 (Asia/Shanghai): a heartbeat at 21:07:59 UTC reads 05:07.
TEST(TobbinWorkerStatusTexts, EveryKindInBothLanguages) {
    using K = TobbinWorkerStatusKind;
    // The 59 seconds show that the minute is cut and not rounded: the expected text is 05:07, not
    // 05:08. The local time also falls on the next day, which the text does not mention.
    const Instant beat = Instant::fromUtcFields(2025, 3, 7, 21, 7, 59);
    const FakeClock clock(Instant::fromUtcFields(2025, 3, 8, 1, 2, 0));  // 09:02 local
    struct Case {
        TobbinWorkerStatusDescription status;
        QString en;
        QString zh;
    };
    // An expired heartbeat appears twice: with a time it shows that time, 05:07, and without one
    // it falls back to the present of the clock passed in, 09:02.
    const Case cases[] = {
        {described(K::noWorker), u"No desktop Worker detected yet."_s, u"尚未检测到可用的桌面 Worker。"_s},
        {described(K::noHeartbeat), u"No terminal heartbeat detected."_s, u"尚未检测到终端心跳。"_s},
        {described(K::running, 1), u"Running 1 tasks"_s, u"正在执行 1 个任务"_s},
        {described(K::heartbeatExpired, 0, 0, beat),
         u"Heartbeat expired (05:07). Check whether the terminal is still running."_s,
         u"心跳已过期（05:07），请检查终端是否仍在运行。"_s},
        {described(K::heartbeatExpired), u"Heartbeat expired (09:02). Check whether the terminal is still running."_s,
         u"心跳已过期（09:02），请检查终端是否仍在运行。"_s},
        {described(K::recentHeartbeat, 0, 0, beat), u"Recent heartbeat: 05:07"_s, u"最近心跳：05:07"_s},
        {described(K::inboxWaiting, 3), u"Online with 3 queued tasks to claim."_s,
         u"在线，队列中有 3 个待领取任务。"_s},
        {described(K::idle), u"Online, waiting for tasks."_s, u"在线，等待任务。"_s},
        {described(K::unavailable), u"Currently unavailable."_s, u"当前不可用。"_s},
        {described(K::summaryRunning, 4, 2), u"4 Workers online, 2 running."_s,
         u"4 个 Worker 在线，其中 2 个正在执行。"_s},
        {described(K::summaryIdle, 2), u"2 Workers online, waiting for tasks."_s, u"2 个 Worker 在线，等待任务。"_s},
        {described(K::summaryStale, 5), u"5 Workers have expired heartbeats."_s, u"5 个 Worker 心跳已过期。"_s},
        {described(K::summaryOffline), u"No Workers online right now."_s, u"当前没有 Worker 在线。"_s},
    };
    for (const Case &c : cases) {
        // The language is passed in as an argument, so both texts are checked in one pass without
        // switching the process-wide localization. This is a plain TEST, and the fixture's SetUp
        // does not run for it.
        EXPECT_EQ(tobbinWorkerStatusText(AppLocalizations::english(), c.status, clock), c.en);
        EXPECT_EQ(tobbinWorkerStatusText(AppLocalizations::chinese(), c.status, clock), c.zh);
    }
}

// ---- worker cards --------------------------------------------------------------------------------------------

// What a card offers for the three ways the page is opened.
TEST_F(TobbinSettingsViewModels, CardActionsFollowHowThePageWasOpened) {
    // The order matters: the lists in each opening below are indexed as local, remote, online.
    // Local has a folder but no heartbeat, Remote is disabled and has no folder, and Online has a
    // folder and a heartbeat two seconds old.
    const QString local = addWorker(u"Local"_s);
    const QString remote = addWorker(u"Remote"_s, false, false);
    const QString online = addWorker(u"Online"_s);
    heartbeat(online, 2);

    struct Opening {
        const char *from;
        TobbinWorkerCardContext context;
        bool signedIn;
        // Per worker (local, remote, online): status button, menu.
        QList<bool> statusButton;
        QList<QStringList> menus;
    };
    // Viewing logs and launching need a folder on this computer, so the remote menus lack both.
    // The lists are compared in order, so the position of an entry is checked as well as its
    // presence.
    const QStringList localMenu{u"viewLogs"_s, u"openChecks"_s, u"launch"_s, u"releaseTasks"_s, u"delete"_s};
    const QStringList remoteMenu{u"openChecks"_s, u"releaseTasks"_s, u"delete"_s};
    const QStringList localWithoutRelease{u"viewLogs"_s, u"openChecks"_s, u"launch"_s, u"delete"_s};
    const QStringList remoteWithoutRelease{u"openChecks"_s, u"delete"_s};
    // Signing in changes a single value: the remote worker's status button, absent when signed out
    // and present when signed in. Permission to release tasks adds that menu entry, and without
    // permission to check the status no card has the button, even when signed in.
    const Opening openings[] = {
        {"home page, signed out",
         {.canCheckStatus = true, .canReleaseTasks = true},
         false,
         {true, false, true},
         {localMenu, remoteMenu, localMenu}},
        {"home page, signed in",
         {.canCheckStatus = true, .canReleaseTasks = true},
         true,
         {true, true, true},
         {localMenu, remoteMenu, localMenu}},
        {"list page from search",
         {.canCheckStatus = true},
         true,
         {true, true, true},
         {localWithoutRelease, remoteWithoutRelease, localWithoutRelease}},
        {"todo editor",
         {},
         true,
         {false, false, false},
         {localWithoutRelease, remoteWithoutRelease, localWithoutRelease}},
    };
    const QString ids[] = {local, remote, online};
    for (const Opening &o : openings) {
        for (int i = 0; i < 3; ++i) {
            const TobbinWorker worker = *workers->tobbinWorkerById(ids[i]);
            TobbinWorkerCardContext context = o.context;
            // The sign-in state is kept apart from the rest of the context in the table, so it has
            // to be copied in before the card is built.
            context.signedIn = o.signedIn;
            const auto card = TobbinWorkerCard::build(worker, workers->statusForWorker(worker), false, false, context,
                                                      AppLocalizations::english(), *Clock::system());
            EXPECT_EQ(card.showsStatusButton, o.statusButton[i]) << o.from << " " << worker.name.toStdString();
            EXPECT_EQ(card.menu, o.menus[i]) << o.from << " " << worker.name.toStdString();
            // Start only for a local worker whose presence is not online; never for the remote one.
            EXPECT_EQ(card.showsStart, i == 0) << o.from;
        }
    }
}

TEST_F(TobbinSettingsViewModels, CardsShowPresenceTagsChecksAndOnlyTheCheckedWorkerSpins) {
    // Unlike the test above, this one goes through the page's card list, so it also covers how
    // changes in the workers controller reach cards that are already on the page.
    TobbinSettingsPageViewModel page;
    page.setSettings(settings.get());
    page.setWorkersController(workers.get());
    page.setCanCheckStatus(true);
    const QString builder = addWorker(u"Builder"_s);
    const QString paused = addWorker(u"Paused"_s, false, false);
    const QString stale = addWorker(u"Stale"_s);
    heartbeat(builder, 1, {u"t1"_s});
    heartbeat(stale, 100);
    // Looks the card up again at every call and returns a copy, so each expectation sees the state
    // after the latest controller change and not a card kept from before it.
    const auto card = [&](const QString &id) {
        for (const TobbinWorkerCard &c : page.workers()->cards())
            if (c.worker.id == id) return c;
        // An unknown id ends the test with an exception, as there is no sensible card to return.
        throw StateError(u"no card"_s);
    };

    // Builder has a fresh heartbeat and one running task; the running text wins over the one for
    // an idle online worker.
    EXPECT_EQ(card(builder).dotTone, u"accent"_s);
    EXPECT_EQ(card(builder).statusText, u"Running 1 tasks"_s);
    EXPECT_EQ(card(builder).checksText, u"Self-check passed"_s);
    EXPECT_EQ(card(builder).tags, u"Cursor Agent · "_s + TobbinWorker::labelFromPath(workspace.path()));
    EXPECT_EQ(card(paused).dotTone, u"muted"_s);
    // The tags join the agent, the disabled mark and the folder's label with a middle dot.
    // Builder, being enabled, has no mark in the middle.
    EXPECT_EQ(card(paused).tags, u"Cursor Agent · Disabled · No local workspace bound"_s);
    EXPECT_EQ(card(paused).checksText, u"4 to fix · tap"_s);
    // A stale presence is no online presence: Start shows although the heartbeat is only 100 s old.
    EXPECT_EQ(card(stale).dotTone, u"warning"_s);
    EXPECT_TRUE(card(stale).showsStart);

    // A check can name one worker or none. Naming Builder marks that card alone; the check without
    // an id further down marks no card at all.
    workers->setCheckingTobbinStatus(true, builder);
    EXPECT_TRUE(card(builder).checking);
    EXPECT_FALSE(card(stale).checking);
    workers->setCheckingTobbinStatus(true, std::nullopt);
    for (const TobbinWorkerCard &c : page.workers()->cards()) EXPECT_FALSE(c.checking) << c.worker.name.toStdString();
    // A check that runs shows its spinner even where the page may not start one.
    page.setCanCheckStatus(false);
    workers->setCheckingTobbinStatus(true, paused);
    EXPECT_TRUE(card(paused).showsStatusButton);
}

TEST_F(TobbinSettingsViewModels, PageMessagesForChecksReleasesAndLaunches) {
    // Declared before the page so that it is destroyed after it: the fakes are still in place
    // while the page goes away.
    ScopedTobbinDesktopFakes fakes;
    TobbinSettingsPageViewModel page;
    page.setSettings(settings.get());
    page.setWorkersController(workers.get());
    const QString id = addWorker(u"Builder"_s);
    heartbeat(id, 1);

    // The arguments are the worker, whether the check went through, and the error text. On success
    // the message is the worker's current status; on failure it is the error behind a prefix, or
    // nothing when there is no error text.
    EXPECT_EQ(page.statusCheckMessage(id, true, {}), u"Online, waiting for tasks."_s);
    EXPECT_EQ(page.statusCheckMessage(id, false, {}), QString());  // refused: nothing to say
    EXPECT_EQ(page.statusCheckMessage(id, false, u"A sync is already in progress. Please try again later."_s),
              u"Check failed: A sync is already in progress. Please try again later."_s);
    EXPECT_EQ(page.releasedMessage(u"Builder"_s, 0), u"\"Builder\" has no queued tasks"_s);
    EXPECT_EQ(page.releasedMessage(u"Builder"_s, 3), u"Unassigned 3 queued task(s) from \"Builder\""_s);
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(page.releasedMessage(u"Builder"_s, 3), u"已把「Builder」名下 3 条排队任务改为未指派"_s);
    // The same page object gives its title in the language set at that moment, including the
    // default name, so nothing may be kept from the language before.
    EXPECT_EQ(page.title(), u"ZIzod设置"_s);
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    EXPECT_EQ(page.title(), u"Vidu ZI Vuzaruduze Settings"_s);

    // A launch writes the scripts into the workspace and starts one console; a second press while
    // it runs starts nothing more.
    QSignalSpy messages(&page, &TobbinSettingsPageViewModel::messageRequested);
    // The fake console answers after 20 ms, so the second call arrives while the first launch is
    // still under way. That is also why the card still reads as launching right after both calls.
    page.launch(id);
    page.launch(id);
    EXPECT_TRUE(page.workers()->cards().first().launching);
    ASSERT_TRUE(waitUntil([&] { return messages.count() == 1; }));
    EXPECT_EQ(messages.at(0).at(0).toString(),
              u"Started · keep this terminal window open; closing it puts the Worker off duty."_s);
    // Counted after the message has arrived: a second start would have been recorded by now.
    EXPECT_EQ(fakes.starter->runs.size(), 1);
    EXPECT_TRUE(QFile::exists(workspace.path() + u"/.tobbin/tobbin-worker.bat"_s));
    EXPECT_FALSE(page.workers()->cards().first().launching);

    // A run that answers with 1 counts as failed, and what it printed becomes the reason with the
    // surrounding spaces removed.
    fakes.starter->answer = {1, u"  The system cannot find the path.  "_s};
    page.launch(id);
    ASSERT_TRUE(waitUntil([&] { return messages.count() == 2; }));
    EXPECT_EQ(messages.at(1).at(0).toString(), u"Launch failed: The system cannot find the path."_s);
    // The launcher's own fixed text shows in the UI language.
    fakes.starter->answer = {1, u" "_s};
    // The output is now a single space, which trims to nothing, so the message falls back to a
    // fixed text instead of ending after the colon.
    page.launch(id);
    ASSERT_TRUE(waitUntil([&] { return messages.count() == 3; }));
    EXPECT_EQ(messages.at(2).at(0).toString(), u"Launch failed: Could not open a console window."_s);

    // Without a local workspace nothing starts.
    page.launch(addWorker(u"Remote"_s, false, false));
    // Gives a wrongly queued start or message the chance to show up before the counts are
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.count(), 3);
    // Three runs in all: the successful launch and the two failed ones. Neither the repeated press
    // nor the worker without a folder added one.
    EXPECT_EQ(fakes.starter->runs.size(), 3);
}

// Without a terminal the worker runs in the background: the page says so instead of asking to keep
// a window open, follows the script, and says when it stopped with the reason it printed last.
TEST_F(TobbinSettingsViewModels, AWorkerStartedInTheBackgroundSaysWhenAndWhyItStopped) {
    ScopedTobbinDesktopFakes fakes;
    const auto starter = std::make_shared<BackgroundWorkerStarter>();
    // Takes the place of the console starter that the fakes have just installed. The destructor of
    // the fakes resets the seam, so no further cleanup is needed.
    TobbinDesktopSeams::replaceProcessStarter(starter);
    TobbinSettingsPageViewModel page;
    page.setSettings(settings.get());
    page.setWorkersController(workers.get());
    const QString id = addWorker(u"Builder"_s);
    // What an earlier run printed is not this run's reason.
    QDir().mkpath(workspace.path() + u"/.tobbin/logs"_s);
    // This is the very file the new run writes to, as the check of `outputFile` below confirms.
    // The page therefore has to tell the old last line from the new one within one path.
    QFile earlier(workspace.path() + u"/.tobbin/logs/worker."_s + id + u".console.txt"_s);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("An earlier run's last words\n");
    earlier.close();

    QSignalSpy messages(&page, &TobbinSettingsPageViewModel::messageRequested);
    page.launch(id);
    ASSERT_TRUE(waitUntil([&] { return messages.count() == 1; }));
    EXPECT_EQ(messages.at(0).at(0).toString(),
              u"Started in the background · no terminal window could open, so its output goes to .tobbin/logs in "
              u"the workspace."_s);
    EXPECT_EQ(starter->outputFile, earlier.fileName());
    // The launching flag covers the start alone; it is down again although the script keeps
    // running until `end` is called.
    EXPECT_FALSE(page.workers()->cards().first().launching);

    // The last words carry colour codes, a carriage return and an empty line. The reason shown is
    // the last line with text in it, stripped of all of these: `codex was not found`.
    starter->end(u"\x1b[31mcodex was not found\x1b[0m\r\n\n"_s);
    ASSERT_TRUE(waitUntil([&] { return messages.count() == 2; }));
    EXPECT_EQ(messages.at(1).at(0).toString(), u"\"Builder\" stopped: codex was not found"_s);
}

// The offer to start a new worker says what starting does on this desktop: where no console can
// open, it says the worker runs in the background instead of promising a terminal window.
TEST_F(TobbinSettingsViewModels, TheLaunchOfferSaysWhatStartingDoesHere) {
    struct Case {
        const char *desktop;
        bool windows;
        std::optional<QStringList> terminal;
        QString text;
    };
    const QString console = u"Start it now? A terminal window opens and must stay open."_s;
    // On Windows a missing terminal command does not matter, because the console text is expected
    // with none set. On other systems the terminal command decides between the two texts.
    const Case cases[] = {
        {"Windows", true, std::nullopt, console},
        {"a terminal emulator", false, QStringList{u"/usr/bin/xterm"_s, u"-e"_s}, console},
        {"no terminal", false, std::nullopt,
         u"Start it now? No terminal window can open on this computer: it runs in the background, and its output "
         u"goes to .tobbin/logs in the workspace."_s},
    };
    // Needed here for its destructor, which puts the real starter back after the loop has replaced
    // it three times.
    ScopedTobbinDesktopFakes fakes;
    TobbinSettingsPageViewModel page;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.desktop);
        const auto starter = std::make_shared<RecordingProcessStarter>();
        starter->windows = c.windows;
        starter->terminal = c.terminal;
        TobbinDesktopSeams::replaceProcessStarter(starter);
        // One page serves all the cases, so the text must be worked out from the current starter
        // at each call and not remembered.
        EXPECT_EQ(page.launchOfferText(), c.text);
    }
}

TEST_F(TobbinSettingsViewModels, RenameTrimsRestoresTheDefaultAndCountsVisibleCharacters) {
    TobbinSettingsPageViewModel page;
    page.setSettings(settings.get());
    page.setWorkersController(workers.get());
    // An empty result means the name was accepted; otherwise the result is the error text to show.
    EXPECT_EQ(page.renameTobbin(u"  Scout  "_s), QString());
    EXPECT_EQ(settings->tobbinName(), u"Scout"_s);
    EXPECT_EQ(page.title(), u"Scout Settings"_s);
    // The limit counts characters as the user sees them: twelve, however many code units.
    const QString twelve = u"Scout🙂Scout👍🏽"_s;  // 16 UTF-16 code units
    // Five letters, one emoji, five letters and a thumb with a skin tone make 5 + 1 + 5 + 1 = 12
    // visible characters, but 5 + 2 + 5 + 4 = 16 code units. A limit on code units would refuse
    // this name.
    EXPECT_EQ(page.renameTobbin(twelve), QString());
    EXPECT_EQ(settings->tobbinName(), twelve);
    // One character more makes thirteen, which is refused, and the stored name stays as it was.
    EXPECT_EQ(page.renameTobbin(twelve + u"!"_s), u"Name cannot be longer than 12 characters."_s);
    EXPECT_EQ(settings->tobbinName(), twelve);
    // The field counts the same way and stops at twelve, never inside an emoji.
    EXPECT_EQ(TobbinSettingsPageViewModel::tobbinNameLength(twelve), 12);
    // Both extra characters are dropped: the emoji would be the thirteenth, and cutting by code
    // units could have left half of it.
    EXPECT_EQ(TobbinSettingsPageViewModel::clampedTobbinName(twelve + u"🙂x"_s), twelve);
    EXPECT_EQ(TobbinSettingsPageViewModel::clampedTobbinName(u"ab"_s), u"ab"_s);
    // Stores a custom name first, so that the blank name after it visibly brings the default back.
    // Blank is accepted here, not refused as an empty name.
    EXPECT_TRUE(page.renameTobbin(u"Scout"_s).isEmpty());
    EXPECT_EQ(page.renameTobbin(u"   "_s), QString());
    EXPECT_EQ(page.tobbinName(), u"Vidu ZI Vuzaruduze"_s);
    EXPECT_EQ(page.renameHint(), u"Up to 12 characters. Leave blank to restore “Vidu ZI Vuzaruduze”."_s);
}

// ---- worker editor -------------------------------------------------------------------------------------------

TEST_F(TobbinSettingsViewModels, EditorShowsTheControllersVerdicts) {
    const QString taken = addWorker(u"Builder"_s);
    TobbinWorkerEditorViewModel editor;
    editor.setSettings(settings.get());
    editor.setWorkers(workers.get());
    QSignalSpy closed(&editor, &TobbinWorkerEditorViewModel::closed);
    // Starting without an id opens the editor for a new worker, which is enabled by default; the
    // save below is refused for that reason.
    editor.start({});
    EXPECT_EQ(editor.title(), u"Add Worker"_s);
    EXPECT_EQ(editor.workspaceText(), u"No local workspace selected"_s);

    // Enabled without a folder: refused before the controller is asked.
    EXPECT_FALSE(editor.save(u"Scout"_s, {}));
    EXPECT_EQ(editor.errorText(),
              u"Vidu ZI Vuzaruduze runs on this computer, so it needs a workspace it can read and "
              u"write — choose one first."_s);
    EXPECT_EQ(workers->tobbinWorkers().size(), 1);

    // Disabled workers need no folder, so from here on the refusals come from the name and the
    // prompt and are not hidden behind the missing folder.
    editor.setEnabled(false);
    struct Case {
        QString name;
        QString prompt;
        QString error;
    };
    // The lengths are one past their limits, 41 of 40 and 4001 of 4000. A name of spaces trims to
    // nothing, and `  builder ` is trimmed and compared without regard to case, so it collides
    // with `Builder`.
    const Case refusals[] = {
        {QString(41, u'a'), {}, u"Worker name cannot be empty or longer than 40 characters."_s},
        {u"  "_s, {}, u"Worker name cannot be empty or longer than 40 characters."_s},
        {u"Scout"_s, QString(4001, u'p'), u"Custom prompt is too long (max 4000 characters)."_s},
        {u"  builder "_s, {}, u"A Worker with this name already exists."_s},
    };
    for (const Case &c : refusals) {
        EXPECT_FALSE(editor.save(c.name, c.prompt)) << c.name.toStdString();
        EXPECT_EQ(editor.errorText(), c.error) << c.name.toStdString();
        // A refusal must leave the saving state again, or the user could not correct the input and
        // press save once more.
        EXPECT_FALSE(editor.saving());
    }
    EXPECT_EQ(workers->tobbinWorkers().size(), 1);

    // A disabled worker saves without a folder; no id was fixed here, so the dialog closes with none.
    ASSERT_TRUE(editor.save(u"Scout"_s, QString(4000, u'p')));
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toString(), QString());
    // Exactly 4000 characters are accepted and stored uncut, the other side of the limit refused
    // above.
    EXPECT_EQ(workers->tobbinWorkers().constLast().systemPrompt.size(), 4000);

    // Its own name is no duplicate.
    TobbinWorkerEditorViewModel edit;
    edit.setSettings(settings.get());
    edit.setWorkers(workers.get());
    QSignalSpy editClosed(&edit, &TobbinWorkerEditorViewModel::closed);
    edit.start(taken);
    EXPECT_EQ(edit.title(), u"Edit Worker"_s);
    EXPECT_EQ(edit.initialName(), u"Builder"_s);
    // Index 1 in the agent list is Codex, as the stored worker shows after the save.
    edit.chooseAgent(1);
    ASSERT_TRUE(edit.save(u" builder "_s, {}));
    // When an existing worker is edited, the dialog closes with that worker's id, where the new
    // worker above gave an empty one.
    EXPECT_EQ(editClosed.at(0).at(0).toString(), taken);
    EXPECT_EQ(workers->tobbinWorkerById(taken)->agentProvider, TobbinAgentProvider::codex);
}

TEST_F(TobbinSettingsViewModels, FirstFolderPickFixesANewWorkersId) {
    ScopedTobbinDesktopFakes fakes;
    QTemporaryDir other;
    // The picker hands these out in order: a path padded with spaces, a cancelled pick, then a
    // second folder.
    fakes.picker->answers = {u"  "_s + workspace.path() + u" "_s, std::nullopt, other.path()};
    TobbinWorkerEditorViewModel editor;
    editor.setSettings(settings.get());
    editor.setWorkers(workers.get());
    QSignalSpy closed(&editor, &TobbinWorkerEditorViewModel::closed);
    editor.start({});
    // Refused on purpose, to put an error on display that the first pick then has to clear.
    EXPECT_FALSE(editor.save(u"Scout"_s, {}));  // the workspace-required text

    editor.pickWorkspace();
    // The picker answers asynchronously, so the result may be read only once `picking` has gone
    // back to false.
    ASSERT_TRUE(waitUntil([&] { return !editor.picking(); }));
    EXPECT_EQ(fakes.picker->titles, QStringList{l10n::t("tobbinEditorChooseWorkspace")});  // in the UI language
    EXPECT_EQ(editor.workspaceText(), workspace.path());
    EXPECT_EQ(editor.errorText(), QString());  // the choice clears it
    const auto fixed = editor.workerId();
    // The first chosen folder gives the new worker its id before anything is saved. Later picks
    // must not change it, and the worker is finally stored under it.
    ASSERT_TRUE(fixed);
    EXPECT_TRUE(fixed->startsWith(u"worker_"_s));

    // A cancelled picker changes nothing; a later choice keeps the id.
    editor.pickWorkspace();
    ASSERT_TRUE(waitUntil([&] { return !editor.picking(); }));
    EXPECT_EQ(editor.workspaceText(), workspace.path());
    editor.pickWorkspace();
    ASSERT_TRUE(waitUntil([&] { return !editor.picking(); }));
    EXPECT_EQ(editor.workspaceText(), other.path());
    EXPECT_EQ(editor.workerId(), fixed);

    ASSERT_TRUE(editor.save(u"Scout"_s, {}));
    // With an id fixed by the folder pick, the dialog closes with that id, so its receiver can
    // tell which worker was added.
    EXPECT_EQ(closed.at(0).at(0).toString(), *fixed);
    EXPECT_EQ(workers->tobbinWorkerById(*fixed)->workspacePath, other.path());

    // Clearing the folder of an enabled worker is refused; of a disabled one it removes the folder.
    editor.start(*fixed);
    // Starting with an id loads the stored worker, folder included, and replaces what the editor
    // held before.
    EXPECT_TRUE(editor.hasWorkspacePath());
    editor.clearWorkspace();
    EXPECT_FALSE(editor.hasWorkspacePath());
    EXPECT_FALSE(editor.save(u"Scout"_s, {}));
    editor.setEnabled(false);
    ASSERT_TRUE(editor.save(u"Scout"_s, {}));
    EXPECT_FALSE(workers->tobbinWorkerById(*fixed)->workspacePath.has_value());
}

TEST_F(TobbinSettingsViewModels, AFolderChosenAfterTheDialogClosedIsDropped) {
    ScopedTobbinDesktopFakes fakes;
    fakes.picker->answers = {workspace.path()};
    TobbinWorkerEditorViewModel editor;
    editor.setSettings(settings.get());
    editor.setWorkers(workers.get());
    editor.start({});
    editor.pickWorkspace();
    editor.stop();
    // Events are processed both while the editor is stopped and after it has started again, so a
    // late answer can land at either time. The new dialog must show neither the folder nor the id
    // that a pick would have fixed.
    QCoreApplication::processEvents();
    editor.start({});
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor.hasWorkspacePath());
    EXPECT_FALSE(editor.workerId());
}

// ---- self-check sheet ----------------------------------------------------------------------------------------

TEST_F(TobbinSettingsViewModels, SelfCheckRowsForTheirCases) {
    struct Row {
        QString key, state, actionKey;
    };
    // Opens a new sheet for each worker and reads the rows as variant maps by key, the form in
    // which they are exposed, together with the summary text.
    const auto rowsOf = [&](const QString &id) {
        TobbinWorkerChecksViewModel sheet;
        sheet.setWorkers(workers.get());
        EXPECT_TRUE(sheet.open(id));
        QList<Row> rows;
        for (const QVariant &v : sheet.rows()) {
            const QVariantMap m = v.toMap();
            rows.append({m[u"key"_s].toString(), m[u"state"_s].toString(), m[u"actionKey"_s].toString()});
        }
        return std::make_pair(rows, sheet.summary());
    };
    const auto expectRows = [](const QList<Row> &rows, const QList<Row> &expected) {
        // A wrong number of rows returns from this lambda before any row is compared, so the loop
        // never indexes past the shorter list.
        ASSERT_EQ(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].key, expected[i].key);
            EXPECT_EQ(rows[i].state, expected[i].state) << rows[i].key.toStdString();
            EXPECT_EQ(rows[i].actionKey, expected[i].actionKey) << rows[i].key.toStdString();
        }
    };

    // Enabled, no workspace, not online: all four rows to fix.
    const QString bare = addWorker(u"Bare"_s, false);
    auto [bareRows, bareSummary] = rowsOf(bare);
    // The missing folder decides two rows: the running row also offers to choose a workspace,
    // since there is nothing to start without one. The summary counts blocked and attention rows
    // alike, 1 + 3 = 4.
    expectRows(bareRows, {{u"workspace"_s, u"blocked"_s, u"chooseWorkspace"_s},
                          {u"running"_s, u"attention"_s, u"chooseWorkspace"_s},
                          {u"heartbeat"_s, u"attention"_s, u"refreshStatus"_s},
                          {u"agent"_s, u"attention"_s, u"openAgentGuide"_s}});
    EXPECT_EQ(bareSummary, u"4 to fix"_s);

    const QString online = addWorker(u"Online"_s);
    heartbeat(online, 1);
    auto [onlineRows, onlineSummary] = rowsOf(online);
    // An online worker has three rows: the question about its agent is dropped altogether, not
    // shown as ok.
    expectRows(onlineRows, {{u"workspace"_s, u"ok"_s, {}}, {u"running"_s, u"ok"_s, {}}, {u"heartbeat"_s, u"ok"_s, {}}});
    EXPECT_EQ(onlineSummary, u"All set."_s);

    const QString off = addWorker(u"Off"_s, true, false);
    auto [offRows, offSummary] = rowsOf(off);
    // Disabled with a folder bound: the running row is blocked and offers no action.
    EXPECT_EQ(offRows[1].state, u"blocked"_s);
    EXPECT_EQ(offRows[1].actionKey, QString());

    // Detail texts.
    const TobbinWorker offWorker = *workers->tobbinWorkerById(off);
    // Builds the rows directly to reach the detail texts. The order is the one above: workspace,
    // running, heartbeat, agent.
    const auto details =
        TobbinWorkerCheckRow::build(AppLocalizations::english(), workers->statusForWorker(offWorker), offWorker);
    EXPECT_EQ(details[0].detail, u"Bound: "_s + *offWorker.workspaceLabel);
    EXPECT_EQ(details[1].detail, u"Disabled — enable it first."_s);
    EXPECT_EQ(details[2].detail, u"No heartbeat yet: it has never started."_s);
    EXPECT_EQ(details[3].detail,
              u"Cursor Agent selected. Whether it is installed / signed in cannot be detected "
              u"here — follow the official steps."_s);
    EXPECT_EQ(details[2].actionLabel, u"Check again"_s);
    // A worker that stopped at its start and left word why: the agent row says so, as the point to fix.
    TobbinMailboxSnapshot stopped;
    stopped.notReadyReason = u"Codex 未就绪：工作区被设为不信任。"_s;
    // The snapshot goes straight to the status description without passing through the controller.
    // The agent row rises from attention to blocked, and the reason is shown as the worker wrote
    // it, even inside an English sentence.
    const auto refused = TobbinWorkerCheckRow::build(AppLocalizations::english(),
                                                     describeMailboxSnapshot(stopped, *Clock::system()), offWorker);
    EXPECT_EQ(refused[3].item.state, TobbinWorkerCheckState::blocked);
    EXPECT_EQ(refused[3].detail, u"The Worker stopped at its start: Codex 未就绪：工作区被设为不信任。"_s);
    const auto zh =
        TobbinWorkerCheckRow::build(AppLocalizations::chinese(), workers->statusForWorker(offWorker), offWorker);
    EXPECT_EQ(zh[0].detail, u"已绑定："_s + *offWorker.workspaceLabel);
    // The heartbeat time follows the system's clock, in the UI language.
    const Instant beat = Instant::fromLocalFields(2025, 3, 7, 21, 5);
    // The last argument chooses the 24-hour form: the same instant reads 21:05 with it and 9:05 PM
    // without.
    EXPECT_EQ(TobbinWorkerCheckRow::heartbeatTime(AppLocalizations::english(), beat, true), u"21:05"_s);
    EXPECT_EQ(TobbinWorkerCheckRow::heartbeatTime(AppLocalizations::english(), beat, false), u"9:05 PM"_s);
    EXPECT_EQ(TobbinWorkerCheckRow::heartbeatTime(AppLocalizations::chinese(), beat, false), u"下午9:05"_s);
}

// ---- setup guide and intro tips ------------------------------------------------------------------------------

TEST_F(TobbinSettingsViewModels, GuideStepsFollowTheController) {
    TobbinSetupGuideViewModel guide;
    guide.setSettings(settings.get());
    guide.setWorkers(workers.get());
    EXPECT_TRUE(guide.takeQuestion());
    EXPECT_FALSE(guide.takeQuestion());  // once per visit
    // Agreeing does two things: it stores the answer in the settings and starts guiding in this
    // view model.
    guide.answer(true);
    EXPECT_TRUE(settings->workerSetupPromptAnswered());
    EXPECT_TRUE(guide.guiding());
    EXPECT_EQ(guide.step(), u"addWorker"_s);

    // The step is derived from the workers at each reading. An enabled worker with a folder moves
    // it on to starting without any call on the guide.
    const QString id = addWorker(u"Builder"_s);
    EXPECT_EQ(guide.step(), u"start"_s);
    EXPECT_EQ(guide.stepTitle(), u"② Start it"_s);
    heartbeat(id, 1);
    EXPECT_EQ(guide.step(), u"connected"_s);
    EXPECT_EQ(guide.stepText(), u"You can dispatch work now."_s);
    // Two minutes without a new reading: the card's presence still says online, but the worker
    // is no longer available, so the guide is back at starting it.
    clock->advanceSeconds(120);
    EXPECT_TRUE(workers->statusForWorker(*workers->tobbinWorkerById(id)).hasOnlinePresence());
    EXPECT_EQ(guide.step(), u"start"_s);

    // Any enabled worker without a workspace sends the guide back to adding one, unless one is available.
    workers->updateTobbinWorkerUnavailable(id);
    // Builder still has its folder, so one complete worker is not enough to keep the guide at the
    // starting step.
    addWorker(u"Bare"_s, false);
    EXPECT_EQ(guide.step(), u"addWorker"_s);
    guide.exitGuide();
    EXPECT_FALSE(guide.guiding());

    // The next visit asks nothing: the answer is stored.
    TobbinSetupGuideViewModel nextVisit;
    nextVisit.setSettings(settings.get());
    nextVisit.setWorkers(workers.get());
    // No worker is available here, so it is the stored answer that keeps the question away. The
    // memory of having asked lives in one view model and would not carry over.
    EXPECT_FALSE(nextVisit.takeQuestion());
}

TEST_F(TobbinSettingsViewModels, GuideAsksNothingWithAnAvailableWorkerAndIntroTipsHideForGood) {
    heartbeat(addWorker(u"Builder"_s), 1);
    TobbinSetupGuideViewModel guide;
    guide.setSettings(settings.get());
    guide.setWorkers(workers.get());
    EXPECT_FALSE(guide.takeQuestion());
    // The question was skipped because a worker is available, not because it was answered. Nothing
    // is stored, so it stays open for a later visit.
    EXPECT_FALSE(settings->workerSetupPromptAnswered());

    EXPECT_TRUE(guide.introTipsShown());
    guide.dismissIntroTips();  // without the checkbox: this visit only
    EXPECT_FALSE(guide.introTipsShown());
    EXPECT_FALSE(settings->hideTobbinIntroTips());
    // A new view model on the same settings stands for the next visit: the tips are back because
    // the first dismissal was not stored.
    TobbinSetupGuideViewModel later;
    later.setSettings(settings.get());
    later.setWorkers(workers.get());
    EXPECT_TRUE(later.introTipsShown());
    // The checkbox must be set before the dismissal, which is the moment its value is written to
    // the settings.
    later.setDontShowIntroAgain(true);
    later.dismissIntroTips();
    EXPECT_TRUE(settings->hideTobbinIntroTips());
}
