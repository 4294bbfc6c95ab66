#include "../settings_fixture.h"
#include "application/state/cold_archive_controller.h"
#include "application/state/lists_controller.h"
#include "application/state/mailbox_controller.h"
#include "application/state/models/archived_todo_list_model.h"
#include "application/state/models/mail_list_model.h"
#include "application/state/models/todo_category_list_model.h"
#include "application/state/models/todo_roles.h"
#include "application/state/todo_controller.h"
#include "model_test_support.h"

namespace {

// Reads one role down the top-level rows as strings, so that order and content can be compared in
// one step.
QStringList column(const QAbstractItemModel &model, int role) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) out.append(model.data(model.index(row, 0), role).toString());
    return out;
}

class ListModels : public SettingsFixture {
protected:
    MessageCatcher messages;
    void SetUp() override { start(); }
    // Call it last, since it sees only the warnings raised so far.
    void expectClean() { EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString(); }
};

}  // namespace

// The lists with the progress a tile shows (the controller's listProgress of each list), the
// pinned flag, the expanded and collapsed sections, all followed row by row.
TEST_F(ListModels, ListsShowTheirTiles) {
    // Models get plain pointers to their controllers, so the controllers are declared first and
    // therefore outlive them.
    const auto lists = std::make_unique<ListsController>(store, clock);
    ASSERT_TRUE(lists->saveCategory("work", "Work", ""));
    ASSERT_TRUE(lists->saveCategory("home", "Home", ""));
    ASSERT_TRUE(lists->saveCategory("idea", "Ideas", ""));
    const QStringList listIds = TodoCategoryListX::ids(lists->categories());
    TodoController todos(clock);
    for (int i = 0; i < 12; ++i) {
        const auto t =
            todos.create({.title = QString::number(i),
                          .categoryId = listIds.at(i % 2),
                          .categoryIds = i % 3 == 0 ? QStringList{listIds.at(i % 2), listIds.at(2)} : QStringList()});
        if (i % 4 == 0) todos.toggleCompleted(*t);
    }

    TodoCategoryListModel all;
    all.setLists(lists.get());
    all.setTodos(&todos);
    ModelWatch watch(&all);
    EXPECT_EQ(column(all, TodoCategoryListModel::Id), listIds);
    for (int row = 0; row < all.rowCount(); ++row) {
        const TodoProgress p = todos.listProgress({.categoryId = listIds.at(row)});
        EXPECT_EQ(all.data(all.index(row), TodoCategoryListModel::DoneCount).toInt(), p.done);
        EXPECT_EQ(all.data(all.index(row), TodoCategoryListModel::TotalCount).toInt(), p.total);
    }

    // Completing one todo touches the rows of its lists only.
    const Todo open = todos.activeTodos({.categoryId = listIds.at(0)}).first();
    todos.toggleCompleted(open);
    EXPECT_EQ(watch.changedRows, open.membershipCategoryIds().size());
    EXPECT_EQ(all.data(all.index(0), TodoCategoryListModel::DoneCount).toInt(),
              todos.listProgress({.categoryId = listIds.at(0)}).done);

    watch.clear();
    ASSERT_TRUE(lists->setPinnedListId(listIds.at(1)));
    EXPECT_TRUE(all.data(all.index(1), TodoCategoryListModel::Pinned).toBool());
    // Nothing was pinned before, so no second row has to lose its flag.
    EXPECT_EQ(watch.changedRows, 1);

    TodoCategoryListModel collapsed;
    collapsed.setLists(lists.get());
    collapsed.setSection(QStringLiteral("collapsed"));
    ModelWatch collapsedWatch(&collapsed);
    EXPECT_EQ(collapsed.count(), 0);
    // Collapsing moves the list into this section, so the filtered model gains a row without being
    // rebuilt.
    ASSERT_TRUE(lists->setCategoryCollapsed(listIds.at(2), true));
    EXPECT_EQ(column(collapsed, TodoCategoryListModel::Id), QStringList{listIds.at(2)});
    EXPECT_EQ(collapsedWatch.inserts, 1);

    watch.clear();
    ASSERT_TRUE(lists->deleteCategory(listIds.at(0)));
    EXPECT_EQ(watch.removes, 1);
    EXPECT_EQ(watch.resets, 0);
    expectClean();
}

TEST_F(ListModels, MailsNewestFirstWithTheirReadState) {
    MailboxController mailbox(store, clock);
    MailListModel mails;
    mails.setMailbox(&mailbox);
    ModelWatch watch(&mails);
    runTask(mailbox.load());
    const MailParams params{{QStringLiteral("account"), QStringLiteral("me@example.com")}};
    // Both mails land in the mailbox now loaded; u1 and u2 only make their ids differ, as a
    // repeated id would be refused.
    ASSERT_TRUE(runTask(mailbox.receive(QStringLiteral("u1"), params, SystemMailTemplate::accountSignedIn)));
    // One second later, so the second mail is strictly newer and takes row 0.
    clock->advanceMicros(1000000);
    ASSERT_TRUE(runTask(mailbox.receive(QStringLiteral("u2"), params, SystemMailTemplate::accountSignedIn)));
    QStringList mailIds;
    for (const MailMessage &m : mailbox.messages()) mailIds.append(m.id);
    EXPECT_EQ(column(mails, MailListModel::Id), mailIds);
    EXPECT_EQ(mails.data(mails.index(0), MailListModel::Template).toString(), QStringLiteral("accountSignedIn"));
    EXPECT_EQ(mails.data(mails.index(0), MailListModel::Account).toString(), QStringLiteral("me@example.com"));
    EXPECT_FALSE(mails.data(mails.index(1), MailListModel::Read).toBool());

    watch.clear();
    // Row 1 is the older mail. Marking it changes that row alone, and clearRead then removes it
    // and leaves the unread one.
    runTask(mailbox.markRead(mailbox.messages().at(1).id));
    EXPECT_TRUE(mails.data(mails.index(1), MailListModel::Read).toBool());
    EXPECT_EQ(watch.changedRows, 1);
    EXPECT_EQ(runTask(mailbox.clearRead()), 1);
    EXPECT_EQ(mails.count(), 1);
    EXPECT_EQ(watch.removes, 1);
    EXPECT_EQ(watch.resets, 0);
    expectClean();
}

TEST_F(ListModels, ArchivedTodosNewestFirst) {
    ColdArchiveController archive(std::make_unique<ColdArchivedTodoStore>(dir.path()));
    ArchivedTodoListModel rows;
    rows.setArchive(&archive);
    ModelWatch watch(&rows);
    runTask(archive.switchOwner(QStringLiteral("u")));
    QList<Todo> todos;
    for (int i = 0; i < 3; ++i) {
        Todo t;
        t.id = QStringLiteral("t%1").arg(i);
        t.title = QStringLiteral("Done %1").arg(i);
        t.status = TodoStatus::archived;
        t.createdAt = Instant::fromLocalFields(2025, 1, 1);
        t.updatedAt = t.createdAt;
        t.archivedAt = Instant::fromLocalFields(2025, 2, 1 + i);
        todos.append(t);
    }
    runTask(archive.upsertAll(todos));
    EXPECT_EQ(column(rows, TodoRoles::Id), (QStringList{"t2", "t1", "t0"}));
    EXPECT_EQ(rows.data(rows.index(0), TodoRoles::ArchivedAt).toDateTime(), todos.at(2).archivedAt->toQDateTime());
    // Taking out the middle row shows that its neighbours stay in place and that one remove is
    // enough.
    runTask(archive.deleteLocal(QStringLiteral("t1")));
    EXPECT_EQ(column(rows, TodoRoles::Id), (QStringList{"t2", "t0"}));
    EXPECT_EQ(watch.removes, 1);
    EXPECT_EQ(watch.resets, 0);
    expectClean();
}
