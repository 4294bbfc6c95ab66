#include "application/state/todo_user_template_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/local/todo_user_template_local_store.h"
#include "support/test_support.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace todo_user_template_controller_test {

namespace {

Instant kNow() { return Instant::fromLocalFields(2025, 3, 10, 12, 0, 0); }

Todo titled(const QString &title, QList<TodoSubtask> subtasks = {}) {
    Todo t;
    t.id = title;
    t.title = title;
    t.subtasks = std::move(subtasks);
    return t;
}

// A larger n is an older template: tpl(0) is made now, tpl(98) 98 seconds earlier. Lists from tpls
// count up and so run newest first.
TodoUserTemplate tpl(int n) {
    return TodoUserTemplate{QStringLiteral("tpl_%1").arg(n), QStringLiteral("T%1").arg(n), {}, kNow().addSeconds(-n)};
}

QList<TodoUserTemplate> tpls(int count) {
    QList<TodoUserTemplate> out;
    for (int i = 0; i < count; ++i) out << tpl(i);
    return out;
}

class TemplateControllerTest : public ::testing::Test {
protected:
    // Declaration order matters: members are initialised from top to bottom, the controller takes
    // prefs and clock, and the spy attaches to the controller.
    std::shared_ptr<PreferenceStore> prefs = PreferenceStore::inMemory();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kNow());
    TodoUserTemplateController controller{prefs, clock};
    QSignalSpy spy{&controller, &TodoUserTemplateController::changed};
    int syncRequests = 0;

    void SetUp() override {
        QObject::connect(&controller, &TodoUserTemplateController::templatesEdited, [this] { ++syncRequests; });
    }
    // Reads through a new store object over the same preferences, so it answers what was saved,
    // not what the controller holds in memory.
    QList<TodoUserTemplate> storedTemplates() { return TodoUserTemplateLocalStore(prefs, clock).loadNow(); }
};

}  // namespace

TEST_F(TemplateControllerTest, StartsEmptyAndLoads) {
    // Saved after the controller was built; its list still stays empty until load reads the key.
    prefs->setString(TodoUserTemplateLocalStore::kKey, QString::fromUtf8(encodeTodoUserTemplateList(tpls(2))));
    EXPECT_TRUE(controller.templates().isEmpty());
    EXPECT_FALSE(controller.isLoaded());
    runTask(controller.load());
    EXPECT_TRUE(controller.isLoaded());
    EXPECT_EQ(controller.templates(), tpls(2));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(syncRequests, 0);
}

TEST_F(TemplateControllerTest, AddFromTodos) {
    EXPECT_EQ(runTask(controller.addFromTodos({titled(QStringLiteral("  ")), titled(QString())})), 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(syncRequests, 0);
    // Adding nothing must not even save an empty list.
    EXPECT_FALSE(prefs->containsKey(TodoUserTemplateLocalStore::kKey));

    // Two at once get distinct ids, in the given order, before the older ones.
    runTask(controller.replaceTemplates(tpls(1)));
    spy.clear();
    const int added = runTask(
        controller.addFromTodos({titled(QStringLiteral(" First "), {{"s", " step ", false}, {"b", "  ", false}}),
                                 titled(QStringLiteral(" ")), titled(QStringLiteral("Second"))}));
    EXPECT_EQ(added, 2);
    const auto list = controller.templates();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].title, QStringLiteral("First"));
    EXPECT_EQ(list[0].subtaskTitles, QStringList{"step"});
    EXPECT_EQ(list[0].createdAt, kNow());
    EXPECT_EQ(list[1].title, QStringLiteral("Second"));
    // Both are made at the same instant of the fake clock, so an id built from the time alone
    // would collide.
    EXPECT_NE(list[0].id, list[1].id);
    EXPECT_EQ(list[2], tpl(0));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(syncRequests, 1);
    EXPECT_EQ(storedTemplates(), list);
}

TEST_F(TemplateControllerTest, CapOfOneHundredDropsTheOldest) {
    runTask(controller.replaceTemplates(tpls(100)));
    // 100 kept and 1 new make 101, so tpl(99) falls off the end and tpl(98) becomes the last.
    EXPECT_EQ(runTask(controller.addFromTodos({titled(QStringLiteral("new"))})), 1);
    EXPECT_EQ(controller.count(), 100);
    EXPECT_EQ(controller.templates()[0].title, QStringLiteral("new"));
    EXPECT_EQ(controller.templates().last(), tpl(98));
    EXPECT_EQ(storedTemplates().size(), 100);

    // Above the cap, a new template that falls off at once does not count.
    QList<Todo> many;
    for (int i = 0; i < 101; ++i) many << titled(QStringLiteral("m%1").arg(i));
    EXPECT_EQ(runTask(controller.addFromTodos(many)), 100);
    EXPECT_EQ(controller.count(), 100);
}

TEST_F(TemplateControllerTest, RemoveAndReplace) {
    runTask(controller.replaceTemplates(tpls(3)));
    EXPECT_TRUE(controller.isLoaded());
    EXPECT_EQ(syncRequests, 0);  // a pulled document never queues an upload
    spy.clear();
    runTask(controller.remove(QStringLiteral("nope")));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(syncRequests, 0);
    runTask(controller.remove(QStringLiteral("tpl_1")));
    EXPECT_EQ(controller.templates(), (QList<TodoUserTemplate>{tpl(0), tpl(2)}));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(syncRequests, 1);
    EXPECT_EQ(storedTemplates(), controller.templates());

    // Equal lists (same ids, titles, times and their kind, subtask titles): no save, no signal.
    const std::uint64_t writes = prefs->writesIssued();
    runTask(controller.replaceTemplates({tpl(0), tpl(2)}));
    // Still the one signal from removing tpl_1.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(prefs->writesIssued(), writes);
    QList<TodoUserTemplate> utc = {tpl(0), tpl(2)};
    // The same moment, but marked UTC instead of local, counts as a different list and is
    // signalled.
    utc[0].createdAt = utc[0].createdAt.toUtc();
    runTask(controller.replaceTemplates(utc));
    EXPECT_EQ(spy.count(), 2);

    runTask(controller.replaceTemplates(tpls(120)));
    EXPECT_EQ(controller.templates(), tpls(100));
    // Still 1, from the removal: none of the replacements adds to it, not even the one cut from
    // 120 to 100.
    EXPECT_EQ(syncRequests, 1);
}

}  // namespace todo_user_template_controller_test
