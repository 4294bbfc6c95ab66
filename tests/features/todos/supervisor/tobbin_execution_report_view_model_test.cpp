#include "features/todos/supervisor/tobbin_execution_report_view_model.h"

#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "features/todos/editor/editable_subtask.h"
#include "features/todos/editor/todo_editor_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/recording_process_starter.h"
#include "support/test_support.h"

#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Group = TobbinReportGroupListModel::Group;

// Holds the global pool's only thread until released: a read started meanwhile cannot end, even on
// a loaded machine, before the test has looked at what the sheet shows while it runs. (A read that
// has ended by the time the view model awaits it goes on at once, rightly.)
class PoolGate {
public:
    // Earlier work is waited out first, so that the blocker gets the single thread as soon as it
    // starts. Anything started later queues behind it until the semaphore opens.
    PoolGate() : m_threads(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] { m_open.acquire(); });
    }
    // Releasing has to come first: the blocker would otherwise never end and waitForDone would
    // hang. The wait also covers reads queued behind the blocker, and only then does the pool get
    // its old size back.
    ~PoolGate() {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    PoolGate(const PoolGate &) = delete;
    PoolGate &operator=(const PoolGate &) = delete;
    void release() {
        // The exchange lets one permit through however often this is called, so an early release
        // and the destructor's do not add up.
        if (!std::exchange(m_released, true)) m_open.release();
    }

private:
    int m_threads;
    QSemaphore m_open;
    bool m_released = false;
};

TobbinExecutionRun run(const QString &session, const QString &status, const QString &summary, const Instant &at,
                       std::optional<QString> provider = std::nullopt) {
    // The id is made from the summary, so runs in one test need different summaries to have
    // different ids.
    return TobbinExecutionRun{"c-" + summary, session, status, summary, at, std::nullopt, provider};
}

QStringList headersOf(const QList<Group> &groups) {
    QStringList headers;
    for (const Group &g : groups) headers << g.headerText;
    return headers;
}

// The report on real controllers over an in-memory store, at a fixed time in 2026.
class TobbinExecutionReport : public ::testing::Test {
protected:
    // The language is set before anything produces text, and the settings have finished loading
    // before the view model sees them. Controller and view model share one fake clock, so both
    // agree on what "now" is.
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
        runTask(settings->ready().wait());
        todos = std::make_unique<TodoController>(clock);
        report.setClock(clock);
        report.setTodoController(todos.get());
        report.setSettingsController(settings.get());
        report.setWorkersController(&workers);
        // Opening a session only leaves a record here, which the tests read for program, arguments
        // and working directory.
        report.setProcessStarter(starter);
    }
    void TearDown() override { LocalizationState::instance()->setLocalizations(AppLocalizations::chinese()); }

    // Built from local fields, so the expected texts hold in any time zone. The default year is
    // the fake clock's, and such dates are shown without a year.
    Instant at(int month, int day, int hour, int minute, int year = 2026) {
        return Instant::fromLocalFields(year, month, day, hour, minute);
    }
    // A supervisor todo in the controller, with the given runs and report.
    Todo addTodo(QList<TobbinExecutionRun> runs, const QString &report = {}) {
        Todo todo = *todos->create(TodoDraft{.title = "Ship it", .isTobbinTask = true});
        todo.editTobbinFields().tobbinExecutionRuns = std::move(runs);
        if (!report.isEmpty()) todo.editTobbinFields().tobbinExecutionReport = report;
        todo.editTobbinFields().tobbinTargetWorkerId = QString("w-target");
        QList<Todo> all = todos->todos().toList();
        all.last() = todo;
        todos->restore(all);
        return todo;
    }
    TobbinWorker worker(const QString &id, TobbinAgentProvider provider, const QString &path) {
        TobbinWorker w;
        w.id = id;
        w.name = id;
        w.agentProvider = provider;
        w.workspacePath = path;
        return w;
    }
    QStringList subtaskTitles(const QString &todoId) {
        QStringList titles;
        const auto todo = todos->todoById(todoId);
        if (!todo) return {QStringLiteral("(no todo)")};
        for (const auto &s : todo->subtasks) titles << s.title;
        return titles;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2026, 12, 14, 18, 0));
    std::shared_ptr<RecordingProcessStarter> starter = std::make_shared<RecordingProcessStarter>();
    std::unique_ptr<SettingsController> settings;
    TobbinWorkersController workers{PreferenceStore::inMemory()};
    std::unique_ptr<TodoController> todos;
    // Declared last and therefore destroyed first, while the controllers it was given still exist.
    TobbinExecutionReportViewModel report;
};

TEST_F(TobbinExecutionReport, GroupsBySessionNewestFirstWithCutHeadersAndStatusLabels) {
    TobbinExecutionReportViewModel::Inputs inputs;
    inputs.reportText = "The newest run's whole report, longer than its summary";
    // The runs are deliberately out of date order, and one id and one provider carry outer blanks,
    // so sorting and trimming both have to happen.
    inputs.runs = {
        run("abcdefghijklm", "completed", "older in thirteen", at(12, 1, 9, 0)),
        run("", "failed", "no session", at(12, 3, 9, 0)),
        run(" abcdefghijkl ", "interrupted", "twelve", at(12, 2, 9, 0), QString(" codex ")),
        run("abcdefghijklm", "completed", "short", at(12, 11, 14, 30)),
    };
    const auto groups =
        TobbinExecutionReportViewModel::groupsForDisplay(inputs, AppLocalizations::english(), clock->now());
    // Groups are ordered by their newest run: 12/11, 12/3, 12/2. The id of 13 characters is cut to
    // 12 plus an ellipsis, while the one of exactly 12 is shown whole.
    EXPECT_EQ(headersOf(groups),
              (QStringList{"Agent session abcdefghijkl…", "Independent session", "Agent session abcdefghijkl"}));
    ASSERT_EQ(groups[0].blocks.size(), 2);
    EXPECT_EQ(groups[0].runCount, 2);
    // Only the newest block of all takes the longer report; the older one keeps its own text.
    EXPECT_EQ(groups[0].blocks[0].body, inputs.reportText);
    EXPECT_EQ(groups[0].blocks[1].body, "older in thirteen");
    EXPECT_EQ(groups[0].blocks[0].headerText, "Conversation · 12/11 14:30 · Completed");
    // Folding is decided within a group: the newest block opens and the older one stays folded.
    // The next group's newest block opens too, although it is not the newest overall.
    EXPECT_EQ((QList<bool>{groups[0].blocks[0].initiallyExpanded, groups[0].blocks[1].initiallyExpanded}),
              (QList<bool>{true, false}));
    EXPECT_EQ(groups[1].sessionId, "");
    EXPECT_EQ(groups[1].blocks[0].headerText, "Conversation · 12/3 09:00 · Failed");
    EXPECT_TRUE(groups[1].blocks[0].initiallyExpanded);
    // The stored id has lost its outer blanks, so blanks cannot split one session into two groups
    // or end up in a launch.
    EXPECT_EQ(groups[2].sessionId, "abcdefghijkl");
    EXPECT_EQ(groups[2].providerText, "codex");
    EXPECT_EQ(groups[2].blocks[0].body, "twelve");
    EXPECT_FALSE(groups[2].blocks[0].completed);

    const auto zh = TobbinExecutionReportViewModel::groupsForDisplay(inputs, AppLocalizations::chinese(), clock->now());
    EXPECT_EQ(headersOf(zh), (QStringList{"Agent 会话 abcdefghijkl…", "独立会话", "Agent 会话 abcdefghijkl"}));
    // An interrupted run carries the same Chinese label as a failed one.
    EXPECT_EQ(zh[2].blocks[0].headerText, "对话 · 12月2日 09:00 · 执行失败");

    // The model offers "Open Session" only for a group with a session.
    report.open(inputs);
    auto *model = report.groups();
    QList<bool> canOpen;
    for (int i = 0; i < model->count(); ++i)
        canOpen << model->data(model->index(i), TobbinReportGroupListModel::CanOpenRole).toBool();
    EXPECT_EQ(canOpen, (QList<bool>{true, false, true}));
}

TEST_F(TobbinExecutionReport, WithoutRunsTheReportBecomesOneIndependentRun) {
    struct Case {
        std::optional<Instant> ended;
        std::optional<Instant> started;
        QString date;
    };
    // The date falls back step by step: the end time, then the start time, then the clock's now.
    // 2025 is not the clock's year, so the first two show it and the last does not.
    const QList<Case> cases = {
        {at(3, 9, 8, 5, 2025), at(3, 9, 7, 0, 2025), "3/9/2025 08:05"},
        {std::nullopt, at(3, 9, 7, 0, 2025), "3/9/2025 07:00"},
        {std::nullopt, std::nullopt, "12/14 18:00"},
    };
    for (const Case &c : cases) {
        Todo todo;
        todo.id = "1";
        // The outer blanks go but the Markdown marks stay, since the body is handed on as source
        // text.
        todo.editTobbinFields().tobbinExecutionReport = "  Done: **all** tests pass  ";
        todo.editTobbinFields().tobbinExecutionEndedAt = c.ended;
        todo.editTobbinFields().tobbinExecutionStartedAt = c.started;
        const auto groups = TobbinExecutionReportViewModel::groupsForDisplay(
            TobbinExecutionReportViewModel::inputsForTodo(todo), AppLocalizations::english(), clock->now());
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0].headerText, "Independent session");
        ASSERT_EQ(groups[0].blocks.size(), 1);
        EXPECT_EQ(groups[0].blocks[0].headerText, "Conversation · " + c.date + " · Completed");
        EXPECT_EQ(groups[0].blocks[0].body, "Done: **all** tests pass");
        EXPECT_TRUE(groups[0].blocks[0].initiallyExpanded);
    }
    // No report: the summary stands in; neither: nothing to show.
    Todo todo;
    // A report of blanks alone counts as no report, which lets the summary take its place.
    todo.editTobbinFields().tobbinExecutionReport = "   ";
    todo.editTobbinFields().tobbinExecutionSummary = " summary only ";
    EXPECT_EQ(TobbinExecutionReportViewModel::inputsForTodo(todo).reportText, "summary only");
    todo.editTobbinFields().tobbinExecutionSummary.reset();
    EXPECT_TRUE(TobbinExecutionReportViewModel::groupsForDisplay(TobbinExecutionReportViewModel::inputsForTodo(todo),
                                                                 AppLocalizations::english(), clock->now())
                    .isEmpty());
}

// Runs of long texts are read off the UI thread: the sheet opens empty and busy, then shows the
// same groups as the rules give; a report opened since, a new language or a closed sheet owns
// the groups when a slower read ends.
TEST_F(TobbinExecutionReport, LongRunsFillInOffTheUiThreadAndStaleReadsAreDropped) {
    // 34 characters repeated 2000 times make 68,000, enough for buildsInPlace to refuse the text.
    const QString longText = QString("A long line of an agent's answer.\n").repeated(2000);
    TobbinExecutionReportViewModel::Inputs heavy;
    heavy.runs = {run("s-long", "completed", longText, at(12, 10, 9, 0)),
                  run("s-long", "failed", "older", at(12, 9, 9, 0))};
    // This and the check on the light inputs guard the test's own premise: were both built in
    // place, nothing below would exercise a background read.
    ASSERT_FALSE(TobbinExecutionReportViewModel::buildsInPlace(heavy));
    TobbinExecutionReportViewModel::Inputs light;
    light.runs = {run("s-short", "completed", "short", at(12, 11, 9, 0))};
    ASSERT_TRUE(TobbinExecutionReportViewModel::buildsInPlace(light));

    {
        // The gate has to stand before open is called, so the read is still queued when the busy
        // state and the empty model are checked.
        PoolGate gate;
        report.open(heavy);
        EXPECT_TRUE(report.building());
        EXPECT_EQ(report.groups()->count(), 0);
    }
    // The read ended with the gate's scope, but its result is taken over on this thread, which
    // needs the event loop to run.
    ASSERT_TRUE(waitUntil([&] { return !report.building(); }));
    // The same static rules run here directly, so the background path is compared with them and
    // not with a second copy of the expected texts.
    const auto expected = TobbinExecutionReportViewModel::groupsForDisplay(heavy, AppLocalizations::english(), clock->now());
    ASSERT_EQ(report.groups()->count(), 1);
    EXPECT_EQ(headersOf(report.groups()->groups()), headersOf(expected));
    ASSERT_EQ(report.groups()->groups()[0].blocks.size(), 2);
    EXPECT_EQ(report.groups()->groups()[0].blocks[0].body, expected[0].blocks[0].body);
    EXPECT_EQ(report.groups()->groups()[0].blocks[1].headerText, "Conversation · 12/9 09:00 · Failed");

    // A short report opened while the long one is read keeps its own groups.
    report.open(heavy);
    // The light report is built within the call, so the sheet is no longer busy although the long
    // read may still be running.
    report.open(light);
    EXPECT_FALSE(report.building());
    // Lets the overtaken read end and gives its result every chance to arrive; had it not been
    // dropped, it would replace the short session's header checked below.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(headersOf(report.groups()->groups()), QStringList{"Agent session s-short"});

    // A new language keeps the groups shown until they are read again in it.
    report.open(heavy);
    ASSERT_TRUE(waitUntil([&] { return !report.building(); }));
    {
        PoolGate gate;
        // Nothing is reopened here: the change of language alone makes the view model read its
        // current inputs again.
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
        EXPECT_TRUE(report.building());
        EXPECT_EQ(headersOf(report.groups()->groups()), QStringList{"Agent session s-long"});
    }
    ASSERT_TRUE(waitUntil([&] { return !report.building(); }));
    EXPECT_EQ(headersOf(report.groups()->groups()), QStringList{"Agent 会话 s-long"});

    // A sheet gone before its read ends is left alone.
    auto *gone = new TobbinExecutionReportViewModel;
    gone->open(heavy);
    // Deleted on purpose with its read possibly under way. The wait and the event passes below
    // would then run any follow-up that still touched the dead object.
    delete gone;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST_F(TobbinExecutionReport, RunTimesInBothLanguagesThisYearAndBefore) {
    struct Case {
        Instant time;
        QString en;
        QString zh;
    };
    // Month, day and hour order differ by language, and the year appears only when it is not the
    // clock's. Hours and minutes keep two digits, as in 08:05, while month and day do not. The UTC
    // case sits at 23:59 because in zones behind UTC its stored date is already the next day, so a
    // missing conversion would show.
    const QList<Case> cases = {
        {at(3, 9, 8, 5, 2025), "3/9/2025 08:05", "2025年3月9日 08:05"},
        {at(12, 11, 14, 30), "12/11 14:30", "12月11日 14:30"},
        {at(1, 1, 0, 0), "1/1 00:00", "1月1日 00:00"},
        // Stored in UTC, shown in local time.
        {at(7, 4, 23, 59).toUtc(), "7/4 23:59", "7月4日 23:59"},
    };
    // The last argument chooses the Chinese form.
    for (const Case &c : cases) {
        EXPECT_EQ(TobbinExecutionReportViewModel::formatRunTime(c.time, clock->now(), false), c.en);
        EXPECT_EQ(TobbinExecutionReportViewModel::formatRunTime(c.time, clock->now(), true), c.zh);
    }
}

TEST_F(TobbinExecutionReport, TitleNamesTheSupervisor) {
    // With no name set, the title uses the default one. The later checks change the name and the
    // language without reopening anything, so the title has to follow both.
    EXPECT_EQ(report.title(), "Vidu ZI Vuzaruduze Execution Report");
    ASSERT_TRUE(settings->setTobbinName("Fen"));
    EXPECT_EQ(report.title(), "Fen Execution Report");
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(report.title(), "Fen执行报告");
}

TEST_F(TobbinExecutionReport, FollowUpStepsBecomeSubtasks) {
    struct Case {
        QStringList rows;
        QString draft;
        QStringList saved;  // empty: nothing saved
        QString message;
    };
    // Rows come before the draft, blank entries are skipped and outer blanks are cut, so "first",
    // "  ", " third " saves two steps. The last case has a title of 61 characters, which is over
    // the limit.
    const QList<Case> cases = {
        {{}, "  step with spaces  ", {"step with spaces"}, "Saved 1 subtasks"},
        {{"first", "  ", " third "}, "", {"first", "third"}, "Saved 2 subtasks"},
        {{"row"}, " draft ", {"row", "draft"}, "Saved 2 subtasks"},
        {{"", " "}, "  ", {}, "Enter the step content first"},
        {{"ok", QString(61, 'x')}, "", {}, "Step content is longer than the todo title limit; shorten it first"},
    };
    for (const Case &c : cases) {
        const Todo todo = addTodo({});
        ASSERT_TRUE(report.openForTodo(todo.id));
        ASSERT_TRUE(report.canFollowUp());
        for (const QString &title : c.rows) {
            report.addRowFromDraft();
            report.followUps()->rows().last()->setTitle(title);
        }
        // Set after the rows, because addRowFromDraft would otherwise take this text into a row.
        report.setDraft(c.draft);
        // The spies start here, so they count only what save itself emits.
        QSignalSpy closed(&report, &TobbinExecutionReportViewModel::closeRequested);
        QSignalSpy messages(&report, &TobbinExecutionReportViewModel::sheetMessage);
        report.save();
        EXPECT_FALSE(report.saving());
        if (c.saved.isEmpty()) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0][0].toString(), c.message);
            EXPECT_TRUE(closed.isEmpty());
            // Saving is all or nothing: "ok" is a valid step, yet it is not saved beside one that
            // is too long.
            EXPECT_TRUE(subtaskTitles(todo.id).isEmpty());
            EXPECT_EQ(report.followUps()->count(), c.rows.size());  // the rows stay for another try
        } else {
            ASSERT_EQ(closed.size(), 1);
            // On success the text travels with the request to close, for the page to show; a
            // refusal uses sheetMessage and leaves the sheet open.
            EXPECT_EQ(closed[0][0].toString(), c.message);
            EXPECT_EQ(subtaskTitles(todo.id), c.saved);
        }
    }
}

TEST_F(TobbinExecutionReport, DraftAndRowsMoveTheFocusAsTyped) {
    const Todo todo = addTodo({});
    ASSERT_TRUE(report.openForTodo(todo.id));
    QSignalSpy draftFocus(&report, &TobbinExecutionReportViewModel::draftFocusRequested);

    report.setDraft("   ");
    // Submitting a blank draft adds no row, unlike addRowFromDraft, which does so further down.
    report.submitDraft();  // a blank draft is not a step
    EXPECT_EQ(report.followUps()->count(), 0);
    report.setDraft(" a ");
    report.submitDraft();
    // The step moves into a row without its outer blanks, the draft empties, and the focus is
    // asked back for the next step.
    EXPECT_EQ(report.followUps()->rows().last()->title(), "a");
    EXPECT_EQ(report.draft(), "");
    EXPECT_EQ(draftFocus.size(), 1);

    // "+" with an empty draft adds an empty row and focuses it.
    EditableSubtask *added = nullptr;
    bool rowFocused = false;
    // The row is created and asks for the focus within one call to addRowFromDraft. Connecting
    // from rowsInserted is the way to hear that request, as after the call it would be too late.
    QObject::connect(report.followUps(), &QAbstractItemModel::rowsInserted, &report, [&] {
        added = report.followUps()->rows().last();
        QObject::connect(added, &EditableSubtask::focusRequested, &report, [&] { rowFocused = true; });
    });
    report.addRowFromDraft();
    ASSERT_TRUE(added);
    EXPECT_TRUE(rowFocused);
    EXPECT_EQ(draftFocus.size(), 1);
    EXPECT_EQ(added->title(), "");
    // Row 1 is the empty one just added; row 0 holds "a".
    report.submitRow(1);  // empty: the focus stays
    EXPECT_EQ(draftFocus.size(), 1);
    added->setTitle("b");
    report.submitRow(1);
    EXPECT_EQ(draftFocus.size(), 2);
    report.removeRow(0);
    // The empty draft does not count as an entry, so the row "b" is all that is left.
    EXPECT_EQ(report.entryTitles(), QStringList{"b"});
}

TEST_F(TobbinExecutionReport, ATodoGoneFromTheControllerFailsWithItsOwnMessage) {
    const Todo todo = addTodo({});
    ASSERT_TRUE(report.openForTodo(todo.id));
    // An earlier refused edit leaves a key that has nothing to do with this save.
    const Todo other = addTodo({});
    // A refused edit leaves its error key in the controller. The save further down has to give its
    // own message and not the one about length that belongs to this key.
    EXPECT_FALSE(todos->appendSubtasks(other, {QString(61, 'x')}));
    ASSERT_TRUE(todos->lastErrorKey());
    QList<Todo> rest = todos->todos().toList();
    rest.removeIf([&](const Todo &t) { return t.id == todo.id; });
    todos->restore(rest);

    report.setDraft("step");
    QSignalSpy messages(&report, &TobbinExecutionReportViewModel::sheetMessage);
    QSignalSpy closed(&report, &TobbinExecutionReportViewModel::closeRequested);
    report.save();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].toString(), "Failed to save subtask");
    EXPECT_TRUE(closed.isEmpty());
    // The text stays in the draft after a failure, so the user does not lose it.
    EXPECT_EQ(report.draft(), "step");

    // Opened without the controller's blessing (a todo not saved yet): no follow-up section.
    ASSERT_TRUE(report.openForTodo(other.id, false));
    EXPECT_FALSE(report.canFollowUp());
    report.setDraft("step");
    report.save();
    EXPECT_TRUE(subtaskTitles(other.id).isEmpty());
}

TEST_F(TobbinExecutionReport, OpenSessionPicksTheLocalWorkerAndPassesOnlyUsableIds) {
    QTemporaryDir dir;
    // Two workers run codex and one runs cursorAgent, so the provider "cursor" leads to a single
    // worker while "codex" stays ambiguous.
    workers.replaceTobbinWorkers({worker("w-a", TobbinAgentProvider::codex, dir.path() + "/a"),
                                  worker("w-b", TobbinAgentProvider::codex, dir.path() + "/b"),
                                  worker("w-c", TobbinAgentProvider::cursorAgent, dir.path() + "/c")});
    struct Case {
        QString sessionId;
        std::optional<QString> provider;
        QString message;  // empty: the console opened
    };
    const QString noWorker = "Can't open the session: no matching local Worker, or the workspace isn't bound.";
    const QString badId = "Launch failed: There is no session ID, so the agent cannot be opened.";
    // The ids with quotes, percent signs, carets or ampersands get the same message as a missing
    // id, although a cursor worker matches them: a matching worker alone is not enough to launch.
    const QList<Case> cases = {
        {"chat-1", QString("cursor"), ""},
        // Two codex workers, neither the todo's target: no way to choose.
        {"th-1", QString("codex"), noWorker},
        {"x\" & calc & \"", QString("cursor"), badId},
        {"%PATH%", QString("cursor"), badId},
        {"a^&b", QString("cursor"), badId},
    };
    for (const Case &c : cases) {
        // The starter is shared by all cases, so its record is emptied before each one.
        starter->started.clear();
        const Todo todo = addTodo({run(c.sessionId, "completed", "done", at(12, 1, 9, 0), c.provider)});
        ASSERT_TRUE(report.openForTodo(todo.id));
        QSignalSpy messages(&report, &TobbinExecutionReportViewModel::sheetMessage);
        runTask(report.openSessionAt(0));
        // The mark of a session being opened has to be cleared after a refusal as well as after a
        // launch.
        EXPECT_EQ(report.openingSessionId(), "");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty());
            ASSERT_EQ(starter->started.size(), 1);
            // The list must hold the id as an argument of its own, not as part of a longer string.
            EXPECT_TRUE(starter->started[0].arguments.contains(c.sessionId));
            EXPECT_EQ(starter->started[0].workingDirectory, dir.path() + "/c");
        } else {
            ASSERT_EQ(messages.size(), 1) << c.sessionId.toStdString();
            EXPECT_EQ(messages[0][0].toString(), c.message);
            EXPECT_TRUE(starter->started.isEmpty()) << c.sessionId.toStdString();
        }
    }
    // The todo's target worker settles a tie, with the worker's own agent resuming.
    starter->started.clear();
    // Again two codex workers, but one now has the id that addTodo sets as the target, and that
    // decides between them.
    workers.replaceTobbinWorkers({worker("w-a", TobbinAgentProvider::codex, dir.path() + "/a"),
                                  worker("w-target", TobbinAgentProvider::codex, dir.path() + "/t")});
    // This run names no provider, so the program checked below has to agree with the chosen
    // worker's agent.
    const Todo todo = addTodo({run("th-2", "completed", "done", at(12, 1, 9, 0))});
    ASSERT_TRUE(report.openForTodo(todo.id));
    runTask(report.openSessionAt(0));
    ASSERT_EQ(starter->started.size(), 1);
    EXPECT_EQ(starter->started[0].program, "/opt/bin/codex");
    EXPECT_EQ(starter->started[0].workingDirectory, dir.path() + "/t");
}

}  // namespace
