#include "core/app_constants.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/todo_list_icons.h"
#include "data/remote/todo_library_remote_store.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace todo_library_remote_store_test {

namespace {
using namespace std::chrono_literals;
using Store = TodoLibraryRemoteStore;

// One scripted answer: how long the server takes, then a reply or a failure.
struct Answer {
    // Time on the fake clock, not real time; the test doesn't sleep.
    std::chrono::seconds after{0};
    // Run only when the address is asked for. A default Answer has an empty function, so a script
    // entry must set it.
    std::function<HttpGetReply()> reply;
};

// Answers each address from a script (an address without one fails like a dead network) and
// lets the fake clock run for as long as the answer takes. It enforces no time-out itself, so
// the store's own limit is what a late answer meets.
class ScriptedClient final : public HttpGetClient {
public:
    // Must be the same clock the store is given; otherwise a slow answer would look instant to the
    // store.
    explicit ScriptedClient(std::shared_ptr<FakeClock> clock) : m_clock(std::move(clock)) {}

    QHash<QUrl, Answer> answers;
    // In the order of the calls, including those that fail, since an address is recorded before it
    // is looked up.
    QList<QUrl> asked;
    QList<std::chrono::milliseconds> timeouts;

    QCoro::Task<HttpGetReply> get(QUrl url, std::chrono::milliseconds timeout) override {
        asked << url;
        timeouts << timeout;
        const auto found = answers.constFind(url);
        if (found == answers.constEnd()) throw HttpGetError(QStringLiteral("unreachable"));
        // The clock moves before the reply is handed over, so the store already sees the late time
        // when it gets the answer.
        m_clock->advanceSeconds(found->after.count());
        co_return found->reply();
    }

private:
    std::shared_ptr<FakeClock> m_clock;
};

// Makes the smallest document with usable content: one profession with one item. The name goes
// into the JSON unescaped, so it must not contain quotes or backslashes. With withProfession false
// the name is ignored and the list is empty.
QByteArray libraryJson(const char *professionName, bool withProfession = true) {
    if (!withProfession) return R"({"professions": []})";
    return QStringLiteral(R"({"professions": [{"id": "p", "name": "%1", "items": [{"title": "t"}]}]})")
        .arg(QString::fromUtf8(professionName))
        .toUtf8();
}

// For the declared charset case. Read as UTF-8 these bytes are not valid JSON, so the case passes
// only if the charset in the content type is used.
QByteArray utf16le(const QByteArray &utf8) {
    return QStringEncoder(QStringConverter::Utf16LE).encode(QString::fromUtf8(utf8));
}

Answer ok(const QByteArray &body, const QByteArray &contentType = "application/json") {
    // Captures copies, because the function runs long after the arguments are gone.
    return {0s, [=] { return HttpGetReply{200, body, contentType}; }};
}
// Takes a body so that error statuses can carry a valid document; a store that ignored the status
// would then return the wrong name.
Answer status(int code, const QByteArray &body) {
    return {0s, [=] { return HttpGetReply{code, body, "application/json"}; }};
}

// A folder laid out like the application's resources, with the given asset texts (none: no file).
class AssetFolder {
public:
    AssetFolder(const std::optional<QByteArray> &english, const std::optional<QByteArray> &chinese) {
        // Opening a file for writing doesn't create missing folders, so the path must exist before
        // write() is called.
        QDir(m_dir.path()).mkpath(QStringLiteral("assets/data"));
        write(u"en", english);
        write(u"zh", chinese);
    }
    QString root() const { return m_dir.path() + QLatin1Char('/'); }

private:
    void write(QStringView code, const std::optional<QByteArray> &text) {
        if (!text) return;
        QFile file(root() + Store::assetPathFor(code));
        // ASSERT macros need a function that returns void, so this step can't move into the
        // constructor. A failure leaves only write(), and the test goes on without the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*text);
    }
    // Deletes the folder when the object goes out of scope, so an AssetFolder must outlive the
    // loads that read from it.
    QTemporaryDir m_dir;
};

QUrl documentUrl(const char *code) { return QUrl(AppConstants::publicTodoLibraryUrlFor(QString::fromLatin1(code))); }
// Only the Chinese list has a second entry; for English, index 1 would be out of range.
QUrl legacyChineseUrl() { return Store::remoteUrlsFor(u"zh").at(1); }

// The marker keeps an accepted but empty document apart from one that came from a named asset.
QString firstProfessionName(const TodoLibraryDocument &doc) {
    return doc.professions.isEmpty() ? QStringLiteral("<none>") : doc.professions.first().name;
}
}  // namespace

TEST(TodoLibraryRemoteStore, LanguageCodesPathsAndAddresses) {
    for (const char *en : {"en", "EN", "En"})
        EXPECT_EQ(Store::assetPathFor(QString::fromLatin1(en)), QStringLiteral("assets/data/todo_library.en.json"));
    // The whole string must be "en", in any letter case; "en-US" and " en" go to the Chinese
    // asset.
    for (const char *zh : {"zh", "", "fr", "en-US", " en"})
        EXPECT_EQ(Store::assetPathFor(QString::fromLatin1(zh)), QStringLiteral("assets/data/todo_library.zh.json"))
            << zh;
    EXPECT_EQ(Store::languageCodeFor(QLocale(QStringLiteral("en_AU"))), QStringLiteral("en"));
    EXPECT_EQ(Store::languageCodeFor(QLocale(QStringLiteral("zh_CN"))), QStringLiteral("zh"));
    EXPECT_EQ(Store::languageCodeFor(QLocale(QStringLiteral("ja_JP"))), QStringLiteral("zh"));

    EXPECT_EQ(Store::remoteUrlsFor(u"EN"), QList<QUrl>{documentUrl("en")});
    // A code that isn't English gets the Chinese addresses, here shown with "zh_TW".
    const QList<QUrl> chinese = Store::remoteUrlsFor(u"zh_TW");
    ASSERT_EQ(chinese.size(), 2);
    EXPECT_EQ(chinese[0], documentUrl("zh"));
    EXPECT_TRUE(chinese[0].toString().endsWith(QLatin1String("/CDN/Android/Release/2.3/todo_library.zh.json")));
    // The second address differs from the first only in the file name, which has no language part.
    EXPECT_EQ(chinese[1].toString(),
              chinese[0].toString().replace(QLatin1String("todo_library.zh.json"), QLatin1String("todo_library.json")));
}

TEST(TodoLibraryRemoteStore, TakesTheFirstAddressWithProfessionsElseTheAsset) {
    const QByteArray chineseBody = libraryJson("程序员");
    struct Case {
        const char *name;
        const char *code;
        // An address that isn't listed fails as unreachable, so an empty table means no network.
        QHash<QUrl, Answer> answers;
        QString expected;  // the first profession's name
        // Compared as a list, so order counts and a request made after a usable answer fails the
        // case.
        QList<QUrl> asked;
    };
    const QList<QUrl> bothChinese = {documentUrl("zh"), legacyChineseUrl()};
    // Each remote body names its profession differently from the assets, so the expected name
    // identifies the source. The time limit applies to each address on its own: after a first
    // answer that took 20 s, the second address is still asked and its prompt answer is used.
    const QList<Case> cases = {
        {"english document",
         "en",
         {{documentUrl("en"), ok(libraryJson("Remote"))}},
         QStringLiteral("Remote"),
         {documentUrl("en")}},
        {"first Chinese address wins",
         "zh",
         {{documentUrl("zh"), ok(libraryJson("First"))}, {legacyChineseUrl(), ok(libraryJson("Second"))}},
         QStringLiteral("First"),
         {documentUrl("zh")}},
        {"404 then 200 on the second address",
         "zh",
         {{documentUrl("zh"), status(404, libraryJson("First"))}, {legacyChineseUrl(), ok(libraryJson("Second"))}},
         QStringLiteral("Second"),
         bothChinese},
        {"empty professions are skipped",
         "zh",
         {{documentUrl("zh"), ok(libraryJson("", false))}, {legacyChineseUrl(), ok(libraryJson("Second"))}},
         QStringLiteral("Second"),
         bothChinese},
        {"no answer anywhere", "zh", {}, QStringLiteral("Asset zh"), bothChinese},
        {"English has no second address",
         "en",
         {{legacyChineseUrl(), ok(libraryJson("Second"))}},
         QStringLiteral("Asset en"),
         {documentUrl("en")}},
        {"answer after 16 s",
         "en",
         {{documentUrl("en"),
           {16s,
            [] {
                // A valid document, refused only because 16 s is over the 15 s limit.
                return HttpGetReply{200, libraryJson("Late"), "application/json"};
            }}}},
         QStringLiteral("Asset en"),
         {documentUrl("en")}},
        {"answer after exactly 15 s",
         "en",
         {{documentUrl("en"),
           {15s,
            [] {
                // The limit is inclusive: an answer after exactly 15 s is still taken.
                return HttpGetReply{200, libraryJson("Just in time"), "application/json"};
            }}}},
         QStringLiteral("Just in time"),
         {documentUrl("en")}},
        {"late first address, prompt second",
         "zh",
         {{documentUrl("zh"),
           {20s,
            [] {
                // Arrives after 20 s and is dropped, which must lead to the second address and not
                // straight to the asset.
                return HttpGetReply{200, libraryJson("Late"), "application/json"};
            }}},
          {legacyChineseUrl(), ok(libraryJson("Second"))}},
         QStringLiteral("Second"),
         bothChinese},
        {"HTML body",
         "en",
         {{documentUrl("en"), ok("<!DOCTYPE html><html><body>Hello</body></html>", "text/html; charset=utf-8")}},
         QStringLiteral("Asset en"),
         {documentUrl("en")}},
        {"JSON that is not an object",
         "en",
         {{documentUrl("en"), ok("[1, 2]")}},
         QStringLiteral("Asset en"),
         {documentUrl("en")}},
        {"document with a wrong type",
         "en",
         {{documentUrl("en"), ok(R"({"professions": [{"name": 1, "items": [{"title": "t"}]}]})")}},
         QStringLiteral("Asset en"),
         {documentUrl("en")}},
        {"server error",
         "en",
         {{documentUrl("en"), status(500, libraryJson("Error page"))}},
         QStringLiteral("Asset en"),
         {documentUrl("en")}},
        {"undecodable charset",
         "en",
         {{documentUrl("en"), ok(libraryJson("Remote"), "application/json; charset=x-unknown")}},
         QStringLiteral("Asset en"),
         {documentUrl("en")}},
        // Without a declared charset the body is UTF-8, whatever the content type says.
        {"UTF-8 without a charset",
         "zh",
         {{documentUrl("zh"), ok(chineseBody, "text/plain")}},
         QStringLiteral("程序员"),
         {documentUrl("zh")}},
        {"UTF-8 without a content type",
         "zh",
         {{documentUrl("zh"), ok(chineseBody, "")}},
         QStringLiteral("程序员"),
         {documentUrl("zh")}},
        {"declared charset",
         "zh",
         {{documentUrl("zh"), ok(utf16le(chineseBody), "application/json; charset=UTF-16LE")}},
         QStringLiteral("程序员"),
         {documentUrl("zh")}},
    };
    // Shared by all cases, which only read it. Both assets are valid, so falling back gives "Asset
    // en" or "Asset zh" depending on the code.
    const AssetFolder assets(libraryJson("Asset en"), libraryJson("Asset zh"));
    for (const Case &c : cases) {
        // New for every case, because scripted delays move the clock forward and the client
        // collects its requests.
        auto clock = std::make_shared<FakeClock>(Instant::fromMicrosUtc(1'765'000'000'000'000));
        auto client = std::make_shared<ScriptedClient>(clock);
        client->answers = c.answers;
        const Store store(client, clock, assets.root());
        MessageCatcher messages;
        const TodoLibraryDocument doc = runTask(store.load(QString::fromLatin1(c.code)));
        EXPECT_EQ(firstProfessionName(doc), c.expected) << c.name;
        EXPECT_EQ(client->asked, c.asked) << c.name;
        // The same 15 s that the store measures by the clock is also passed to the client with
        // every request.
        for (const auto timeout : client->timeouts) EXPECT_EQ(timeout, 15000ms) << c.name;
        EXPECT_TRUE(messages.messages().isEmpty()) << c.name;  // remote failures are silent
    }
}

TEST(TodoLibraryRemoteStore, AssetFallbacks) {
    // Cut off inside the array, so it fails as JSON, unlike the English asset with a wrong type,
    // which parses but has a number where the list belongs.
    const QByteArray broken = R"({"professions": [)";
    struct Case {
        const char *name;
        const char *code;
        // No value means that the file isn't created, which tests a missing asset and not an empty
        // one.
        std::optional<QByteArray> english;
        std::optional<QByteArray> chinese;
        std::optional<QString> expected;  // none: load raises
    };
    // The fallback goes one way: a bad English asset leads to the Chinese one, but a bad Chinese
    // asset raises even when the English one is fine. An empty profession list, which is skipped
    // when it comes from a remote address, is accepted from an asset.
    const QList<Case> cases = {
        {"broken English asset", "en", broken, libraryJson("Asset zh"), QStringLiteral("Asset zh")},
        {"English asset with a wrong type", "en", QByteArray(R"({"professions": 1})"), libraryJson("Asset zh"),
         QStringLiteral("Asset zh")},
        {"missing English asset", "en", std::nullopt, libraryJson("Asset zh"), QStringLiteral("Asset zh")},
        {"empty professions are accepted from the asset", "en", libraryJson("", false), libraryJson("Asset zh"),
         QStringLiteral("<none>")},
        {"broken Chinese asset", "zh", libraryJson("Asset en"), broken, std::nullopt},
        {"both broken", "en", broken, broken, std::nullopt},
        {"neither there", "en", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const AssetFolder assets(c.english, c.chinese);
        auto clock = std::make_shared<FakeClock>(Instant::fromMicrosUtc(0));
        // The client has no script, so every request fails and load() has to use the assets.
        const Store store(std::make_shared<ScriptedClient>(clock), clock, assets.root());
        // Ends the case here, since there is no expected name to compare when load() raises.
        if (!c.expected) {
            EXPECT_THROW(runTask(store.load(QString::fromLatin1(c.code))), QuillmereException) << c.name;
            continue;
        }
        EXPECT_EQ(firstProfessionName(runTask(store.load(QString::fromLatin1(c.code)))), *c.expected) << c.name;
    }
}

TEST(TodoLibraryRemoteStore, BothShippedAssetsParseWithUsableContent) {
    auto clock = std::make_shared<FakeClock>(Instant::fromMicrosUtc(0));
    const Store store(std::make_shared<ScriptedClient>(clock), clock);  // the application's resources
    // No remote answer is scripted, so this reads the shipped file. If the English asset failed to
    // parse, load() would return the Chinese document; the check for different names below would
    // reveal that.
    const TodoLibraryDocument english = runTask(store.load(QStringLiteral("en")));
    const TodoLibraryDocument chinese = runTask(store.load(QStringLiteral("zh")));
    ASSERT_GE(english.professions.size(), 5);
    // ASSERT, because the loop indexes both lists with the same i and would run past the end of a
    // shorter one.
    ASSERT_EQ(english.professions.size(), chinese.professions.size());
    // Professions are paired by position, so both files must list them in the same order, not
    // merely contain the same ids.
    for (qsizetype i = 0; i < english.professions.size(); ++i) {
        const TodoLibraryProfession &en = english.professions[i];
        const TodoLibraryProfession &zh = chinese.professions[i];
        // The same id in both languages, so the remembered profession survives a language switch.
        EXPECT_EQ(en.id, zh.id);
        EXPECT_NE(en.name, zh.name) << en.id.toStdString();
        // Only the number of items is compared, since their titles are in different languages.
        EXPECT_EQ(en.items.size(), zh.items.size()) << en.id.toStdString();
        for (const TodoLibraryProfession *p : {&en, &zh}) {
            EXPECT_FALSE(p->id.isEmpty() || p->name.isEmpty() || p->items.isEmpty());
            EXPECT_TRUE(TodoListIcons::isKnown(p->iconId)) << p->iconId.toStdString();
            for (const TodoLibraryItem &item : p->items) {
                EXPECT_FALSE(item.title.isEmpty());
                EXPECT_FALSE(item.tags().isEmpty()) << item.title.toStdString();
                // Each shipped item needs a title, at least one tag and at least three subtasks;
                // an item added with two subtasks fails here.
                EXPECT_GE(item.subtaskTitles.size(), 3) << item.title.toStdString();
            }
        }
    }
}

}  // namespace todo_library_remote_store_test
