/*
 * Checks, on a started root, how the tags of a library item turn into lists and what the pinned
 * widget shows. Proposals from mergeProposedTodoCategories carry pending ids until
 * ensurePendingLists exchanges them for ids of real lists, failing with an app error when a list
 * cannot be made. The widget's content is read again after each change of the pin or of a list's
 * password. The fixture builds a fresh root for each test, so list counts start anew.
 */
#include "app/root_fixture.h"
#include "app/root_screen_services.h"

#include "core/app_error.h"
#include "application/state/lists_controller.h"
#include "domain/todo/todo_library.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace {

class RootServices : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        start();
        // The cast is unchecked: it depends on the root making its screen services as a
        // RootScreenServices.
        services = static_cast<RootScreenServices *>(root->screenServices());
    }
    // Gives the id of the first list with that name, or an empty id when there is none.
    QString listId(const QString &name) {
        for (const TodoCategory &list : lists()->categories())
            if (list.name == name) return list.id;
        return {};
    }

    // Borrowed from the root. The name hides RootFixture::services() in these tests; start() still
    // calls the method, being a member of the base class.
    RootScreenServices *services = nullptr;
};

TodoLibraryItem libraryItem(const QString &tags) {
    TodoLibraryItem item;
    item.title = u"Write the weekly report"_s;
    item.note = tags;
    return item;
}

}  // namespace

TEST_F(RootServices, LibraryListsArePendingUntilTheEditorSaves) {
    ASSERT_TRUE(lists()->saveCategory(u"work"_s, u"工作"_s, u""_s));
    const int listsBefore = static_cast<int>(lists()->categories().size());
    TodoLibraryProfession profession;
    profession.name = u"程序员"_s;
    profession.iconId = u"code"_s;

    const auto propose = [&](const TodoLibraryItem &item) {
        return mergeProposedTodoCategories(lists()->categories(), profession.iconId, item.tagsIn(profession.name));
    };
    // Three tags, split at either kind of comma, give two ids: the repeated 工作 counts once and
    // already has a list, while 学习 has none and gets the pending prefix followed by its name.
    const auto proposal = propose(libraryItem(u"工作、学习，工作"_s));
    ASSERT_EQ(proposal.ids.size(), 2);
    EXPECT_EQ(proposal.ids[0], listId(u"工作"_s));
    EXPECT_EQ(proposal.ids[1], u"pending_todo_cat:学习"_s);
    // Proposing (and cancelling the editor) creates nothing.
    EXPECT_EQ(lists()->categories().size(), listsBefore);
    // An item without tags goes to the profession's list.
    EXPECT_EQ(propose(libraryItem({})).ids, QStringList{u"pending_todo_cat:程序员"_s});

    // Saving with the pending list creates it once, with the profession's icon.
    const QStringList resolved = lists()->ensurePendingLists(proposal.ids, proposal.categories);
    EXPECT_EQ(resolved, (QStringList{listId(u"工作"_s), listId(u"学习"_s)}));
    EXPECT_EQ(lists()->categories().size(), listsBefore + 1);
    EXPECT_EQ(lists()->categories().last().iconId, u"code"_s);
    // Passing the same pending id again finds the list made above and adds no second one.
    EXPECT_EQ(lists()->ensurePendingLists(proposal.ids, proposal.categories), resolved);
    EXPECT_EQ(lists()->categories().size(), listsBefore + 1);

    Todo saved;
    saved.categoryId = resolved[0];
    saved.categoryIds = resolved;
    EXPECT_EQ(RootScreenServices::addedToText(AppLocalizations::chinese(), saved, lists()->categories(), u"x"_s),
              u"已加入「工作」「学习」"_s);
    // No list has this id, so the text falls back to the name passed in last.
    saved.categoryId = u"gone"_s;
    saved.categoryIds = {u"gone"_s};
    EXPECT_EQ(RootScreenServices::addedToText(AppLocalizations::english(), saved, lists()->categories(), u"程序员"_s),
              u"Added to 程序员"_s);
}

TEST_F(RootServices, AListThatCannotBeMadeIsReportedNotHandedOut) {
    const TodoCategory tooLong{.id = u"pending_todo_cat:x"_s, .name = QString(21, u'长')};
    const int before = static_cast<int>(lists()->categories().size());
    EXPECT_EQ(appErrorOf([&] { lists()->ensurePendingLists({tooLong.id}, {tooLong}); }),
              AppErrorCode::categoryNameInvalid);
    // The failure leaves no half-made list behind.
    EXPECT_EQ(lists()->categories().size(), before);
    // Ids that are not pending pass through untouched.
    EXPECT_EQ(lists()->ensurePendingLists({u"todo_cat_work"_s}, {}), QStringList{u"todo_cat_work"_s});
}

TEST_F(RootServices, PinnedWidgetLeavesPrivateListsOut) {
    ASSERT_TRUE(lists()->saveCategory(u"work"_s, u"Open"_s, u""_s));
    ASSERT_TRUE(
        lists()->saveCategory(u"lock"_s, u"Secret"_s, u""_s, {.passwordHash = hashCategoryPassword(u"1234"_s)}));
    todos()->create({.title = u"Visible"_s, .categoryId = listId(u"Open"_s), .backgroundColorId = u"5"_s});
    todos()->create({.title = u"Hidden"_s, .categoryId = listId(u"Secret"_s), .backgroundColorId = u"5"_s});
    todos()->create({.title = u"Half hidden"_s,
                     .categoryId = listId(u"Open"_s),
                     .categoryIds = {listId(u"Open"_s), listId(u"Secret"_s)},
                     .backgroundColorId = u"5"_s});
    const AppLocalizations &en = AppLocalizations::english();
    const auto titles = [](const PinnedWidgetPublication &p) {
        QStringList out;
        for (const auto &item : p.items) out << item.title;
        return out;
    };

    EXPECT_EQ(services->pinnedWidgetContent(en).title, std::nullopt);
    lists()->setPinnedListId(u"smart_list:important"_s);
    auto important = services->pinnedWidgetContent(en);
    EXPECT_EQ(important.title, u"Important"_s);
    EXPECT_EQ(titles(important), QStringList{u"Visible"_s});
    EXPECT_EQ(important.totalCount, 1);

    // A private list cannot be pinned, and one that turns private after pinning is not shown.
    EXPECT_FALSE(lists()->setPinnedListId(listId(u"Secret"_s)));
    ASSERT_TRUE(lists()->setPinnedListId(listId(u"Open"_s)));
    ASSERT_TRUE(
        lists()->saveCategory(u"work"_s, u"Open"_s, u""_s,
                              {.previousId = listId(u"Open"_s), .passwordHash = hashCategoryPassword(u"1234"_s)}));
    // The pin was accepted while the list was open, so privacy has to be judged when the content
    // is read, not just when the pin is set.
    const auto secret = services->pinnedWidgetContent(en);
    EXPECT_EQ(secret.listId, std::nullopt);
    EXPECT_EQ(secret.title, std::nullopt);
    EXPECT_TRUE(secret.items.isEmpty());

    EXPECT_EQ(services->pinnedWidgetContent(en).texts.appName, en.aboutAppName());

    // The sign-in prompt after the tutorial: sync is set up here and nobody is signed in.
    EXPECT_TRUE(root->shouldPromptSignInAfterOnboarding());
    signIn();
    EXPECT_FALSE(root->shouldPromptSignInAfterOnboarding());
}
