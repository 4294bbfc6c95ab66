/*
 * Checks how a claim on a task is granted or refused, first through a gateway talking to a
 * PocketBase emulator, then on the static functions that build the request, check the reply and
 * word the failure. The fixture's claim() runs one claim to its end, and failureOf() turns a
 * thrown failure into its text for comparison. The wording matters because isRefusal() tells a
 * refusal from other failures by the text alone. Claims within one fixture test share the
 * emulator, so an earlier grant decides what a later claim gets.
 */
#include "core/app_error.h"
#include "data/sync/cloudbase_tobbin_claim_gateway.h"
#include "data/sync/pocketbase_client.h"
#include "data/sync/pocketbase_tobbin_claim_gateway.h"
#include "support/pocketbase_account_routes.h"
#include "support/pocketbase_emulator.h"
#include "support/test_support.h"

#include <QtCore/QJsonArray>
#include <gtest/gtest.h>

namespace {

// Returns a fixed marker when nothing is thrown, so a missing failure shows up as a text mismatch.
// Exceptions of other types pass through and fail the test.
QString failureOf(const std::function<void()> &call) {
    try {
        call();
    } catch (const QuillmereException &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

class PocketBaseClaim : public ::testing::Test {
protected:
    void SetUp() override {
        emulator.start();
        const QString userId = emulator.addUser("ada@example.com", "password1");
        client = std::make_shared<PocketBaseClient>(emulator.url());
        // Saving a token directly starts each test signed in, without a password request.
        client->authStore().save(emulator.tokenFor(userId), std::nullopt);
    }
    // Each call builds a new gateway, so what lasts between claims is the emulator's data and the
    // client's session. The execution stays exec_1; only device, worker and task vary.
    TobbinClaimResult claim(const QString &device, const QString &worker, const QString &task = "t1") {
        PocketBaseTobbinClaimGateway gateway(client);
        return runTask(gateway.claim(device, "exec_1", task, worker));
    }

    PocketBaseEmulator emulator;
    // Takes emulator by reference or value at construction, so it must stay declared after it:
    // members are initialized in declaration order.
    PocketBaseAccountRoutes routes{emulator};
    std::shared_ptr<PocketBaseClient> client;
};

}  // namespace

TEST_F(PocketBaseClaim, TheFirstDeviceAndWorkerHoldTheTaskAndOthersAreRefused) {
    const TobbinClaimResult granted = claim("device_a", "w1");
    EXPECT_EQ(granted.taskId, "t1");
    EXPECT_EQ(granted.executionId, "exec_1");
    EXPECT_EQ(claim("device_a", "w1").taskId, "t1");  // the holder may claim again

    // Each pair changes one half of the holder, so a claim must match on device and worker
    // together.
    for (const auto &[device, worker] : {std::pair{"device_b", "w1"}, std::pair{"device_a", "w2"}}) {
        const QString text = failureOf([&] { claim(device, worker); });
        EXPECT_TRUE(text.contains("NOT_CLAIMABLE")) << text.toStdString();
        EXPECT_TRUE(TobbinClaimGateway::isRefusal(text));
    }
    EXPECT_EQ(claim("device_b", "w1", "t2").taskId, "t2");  // another task is free

    // device_a with w1 still holds t1, so this failure can only come from the emptied session.
    client->authStore().save(QString(), std::nullopt);
    EXPECT_EQ(failureOf([&] { claim("device_a", "w1"); }), PocketBaseTobbinClaimGateway::kSignedOutMessage);
}

TEST(TobbinClaimGateway, RequestAndReplyForms) {
    EXPECT_EQ(TobbinClaimGateway::requestBody("d", "exec_5", "t", "  w1 "),
              (QJsonObject{{"taskId", "t"}, {"executionId", "exec_5"}, {"deviceId", "d"}, {"workerId", "w1"}}));
    EXPECT_EQ(TobbinClaimGateway::requestBody("d", "exec_5", "t", "w1").keys(),
              QStringList({"taskId", "executionId", "deviceId", "workerId"}));
    // A worker id that is blank after trimming leaves the key out instead of sending an empty
    // text.
    EXPECT_FALSE(TobbinClaimGateway::requestBody("d", "exec_5", "t", "  ").contains("workerId"));

    // The extra numeric payload shows that unknown fields do not spoil a reply.
    const QJsonObject good{{"taskId", "t"}, {"executionId", "e"}, {"status", "claimed"}, {"payload", 3}};
    EXPECT_EQ(TobbinClaimGateway::readReply(good, "t", "e").status, "claimed");
    struct Case {
        const char *name;
        QJsonValue reply;
    } bad[] = {
        {"not an object", QJsonValue(QJsonArray{})},
        {"no status", QJsonObject{{"taskId", "t"}, {"executionId", "e"}}},
        {"status not text", QJsonObject{{"taskId", "t"}, {"executionId", "e"}, {"status", 1}}},
        {"another task", QJsonObject{{"taskId", "other"}, {"executionId", "e"}, {"status", "claimed"}}},
        {"another execution", QJsonObject{{"taskId", "t"}, {"executionId", "e2"}, {"status", "claimed"}}},
    };
    // A reply counts only if it is an object with a text status that repeats the task and
    // execution asked for.
    for (const Case &c : bad) EXPECT_THROW(TobbinClaimGateway::readReply(c.reply, "t", "e"), StateError) << c.name;

    // The prefix makes sure the phrase is found inside a longer message, not just as the whole
    // text.
    for (const QString text : {"NOT_CLAIMABLE", "任务不可领取", "尚未确认", "已被领取", "其它 Worker 持有"})
        EXPECT_TRUE(TobbinClaimGateway::isRefusal("x: " + text)) << text.toStdString();
    EXPECT_FALSE(TobbinClaimGateway::isRefusal("timeout"));
}

TEST(TobbinClaimGateway, CloudBaseAnswers) {
    const auto answer = [](bool success, QString code, QString message, QJsonValue data) {
        return failureOf([&] { CloudBaseTobbinClaimGateway::checkAnswer({success, code, message, data}); });
    };
    // A true success flag is not enough: a code inside data still makes the answer a failure, with
    // a default message if none is given.
    EXPECT_EQ(answer(true, "", "", QJsonObject{{"code", "NOT_CLAIMABLE"}}), "NOT_CLAIMABLE: 任务不可领取。");
    EXPECT_EQ(answer(true, "", "", QJsonObject{{"code", "X"}, {"message", "busy"}}), "X: busy");
    EXPECT_EQ(answer(false, "", "", {}), "领取任务失败。");
    EXPECT_EQ(answer(false, "", "gone", {}), "gone");
    // The text is code, colon, message. An empty code drops its colon too, and an empty message
    // falls back to the default.
    EXPECT_EQ(answer(false, "E1", "", {}), "E1: 领取任务失败。");
    EXPECT_EQ(answer(true, "", "", QJsonValue(3)), "Claim reply is not an object");
    // A null code counts as no code, and the reply is handed back unchanged.
    const QJsonObject reply{{"taskId", "t"}, {"executionId", "e"}, {"status", "ok"}, {"code", QJsonValue()}};
    EXPECT_EQ(CloudBaseTobbinClaimGateway::checkAnswer({true, "", "", reply}), QJsonValue(reply));
}
