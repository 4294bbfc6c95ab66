/*
 * Drives the PocketBase client against an emulator that runs inside the test process, so requests
 * and replies are real while users, clock and rows stay under the test's control. The first group
 * of tests signs in, writes and queries records, and checks how refusals surface as client errors
 * with a status and a body. The later tests cover session storage: key names, token parsing, one
 * shared client per server, and restoring a session after a reset. Shared clients and the storage
 * backend are process-wide, so the fixture that uses them resets both around each test. Tasks are
 * run to completion with runTask, which makes the order of requests the order of the statements.
 */
#include "build_settings.h"
#include "data/sync/pb_auth_storage.h"
#include "data/sync/pocketbase_client.h"
#include "support/pocketbase_emulator.h"
#include "support/test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

namespace {
const QString kPassword = QStringLiteral("correct horse");

// Each test gets its own fixture object, and so a fresh emulator with one known user. Row counts,
// request counts and users therefore start from the same state whatever ran before.
class PocketBaseClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        emulator.start();
        userId = emulator.addUser(QStringLiteral("ada@example.com"), kPassword, QStringLiteral("Ada"));
    }
    // Builds a valid row owned by the fixture's user. Two calls with the same recordId give
    // identical bodies, which is how the duplicate case is provoked; other cases start from this
    // row and alter just the owner.
    QJsonObject row(const QString &recordId) {
        return QJsonObject{{QStringLiteral("entity_type"), QStringLiteral("todo")},
                           {QStringLiteral("record_id"), recordId},
                           {QStringLiteral("revision"), 1},
                           {QStringLiteral("updated_at"), QStringLiteral("2025-03-07 09:05:03.042Z")},
                           {QStringLiteral("payload"), QJsonObject{{QStringLiteral("id"), recordId}}},
                           {QStringLiteral("owner"), userId}};
    }
    // Waits for the reply before returning, so a test can compare pages directly. With skipTotal
    // the server does not count the matches and the result reports a total of -1.
    PocketBaseListResult list(PocketBaseClient &pb, const QString &filter, const QString &sort = {}, int page = 1,
                              int perPage = 30, bool skipTotal = false) {
        PocketBaseListOptions options;
        options.filter = filter;
        options.sort = sort;
        options.skipTotal = skipTotal;
        return runTask(pb.getList(QStringLiteral("sync_records"), page, perPage, options));
    }

    PocketBaseEmulator emulator;
    QString userId;
};

// Turns an expected exception into a value whose status and body can be checked. If nothing is
// thrown the test is marked failed and the returned status is -1, which matches none of the
// statuses expected here, not even the 0 used for an unreachable server. Exceptions of another
// type pass through.
PocketBaseClientError catchClientError(const std::function<void()> &fn) {
    try {
        fn();
    } catch (const PocketBaseClientError &e) {
        return e;
    }
    ADD_FAILURE() << "no PocketBaseClientError";
    return PocketBaseClientError({}, -1, {});
}
}  // namespace

TEST_F(PocketBaseClientTest, PasswordAndCodeSignInSaveTheSessionAndRefreshRenewsIt) {
    // The slash is appended on purpose: the client has to drop it, or paths joined to the base
    // address would contain a double slash.
    PocketBaseClient pb(emulator.url() + QLatin1Char('/'));
    EXPECT_EQ(pb.baseUrl(), emulator.url());
    // Counting starts before the failed sign-in, so the later value of 1 shows two things: a
    // refused password notifies nobody, and a successful one notifies once rather than separately
    // for token and record.
    int changes = 0;
    pb.authStore().addListener([&](const QString &, const std::optional<QJsonObject> &) { ++changes; });

    const auto wrong = catchClientError([&] {
        runTask(
            pb.authWithPassword(QStringLiteral("users"), QStringLiteral("ada@example.com"), QStringLiteral("nope")));
    });
    EXPECT_EQ(wrong.status(), 400);
    EXPECT_EQ(wrong.responseMessage(), QStringLiteral("Failed to authenticate."));
    EXPECT_TRUE(wrong.message().contains(QStringLiteral("400")));
    EXPECT_TRUE(wrong.message().contains(QStringLiteral("Failed to authenticate.")));
    EXPECT_TRUE(pb.authStore().token().isEmpty());

    // The address was registered in lower case; signing in with "ADA" shows that its case does not
    // matter.
    const PocketBaseAuthResult auth =
        runTask(pb.authWithPassword(QStringLiteral("users"), QStringLiteral("ADA@example.com"), kPassword));
    EXPECT_EQ(auth.record.value(QStringLiteral("id")).toString(), userId);
    EXPECT_EQ(pb.authStore().token(), auth.token);
    EXPECT_EQ(pocketbase_client::userIdFromAuthToken(auth.token), userId);
    EXPECT_TRUE(pb.authStore().isValid());
    EXPECT_EQ(changes, 1);

    // One-time code: the emulator hands the code to the test as a mail would to the user.
    pb.authStore().clear();
    const QString otpId = runTask(pb.requestOtp(QStringLiteral("users"), QStringLiteral("ada@example.com")));
    const auto otp = emulator.lastOtp(QStringLiteral("ada@example.com"));
    ASSERT_TRUE(otp.has_value());
    EXPECT_EQ(otp->id, otpId);
    // A wrong code is refused without using up the request: the same otpId is accepted with the
    // right code just below.
    EXPECT_EQ(catchClientError([&] {
                  runTask(pb.authWithOtp(QStringLiteral("users"), otpId, QStringLiteral("00000000")));
              }).status(),
              400);
    runTask(pb.authWithOtp(QStringLiteral("users"), otpId, otp->code));
    EXPECT_EQ(pb.authStore().record()->value(QStringLiteral("id")).toString(), userId);
    // An unknown address still gets an id, as on the server.
    EXPECT_FALSE(runTask(pb.requestOtp(QStringLiteral("users"), QStringLiteral("nobody@example.com"))).isEmpty());

    // Refresh renews the token; an expired token is refused with 401.
    emulator.freezeTime(emulator.now());
    emulator.advanceTime(5000);
    const QString before = pb.authStore().token();
    runTask(pb.authRefresh(QStringLiteral("users")));
    EXPECT_NE(pb.authStore().token(), before);
    // 8 * 24 * 3600 * 1000 is 691,200,000 ms, eight days, which is longer than the renewed token
    // lives.
    emulator.advanceTime(8LL * 24 * 3600 * 1000);
    // The emulator's clock now runs eight days ahead of the machine's, so validity has to be
    // judged by the emulator's time. The expired token stays in the store, and the refresh below
    // still sends it and gets the server's own refusal.
    EXPECT_FALSE(pb.authStore().isValid(emulator.now()));
    const auto expired = catchClientError([&] { runTask(pb.authRefresh(QStringLiteral("users"))); });
    EXPECT_EQ(expired.status(), 401);
    EXPECT_EQ(expired.responseMessage(), QStringLiteral("The request requires valid record authorization token."));
}

TEST_F(PocketBaseClientTest, RecordsAreCreatedListedPagedAndUpdatedByTheirOwnerOnly) {
    PocketBaseClient pb(emulator.url());
    // Saving a token directly skips the password sign-in. No record is given, because requests are
    // authorised by the token alone.
    pb.authStore().save(emulator.tokenFor(userId), std::nullopt);
    const QString other = emulator.addUser(QStringLiteral("eve@example.com"), kPassword);
    // Inserted straight into the emulator, past the owner rule that a create request would meet.
    // It has to come before the other rows, since its id is later fetched as the first row of the
    // collection.
    emulator.insertRow(QStringLiteral("sync_records"), [&] {
        QJsonObject r = row(QStringLiteral("theirs"));
        r.insert(QStringLiteral("owner"), other);
        return r;
    }());

    // The owner rule refuses a row claimed for someone else, an unknown user or nobody; the server
    // never rewrites the submitted owner.
    for (const QString &owner : {other, QStringLiteral("unknown"), QString()}) {
        QJsonObject claimed = row(QStringLiteral("a"));
        if (owner.isEmpty())
            claimed.remove(QStringLiteral("owner"));
        else
            claimed.insert(QStringLiteral("owner"), owner);
        EXPECT_EQ(catchClientError([&] { runTask(pb.create(QStringLiteral("sync_records"), claimed)); }).status(), 400)
            << owner.toStdString();
    }
    const QJsonObject created = runTask(pb.create(QStringLiteral("sync_records"), row(QStringLiteral("a"))));
    EXPECT_EQ(created.value(QStringLiteral("owner")).toString(), userId);
    // The id is the server's own, 15 characters long, and not the record_id that was submitted.
    // Updates address a row by this id.
    EXPECT_EQ(created.value(QStringLiteral("id")).toString().size(), 15);
    EXPECT_TRUE(created.value(QStringLiteral("server_updated_at")).toString().endsWith(QLatin1Char('Z')));
    // Adds r0 to r3, which makes five rows for this user together with "a", and six in the
    // collection.
    for (int i = 0; i < 4; ++i) runTask(pb.create(QStringLiteral("sync_records"), row(QStringLiteral("r%1").arg(i))));

    // Descending order is r3, r2, r1, r0, a, so page 2 of size 2 holds r1 and r0, and 5 rows at 2
    // per page need 3 pages. If the other user's row leaked in, "theirs" would sort first and this
    // page would begin with r2.
    const PocketBaseListResult page2 = list(pb, {}, QStringLiteral("-record_id"), 2, 2);
    EXPECT_EQ(page2.totalItems, 5);  // the other user's row is invisible
    EXPECT_EQ(page2.totalPages, 3);
    ASSERT_EQ(page2.items.size(), 2);
    EXPECT_EQ(page2.items[0].value(QStringLiteral("record_id")).toString(), QStringLiteral("r1"));
    EXPECT_EQ(list(pb, {}, {}, 1, 2, true).totalItems, -1);

    const QString id = created.value(QStringLiteral("id")).toString();
    // The row is the user's own, yet handing it to someone else is refused with 400: the rule also
    // looks at the owner the row would have afterwards.
    const QJsonObject giveAway{{QStringLiteral("owner"), other}};
    EXPECT_EQ(catchClientError([&] { runTask(pb.update(QStringLiteral("sync_records"), id, giveAway)); }).status(),
              400);
    // An update sends just the changed fields; the owner is absent here and has to survive in the
    // reply.
    QJsonObject change{{QStringLiteral("revision"), 2}};
    const QJsonObject updated = runTask(pb.update(QStringLiteral("sync_records"), id, change));
    EXPECT_EQ(updated.value(QStringLiteral("revision")).toInt(), 2);
    EXPECT_EQ(updated.value(QStringLiteral("owner")).toString(), userId);

    // Someone else's row cannot be seen or written: 404 in PocketBase's shape.
    const QString theirs = emulator.rows(QStringLiteral("sync_records")).first().value(QStringLiteral("id")).toString();
    const auto denied = catchClientError([&] { runTask(pb.update(QStringLiteral("sync_records"), theirs, change)); });
    EXPECT_EQ(denied.status(), 404);
    EXPECT_EQ(denied.response().value(QStringLiteral("message")).toString(),
              QStringLiteral("The requested resource wasn't found."));

    // A second row for the same key is refused as PocketBase refuses a unique index violation.
    const auto dup =
        catchClientError([&] { runTask(pb.create(QStringLiteral("sync_records"), row(QStringLiteral("a")))); });
    EXPECT_EQ(dup.status(), 400);
    // The reason sits under the name of the offending field, as data.record_id.code, so a caller
    // can tell a duplicate from other refusals that share status 400.
    EXPECT_EQ(dup.response()
                  .value(QStringLiteral("data"))
                  .toObject()
                  .value(QStringLiteral("record_id"))
                  .toObject()
                  .value(QStringLiteral("code"))
                  .toString(),
              QStringLiteral("validation_not_unique"));

    // Signed out: nothing is listed and nothing can be created.
    pb.authStore().clear();
    // Without a token the list request is answered with an empty list rather than an error. The
    // create below still names a valid owner, so the refusal comes from the missing sign-in.
    EXPECT_EQ(list(pb, {}).totalItems, 0);
    EXPECT_EQ(catchClientError([&] {
                  runTask(pb.create(QStringLiteral("sync_records"), row(QStringLiteral("z"))));
              }).status(),
              400);
}

// The emulator reads paths and list parameters as the server does, so the client cannot lean on
// a leniency the real server lacks.
TEST_F(PocketBaseClientTest, EmulatorParsesPathsAndListParametersAsTheServerDoes) {
    PocketBaseClient pb(emulator.url());
    pb.authStore().save(emulator.tokenFor(userId), std::nullopt);
    for (int i = 0; i < 3; ++i) runTask(pb.create(QStringLiteral("sync_records"), row(QString::number(i))));
    const QString records = QStringLiteral("/api/collections/sync_records/records");
    EXPECT_EQ(catchClientError([&] { runTask(pb.send(records + QLatin1Char('/'))); }).status(), 404);

    // One query string and what it should give. When status is not zero the three numbers are not
    // looked at.
    struct Case {
        QList<std::pair<QString, QString>> query;
        int status;  // 0: answered
        qint64 page, perPage, totalItems;
    };
    // Numbers out of range are corrected: page -4 becomes 1, perPage 0 becomes the default 30 and
    // 5000 is cut to 1000. Values that do not parse are refused with 400: a leading space, a
    // decimal point, or twenty nines, which exceed the 64-bit maximum of about 9.2e18. Booleans
    // accept spellings such as "T" and "False" but not "yes".
    const Case cases[] = {
        {{{"page", "+2"}, {"perPage", "2"}}, 0, 2, 2, 3},
        {{{"page", "-4"}, {"perPage", "0"}}, 0, 1, 30, 3},
        {{{"perPage", "5000"}, {"skipTotal", "T"}}, 0, 1, 1000, -1},
        {{{"skipTotal", "False"}}, 0, 1, 30, 3},
        {{{"page", " 2"}}, 400, 0, 0, 0},
        {{{"page", "2.0"}}, 400, 0, 0, 0},
        {{{"page", "99999999999999999999"}}, 400, 0, 0, 0},
        {{{"skipTotal", "yes"}}, 400, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Names the failing case by its first parameter. Writing it as JSON puts quotes around the
        // value, so the leading space in " 2" can be seen.
        const QString trace =
            QString::fromLatin1(QJsonDocument(QJsonArray{c.query.first().first, c.query.first().second}).toJson());
        if (c.status) {
            EXPECT_EQ(catchClientError([&] { runTask(pb.send(records, "GET", std::nullopt, c.query)); }).status(),
                      c.status)
                << trace.toStdString();
            continue;
        }
        // A key missing from the reply reads as 0, which no answered case expects, so an
        // incomplete reply fails as well.
        const QJsonObject reply = runTask(pb.send(records, "GET", std::nullopt, c.query)).toObject();
        EXPECT_EQ(reply.value(QStringLiteral("page")).toInteger(), c.page) << trace.toStdString();
        EXPECT_EQ(reply.value(QStringLiteral("perPage")).toInteger(), c.perPage) << trace.toStdString();
        EXPECT_EQ(reply.value(QStringLiteral("totalItems")).toInteger(), c.totalItems) << trace.toStdString();
    }
}

TEST_F(PocketBaseClientTest, FilterValuesAreBoundAsQuotedLiteralsNeverAsFilterText) {
    PocketBaseClient pb(emulator.url());
    pb.authStore().save(emulator.tokenFor(userId), std::nullopt);
    // Each value strains a different layer: quotes and backslashes the filter syntax, & % # ? the
    // query string, and the Chinese text the encoding. Pasted in raw, the last one would read
    // record_id = 'x' || record_id != '' and match each stored row instead of one.
    const QStringList tricky{QStringLiteral("it's"),   QStringLiteral("a\\'b"),
                             QStringLiteral("\"q\""),  QStringLiteral("1+1=2 & 3%#?"),
                             QStringLiteral("待办 ✓"), QStringLiteral("x' || record_id != '")};
    for (const QString &id : tricky) runTask(pb.create(QStringLiteral("sync_records"), row(id)));
    runTask(pb.create(QStringLiteral("sync_records"), row(QStringLiteral("plain"))));

    for (const QString &id : tricky) {
        const QString filter =
            PocketBaseClient::filter(QStringLiteral("record_id = {:id} && owner = {:owner}"),
                                     {{QStringLiteral("id"), id}, {QStringLiteral("owner"), userId}});
        const auto found = list(pb, filter);
        // Exactly one match is required, so a filter that is too wide fails as surely as one that
        // finds nothing. The assertion also guards items[0] below.
        ASSERT_EQ(found.items.size(), 1) << id.toStdString() << " via " << filter.toStdString();
        EXPECT_EQ(found.items[0].value(QStringLiteral("record_id")).toString(), id);
    }
    // Numbers, booleans and null are written bare, while a time becomes quoted UTC text. The 42999
    // microseconds are cut to .042 rather than rounded to .043.
    EXPECT_EQ(PocketBaseClient::filter(QStringLiteral("a = {:n} && b = {:b} && c = {:t} && d = {:none}"),
                                       {{QStringLiteral("n"), std::int64_t(42)},
                                        {QStringLiteral("b"), true},
                                        {QStringLiteral("t"), Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42999)},
                                        {QStringLiteral("none"), nullptr}}),
              QStringLiteral("a = 42 && b = true && c = '2025-03-07 09:05:03.042Z' && d = null"));
    // A backslash at the end would escape the closing quote of the literal, so the value cannot be
    // expressed and filter throws. A backslash further in, as in the list above, is accepted.
    EXPECT_THROW(
        PocketBaseClient::filter(QStringLiteral("a = {:v}"), {{QStringLiteral("v"), QStringLiteral("ends\\")}}),
        ArgumentError);
    // A placeholder without a value throws here, before any request could be sent with {:missing}
    // still in its text.
    EXPECT_THROW(PocketBaseClient::filter(QStringLiteral("a = {:missing}"), {}), ArgumentError);
}

TEST_F(PocketBaseClientTest, CustomRoutesCarryTheTokenAndErrorsTheirStatusAndBody) {
    PocketBaseClient pb(emulator.url());
    const QString token = emulator.tokenFor(userId);
    pb.authStore().save(token, std::nullopt);
    QByteArray seenAuthorization;
    // The last path segment selects the behaviour: "fail" gives a 409 with an error body, and
    // other values echo the request. The echo branch dereferences r.auth, so it has to be called
    // with a valid token. The handler runs while runTask waits, so the captured local is set by
    // the time the reply arrives.
    emulator.addRoute("POST", QStringLiteral("/api/quillmere/echo/{what}"), [&](const PocketBaseEmulator::Request &r) {
        seenAuthorization = r.headers.value("authorization");
        if (r.params.value(QStringLiteral("what")) == QLatin1String("fail"))
            return PocketBaseEmulator::Response::error(
                409, QStringLiteral("NOT_CLAIMABLE: 已被领取"),
                QJsonObject{
                    {QStringLiteral("taskId"), QJsonObject{{QStringLiteral("code"), QStringLiteral("taken")}}}});
        return PocketBaseEmulator::Response::json(QJsonObject{
            {QStringLiteral("body"), r.json}, {QStringLiteral("user"), r.auth->value(QStringLiteral("id"))}});
    });
    const QJsonValue reply = runTask(pb.send(QStringLiteral("/api/quillmere/echo/ok"), "POST",
                                             OrderedJsonObject(QJsonObject{{QStringLiteral("x"), 1}})));
    EXPECT_EQ(seenAuthorization, token.toUtf8());  // the raw token, no "Bearer"
    EXPECT_EQ(reply.toObject().value(QStringLiteral("user")).toString(), userId);
    EXPECT_EQ(reply.toObject().value(QStringLiteral("body")).toObject().value(QStringLiteral("x")).toInt(), 1);

    const auto refused =
        catchClientError([&] { runTask(pb.send(QStringLiteral("/api/quillmere/echo/fail"), "POST")); });
    EXPECT_EQ(refused.status(), 409);
    // The error text joins the server's message with the codes from its data, so "taken" shows up
    // without anyone reading the body.
    EXPECT_TRUE(refused.message().contains(QStringLiteral("NOT_CLAIMABLE")));
    EXPECT_TRUE(refused.message().contains(QStringLiteral("taken")));
    EXPECT_EQ(catchClientError([&] { runTask(pb.send(QStringLiteral("/api/nowhere"))); }).status(), 404);

    // No server at all: status 0.
    PocketBaseClient nowhere(QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(catchClientError([&] { runTask(nowhere.send(QStringLiteral("/api/health"))); }).status(), 0);
}

TEST_F(PocketBaseClientTest, RequestsReuseOneConnection) {
    PocketBaseClient pb(emulator.url());
    pb.authStore().save(emulator.tokenFor(userId), std::nullopt);
    for (int i = 0; i < 25; ++i) runTask(pb.create(QStringLiteral("sync_records"), row(QString::number(i))));
    for (int i = 0; i < 25; ++i) runTask(pb.getList(QStringLiteral("sync_records"), 1, 1));
    // 25 creates and 25 lists make 50. The user and the token come from direct calls on the
    // emulator, which do not count as requests.
    EXPECT_EQ(emulator.requestCount(), 50);
    EXPECT_EQ(emulator.connectionCount(), 1);
}

// ---- sessions --------------------------------------------------------------------------------------

TEST(PocketBaseSessionHelpers, StorageKeysTokensAndStoredSessions) {
    // A trailing slash must not change the key, or a session saved under one spelling would not be
    // found under the other. The key is built from the host alone: the port 8090 does not appear
    // in it, and an empty address leaves the bare prefix.
    EXPECT_EQ(PocketBaseClient::authStorageKeyForUrl(QStringLiteral("https://api.example.com/")),
              PocketBaseClient::authStorageKeyForUrl(QStringLiteral("https://api.example.com")));
    EXPECT_EQ(PocketBaseClient::authStorageKeyForUrl(QStringLiteral("https://api.example.com:8090")),
              QStringLiteral("pocketbase.auth.api.example.com"));
    EXPECT_EQ(PocketBaseClient::authStorageKeyForUrl(QString()), QStringLiteral("pocketbase.auth"));

    // Builds a token in three dot-separated parts with the payload in the middle. The header and
    // signature are placeholders, because the helpers under test read the payload and do not
    // verify the signature.
    const auto token = [](const QByteArray &payload) {
        return QStringLiteral("h.") +
               QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
               QStringLiteral(".s");
    };
    using pocketbase_client::userIdFromAuthToken;
    // A numeric id is returned as text. The next payload is 13 bytes, which encode to 18
    // characters once the padding is dropped, so the decoder has to cope without it.
    EXPECT_EQ(userIdFromAuthToken(token(R"({"id":42})")), QStringLiteral("42"));
    EXPECT_EQ(userIdFromAuthToken(token(R"({"id":"ab?c"})")), QStringLiteral("ab?c"));
    // A missing id and an empty id both count as no user, and so do a token of two parts and a
    // payload that is not base64.
    EXPECT_FALSE(userIdFromAuthToken(token(R"({"sub":"x"})")).has_value());
    EXPECT_FALSE(userIdFromAuthToken(token(R"({"id":""})")).has_value());
    EXPECT_FALSE(userIdFromAuthToken(QStringLiteral("h.e30")).has_value());
    EXPECT_FALSE(userIdFromAuthToken(QStringLiteral("h.%%%.s")).has_value());

    // Expiry seconds beyond the clock's range are not multiplied into an overflow.
    using pocketbase_client::authTokenExpiry;
    EXPECT_EQ(authTokenExpiry(token(R"({"exp":1741338303})")), Instant::fromUtcFields(2025, 3, 7, 9, 5, 3));
    // Times are held in microseconds: 1e15 seconds would be 1e21, while a 64-bit integer ends near
    // 9.2e18. Such a token is treated as having no known expiry.
    for (const QByteArray payload : {R"({"exp":1e15})", R"({"exp":-1e15})", R"({"exp":1e300})"})
        EXPECT_FALSE(authTokenExpiry(token(payload))) << payload.constData();

    using pocketbase_client::parsePocketBaseAuthPayload;
    // Nothing stored, text that is not JSON and an empty token all mean that there is no session.
    // A token with an empty model is still a session, just one without a record.
    EXPECT_FALSE(parsePocketBaseAuthPayload(std::nullopt).has_value());
    EXPECT_FALSE(parsePocketBaseAuthPayload(QStringLiteral("not json")).has_value());
    EXPECT_FALSE(parsePocketBaseAuthPayload(QStringLiteral(R"({"token":"","model":{"id":"u"}})")).has_value());
    const auto emptyModel = parsePocketBaseAuthPayload(QStringLiteral(R"({"token":"t","model":{}})"));
    ASSERT_TRUE(emptyModel.has_value());
    EXPECT_EQ(emptyModel->token, QStringLiteral("t"));
    EXPECT_FALSE(emptyModel->record.has_value());
    const auto full = parsePocketBaseAuthPayload(pocketbase_client::encodePocketBaseAuthPayload(
        QStringLiteral("t"), QJsonObject{{QStringLiteral("id"), QStringLiteral("u")}}));
    EXPECT_EQ(full->record->value(QStringLiteral("id")).toString(), QStringLiteral("u"));
}

namespace {
// Reads that take a moment, as the platform's store does, and are counted.
class SlowCredentialStore : public CredentialStore {
public:
    InMemoryCredentialStore inner;
    int reads = 0;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // Counted before the wait, so a read that has begun but not finished is included.
        ++reads;
        QTimer timer;
        timer.setSingleShot(true);
        // Waiting on the timer returns control to the event loop for about 10 ms, which leaves
        // room for a second caller to arrive during the read. The key is passed by value, so the
        // coroutine keeps its own copy across that wait.
        timer.start(10);
        co_await timer;
        co_return co_await inner.read(key);
    }
    QCoro::Task<> write(QString key, QString text) override { return inner.write(key, text); }
    QCoro::Task<> remove(QString key) override { return inner.remove(key); }
};

// Shared clients outlive a single test because they are kept per process. Both ends of the fixture
// therefore drop them, and the in-memory backend is in place before a test asks for a client.
class SharedClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        PocketBaseClient::resetShared();
        PbAuthStorage::setBackend(credentials);
        emulator.start();
    }
    void TearDown() override {
        PocketBaseClient::resetShared();
        PbAuthStorage::setBackend(nullptr);
    }
    // The test keeps its own handle to the store, so it can look at the saved entries directly
    // while the client writes to them.
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    PocketBaseEmulator emulator;
};
}  // namespace

TEST_F(SharedClientTest, OneClientPerServerSharedByConcurrentFirstCallers) {
    auto slow = std::make_shared<SlowCredentialStore>();
    PbAuthStorage::setBackend(slow);
    SyncBackendConfig config = SyncBackendConfig::forAccountRegion(AccountRegion::international);
    config.serverAddress = emulator.url() + QLatin1Char('/');
    // The two addresses differ by the trailing slash and have to lead to the same client. No
    // events are processed between the calls, so the second has to join the creation already under
    // way instead of starting another.
    const auto first = PocketBaseClient::shared(config.serverAddress);
    const auto second = PocketBaseClient::shared(emulator.url());
    EXPECT_FALSE(first.isReady());  // the second caller came before the creation finished
    const auto a = runTask(first.get());
    const auto b = runTask(second.get());
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(runTask(PocketBaseClient::forConfig(config)).get(), a.get());
    // One read for three requests: the concurrent callers shared it and forConfig found the
    // finished client. This is checked before a client for a second server is requested, so the
    // count covers this server alone.
    EXPECT_EQ(slow->reads, 1);
    EXPECT_NE(runTask(PocketBaseClient::shared(QStringLiteral("http://localhost:1")).get()).get(), a.get());
}

TEST_F(SharedClientTest, TheSessionLivesInTheCredentialStoreAndIsRestored) {
    const QString userId = emulator.addUser(QStringLiteral("ada@example.com"), kPassword);
    const QString key = PocketBaseClient::authStorageKeyForUrl(emulator.url());
    auto client = runTask(PocketBaseClient::shared(emulator.url()).get());
    EXPECT_TRUE(client->authStore().token().isEmpty());
    const auto auth =
        runTask(client->authWithPassword(QStringLiteral("users"), QStringLiteral("ada@example.com"), kPassword));
    // The sign-in can return before the session has reached the store, so the test waits for the
    // entry to appear.
    ASSERT_TRUE(waitUntil([&] { return credentials->peek(key).has_value(); }));
    EXPECT_TRUE(credentials->peek(key)->contains(auth.token));

    PocketBaseClient::resetShared();  // as at the next start
    auto restored = runTask(PocketBaseClient::shared(emulator.url()).get());
    // The old client is still held here, so its address cannot be reused and differing pointers
    // really mean a new object. The token it carries can then have come just from the store.
    EXPECT_NE(restored.get(), client.get());
    EXPECT_EQ(restored->authStore().token(), auth.token);
    EXPECT_EQ(restored->authStore().record()->value(QStringLiteral("id")).toString(), userId);

    restored->authStore().clear();
    // Clearing removes the stored entry too, again with a delay. Resetting earlier could let the
    // next client restore the session that was just ended.
    ASSERT_TRUE(waitUntil([&] { return !credentials->peek(key).has_value(); }));
    PocketBaseClient::resetShared();
    EXPECT_TRUE(runTask(PocketBaseClient::shared(emulator.url()).get())->authStore().token().isEmpty());
}

TEST_F(SharedClientTest, StoredSessionRegionNeedsExactlyOneServerSession) {
    // Both keys derive from the built-in server addresses, so this test never contacts either
    // server. The steps below go through no session, China alone, both, and international alone.
    const QString chinaKey =
        PocketBaseClient::authStorageKeyForUrl(QString::fromUtf8(build_settings::kPocketBaseUrlChina));
    const QString intlKey =
        PocketBaseClient::authStorageKeyForUrl(QString::fromUtf8(build_settings::kPocketBaseUrlInternational));
    EXPECT_FALSE(runTask(PocketBaseClient::storedSessionRegion()).has_value());
    runTask(PbAuthStorage::write(chinaKey, QStringLiteral(R"({"token":"t","model":null})")));
    EXPECT_EQ(runTask(PocketBaseClient::storedSessionRegion()), AccountRegion::china);
    // With a session on both servers the region is ambiguous, so no answer is given rather than a
    // preferred one.
    runTask(PbAuthStorage::write(intlKey, QStringLiteral(R"({"token":"u","model":null})")));
    EXPECT_FALSE(runTask(PocketBaseClient::storedSessionRegion()).has_value());
    // Writing empty text has the effect of removing the session, which leaves the international
    // one as the single candidate.
    runTask(PbAuthStorage::write(chinaKey, QString()));
    EXPECT_EQ(runTask(PocketBaseClient::storedSessionRegion()), AccountRegion::international);
}

namespace {
// A Qt message handler is a plain function pointer and cannot capture a local list, so the lines
// are gathered in a global that the test empties first.
QStringList g_debugLines;
void collectDebug(QtMsgType, const QMessageLogContext &, const QString &message) { g_debugLines.append(message); }
}  // namespace

TEST(KeychainCredentialStore, WithoutAPlatformStoreSecretsStayInMemoryAndADebugLineSaysSo) {
    // Headless machines have no secret service; where one exists the entry round-trips through it.
    KeychainCredentialStore store(QStringLiteral("QuillmereTests.keychain"));
    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    runTask(store.write(QStringLiteral("probe"), QStringLiteral("secret-token")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("probe"))), QStringLiteral("secret-token"));
    try {
        runTask(store.remove(QStringLiteral("probe")));
    } catch (const StateError &) {
        // An unreachable platform store may still hold the entry for the next start: the caller must
        // hear that the removal failed.
        EXPECT_TRUE(store.usesMemoryOnly());
    }
    // Holds even when the removal threw: the copy in memory is gone, although the platform's entry
    // may not be.
    EXPECT_FALSE(runTask(store.read(QStringLiteral("probe"))).has_value());
    qInstallMessageHandler(previous);
    if (store.usesMemoryOnly()) {
        // The switch to memory is reported once, not for each of the write, read and remove calls.
        // The line must not contain the stored value, since logs are kept and shared more freely
        // than credentials.
        ASSERT_EQ(g_debugLines.size(), 1);
        EXPECT_TRUE(g_debugLines.first().contains(QStringLiteral("memory only")));
        EXPECT_FALSE(g_debugLines.first().contains(QStringLiteral("secret-token")));
    }
}
