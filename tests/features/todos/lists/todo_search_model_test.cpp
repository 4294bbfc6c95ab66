#include "features/todos/lists/todo_appear_gate.h"
#include "features/todos/lists/todo_search_model.h"
#include "features/todos/todo_views_fixture.h"

#include <QtCore/QScopeGuard>
#include <QtTest/QAbstractItemModelTester>

namespace {

// Titles in row order; completed rows end with "~", the first of them starts with "|".
QStringList rowsOf(const TodoSearchModel &model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        out.append((at.data(TodoSectionListModel::FirstCompleted).toBool() ? "|" : "") +
                   at.data(TodoRoles::Title).toString() + (at.data(TodoSectionListModel::Dimmed).toBool() ? "~" : ""));
    }
    return out;
}

class SearchTest : public TodoViewsTest {
protected:
    void SetUp() override {
        TodoViewsTest::SetUp();
        model.setLists(lists.get());
        model.setTodos(todos.get());
    }
    TodoSearchModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

}  // namespace

TEST_F(SearchTest, MatchesTitlesOnlyIgnoringCaseAndOuterBlanks) {
    addTodo("Buy milk");
    addTodo("MILK run");
    addTodo("Bread", "todo_cat_work", [](TodoDraft &d) { d.note = "and milk"; });
    const Todo done = addTodo("milk the cow");
    todos->toggleCompleted(done);
    model.setQuery("  Milk ");
    EXPECT_EQ(rowsOf(model), QStringList({"Buy milk", "MILK run", "|milk the cow~"}));
    EXPECT_EQ(model.bodyState(), "results");
    model.setQuery("cheese");
    EXPECT_EQ(model.bodyState(), "empty");
    EXPECT_EQ(TodoSearch::todosMatchingTitle(todos->activeTodos(), "ÄPFEL").size(), 0);
    addTodo("Äpfel kaufen");
    EXPECT_EQ(TodoSearch::todosMatchingTitle(todos->activeTodos(), "äpfel").size(), 1);
}

TEST_F(SearchTest, GlobalSearchLeavesOutEveryPrivateList) {
    const QString open = addList("Open");
    const QString secret = addList("Secret", QString("1234"));
    addTodo("plan trip", open);
    addTodo("plan secret", secret);
    addTodo("plan shared", open, [&](TodoDraft &d) { d.categoryIds = {open, secret}; });
    // An unlocked private list stays out of the global search as well.
    PrivateListUnlocks::instance()->unlock(secret);
    EXPECT_EQ(model.bodyState(), "hint");
    EXPECT_TRUE(model.hasPrivateLists());
    EXPECT_EQ(model.rowCount(), 0);
    model.setQuery("plan");
    EXPECT_EQ(rowsOf(model), QStringList({"plan trip"}));
    // Without any private list nothing is left out and the hint has no second line.
    ASSERT_TRUE(lists->saveCategory("list_alt", "Secret", "", {.previousId = secret, .clearPasswordHash = true}));
    EXPECT_FALSE(model.hasPrivateLists());
    EXPECT_EQ(rowsOf(model), QStringList({"plan trip", "plan secret", "plan shared"}));
}

// The hint's rows built ahead hold open todos of the lists the search covers, never a result: the
// hint stays, and the first query's rows are its results alone.
TEST_F(SearchTest, TheHintsRowsAheadHoldOpenTodosItSearches) {
    const QString open = addList("Open");
    const QString secret = addList("Secret", QString("1234"));
    addTodo("plan secret", secret);
    const Todo done = addTodo("plan done", open);
    todos->toggleCompleted(done);
    const Todo fresh = addTodo("plan fresh", open);
    for (int i = 0; i < 5; ++i) addTodo(QStringLiteral("walk %1").arg(i), open);
    TodoAppearGate::instance()->arm(fresh.id);  // about to play its appear on its list
    const auto guard = qScopeGuard([] { TodoAppearGate::instance()->resetForTesting(); });
    model.setRowsAhead(4);
    EXPECT_EQ(model.bodyState(), "hint");
    const QStringList ahead = rowsOf(model);
    EXPECT_EQ(ahead.size(), 4);
    for (const QString &title : ahead) EXPECT_TRUE(title.startsWith("walk ")) << title.toStdString();
    model.setRowsAhead(20);
    EXPECT_EQ(model.rowCount(), 5);
    model.setQuery("plan");
    EXPECT_EQ(rowsOf(model), QStringList({"plan fresh", "|plan done~"}));
    EXPECT_EQ(model.bodyState(), "results");
    model.setQuery("");
    EXPECT_EQ(model.bodyState(), "hint");
    EXPECT_EQ(model.rowCount(), 5);
    model.setRowsAhead(0);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(SearchTest, InPageSearchCoversThePagesTodos) {
    const QString work = addList("Work");
    const QString home = addList("Home");
    addTodo("call bank", work);
    addTodo("call mum", home);
    addTodo("call agent", work, [](TodoDraft &d) { d.isTobbinTask = true; });
    const Todo done = addTodo("call plumber", work);
    todos->toggleCompleted(done);
    struct Case {
        QString target;
        QStringList rows;
    };
    const Case cases[] = {
        {"cat:" + work, {"call bank", "call agent", "|call plumber~"}},
        {"tobbin", {"call agent"}},
        {"orphan", {}},
    };
    for (const Case &c : cases) {
        model.setTarget(c.target);
        model.setQuery("CALL");
        EXPECT_EQ(rowsOf(model), c.rows) << c.target.toStdString();
    }
    // A blank in-page search shows all the page's todos.
    model.setTarget("cat:" + home);
    model.setQuery("   ");
    EXPECT_EQ(rowsOf(model), QStringList({"call mum"}));
    EXPECT_EQ(model.bodyState(), "results");
}

// Typing narrows the last results and deleting widens them again; whatever changes meanwhile (a
// todo, a list made private, the page) is searched afresh.
TEST_F(SearchTest, EachKeystrokeShowsWhatAFreshSearchWould) {
    const QString work = addList("Work");
    const Todo report = addTodo("Quarterly report", work);
    addTodo("Report card", work);
    addTodo("repaint the fence", work);
    const QString other = addList("Other");
    addTodo("Reply to Ann", other);
    const auto fresh = [&] {
        TodoSearchModel again;
        again.setLists(lists.get());
        again.setTodos(todos.get());
        again.setTarget(model.target());
        again.setQuery(model.query());
        return rowsOf(again);
    };
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"r", [&] { model.setQuery("r"); }},
        {"re", [&] { model.setQuery("re"); }},
        {"rep", [&] { model.setQuery("rep"); }},
        {"repo", [&] { model.setQuery("repo"); }},
        {"back to re", [&] { model.setQuery("re"); }},
        {"rea, then rep", [&] {
             model.setQuery("rea");
             model.setQuery("rep");
         }},
        {"Re typed at the start", [&] { model.setQuery("rere"); }},
        {"repo again", [&] { model.setQuery("repo"); }},
        {"a todo renamed into the results", [&] {
             ASSERT_TRUE(todos->update(*todos->todoById(report.id), {.title = "Repo move", .categoryId = work}));
         }},
        {"one completed", [&] { todos->toggleCompleted(*todos->todoById(report.id)); }},
        {"one added", [&] { addTodo("repository clean-up", other); }},
        {"back to rep", [&] { model.setQuery("rep"); }},
        {"a list made private", [&] {
             ASSERT_TRUE(lists->saveCategory("list_alt", "Other", "",
                                             {.previousId = other, .passwordHash = hashCategoryPassword("1234")}));
         }},
        {"repl", [&] { model.setQuery("repl"); }},
        {"the page's search", [&] { model.setTarget("cat:" + work); }},
        {"re on the page", [&] { model.setQuery("re"); }},
        {"blank on the page", [&] { model.setQuery(""); }},
    };
    for (const auto &[name, step] : steps) {
        step();
        EXPECT_EQ(rowsOf(model), fresh()) << name;
    }
    EXPECT_EQ(rowsOf(model), QStringList({"Report card", "repaint the fence", "|Repo move~"}));
}

// The global search readies its title cache while it waits for the first key. Whatever lands
// before that key (a rename, a completion, a todo added or deleted, before the cache is ready or
// after), the key finds what a fresh search would; the rows read the todos as they are now.
TEST_F(SearchTest, TheCacheReadiedBeforeTheFirstKeyFollowsChanges) {
    const QString work = addList("Work");
    QList<Todo> many;
    for (int i = 0; i < 500; ++i) {
        Todo t;
        t.id = QString("seed%1").arg(i);
        t.title = QString("Seeded task %1").arg(i);
        t.categoryId = work;
        t.createdAt = t.updatedAt = todos->now();
        many.append(t);
    }
    todos->restore(many);
    const Todo renamed = addTodo("Plain", work);
    const Todo done = addTodo("Finish the flux", work);
    const Todo gone = addTodo("Flux capacitor", work);
    const auto fresh = [&](const QString &query) {
        TodoSearchModel again;
        again.setLists(lists.get());
        again.setTodos(todos.get());
        again.setQuery(query);
        return rowsOf(again);
    };
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"a rename", [&] { ASSERT_TRUE(todos->update(*todos->todoById(renamed.id), {.title = "Flux notes", .categoryId = work})); }},
        {"a completion", [&] { todos->toggleCompleted(*todos->todoById(done.id)); }},
        {"a todo added", [&] { addTodo("Fluxing again", work); }},
        {"a todo deleted", [&] { todos->deleteTodo(gone.id); }},
    };
    for (const bool ready : {false, true}) {
        // The hint's rows built ahead follow the changes too.
        model.setRowsAhead(ready ? 8 : 0);
        for (const auto &[name, change] : changes) {
            model.setQuery("");
            if (ready)
                for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
            change();
            model.setQuery("FLUX");
            EXPECT_EQ(rowsOf(model), fresh("FLUX")) << name << (ready ? " (cache ready)" : "");
        }
    }
    EXPECT_TRUE(rowsOf(model).contains("Flux notes"));
    EXPECT_FALSE(rowsOf(model).contains("Flux capacitor"));
}

// The results follow the lists' own order (importance, sort order, creation), open then completed,
// on the global search and on a page's.
TEST_F(SearchTest, ResultsKeepTheViewOrder) {
    const QString work = addList("Work");
    const Instant at = todos->now();
    QList<Todo> seeded;
    const std::tuple<std::optional<QString>, std::int64_t, int, bool> shapes[] = {
        {std::nullopt, 5, 0, false}, {QString("2"), 9, 0, false},  {QString("#ff0000"), 1, 3, false},
        {QString("5"), 9, 2, true},  {QString("2"), 9, -4, false}, {std::nullopt, 5, -1, false},
        {QString("0"), 0, 1, true},  {std::nullopt, 2, 0, true},   {QString("5"), 7, 5, false},
    };
    for (const auto &[colour, order, minutes, done] : shapes) {
        Todo t;
        t.id = QString("t%1").arg(seeded.size());
        t.title = QString("Task %1").arg(seeded.size());
        t.categoryId = seeded.size() % 2 ? work : QString("todo_cat_work");
        t.backgroundColorId = colour;
        t.sortOrder = order;
        t.createdAt = t.updatedAt = at.addSeconds(60LL * minutes);
        if (done) t.status = TodoStatus::completed;
        seeded.append(t);
    }
    todos->restore(seeded);
    for (const QString &target : {QString(), "cat:" + work}) {
        const TodoViewFilter filter =
            target.isEmpty() ? TodoViewFilter() : TodoSearch::pageFilter(target, lists->categories());
        QStringList expected;
        for (const Todo *t : todos->viewOf(filter, false)) expected.append(t->title);
        const QList<const Todo *> completed = todos->viewOf(filter, true);
        for (const Todo *t : completed) expected.append((t == completed.first() ? "|" : "") + t->title + "~");
        model.setTarget(target);
        model.setQuery("task");
        EXPECT_EQ(rowsOf(model), expected) << target.toStdString();
    }
}

// The titles are searched side by side in one text: a query never matches across two titles, and
// each title matches exactly as the plain definition (its lower-cased text contains the query)
// says, at its start and end, empty, with letters outside the first plane or that lower-case to
// two characters. Each query is also reached by typing on from the one before it.
TEST_F(SearchTest, MatchesWithinOneTitleAsThePlainDefinitionDoes) {
    const QStringList titles = {"ab",     "cd",           "",     "x",       "abcd", "ΣΑΣ end",
                                "İstanbul", "note 😀 here", "😀",  "b\nc",    "ABC",  "dab"};
    QList<Todo> seeded;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        Todo t;
        t.id = QString("t%1").arg(i);
        t.title = titles.at(i);
        t.sortOrder = i;
        t.createdAt = t.updatedAt = todos->now();
        if (i % 5 == 4) t.status = TodoStatus::completed;
        seeded.append(t);
    }
    todos->restore(seeded);
    QList<Todo> inViewOrder;
    for (const bool completed : {false, true})
        for (const Todo *t : todos->viewOf({}, completed)) inViewOrder.append(*t);
    const QString queries[] = {"bc", "dc", "da", "b", "d", "ab", "abc", "abcd", "σας", "σ", "i̇st", "i",
                               "😀", QString(QChar(0xD83D)), "😀 h", "\nc", "b\n", "x", "xa", "dx", "dab"};
    for (const QString &query : queries) {
        QStringList expected;
        for (const Todo &t : TodoSearch::todosMatchingTitle(inViewOrder, query)) expected.append(t.title);
        model.setQuery(query);
        QStringList shown;
        for (int i = 0; i < model.rowCount(); ++i) shown.append(model.index(i).data(TodoRoles::Title).toString());
        EXPECT_EQ(shown, expected) << query.toStdString();
    }
}
