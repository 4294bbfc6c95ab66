/*
 * Tests how system mails are parsed and pulled from a PocketBase server, using a local emulator in
 * its place. The parsing test feeds JSON straight to parseSystemMails, while the fixture tests set
 * a reply on the emulator and run pull() through a real client. They pin down three outcomes: a
 * list of mails, an "unsupported" answer that the source remembers, and errors that are thrown and
 * leave the next pull free to ask again.
 */
#include "data/remote/system_mail_source.h"
#include "support/pocketbase_emulator.h"
#include "support/test_support.h"

#include <QtCore/QJsonArray>
#include <gtest/gtest.h>

namespace {
// Has an id and a title, so the parser accepts it; tests tell mails apart by these two alone, as
// date and category are fixed.
QJsonObject mail(const QString &id, const QString &title) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("createdAt"), QStringLiteral("2025-03-07T09:05:03Z")},
                       {QStringLiteral("category"), QStringLiteral("system")},
                       {QStringLiteral("title"), title}};
}

class SystemMailSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The emulator is started before its address is read, since both the config and the client
        // are given that address.
        emulator.start();
        config.serverAddress = emulator.url();
        client = std::make_shared<PocketBaseClient>(emulator.url());
    }
    // Each call makes a new source, with no memory of an earlier "unsupported" answer, over the
    // one shared client. The client is passed as a future that is already complete, so pull() has
    // nothing to wait for.
    PocketBaseSystemMailSource source() {
        return PocketBaseSystemMailSource(config, SharedFuture<std::shared_ptr<PocketBaseClient>>::fromValue(client));
    }
    PocketBaseEmulator emulator;
    SyncBackendConfig config = SyncBackendConfig::forAccountRegion(AccountRegion::international);
    std::shared_ptr<PocketBaseClient> client;
};
}  // namespace

TEST(SystemMailParsing, ItemsBeforeMailsAndUnusableElementsDropped) {
    // Two of the four elements are unusable, the number 42 and the object without an id. They are
    // skipped one by one, and "a" and "b" keep their order.
    const QJsonArray items{mail(QStringLiteral("a"), QStringLiteral("A")), 42,
                           QJsonObject{{QStringLiteral("title"), QStringLiteral("no id")}},
                           mail(QStringLiteral("b"), QStringLiteral("B"))};
    // A valid mail that must not appear while "items" is an array: the two lists are not merged.
    const QJsonArray mails{mail(QStringLiteral("m"), QStringLiteral("M"))};
    auto parsed = parseSystemMails(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("mails"), mails}});
    ASSERT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed[0].id, QStringLiteral("a"));
    EXPECT_EQ(parsed[1].id, QStringLiteral("b"));
    // Here "items" is an object, not an array, so the parser turns to "mails".
    parsed = parseSystemMails(QJsonObject{{QStringLiteral("items"), QJsonObject()}, {QStringLiteral("mails"), mails}});
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed[0].id, QStringLiteral("m"));
    EXPECT_TRUE(parseSystemMails(QJsonObject{}).isEmpty());
}

TEST_F(SystemMailSourceTest, PullsThroughTheSignedInClient) {
    const QString user = emulator.addUser(QStringLiteral("ada@example.com"), QStringLiteral("password1"));
    // Signs the client in by storing a token, with no login request.
    client->authStore().save(emulator.tokenFor(user), std::nullopt);
    QByteArray authorization;
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        authorization = r.headers.value("authorization");
        // Returning no response lets the emulator go on with its own reply; the interceptor only
        // records the header.
        return std::nullopt;
    });
    emulator.setSystemMailsReply(
        QJsonObject{{QStringLiteral("items"), QJsonArray{mail(QStringLiteral("a"), QStringLiteral("Hi"))}}});
    auto s = source();
    const SystemMailPull pulled = runTask(s.pull());
    EXPECT_TRUE(pulled.supported);
    ASSERT_EQ(pulled.mails.size(), 1);
    EXPECT_EQ(pulled.mails[0].title, QStringLiteral("Hi"));
    // The raw token is the whole header value, with no "Bearer " in front.
    EXPECT_EQ(authorization, client->authStore().token().toUtf8());

    // An object with neither list is still a valid answer: supported, with no mails.
    emulator.setSystemMailsReply(QJsonObject{});
    const SystemMailPull empty = runTask(s.pull());
    EXPECT_TRUE(empty.supported);
    EXPECT_TRUE(empty.mails.isEmpty());
}

TEST_F(SystemMailSourceTest, NotFoundOrNotImplementedStopsAskingOtherFailuresRaise) {
    for (int status : {404, 501}) {
        emulator.setSystemMailsReply(QJsonObject{}, status);
        // A new source for each status; the one from the 404 round would no longer ask, and 501
        // would go untested.
        auto s = source();
        EXPECT_FALSE(runTask(s.pull()).supported);
        // The server could now deliver a mail, so an empty second pull shows that the source
        // relies on what it remembered.
        emulator.setSystemMailsReply(
            QJsonObject{{QStringLiteral("items"), QJsonArray{mail(QStringLiteral("a"), QStringLiteral("A"))}}});
        const int requests = emulator.requestCount();
        const SystemMailPull again = runTask(s.pull());
        EXPECT_FALSE(again.supported);
        EXPECT_TRUE(again.mails.isEmpty());
        EXPECT_EQ(emulator.requestCount(), requests);  // no request sent
    }

    emulator.setSystemMailsReply(QJsonObject{}, 500);
    auto s = source();
    EXPECT_THROW(runTask(s.pull()), PocketBaseClientError);
    // A successful reply whose body is an array rather than an object raises a different error
    // type from the HTTP failure above.
    emulator.setSystemMailsReply(QJsonArray{1, 2});
    EXPECT_THROW(runTask(s.pull()), StateError);
    emulator.setSystemMailsReply(
        QJsonObject{{QStringLiteral("items"), QJsonArray{mail(QStringLiteral("a"), QStringLiteral("A"))}}});
    EXPECT_EQ(runTask(s.pull()).mails.size(), 1);  // after a 500 it asks again
}
