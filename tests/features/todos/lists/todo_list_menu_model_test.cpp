#include "features/todos/lists/todo_list_menu_model.h"
#include "features/todos/todo_views_fixture.h"

#include <QtTest/QSignalSpy>

namespace {

// The entries as "key" per section, sections joined with "|"; a ticked entry ends with "*".
QString layoutOf(const TodoListMenuModel &menu) {
    QString out;
    int section = 0;
    for (const TodoListMenuModel::Entry &e : menu.entryList()) {
        // The separator depends on the previous entry's section, so it is chosen before section is
        // updated. Zero means nothing has been written yet: sections 1, 1, 2 give "a b | c".
        if (section != 0) out += e.section == section ? " " : " | ";
        section = e.section;
        out += e.key + (e.checked ? "*" : "");
    }
    return out;
}

class ListMenuTest : public TodoViewsTest {
protected:
    void SetUp() override {
        // The base goes first because the pointers handed to the menu below come from its members.
        TodoViewsTest::SetUp();
        menu.setSettings(settings.get());
        menu.setLists(lists.get());
        menu.setTodos(todos.get());
        menu.setCanOpenEditor(true);
    }
    TodoListMenuModel menu;
};

}  // namespace

TEST_F(ListMenuTest, SectionsPerKindOfList) {
    const QString work = addList("Work");
    const QString secret = addList("Secret", QString("1234"));
    struct Case {
        QString target;
        bool canOpenEditor;
        QString layout;
    };
    const Case cases[] = {
        {"cat:" + work, true,
         "list-search list-refresh | list-create-group list-expand-subtasks | list-share list-print list-pin | "
         "list-edit"},
        {"cat:" + work, false,
         "list-search list-refresh | list-create-group list-expand-subtasks | list-share list-print list-pin"},
        {"cat:" + secret, true,
         "list-search list-refresh | list-create-group list-expand-subtasks | list-share list-print | list-edit"},
        // A list that no longer exists: groups can still be made, nothing to pin or edit.
        {"cat:gone", true, "list-search list-refresh | list-create-group list-expand-subtasks | list-share list-print"},
        {"orphan", true, "list-search list-refresh | list-expand-subtasks | list-share list-print"},
        {"today", true, "list-search list-refresh | list-expand-subtasks | list-share list-print list-pin"},
        {"important", true, "list-search list-refresh | list-expand-subtasks | list-share list-print list-pin"},
        {"tobbin", true,
         "list-search list-refresh | list-expand-subtasks | list-share list-print list-pin | list-tobbin-settings"},
    };
    for (const Case &c : cases) {
        // One menu serves all the rows, so both values are set each time; otherwise the false of
        // the second row would carry over to the private list and hide its "list-edit".
        menu.setTarget(c.target);
        menu.setCanOpenEditor(c.canOpenEditor);
        EXPECT_EQ(layoutOf(menu), c.layout) << c.target.toStdString();
    }
    menu.setTarget("tobbin");
    EXPECT_EQ(menu.pinTarget(), "smart_list:tobbin");
    EXPECT_EQ(menu.entryList().last().label, "Vidu ZI Vuzaruduze Settings");
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    // No setter runs between the language switch and this call, so the label has to follow the
    // current language by itself.
    EXPECT_EQ(menu.entryList().last().label, "ZIzod设置");
}

TEST_F(ListMenuTest, ExpandSubtasksIsOneSettingForEveryList) {
    const QString work = addList("Work");
    menu.setTarget("cat:" + work);
    menu.toggleExpandSubtasks();
    // A second menu with another target shares only settings and lists with the first, so the tick
    // can't come from state kept inside the first menu.
    TodoListMenuModel other;
    other.setSettings(settings.get());
    other.setLists(lists.get());
    other.setTarget("today");
    EXPECT_EQ(layoutOf(other), "list-search list-refresh | list-expand-subtasks* | list-share list-print list-pin");
}

TEST_F(ListMenuTest, PinningShowsTheGuideOnceAndTheButtonFollows) {
    const QString work = addList("Work");
    menu.setTarget("cat:" + work);
    EXPECT_EQ(menu.buttonToolTip(), "More");
    EXPECT_TRUE(menu.togglePin());  // the guide is due
    EXPECT_TRUE(menu.pinned());
    EXPECT_EQ(menu.buttonToolTip(), "More");  // it still opens the menu: the pin shows by the title
    EXPECT_EQ(layoutOf(menu).count("list-pin*"), 1);
    // Counting from 0 across the sections: search, refresh, create-group, expand-subtasks, share,
    // print, then pin at 6.
    EXPECT_EQ(menu.entryList()[6].label, "Unpin from widget");
    menu.markPinGuideSeen();
    EXPECT_FALSE(menu.togglePin());  // unpinning never shows it
    EXPECT_FALSE(menu.pinned());
    EXPECT_FALSE(menu.togglePin());  // seen already
    // The third toggle pinned the list again, although it returned false: the result tells whether
    // to show the guide, not whether the list is pinned.
    EXPECT_EQ(lists->pinnedListId(), work);
}

TEST_F(ListMenuTest, CreatingAGroupSaysWhyItWasRefused) {
    const QString work = addList("Work");
    menu.setTarget("cat:" + work);
    // An empty string means success; a refusal returns the text to show.
    EXPECT_EQ(menu.createGroup("Later"), "");
    const QList<TodoListGroup> groups = lists->categories().last().effectiveGroups();
    // The new group is second to last, as another group stays at the end of effectiveGroups().
    EXPECT_EQ(groups.at(groups.size() - 2).name, "Later");
    EXPECT_FALSE(menu.createGroup("Later").isEmpty());  // duplicate name
    EXPECT_FALSE(menu.createGroup("   ").isEmpty());
    menu.setTarget("cat:gone");
    EXPECT_FALSE(menu.createGroup("New").isEmpty());  // the list no longer exists
}

TEST_F(ListMenuTest, PrintingOnlyCompletedTodosSaysSo) {
    const QString work = addList("Work");
    menu.setTarget("cat:" + work);
    // A spy records only what is emitted after it is built, so it must exist before printOpen().
    QSignalSpy messages(&menu, &TodoListMenuModel::message);
    menu.printOpen("Work", {});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].toString(), "No unfinished todos to print");
}

// Print and Share take the page's todos as it shows them: a private list's todos show in that
// list alone until it is unlocked.
TEST_F(ListMenuTest, PageTodosAreThoseOfThePage) {
    const QString work = addList("Work");
    const QString secret = addList("Secret", QString("1234"));
    // Added before "high" yet expected after it, which shows that the ids don't simply follow
    // creation order.
    const Todo low = addTodo("low", work, [](TodoDraft &d) { d.backgroundColorId = "1"; });
    const Todo high = addTodo("high", work, [](TodoDraft &d) { d.backgroundColorId = "5"; });
    const Todo done = addTodo("done", work);
    todos->toggleCompleted(done);
    const Todo hidden = addTodo("hidden", secret, [](TodoDraft &d) { d.backgroundColorId = "5"; });
    menu.setTarget("cat:" + work);
    EXPECT_EQ(menu.pageTodoIds(false), QStringList({high.id, low.id}));
    EXPECT_EQ(menu.pageTodoIds(true), QStringList({high.id, low.id, done.id}));
    menu.setTarget("important");
    EXPECT_EQ(menu.pageTodoIds(false), QStringList({high.id}));
    PrivateListUnlocks::instance()->unlock(secret);
    EXPECT_EQ(menu.pageTodoIds(false), QStringList({high.id, hidden.id}));
    menu.setTarget("cat:" + secret);
    EXPECT_EQ(menu.pageTodoIds(false), QStringList({hidden.id}));
}
