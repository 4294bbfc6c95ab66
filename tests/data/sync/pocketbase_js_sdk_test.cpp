/*
 * Runs a node script that uses the official PocketBase SDK against the emulator, then compares the
 * JSON summary it prints with the expected results. This checks the emulator independently of the
 * C++ client: if both shared a wrong idea of the protocol, the other tests would still pass. Two
 * extra routes let the script move the emulator's clock and fetch one-time codes. The test is
 * skipped when node or the SDK package is absent.
 */
#include "support/pocketbase_emulator.h"
#include "support/test_support.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <gtest/gtest.h>

// The official JavaScript SDK, run by node, talks to the emulator as it would to a real server.
TEST(PocketBaseJsSdk, SignsInCreatesListsUpdatesAndMeetsTheServersRefusalsAndLimits) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // The macro has to expand to a string literal, because it is joined with the path beside it at
    // compile time.
    const QDir js(QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/js"));
    if (node.isEmpty()) GTEST_SKIP() << "node is not installed";
    if (!QFileInfo::exists(js.filePath(QStringLiteral("node_modules/pocketbase/package.json"))))
        GTEST_SKIP() << "the pocketbase package is not installed (scripts/setup installs it)";

    PocketBaseEmulator emulator;
    emulator.start();
    // The SDK compares a token's expiry with node's real clock, so the frozen time has to start at
    // the present. Milliseconds are multiplied by 1000 to give microseconds.
    emulator.freezeTime(Instant::fromMicrosUtc(QDateTime::currentMSecsSinceEpoch() * 1000));
    const QString userId = emulator.addUser(QStringLiteral("ada@example.com"), QStringLiteral("password123"));
    const QString otherId = emulator.addUser(QStringLiteral("eve@example.com"), QStringLiteral("password123"));
    // The script is a separate process and cannot call the emulator, so it moves time by request.
    // Seconds become milliseconds: seconds=60 advances the clock by 60000.
    emulator.addRoute("POST", QStringLiteral("/api/test/advance"), [&](const PocketBaseEmulator::Request &r) {
        emulator.advanceTime(r.query.value(QStringLiteral("seconds")).toLongLong() * 1000);
        return PocketBaseEmulator::Response::json(QJsonObject());
    });
    // Stands in for the mail that would carry the code. The code is empty text if none was issued
    // for that address.
    emulator.addRoute("GET", QStringLiteral("/api/test/last-otp"), [&](const PocketBaseEmulator::Request &r) {
        const auto otp = emulator.lastOtp(r.query.value(QStringLiteral("email")));
        return PocketBaseEmulator::Response::json(QJsonObject{{QStringLiteral("code"), otp ? otp->code : QString()}});
    });

    QProcess process;
    process.setWorkingDirectory(js.path());
    process.start(node, {js.filePath(QStringLiteral("pocketbase_sdk_check.mjs")), emulator.url(),
                         QStringLiteral("ada@example.com"), QStringLiteral("password123"), otherId});
    // The emulator answers on this thread: wait while processing events, never by blocking.
    ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 120000));
    // Read before the exit code is checked, so that a failing script's own error text appears in
    // the test output.
    const QByteArray stderrText = process.readAllStandardError();
    ASSERT_EQ(process.exitCode(), 0) << stderrText.toStdString();

    // The script's standard output has to be one JSON object and nothing else. Other output would
    // not parse and would leave an empty object, on which the checks below fail.
    const QJsonObject out = QJsonDocument::fromJson(process.readAllStandardOutput().trimmed()).object();
    EXPECT_EQ(out.value(QStringLiteral("userId")).toString(), userId);
    EXPECT_TRUE(out.value(QStringLiteral("signedIn")).toBool());  // the SDK read "exp" from our token
    EXPECT_EQ(out.value(QStringLiteral("createdOwner")).toString(), userId);
    EXPECT_TRUE(out.value(QStringLiteral("serverDate")).toString().endsWith(QLatin1Char('Z')));
    // One row in the list, with an apostrophe in its value, shows that the SDK's own quoting in
    // filters is understood.
    EXPECT_EQ(out.value(QStringLiteral("listed")).toArray(), QJsonArray{QStringLiteral("it's 1")});
    EXPECT_EQ(out.value(QStringLiteral("totalItems")).toInt(), 1);
    EXPECT_EQ(out.value(QStringLiteral("updatedRevision")).toInt(), 2);
    EXPECT_EQ(out.value(QStringLiteral("updatedDeletedAt")).toString(), QStringLiteral("2025-03-08 00:00:00.000Z"));
    const QJsonObject duplicate = out.value(QStringLiteral("duplicate")).toObject();
    EXPECT_TRUE(duplicate.value(QStringLiteral("isClientResponseError")).toBool());
    EXPECT_EQ(duplicate.value(QStringLiteral("status")).toInt(), 400);
    EXPECT_EQ(duplicate.value(QStringLiteral("code")).toString(), QStringLiteral("validation_not_unique"));
    EXPECT_EQ(out.value(QStringLiteral("badLogin")).toObject().value(QStringLiteral("status")).toInt(), 400);
    EXPECT_EQ(out.value(QStringLiteral("badLogin")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("Failed to authenticate."));
    EXPECT_TRUE(out.value(QStringLiteral("refreshed")).toBool());
    EXPECT_TRUE(out.value(QStringLiteral("otpSignedIn")).toBool());

    // Builds the expected summary of an error. JSON values are compared whole, so field and code
    // are left out when empty: an extra key would make the comparison fail.
    const auto refusal = [](int status, const QString &message, const QString &field = {}, const QString &code = {}) {
        QJsonObject o{{QStringLiteral("status"), status}, {QStringLiteral("message"), message}};
        if (!field.isEmpty()) o.insert(QStringLiteral("field"), field);
        if (!code.isEmpty()) o.insert(QStringLiteral("code"), code);
        return QJsonValue(o);
    };
    const QJsonValue ownerRefused = refusal(400, QStringLiteral("Failed to create record."));
    // Three refusals with no field or code, unlike the limits below, which name the field at
    // fault. The parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(out.value(QStringLiteral("ownerRefusals")).toArray(),
              (QJsonArray{ownerRefused, ownerRefused, ownerRefused}));
    EXPECT_EQ(out.value(QStringLiteral("longText")),
              refusal(400, QStringLiteral("Failed to create record."), QStringLiteral("operation_id"),
                      QStringLiteral("validation_max_text_constraint")));
    EXPECT_EQ(out.value(QStringLiteral("bigJson")),
              refusal(400, QStringLiteral("Failed to create record."), QStringLiteral("payload"),
                      QStringLiteral("validation_json_size_limit")));
    // The counterpart of longText: a text of 5000 is still accepted, so the limit is inclusive.
    EXPECT_EQ(out.value(QStringLiteral("textAtLimit")).toInt(), 5000);
    const QJsonValue wrongCode = refusal(400, QStringLiteral("Invalid or expired OTP."));
    // Five wrong codes are each answered with 400 and the sixth attempt with 429, so the order of
    // the array matters.
    EXPECT_EQ(out.value(QStringLiteral("otpAttempts")).toArray(),
              (QJsonArray{wrongCode, wrongCode, wrongCode, wrongCode, wrongCode,
                          refusal(429, QStringLiteral("Too Many Requests."))}));
    // An expired code gets the same answer as a wrong one, so a client cannot tell the two apart.
    EXPECT_EQ(out.value(QStringLiteral("expiredOtp")), wrongCode);
}
