#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "features/todos/editor/todo_editor_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtGui/QWheelEvent>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// The editor sheet in a window, opened as a page opens it, on real controllers over an in-memory store.
class TodoEditorSheetQml : public ::testing::Test {
protected:
    // The controllers have to exist before the window, which takes them as required properties,
    // and the import path must be set before the QML that uses the modules is loaded.
    void SetUp() override {
        settings = qml_screen::englishScreenSettings();
        todos = std::make_unique<TodoController>();
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The wrapper turns the sheet's signals into state: finishedCount rises with every
        // finished signal, and result holds its value, with undefined stored as null. Its two
        // functions pass JavaScript arrays to the template and library openers, so C++ need not
        // build them.
        component.setData(R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere.Todos.Editor
QuillmereWindow {
    id: root
    required property TodoController todos
    required property SettingsController settings
    required property ListsController lists
    property var result: null
    property int finishedCount: 0
    property string lastPageMessage
    width: 900; height: 860
    visible: true
    TodoEditorSheet {
        id: editorSheet
        objectName: "editorSheet"
        todoController: root.todos
        settingsController: root.settings
        listsController: root.lists
        cardOnWideScreen: true
        onFinished: value => { root.result = value === undefined ? null : value; root.finishedCount++ }
        onPageMessage: text => root.lastPageMessage = text
    }
    function openTemplate() { return editorSheet.openFromTemplate("From a template", ["Step A", "Step B"]) }
    function openLibrary() { return editorSheet.openFromLibrary("From the library", ["Read"], ["Reading"], "") }
})qml",
                          QUrl(QStringLiteral("qrc:/TodoEditorSheetTest.qml")));
        // Required properties must be given at creation. If one is missing or the QML does not
        // compile, no window results and the assertion below prints the component's error.
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("todos"), QVariant::fromValue(todos.get())},
                                                   {QStringLiteral("settings"), QVariant::fromValue(settings.get())},
                                                   {QStringLiteral("lists"), QVariant::fromValue(lists.get())}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        sheet = window->findChild<QObject *>(QStringLiteral("editorSheet"));
        ASSERT_TRUE(sheet);
    }
    // The window goes first, so that changing the palette and language back no longer reaches a
    // live sheet. Both are process-wide and would otherwise carry over into other tests.
    void TearDown() override {
        window.reset();
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::douban), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    QQuickItem *overlay() { return window->contentItem(); }
    // Popups live in the overlay under the content item.
    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(overlay(), name); }
    // New step rows end their object name with a generated id, so a test knows just the beginning.
    QQuickItem *itemStartingWith(const QString &prefix) {
        return qml_screen::findVisibleItemStartingWith(overlay(), prefix);
    }
    // Not the opposite of sheetClosed(): this reads "opened", the other reads "visible". A wait
    // for one state therefore does not end merely because the other has stopped being true.
    bool sheetOpen() { return sheet->property("opened").toBool(); }
    bool sheetClosed() { return !sheet->property("visible").toBool(); }
    // Calls an opener that takes four arguments, with the given value as the first. invokeMethod()
    // matches a method by its argument list, so the unused places are filled with invalid variants
    // and not left out.
    void open(const char *opener, QVariant a = {}) {
        if (a.isValid())
            QMetaObject::invokeMethod(sheet, opener, Q_ARG(QVariant, a), Q_ARG(QVariant, {}), Q_ARG(QVariant, {}),
                                      Q_ARG(QVariant, {}));
        else
            QMetaObject::invokeMethod(sheet, opener, Q_ARG(QVariant, {}), Q_ARG(QVariant, {}), Q_ARG(QVariant, {}),
                                      Q_ARG(QVariant, {}));
        ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    }
    void openEdit(const QString &id) {
        bool ok = false;
        QMetaObject::invokeMethod(sheet, "openEdit", Q_RETURN_ARG(bool, ok), Q_ARG(QString, id));
        ASSERT_TRUE(ok);
        ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    }
    // Scrolls before clicking, because the click goes to a point in the window and would miss an
    // item that is scrolled out of view. A failed assertion leaves this helper alone; the calling
    // test goes on.
    void click(QQuickItem *target) {
        ASSERT_TRUE(target);
        reveal(target);
        qml_screen::clickCentre(window.get(), target);
    }
    // Scrolls the form so the target is on screen.
    void reveal(QQuickItem *target) {
        // Climbs to the nearest enclosing flickable and scrolls that one. An item outside any
        // flickable, such as one in a popup, is left where it is.
        for (QQuickItem *p = target->parentItem(); p; p = p->parentItem()) {
            if (p->inherits("QQuickFlickable")) {
                const QPointF inContent =
                    target->mapToItem(p->property("contentItem").value<QQuickItem *>(), QPointF(0, 0));
                // Content shorter than the view would give a negative limit. Raising it to 0 keeps
                // the range valid for std::clamp, whose upper bound must not be below the lower
                // one.
                const qreal maxY = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
                // Leaves 40 pixels above the target where the range allows. With content 1200 high
                // in a view of 600 the limit is 600: a target at 500 scrolls to 460, one at 900
                // stops at 600 and one at 20 stays at 0.
                p->setProperty("contentY", std::clamp<qreal>(inContent.y() - 40, 0, maxY));
                break;
            }
        }
        QCoreApplication::processEvents();
    }
    void type(const QString &text) { qml_screen::typeText(window.get(), text); }
    // Emits the box's activated signal with an index, as picking an entry does, without opening
    // the drop-down. The index is the entry's position in the list, and the box's own current
    // index is not set here.
    void choose(const QString &comboName, int index) {
        QQuickItem *box = item(comboName);
        ASSERT_TRUE(box) << comboName.toStdString();
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index));
    }
    void expectNoWarnings() {
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    }

    // Declared first, so it is constructed before the controllers, the engine and the window, and
    // destroyed after them.
    MessageCatcher messages;
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    // Declared before the window, so that it outlives it: QML objects must not be left without
    // their engine.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    // Belongs to the window's object tree, so it must not be used once TearDown() has reset the
    // window.
    QObject *sheet = nullptr;
};

}  // namespace

TEST_F(TodoEditorSheetQml, CreatesATodoWithStepsColourDateAndReminder) {
    open("openNew");
    EXPECT_EQ(item(QStringLiteral("todo-editor-heading"))->property("text").toString(), QStringLiteral("New Todo"));
    EXPECT_TRUE(item(QStringLiteral("todo-editor-paste")));
    EXPECT_FALSE(item(QStringLiteral("todo-editor-copy")));
    QQuickItem *save = item(QStringLiteral("todo-save-button"));
    ASSERT_TRUE(save);
    // Save stays off until there is a title; typing one below turns it on.
    EXPECT_FALSE(save->isEnabled());

    // The title field has the focus at once.
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-title-field"))->hasActiveFocus(); }));
    type(QStringLiteral("Plan the trip"));
    EXPECT_TRUE(save->isEnabled());

    // Enter in the draft field adds a step and keeps the cursor there.
    click(item(QStringLiteral("todo-subtask-draft-field")));
    type(QStringLiteral("Book tickets"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-subtask-draft-field"))->hasActiveFocus(); }));
    type(QStringLiteral("Pack"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(item(QStringLiteral("todo-subtask-count"))->property("text").toString(),
              QStringLiteral("0 / 2 completed"));
    EXPECT_TRUE(itemStartingWith(QStringLiteral("todo-subtask-row-")));

    click(item(QStringLiteral("editor-more-toggle")));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("editor-more-color-3")) != nullptr; }));
    // Read before the click, since the check is that the card changes colour and not which colour
    // it takes.
    const QColor before = item(QStringLiteral("todo-editor-card"))->property("color").value<QColor>();
    click(item(QStringLiteral("editor-more-color-3")));
    EXPECT_NE(item(QStringLiteral("todo-editor-card"))->property("color").value<QColor>(), before);
    choose(QStringLiteral("editor-more-planned"), 1);   // Tomorrow
    choose(QStringLiteral("editor-more-reminder"), 2);  // In 1 hour
    EXPECT_TRUE(item(QStringLiteral("editor-more-planned-clear")));
    // The text goes on with the alarm's clock time, which depends on when the test runs, so the
    // fixed beginning is all that is compared.
    EXPECT_TRUE(item(QStringLiteral("editor-more-summary"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Tomorrow · Alarm ")));

    const Instant started = Clock::system()->now();
    click(item(QStringLiteral("todo-save-button")));
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));
    ASSERT_EQ(todos->todos().size(), 1);
    const Todo saved = todos->todos().first();
    EXPECT_EQ(window->property("result").toString(), saved.id);
    EXPECT_EQ(saved.title, QStringLiteral("Plan the trip"));
    ASSERT_EQ(saved.subtasks.size(), 2);
    EXPECT_EQ(saved.subtasks.at(0).title, QStringLiteral("Book tickets"));
    EXPECT_EQ(saved.subtasks.at(1).title, QStringLiteral("Pack"));
    EXPECT_EQ(saved.backgroundColorId, QStringLiteral("3"));
    EXPECT_EQ(saved.plannedDate, todo_editor::tomorrowOf(started));
    ASSERT_TRUE(saved.reminderAt);
    // microsTo() gives microseconds, so dividing by a million leaves seconds. The reminder was
    // chosen slightly before "started" was read, and the tolerance of 5 seconds covers that gap.
    EXPECT_NEAR(static_cast<double>(started.microsTo(*saved.reminderAt)) / 1e6, 3600, 5);
    expectNoWarnings();
}

TEST_F(TodoEditorSheetQml, EditsStepsAndPicksADate) {
    // The steps leave out their last field and so start unticked.
    const auto todo = todos->create(
        {.title = QStringLiteral("Stored"),
         .subtasks = {{QStringLiteral("s1"), QStringLiteral("One")}, {QStringLiteral("s2"), QStringLiteral("Two")}}});
    ASSERT_TRUE(todo);
    openEdit(todo->id);
    EXPECT_EQ(item(QStringLiteral("todo-editor-heading"))->property("text").toString(), QStringLiteral("Edit Todo"));
    EXPECT_TRUE(item(QStringLiteral("todo-editor-copy")));
    EXPECT_TRUE(item(QStringLiteral("todo-editor-updated-at")));

    // The first row's menu has no Move Up.
    click(item(QStringLiteral("todo-subtask-menu-s1")));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-subtask-delete")) != nullptr; }));
    EXPECT_FALSE(item(QStringLiteral("todo-subtask-move-up")));
    EXPECT_TRUE(item(QStringLiteral("todo-subtask-move-down")));
    click(item(QStringLiteral("todo-subtask-delete")));
    ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("todo-subtask-row-s1")); }));

    // Ticking the remaining step writes at once.
    click(item(QStringLiteral("todo-subtask-toggle-s2")));
    EXPECT_TRUE(todos->todoById(todo->id)->subtasks.at(1).completed);

    click(item(QStringLiteral("editor-more-toggle")));
    choose(QStringLiteral("editor-more-planned"), 3);  // Specific date: the picker
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("date-picker-ok")) != nullptr; }));
    const Instant today = Clock::system()->now();
    const Instant nextWeek = todo_editor::addCalendarDays(today, 7);
    const auto f = nextWeek.fields();
    // Day cells are named by year, month and day run together as one number: 7 March 2026 is 2026
    // * 10000 + 3 * 100 + 7 = 20260307.
    const int key = f.year * 10000 + f.month * 100 + f.day;
    // Seven days on can fall in the next month, as from 28 March to 4 April, and the day cell is
    // then one page further. One step is enough, since no month is shorter than seven days.
    if (f.month != today.fields().month) click(item(QStringLiteral("date-picker-next")));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("date-picker-day-%1").arg(key)) != nullptr; }));
    click(item(QStringLiteral("date-picker-day-%1").arg(key)));
    click(item(QStringLiteral("date-picker-ok")));
    ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("date-picker-ok")); }));

    click(item(QStringLiteral("todo-save-button")));
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));
    const Todo stored = *todos->todoById(todo->id);
    // Save has now carried out the deletion too, so s2 is the one step left.
    ASSERT_EQ(stored.subtasks.size(), 1);
    EXPECT_EQ(stored.subtasks.first().id, QStringLiteral("s2"));
    EXPECT_EQ(stored.plannedDate, nextWeek);
    expectNoWarnings();
}

// Every way the editor opens, saved without a change: nothing but what the opener gave is written,
// least of all a reminder from the time wheel being built or shown.
TEST_F(TodoEditorSheetQml, OpenedEveryWayAndSavedUntouchedChangesNothing) {
    ASSERT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), QStringLiteral("Work"), QString()));
    const QString listId = lists->categories().first().id;
    // The object behind the form. It holds the field values as properties and does the saving, so
    // tests can read or call it without going through an item.
    QObject *editor = sheet->property("editor").value<QObject *>();
    ASSERT_TRUE(editor);
    const auto saveUntouched = [&](const char *how, bool typeTitle) {
        SCOPED_TRACE(how);
        // Opening More is no change either: it shows the wheel where the reminder asks for it.
        click(item(QStringLiteral("editor-more-toggle")));
        QCoreApplication::processEvents();
        if (typeTitle) {
            ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-title-field"))->hasActiveFocus(); }));
            type(QStringLiteral("Typed"));
        }
        EXPECT_TRUE(item(QStringLiteral("todo-save-button")) || item(QStringLiteral("todo-save-button-outlined")));
        QMetaObject::invokeMethod(editor, "save");
        ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));
    };
    const auto newest = [&]() { return todos->todoById(window->property("result").toString()); };
    // Expects the defaults for everything an opener does not set: no reminder, note or colour, and
    // medium priority. Date and list differ between openers and are checked by the caller.
    const auto expectPlainNew = [&](const Todo &t, const QString &title, const QStringList &steps,
                                    bool forTheSupervisor = false) {
        EXPECT_EQ(t.title, title);
        EXPECT_FALSE(t.reminderAt);
        EXPECT_FALSE(t.note);
        EXPECT_FALSE(t.backgroundColorId);
        EXPECT_EQ(t.isTobbinTask, forTheSupervisor);
        EXPECT_EQ(t.priority, TodoPriority::medium);
        QStringList titles;
        for (const TodoSubtask &st : t.subtasks) titles << st.title;
        EXPECT_EQ(titles, steps);
    };

    // New, from a list page's add button.
    QMetaObject::invokeMethod(sheet, "openNew", Q_ARG(QVariant, listId), Q_ARG(QVariant, QString()),
                              Q_ARG(QVariant, false), Q_ARG(QVariant, false));
    ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    saveUntouched("list page", true);
    ASSERT_TRUE(newest());
    expectPlainNew(*newest(), QStringLiteral("Typed"), {});
    EXPECT_FALSE(newest()->plannedDate);
    EXPECT_EQ(newest()->categoryId, listId);

    // New, from the supervisor's list: handed to the supervisor, its list chosen on the form.
    QMetaObject::invokeMethod(sheet, "openNew", Q_ARG(QVariant, listId), Q_ARG(QVariant, QString()),
                              Q_ARG(QVariant, true), Q_ARG(QVariant, true));
    ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    saveUntouched("supervisor's list", true);
    ASSERT_TRUE(newest());
    expectPlainNew(*newest(), QStringLiteral("Typed"), {}, true);
    EXPECT_FALSE(newest()->plannedDate);
    EXPECT_EQ(newest()->categoryId, listId);

    // New for a calendar day.
    QMetaObject::invokeMethod(sheet, "openForDay", Q_ARG(int, 2031), Q_ARG(int, 5), Q_ARG(int, 20));
    ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    saveUntouched("calendar", true);
    ASSERT_TRUE(newest());
    expectPlainNew(*newest(), QStringLiteral("Typed"), {});
    // The month goes through unshifted: 5 is May here, although JavaScript's own dates count
    // months from 0. The planned date is the day itself, without a time.
    EXPECT_EQ(newest()->plannedDate, Instant::fromLocalFields(2031, 5, 20));

    // From a template and from a library item.
    QVariant opened;
    // Goes through the window's wrapper function. Functions written in QML without types return a
    // QVariant, which is why the result is received as one.
    QMetaObject::invokeMethod(window.get(), "openTemplate", Q_RETURN_ARG(QVariant, opened));
    ASSERT_TRUE(opened.toBool());
    ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    saveUntouched("template", false);
    ASSERT_TRUE(newest());
    expectPlainNew(*newest(), QStringLiteral("From a template"), {QStringLiteral("Step A"), QStringLiteral("Step B")});
    EXPECT_FALSE(newest()->plannedDate);

    QMetaObject::invokeMethod(window.get(), "openLibrary", Q_RETURN_ARG(QVariant, opened));
    ASSERT_TRUE(opened.toBool());
    ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    saveUntouched("library", false);
    ASSERT_TRUE(newest());
    expectPlainNew(*newest(), QStringLiteral("From the library"), {QStringLiteral("Read")});
    EXPECT_FALSE(newest()->plannedDate);

    // Existing todos: one bare, one with everything set, a reminder already past (the wheel shows)
    // and a note and title longer than the fields take.
    const Instant now = Clock::system()->now();
    const auto bare = todos->create({.title = QStringLiteral("Bare"), .categoryId = listId});
    const auto full = todos->create({.title = QStringLiteral("Full"),
                                     .note = QStringLiteral("short"),
                                     .categoryId = listId,
                                     .backgroundColorId = QStringLiteral("3"),
                                     .plannedDate = todo_editor::tomorrowOf(now),
                                     .reminderAt = Instant::fromLocalFields(2020, 1, 2, 9, 10),
                                     .subtasks = {{QStringLiteral("s1"), QStringLiteral("One"), true}}});
    ASSERT_TRUE(bare && full);
    Todo longText = *full;
    longText.title = QString(120, u't');
    longText.note = QString(400, u'n');
    QList<Todo> all = todos->todos().toList();
    for (Todo &t : all) {
        if (t.id == full->id) t = longText;
    }
    todos->restore(all);
    for (const QString &id : {bare->id, full->id}) {
        const Todo before = *todos->todoById(id);
        openEdit(id);
        saveUntouched("existing", false);
        Todo after = *todos->todoById(id);
        // Saving may renew the update time, so that field is levelled out; every other field takes
        // part in the comparison.
        after.updatedAt = before.updatedAt;
        EXPECT_TRUE(after == before) << "changed: " << id.toStdString();
    }

    // The user's own turn of the wheel still counts; changing only the colour keeps the long note.
    openEdit(full->id);
    click(item(QStringLiteral("editor-more-toggle")));
    QQuickItem *minutes = item(QStringLiteral("date-time-wheel-minutes"));
    ASSERT_TRUE(minutes);
    // Sends the key to the minutes column. Down moves to the next entry, so 09:10 becomes 09:11.
    minutes->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(editor->property("reminderText").toString(), QStringLiteral("Alarm at 2020/01/02 09:11"));
    click(item(QStringLiteral("editor-more-color-1")));
    QMetaObject::invokeMethod(editor, "save");
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));
    const Todo turned = *todos->todoById(full->id);
    // The reminder is stored as turned even though 2020 is long past.
    EXPECT_EQ(turned.reminderAt, Instant::fromLocalFields(2020, 1, 2, 9, 11));
    EXPECT_EQ(turned.backgroundColorId, QStringLiteral("1"));
    // Note and title are still at 400 and 120 characters. A text the user did not touch is neither
    // cut to the field's limit nor a reason to refuse the save.
    EXPECT_EQ(turned.note, longText.note);
    EXPECT_EQ(turned.title, longText.title);
    expectNoWarnings();
}

// A notch of the mouse wheel turns the day column one day, as it turns the hours one hour; a
// press on a column gives it the keyboard, and the arrows then turn that column and keep the
// chosen time instead of reaching the reminder's drop-down.
TEST_F(TodoEditorSheetQml, TheWheelTurnsOneEntryANotchAndAPressedColumnTakesTheArrows) {
    // Three days ahead keeps the reminder in the future, and 10:30 leaves room to turn the hours
    // and minutes by one without passing midnight or a full hour.
    const QDate day = QDate::currentDate().addDays(3);
    const auto todo = todos->create({.title = QStringLiteral("Call the bank"),
                                     .reminderAt = Instant::fromLocalFields(day.year(), day.month(), day.day(), 10, 30)});
    ASSERT_TRUE(todo);
    openEdit(todo->id);
    QObject *editor = sheet->property("editor").value<QObject *>();
    click(item(QStringLiteral("editor-more-toggle")));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("date-time-wheel-days")) != nullptr; }));
    // The choice that goes with a stored time. It is compared again at the end, because arrow keys
    // that reached the drop-down would change it.
    ASSERT_EQ(editor->property("reminderChoice").toInt(), 4);
    const auto wheelValue = [&] { return editor->property("wheelValue").toDateTime(); };
    ASSERT_EQ(wheelValue(), QDateTime(day, QTime(10, 30)));

    for (const char *column : {"date-time-wheel-days", "date-time-wheel-hours"}) {
        SCOPED_TRACE(column);
        QQuickItem *tumbler = item(QString::fromLatin1(column));
        reveal(tumbler);
        const QDateTime before = wheelValue();
        // The centre of the column in scene coordinates, since the event is sent to the window,
        // which then passes it to the item under that point.
        const QPointF at = tumbler->mapToScene(QPointF(tumbler->width() / 2, tumbler->height() / 2));
        // Qt counts a wheel's angle in eighths of a degree, so 120 is one ordinary notch of 15
        // degrees. The negative sign turns towards the user, which moves on to the next entry.
        QWheelEvent notch(at, window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.get(), &notch);
        // A column that scrolled by itself as well settles one entry further.
        ASSERT_TRUE(waitUntil([&] { return !tumbler->property("moving").toBool(); }));
        // The starting value is read anew for each column: the first round goes from 10:30 to
        // 10:30 a day later, the second from there to 11:30.
        const QDateTime expected =
            QByteArray(column).endsWith("days") ? before.addDays(1) : before.addSecs(3600);
        EXPECT_EQ(wheelValue(), expected);
        EXPECT_TRUE(tumbler->hasActiveFocus());
    }

    // A press on the minutes, then the arrows: the minutes turn, the time stays chosen.
    QQuickItem *minutes = item(QStringLiteral("date-time-wheel-minutes"));
    qml_screen::clickCentre(window.get(), minutes);
    ASSERT_TRUE(waitUntil([&] { return minutes->hasActiveFocus(); }));
    const QDateTime chosen = wheelValue();
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Up);
    // Two steps down and one up leave one minute: 30, 31, 32 and back to 31. Using both arrows
    // shows that neither is swallowed on the way.
    EXPECT_EQ(wheelValue(), chosen.addSecs(60));
    EXPECT_EQ(editor->property("reminderChoice").toInt(), 4);
    EXPECT_TRUE(item(QStringLiteral("editor-more-time-wheel")));
    expectNoWarnings();
}

// Typing or pasting past a limit cuts only the new text and says why; the text after the cursor stays.
TEST_F(TodoEditorSheetQml, TypingPastTheTitleLimitIsCutWithTheLimitShown) {
    open("openNew");
    QObject *editor = sheet->property("editor").value<QObject *>();
    // Set on the editor and not typed, which leaves room for exactly two more characters below the
    // limit of 100.
    editor->setProperty("title", QString(98, u'a'));
    QQuickItem *title = item(QStringLiteral("todo-title-field"));
    ASSERT_TRUE(waitUntil([&] { return title->hasActiveFocus(); }));
    title->setProperty("cursorPosition", 98);
    // Three characters are typed where two fit: "b" and "c" bring the title to 100 and "d" is
    // dropped. The next two checks compare editor and field, which must not drift apart after the
    // cut.
    type(QStringLiteral("bcd"));
    EXPECT_EQ(editor->property("title").toString(), QString(98, u'a') + QStringLiteral("bc"));
    EXPECT_EQ(title->property("text").toString(), QString(98, u'a') + QStringLiteral("bc"));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *bar = item(QStringLiteral("todo-editor-snackbar"));
        return bar && bar->property("text").toString().contains(QStringLiteral("100 characters"));
    }));
    // The message shows above Save, wide and narrow, beside the queue actions too.
    const auto sceneRect = [](QQuickItem *at) { return at->mapRectToScene(QRectF(0, 0, at->width(), at->height())); };
    for (const int width : {900, 380}) {
        for (const bool tobbin : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 wide%2").arg(width).arg(tobbin ? ", supervised" : "").toStdString());
            window->resize(width, 860);
            editor->setProperty("isTobbinTask", tobbin);
            QQuickItem *save = nullptr;
            // Waits for the new width as well as for the button. Switching supervision swaps one
            // Save button for another, so the pointer has to be looked up again in each round.
            ASSERT_TRUE(waitUntil([&] {
                save = item(tobbin ? QStringLiteral("todo-save-button-outlined") : QStringLiteral("todo-save-button"));
                return save && qRound(window->contentItem()->width()) == width;
            }));
            QMetaObject::invokeMethod(sheet, "showSheetMessage", Q_ARG(QString, QStringLiteral("Pasted from the clipboard")));
            QQuickItem *bar = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (bar = item(QStringLiteral("todo-editor-snackbar"))) != nullptr; }));
            // Leaves time for the layout and the message to come to rest, because the next check
            // depends on their final positions.
            qml_screen::settle(200);
            EXPECT_FALSE(sceneRect(bar).intersects(sceneRect(save)))
                << "the message covers Save: " << sceneRect(bar).bottom() << " below " << sceneRect(save).top();
        }
    }
    expectNoWarnings();
}

// A tap beside the card keeps a form with unsaved edits; ✕ and Esc close with no result.
TEST_F(TodoEditorSheetQml, OutsideTapKeepsEditsWhileCloseAndEscDiscard) {
    // A point near the window's top left corner, which lies outside the card as long as the sheet
    // uses its wide layout; each use relies on that.
    const QPoint beside(8, 8);
    open("openNew");
    ASSERT_TRUE(item(QStringLiteral("wide-sheet-card")));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-title-field"))->hasActiveFocus(); }));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, beside);
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); })) << "an untouched form closes";
    // Closing without saving also counts as finished, so the page hears about every way out.
    EXPECT_EQ(window->property("finishedCount").toInt(), 1);

    open("openNew");
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-title-field"))->hasActiveFocus(); }));
    type(QStringLiteral("Half written"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, beside);
    // There is no event to wait for when nothing should happen, so the sheet gets 300 ms in which
    // a wrong close would show.
    qml_screen::settle(300);
    EXPECT_TRUE(sheetOpen());
    EXPECT_EQ(item(QStringLiteral("todo-title-field"))->property("text").toString(), QStringLiteral("Half written"));

    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));
    // 2 and not 3: the tap that was refused sent no finished signal.
    EXPECT_EQ(window->property("finishedCount").toInt(), 2);
    EXPECT_TRUE(window->property("result").isNull());

    open("openNew");
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-title-field"))->hasActiveFocus(); }));
    type(QStringLiteral("Also dropped"));
    click(item(QStringLiteral("todo-editor-close")));
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));
    EXPECT_EQ(window->property("finishedCount").toInt(), 3);
    EXPECT_TRUE(window->property("result").isNull());
    EXPECT_TRUE(todos->todos().isEmpty());
    expectNoWarnings();
}

// Tab walks the fields in reading order without landing on a container or eating the next key;
// Ctrl+Enter saves.
TEST_F(TodoEditorSheetQml, TabOrderAndCtrlEnter) {
    open("openNew");
    QObject *editor = sheet->property("editor").value<QObject *>();
    // Opened through the property, without a click, so that the focus stays in the title and the
    // fields under More join the Tab order.
    editor->setProperty("moreExpanded", true);
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-title-field"))->hasActiveFocus(); }));
    type(QStringLiteral("Title"));
    QTest::keyClick(window.get(), Qt::Key_Tab);
    // Typed right after a single Tab. The letter must arrive in the step draft, which shows that
    // no stop in between took the focus or the key.
    type(QStringLiteral("x"));
    EXPECT_EQ(editor->property("subtaskDraft").toString(), QStringLiteral("x"));
    EXPECT_EQ(editor->property("title").toString(), QStringLiteral("Title"));

    QStringList visited{QStringLiteral("todo-title-field"), QStringLiteral("todo-subtask-draft-field")};
    auto *ring = window->findChild<QQuickItem *>(QStringLiteral("focusRing"));
    ASSERT_TRUE(ring);
    bool moreToggleRingShown = false;
    // Ends at Save, or after 40 presses if the focus is caught in a loop; the order check further
    // down then names the stop that was not reached.
    for (int i = 0; i < 40 && visited.last() != QLatin1String("todo-save-button"); ++i) {
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_TRUE(focused->activeFocusOnTab()) << "landed on " << focused->metaObject()->className();
        visited << focused->objectName();
        if (focused->objectName() == QLatin1String("editor-more-toggle")) {
            // Looked at while the toggle has the focus, since the ring moves on with the next Tab.
            // Being visible is not enough: it must also be aimed at the toggle.
            moreToggleRingShown = ring->property("shown").toBool() && ring->property("target").value<QQuickItem *>() == focused;
        }
    }
    // The toggle shows where the keyboard is: the window's ring is around it while Tab holds it.
    EXPECT_TRUE(moreToggleRingShown);
    const QStringList expected{QStringLiteral("todo-title-field"),          QStringLiteral("todo-subtask-draft-field"),
                               QStringLiteral("todo-editor-list-selector"), QStringLiteral("editor-more-toggle"),
                               QStringLiteral("editor-more-importance-help"),
                               QStringLiteral("editor-more-color-none"),    QStringLiteral("editor-more-color-5"),
                               QStringLiteral("editor-more-planned"),       QStringLiteral("editor-more-reminder"),
                               QStringLiteral("editor-more-note"),          QStringLiteral("todo-save-button")};
    qsizetype at = 0;
    // Each search starts where the last name was found, so the names must appear in this order,
    // but other stops may lie between them. A name that comes too early counts as missing.
    for (const QString &name : expected) {
        at = visited.indexOf(name, at);
        EXPECT_GE(at, 0) << name.toStdString() << " not in order: " << visited.join(u' ').toStdString();
        if (at < 0) break;
    }

    // Back in the note, Shift+Tab leaves it instead of typing a tab; then Ctrl+Enter saves.
    item(QStringLiteral("editor-more-note"))->forceActiveFocus();
    type(QStringLiteral("n"));
    QTest::keyClick(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editor->property("note").toString(), QStringLiteral("n"));
    EXPECT_NE(window->activeFocusItem()->objectName(), QStringLiteral("editor-more-note"));
    // Ctrl+Enter is pressed from inside the note, a field that takes several lines, where plain
    // Enter could be text. The stored note must be just "n", without a tab or a line break.
    item(QStringLiteral("editor-more-note"))->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));
    ASSERT_EQ(todos->todos().size(), 1);
    EXPECT_EQ(todos->todos().first().title, QStringLiteral("Title"));
    EXPECT_EQ(todos->todos().first().note, QStringLiteral("n"));
    // The "x" was left in the draft field and not confirmed with Enter. Saving turns it into a
    // step instead of losing it.
    ASSERT_EQ(todos->todos().first().subtasks.size(), 1);
    expectNoWarnings();
}

// Saves the editor: a new todo, an edited todo with More open, the time wheel, the dark palette,
// and Chinese in a narrow window. Runs only when asked:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='TodoEditorSheetQml.Screenshots'
TEST_F(TodoEditorSheetQml, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const auto shoot = [&](const char *name) {
        EXPECT_TRUE(qml_screen::shoot(window.get(), dir, QLatin1String(name), 500));
    };
    ASSERT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), QStringLiteral("Work"), QStringLiteral("#work"),
                                    {.backgroundColorId = QStringLiteral("sky")}));
    ASSERT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), QStringLiteral("Home"), QString()));

    open("openNew");
    type(QStringLiteral("Write the quarterly report"));
    shoot("todo-editor-new-en");
    QMetaObject::invokeMethod(sheet, "close");
    ASSERT_TRUE(waitUntil([&] { return sheetClosed(); }));

    const auto todo = todos->create({.title = QStringLiteral("Renew the passport before the summer trip"),
                                     .note = QStringLiteral("Photos are in the drawer"),
                                     .categoryId = lists->categories().first().id,
                                     .backgroundColorId = QStringLiteral("4"),
                                     .plannedDate = todo_editor::tomorrowOf(Clock::system()->now()),
                                     .subtasks = {{QStringLiteral("a"), QStringLiteral("Fill in the form"), true},
                                                  {QStringLiteral("b"), QStringLiteral("Book an appointment")},
                                                  {QStringLiteral("c"), QStringLiteral("Pay the fee")}}});
    ASSERT_TRUE(todo);
    openEdit(todo->id);
    click(item(QStringLiteral("editor-more-toggle")));
    shoot("todo-editor-edit-more-en");
    choose(QStringLiteral("editor-more-reminder"), 3);  // Specific time: the wheel
    QQuickItem *wheel = item(QStringLiteral("editor-more-time-wheel"));
    ASSERT_TRUE(wheel);
    // Clicking scrolls the wheel into view, so that the shot shows it and not the top of the form.
    click(wheel);
    shoot("todo-editor-time-wheel-en");

    settings->setColorSchemeId(AppColorSchemeId::night);
    // The test hands the palette to AppTheme itself after changing the setting, since it is
    // AppTheme that the screens draw from. The sheet stays open, so the shot also shows that it
    // recolours in place.
    AppTheme::instance()->setPalette(settings->palette(), false);
    shoot("todo-editor-dark-en");

    // Language and width change under the open sheet as well, so these shots show the same form
    // translated and laid out anew.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    window->resize(380, 860);
    shoot("todo-editor-dark-zh-narrow");
    settings->setColorSchemeId(AppColorSchemeId::xilan);
    AppTheme::instance()->setPalette(settings->palette(), false);
    shoot("todo-editor-light-zh-narrow");
    expectNoWarnings();
}

// Typing stops at the title's limit; a longer title from the Paste chip comes in whole, and the
// form says why Save is greyed until it is short enough.
TEST_F(TodoEditorSheetQml, APastedTitleOverTheLimitSaysWhySaveIsGreyed) {
    open("openNew");
    // 120 characters are 20 more than the limit, which the Backspace loop below takes away one by
    // one.
    QGuiApplication::clipboard()->setText(QString(120, u'x'));
    click(item(QStringLiteral("todo-editor-paste")));
    QQuickItem *save = item(QStringLiteral("todo-save-button"));
    ASSERT_TRUE(save);
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-title-limit")) != nullptr; }));
    EXPECT_EQ(item(QStringLiteral("todo-title-limit"))->property("text").toString(),
              QStringLiteral("To-do title cannot be longer than 100 characters."));
    EXPECT_FALSE(save->isEnabled());
    if (const QString dir = qml_screen::screenshotDir(); !dir.isEmpty())
        qml_screen::shoot(window.get(), dir, "todo-editor-pasted-title-over-limit");

    click(item(QStringLiteral("todo-title-field")));
    // The click puts the cursor wherever it lands in the text. Moving to the end first makes sure
    // that each Backspace finds a character to delete.
    QTest::keyClick(window.get(), Qt::Key_End, Qt::ControlModifier);
    // 120 less 20 leaves exactly 100, which shows that the limit itself is still allowed: the
    // message goes and Save is on again.
    for (int i = 0; i < 20; ++i) QTest::keyClick(window.get(), Qt::Key_Backspace);
    EXPECT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-title-limit")) == nullptr; }));
    EXPECT_TRUE(save->isEnabled());
    // The clipboard is shared by the whole process, so the long text is not left for other tests
    // to paste.
    QGuiApplication::clipboard()->clear();
    expectNoWarnings();
}
