/*
 * Tests the loading of the phrase document, from bundled assets and from a remote address, and the
 * HTTP client underneath. The store is driven through ScriptedClient, which replaces the network
 * with a function and records what was asked for. The later tests leave the store out: one checks
 * how HttpGetReply turns bytes into text, the other runs NetworkHttpGetClient against servers on
 * the loopback address. A remote failure gives no document and no message.
 */
#include "core/app_constants.h"
#include "data/remote/tobbin_mutterings_remote_store.h"
#include "support/test_support.h"

#include <QtCore/QLocale>
#include <QtHttpServer/QHttpServer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <gtest/gtest.h>
#include <functional>

namespace tobbin_mutterings_remote_store_test {

namespace {
using namespace std::chrono_literals;
using Store = TobbinMutteringsRemoteStore;

// Answers every GET from a function, or fails it as a network failure would.
class ScriptedClient final : public HttpGetClient {
public:
    // Must be set before get() is called, as calling an empty std::function throws
    // std::bad_function_call. The function may itself throw to play a network failure.
    std::function<HttpGetReply()> answer;
    QUrl lastUrl;
    std::chrono::milliseconds lastTimeout{0};

    QCoro::Task<HttpGetReply> get(QUrl url, std::chrono::milliseconds timeout) override {
        // Recorded before answer() runs, so the address and time-out can be checked even for a
        // case that throws.
        lastUrl = url;
        lastTimeout = timeout;
        co_return answer();
    }
};

HttpGetReply reply(int status, const QByteArray &body, const QByteArray &contentType = "application/json") {
    return {status, body, contentType};
}
}  // namespace

TEST(TobbinMutteringsRemoteStore, LanguageCodesAndAssets) {
    for (const char *en : {"en", "EN", "eN"})
        EXPECT_EQ(Store::normalizeLanguageCode(QString::fromLatin1(en)), QStringLiteral("en"));
    // Only the bare code "en" counts as English, in any letter case. A region suffix or a leading
    // space is enough to make it "zh".
    for (const char *zh : {"zh", "", "fr", "en_US", "en-GB", " en"})
        EXPECT_EQ(Store::normalizeLanguageCode(QString::fromLatin1(zh)), QStringLiteral("zh")) << zh;
    // A locale is judged by its language, so en_GB gives "en" here although the string "en-GB"
    // above does not.
    EXPECT_EQ(Store::languageCodeFor(QLocale(QStringLiteral("en_GB"))), QStringLiteral("en"));
    EXPECT_EQ(Store::languageCodeFor(QLocale(QStringLiteral("zh_TW"))), QStringLiteral("zh"));
    EXPECT_EQ(Store::languageCodeFor(QLocale(QStringLiteral("de_DE"))), QStringLiteral("zh"));
    EXPECT_EQ(Store::assetPathFor(u"EN"), QStringLiteral("assets/data/tobbin_mutterings.en.json"));

    Store store(std::make_shared<ScriptedClient>());
    const TobbinMutteringsDocument english = store.loadBundled(u"en");
    const TobbinMutteringsDocument chinese = store.loadBundled(u"zh");
    EXPECT_FALSE(english.isEmpty());
    EXPECT_FALSE(chinese.isEmpty());
    // Guards against both codes leading to the same asset.
    EXPECT_NE(english, chinese);
    EXPECT_EQ(store.loadBundled(u"ja_JP"), chinese);
}

TEST(TobbinMutteringsRemoteStore, RemoteCopyOrNothing) {
    // Holds a padded phrase and a number: the phrase is trimmed and the number dropped, which
    // leaves just "Far away".
    const QByteArray phrases = R"({"phrases":["  Far away  ", 3]})";
    struct Case {
        const char *name;
        std::function<HttpGetReply()> answer;
        // No value means tryLoadRemote must return no document at all, which is different from a
        // document with an empty list.
        std::optional<QStringList> expected;
    };
    // Several failing cases reuse the valid phrases body, so only the status or the charset can be
    // the reason for refusing it.
    const QList<Case> cases = {
        {"phrases", [&] { return reply(200, phrases); }, QStringList{QStringLiteral("Far away")}},
        {"not found", [&] { return reply(404, phrases); }, std::nullopt},
        {"a JSON list", [] { return reply(200, "[\"a\"]"); }, std::nullopt},
        {"no phrases", [] { return reply(200, R"({"phrases":[]})"); }, std::nullopt},
        {"phrases not a list", [] { return reply(200, R"({"phrases":"a"})"); }, std::nullopt},
        {"broken JSON", [] { return reply(200, "{\"phrases\":"); }, std::nullopt},
        {"undecodable charset", [&] { return reply(200, phrases, "application/json; charset=x-none"); }, std::nullopt},
        {"no answer", []() -> HttpGetReply { throw HttpGetError(QStringLiteral("timed out")); }, std::nullopt},
    };
    for (const Case &c : cases) {
        auto client = std::make_shared<ScriptedClient>();
        client->answer = c.answer;
        Store store(client);
        MessageCatcher messages;
        const auto document = runTask(store.tryLoadRemote(QStringLiteral("EN")));
        EXPECT_EQ(document ? std::optional(document->phrases) : std::nullopt, c.expected) << c.name;
        // The code was passed as "EN", so this also checks that it is normalized before the
        // address is built.
        EXPECT_EQ(client->lastUrl, QUrl(AppConstants::tobbinMutteringsUrlFor(u"en"))) << c.name;
        EXPECT_EQ(client->lastTimeout, 8000ms) << c.name;
        EXPECT_TRUE(messages.messages().isEmpty()) << c.name;  // failures pass silently
    }
}

TEST(HttpGetReply, DecodesTheDeclaredCharacterSet) {
    // In UTF-8 this letter is the two bytes C3 A9, in Latin-1 the single byte E9. A lone E9 is not
    // valid UTF-8, so the cases below can tell which decoding was used.
    const QByteArray utf8 = QStringLiteral("é").toUtf8();
    struct Case {
        QByteArray body;
        QByteArray contentType;
        std::optional<QString> expected;
    };
    // Bytes that don't fit the charset, and charsets that are unknown, give no text instead of
    // text with replacement characters.
    const QList<Case> cases = {
        {utf8, "application/json", QStringLiteral("é")},
        {utf8, "application/problem+json", QStringLiteral("é")},
        {utf8, "text/plain", QStringLiteral("é")},  // no charset: UTF-8, never Latin-1
        {utf8, "", QStringLiteral("é")},
        {"\xe9", "text/html", std::nullopt},
        {utf8, "text/plain; charset=\"UTF-8\"", QStringLiteral("é")},
        {"\xe9", "application/json; charset=ISO-8859-1", QStringLiteral("é")},
        {"\xff", "application/json; charset=utf-8", std::nullopt},
        {utf8, "text/plain; charset=klingon", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ((HttpGetReply{200, c.body, c.contentType}.text()), c.expected) << c.contentType.constData();
}

TEST(NetworkHttpGetClient, AnswersAndTimeOutsOnLoopback) {
    QHttpServer server;
    server.route(QStringLiteral("/doc"), [] {
        return QHttpServerResponse(QByteArrayLiteral("application/json; charset=utf-8"),
                                   QByteArrayLiteral(R"({"phrases":["hi"]})"));
    });
    server.route(QStringLiteral("/missing"),
                 [] { return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound); });
    // Port 0 lets the system choose a free port; listen returns the chosen one, or 0 on failure.
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    NetworkHttpGetClient client;
    const HttpGetReply ok = runTask(client.get(QUrl(base + QStringLiteral("/doc")), 5s));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.text(), QStringLiteral(R"({"phrases":["hi"]})"));
    // An HTTP error status is an ordinary reply here; only a missing answer throws.
    EXPECT_EQ(runTask(client.get(QUrl(base + QStringLiteral("/missing")), 5s)).status, 404);

    // A server that accepts the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    // Takes each connection and keeps it open without writing, so the client can only run into its
    // time-out. The sockets belong to the server object, which deletes them.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    // Built while the server is listening, because serverPort() returns 0 once it is closed, and
    // the last check needs the same address.
    const QUrl silentUrl(QStringLiteral("http://127.0.0.1:%1/doc").arg(silent.serverPort()));
    EXPECT_THROW(runTask(client.get(silentUrl, 150ms)), HttpGetError);
    // Nothing listening at all.
    silent.close();
    // A refused connection raises the same error type as a time-out, so callers handle one kind of
    // failure.
    EXPECT_THROW(runTask(client.get(silentUrl, 2s)), HttpGetError);
}

}  // namespace tobbin_mutterings_remote_store_test
