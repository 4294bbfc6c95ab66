#include "application/state/todo_user_template_controller.h"
#include "data/local/preference_store.h"
#include "data/local/todo_library_preference_store.h"
#include "data/remote/todo_library_remote_store.h"
#include "features/todos/library/todo_library_page_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

namespace {

// Holds every GET until the test releases its address, so loads can finish in any order. A
// released address without a body fails like a dead network.
class GatedClient final : public HttpGetClient {
public:
    // An address with no entry here throws once released; an entry is answered with status 200.
    QHash<QUrl, QByteArray> bodies;
    QList<QUrl> asked;
    QSet<QUrl> released;

    // The timeout is ignored, so a GET that is never released stays pending. Each co_await returns
    // control to the event loop, which lets the test body run on and release the address; the loop
    // notices within about 5 ms.
    QCoro::Task<HttpGetReply> get(QUrl url, std::chrono::milliseconds) override {
        asked << url;
        while (!released.contains(url)) {
            auto tick = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await tick;
        }
        if (!bodies.contains(url)) throw HttpGetError(QStringLiteral("unreachable"));
        co_return HttpGetReply{200, bodies.value(url), QByteArrayLiteral("application/json")};
    }
};

// The name is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
QByteArray document(const QString &profession) {
    return QStringLiteral(R"({"professions": [{"id": "p", "name": "%1", "items": [{"title": "t"}]}]})")
        .arg(profession)
        .toUtf8();
}

// Mixes rows that are shown with rows that are filtered out: an item with an empty title, a
// profession with an empty name and one with no items. What remains is Developer with two items,
// then Teacher and Cook. The first note uses two kinds of separator and repeats a tag.
const char *kLibrary = R"({"professions": [
  {"id": "dev", "name": "Developer", "items": [
    {"title": "Ship a feature", "note": "Development、Review, Development", "subtaskTitles": ["Plan", "Build", "Test"]},
    {"title": "", "note": "hidden"},
    {"title": "Read the logs", "note": ""}]},
  {"id": "blank", "name": "", "items": [{"title": "no name"}]},
  {"id": "empty", "name": "Empty", "items": []},
  {"id": "teach", "name": "Teacher", "items": [{"title": "Plan a lesson", "subtaskTitles": ["Goals"]}]},
  {"id": "cook", "name": "Cook", "items": [{"title": "Prep the station", "note": "Kitchen"}]}
]})";

class TodoLibraryPageModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        // The folders must exist before writeAsset runs, because QFile does not create them.
        ASSERT_TRUE(QDir().mkpath(assets.filePath(QStringLiteral("assets/data"))));
        writeAsset("en", kLibrary);
        writeAsset("zh", kLibrary);
    }
    // The localization is process-wide state, so it is set back for the tests that follow.
    void TearDown() override { LocalizationState::instance()->setLocalizations(AppLocalizations::chinese()); }

    // Replaces any earlier content, which lets a test swap the file under an open page. The data
    // is flushed when the QFile goes out of scope. A failed ASSERT here leaves only this helper,
    // not the calling test.
    void writeAsset(const char *code, const QByteArray &json) {
        QFile file(assets.filePath(QStringLiteral("assets/data/todo_library.%1.json").arg(QLatin1String(code))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // A page over the shipped copies in the temporary folder; the network is dead.
    std::unique_ptr<TodoLibraryPageModel> openPage(std::shared_ptr<HttpGetClient> client = nullptr) {
        // Preferences, remote store and templates are set before start(), which begins the loading
        // and fixes the initial tab.
        auto page = std::make_unique<TodoLibraryPageModel>();
        page->setPreferences(preferences);
        page->setRemoteStore(std::make_shared<TodoLibraryRemoteStore>(
            client ? client : std::make_shared<GatedDeadClient>(), nullptr, assets.path() + QLatin1Char('/')));
        page->setTemplates(&templates);
        page->start();
        return page;
    }
    static bool loaded(const TodoLibraryPageModel &page) { return page.libraryState() == QLatin1String("loaded"); }
    static QStringList titles(const TodoLibraryRowModel &rows) {
        QStringList out;
        for (const auto &row : rows.rows()) out << row.title;
        return out;
    }

    // Fails every GET at once.
    class GatedDeadClient final : public HttpGetClient {
    public:
        // The co_return is unreachable but makes this function a coroutine. The exception is
        // therefore kept in the returned task and surfaces when that is awaited; a plain function
        // would throw at the call itself.
        QCoro::Task<HttpGetReply> get(QUrl, std::chrono::milliseconds) override {
            throw HttpGetError(QStringLiteral("offline"));
            co_return HttpGetReply{};
        }
    };

    QTemporaryDir assets;
    // Declared before templates, whose initializer uses it.
    std::shared_ptr<PreferenceStore> preferences = PreferenceStore::inMemory();
    TodoUserTemplateController templates{preferences};
};

Todo todoTitled(const QString &title, QStringList subtasks = {}) {
    Todo todo;
    todo.id = title;
    todo.title = title;
    for (const QString &s : subtasks) {
        TodoSubtask subtask;
        subtask.id = s;
        subtask.title = s;
        todo.subtasks.append(subtask);
    }
    return todo;
}

}  // namespace

TEST_F(TodoLibraryPageModelTest, InitialTabFollowsTheTemplatesHeldWhenThePageOpens) {
    // Not loaded yet: the library tab, and the page starts the load.
    {
        auto page = openPage();
        EXPECT_EQ(page->initialTab(), 1);
        // Waiting here proves that opening the page started the load, and leaves the controller
        // loaded for the cases below.
        EXPECT_TRUE(waitUntil([&] { return templates.isLoaded(); }));
    }
    // Tab 1 is the library and tab 0 the templates. The cases sit on both sides of the limit:
    // three templates still open the library, four open the templates.
    struct Case {
        int count;
        int tab;
    } cases[] = {{0, 1}, {3, 1}, {4, 0}};
    for (const Case &c : cases) {
        // Clears what the previous case left, including the two templates it added after opening
        // its page.
        runTask(templates.replaceTemplates({}));
        QList<Todo> todos;
        for (int i = 0; i < c.count; ++i) todos << todoTitled(QStringLiteral("T%1").arg(i));
        if (!todos.isEmpty()) runTask(templates.addFromTodos(todos));
        ASSERT_EQ(templates.count(), c.count);
        auto page = openPage();
        EXPECT_EQ(page->initialTab(), c.tab) << c.count;
        // Later changes do not move the tab.
        runTask(templates.addFromTodos({todoTitled(QStringLiteral("more")), todoTitled(QStringLiteral("and more"))}));
        // The case of three is the telling one: two more make five, which would open tab 0 on a
        // new page, yet this page stays on 1.
        EXPECT_EQ(page->initialTab(), c.tab) << c.count;
    }
}

TEST_F(TodoLibraryPageModelTest, ShowsNamedProfessionsWithItemsAndTheirTitledItems) {
    auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return loaded(*page); }));
    EXPECT_EQ(titles(*page->professions()), (QStringList{"Developer", "Teacher", "Cook"}));
    ASSERT_EQ(page->items()->rows().size(), 2);
    EXPECT_EQ(page->items()->rows().at(0).title, QStringLiteral("Ship a feature"));
    // The note splits at both "、" and ",", the second "Development" is dropped, and the count of
    // the three subtasks follows the tags.
    EXPECT_EQ(page->items()->rows().at(0).subtitle, QStringLiteral("Development · Review · Subtasks 0/3"));
    // An empty note and no subtasks give an empty subtitle, with no stray separator.
    EXPECT_EQ(page->items()->rows().at(1).subtitle, QString());

    page->setSelectedProfession(7);  // clamped into the shown professions
    EXPECT_EQ(page->selectedProfession(), 2);
    EXPECT_EQ(titles(*page->items()), QStringList{"Prep the station"});
    EXPECT_EQ(page->items()->rows().at(0).subtitle, QStringLiteral("Kitchen"));
    page->setSelectedProfession(1);
    // This item has no note, so the subtitle starts directly with the subtask count.
    EXPECT_EQ(page->items()->rows().at(0).subtitle, QStringLiteral("Subtasks 0/1"));
}

TEST_F(TodoLibraryPageModelTest, ASuccessfulAddRemembersItsProfessionForTheNextOpening) {
    auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return loaded(*page); }));
    QSignalSpy requests(page.get(), &TodoLibraryPageModel::libraryItemAddRequested);
    page->setSelectedProfession(2);
    page->addLibraryItem(0);
    ASSERT_EQ(requests.count(), 1);
    // The ticket ties the later finishLibraryAdd call to this request.
    const int ticket = requests.at(0).at(0).toInt();
    const QVariantMap profession = requests.at(0).at(1).toMap();
    const QVariantMap item = requests.at(0).at(2).toMap();
    EXPECT_EQ(profession.value(QStringLiteral("id")).toString(), QStringLiteral("cook"));
    // The JSON names no icon, so this is the fallback the model fills in.
    EXPECT_EQ(TodoLibraryPageModel::professionFromMap(profession).iconId, QStringLiteral("list_alt"));
    EXPECT_EQ(TodoLibraryPageModel::itemFromMap(item).title, QStringLiteral("Prep the station"));
    EXPECT_EQ(item.value(QStringLiteral("tags")).toStringList(), QStringList{"Kitchen"});

    // Closed without saving: nothing remembered.
    page->finishLibraryAdd(ticket, false);
    EXPECT_FALSE(TodoLibraryPreferenceStore(preferences).loadLastProfessionId());

    page->setSelectedProfession(1);
    page->addLibraryItem(0);
    // An item whose note holds no tags takes its profession's name as its tag.
    EXPECT_EQ(requests.at(1).at(2).toMap().value(QStringLiteral("tags")).toStringList(), QStringList{"Teacher"});
    page->finishLibraryAdd(requests.at(1).at(0).toInt(), true);
    EXPECT_EQ(TodoLibraryPreferenceStore(preferences).loadLastProfessionId(), QStringLiteral("teach"));

    auto reopened = openPage();
    ASSERT_TRUE(waitUntil([&] { return loaded(*reopened); }));
    // The remembered profession moves to the front and the others keep their order, so the
    // selection can stay at index 0 and still show Teacher.
    EXPECT_EQ(titles(*reopened->professions()), (QStringList{"Teacher", "Developer", "Cook"}));
    EXPECT_EQ(reopened->selectedProfession(), 0);
    EXPECT_EQ(titles(*reopened->items()), QStringList{"Plan a lesson"});
}

TEST_F(TodoLibraryPageModelTest, AResultForALanguageNoLongerShownIsDropped) {
    auto client = std::make_shared<GatedClient>();
    const QUrl zh = TodoLibraryRemoteStore::remoteUrlsFor(u"zh").first();
    const QUrl en = TodoLibraryRemoteStore::remoteUrlsFor(u"en").first();
    client->bodies.insert(zh, document(QStringLiteral("中文职业")));
    client->bodies.insert(en, document(QStringLiteral("English profession")));

    // The page must open in Chinese so that its first load is for zh; the switch to English then
    // happens while that load is still held.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    auto page = openPage(client);
    EXPECT_EQ(page->languageCode(), QStringLiteral("zh"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    EXPECT_EQ(page->languageCode(), QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return client->asked.contains(en); }));

    client->released.insert(en);
    ASSERT_TRUE(waitUntil([&] { return loaded(*page); }));
    EXPECT_EQ(titles(*page->professions()), QStringList{"English profession"});
    client->released.insert(zh);  // the Chinese answer arrives late
    // The condition is never true, so this just runs the event loop for 100 ms, long enough for
    // the released GET to wake from its 5 ms sleep and deliver its answer. Without the pause the
    // next check would pass before the late result had a chance to do harm.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(titles(*page->professions()), QStringList{"English profession"});
    EXPECT_EQ(page->languageCode(), QStringLiteral("en"));
}

TEST_F(TodoLibraryPageModelTest, AnUnreadableShippedCopyOffersRetry) {
    // Both languages are spoiled, so no readable copy is left in the folder whichever one is
    // tried.
    writeAsset("en", "not json");
    writeAsset("zh", "not json");
    auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return page->libraryState() == QLatin1String("failed"); }));
    EXPECT_EQ(page->errorText(), QStringLiteral("Failed to load the todo library. Please try again."));
    // A valid document without professions counts as loaded, not failed. It is written before
    // retry() so that the new attempt finds it.
    writeAsset("en", R"({"professions": []})");
    page->retry();
    ASSERT_TRUE(waitUntil([&] { return loaded(*page); }));
    EXPECT_EQ(page->errorText(), QString());
    EXPECT_EQ(page->professions()->count(), 0);  // the page says no templates are available
}

TEST_F(TodoLibraryPageModelTest, TemplatesAreListedAddedAndDeletedAtOnce) {
    // Loaded before the page opens, so templatesLoaded() is already true without a wait.
    runTask(templates.load());
    runTask(templates.addFromTodos(
        {todoTitled(QStringLiteral("Weekly review"), {"Inbox", "Calendar"}), todoTitled(QStringLiteral("Pack"))}));
    auto page = openPage();
    ASSERT_TRUE(page->templatesLoaded());
    ASSERT_EQ(page->templateRows()->rows().size(), 2);
    // A copy of the rows: the iterator below points into it, and the delete loop can walk it while
    // the model's own list shrinks.
    const auto rows = page->templateRows()->rows();
    const auto weekly =
        std::find_if(rows.cbegin(), rows.cend(), [](const auto &r) { return r.title == "Weekly review"; });
    ASSERT_NE(weekly, rows.cend());
    EXPECT_EQ(weekly->subtitle, QStringLiteral("Subtasks 0/2"));

    QSignalSpy requests(page.get(), &TodoLibraryPageModel::templateAddRequested);
    page->addTemplate(weekly->key);
    ASSERT_EQ(requests.count(), 1);
    const TodoUserTemplate chosen = TodoLibraryPageModel::templateFromMap(requests.at(0).at(0).toMap());
    // The map sent with the signal must convert back to an equal template. The row's position
    // serves as index into the controller, so both lists must share one order.
    EXPECT_EQ(chosen, templates.templates().at(std::distance(rows.cbegin(), weekly)));

    // The deletes are issued back to back without waiting for one another; the wait below covers
    // them together.
    for (const auto &row : rows) page->deleteTemplate(row.key);
    EXPECT_TRUE(waitUntil([&] { return page->templateRows()->count() == 0; }));
    EXPECT_EQ(templates.count(), 0);
}
