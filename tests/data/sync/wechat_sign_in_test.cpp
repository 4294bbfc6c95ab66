/*
 * Tests a WeChat sign-in that opens an authorize page and then waits for a callback link carrying
 * a code. The state ties the two together: authenticate() puts a new one in the page's address,
 * and a waiting sign-in accepts only a link that brings it back. A callback that arrives while
 * nobody waits is kept for later only if its state belongs to an unfinished sign-in, which may
 * have begun in an earlier run on the same preference store. A recording launcher replaces the
 * browser, and each sign-in runs as a coroutine that reports its end through a shared Outcome.
 */
#include "core/url_launcher.h"
#include "data/local/preference_store.h"
#include "data/sync/wechat_oauth.h"
#include "data/sync/wechat_sign_in_service.h"
#include "support/test_support.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrlQuery>
#include <gtest/gtest.h>

namespace wechat_sign_in_test {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

WeChatAuthConfig testConfig() { return {u"wx5f1e2d3c"_s, u"open.weixin.qq.com"_s, u"quillmere.app"_s}; }

// Keeps the addresses in the order they were opened, so a test can read each sign-in's state from
// them. Setting succeeds to false plays a browser that cannot open.
class RecordingLauncher final : public UrlLauncher {
public:
    bool openExternal(const QUrl &url) override {
        opened.append(url);
        return succeeds;
    }
    QList<QUrl> opened;
    bool succeeds = true;
};

// How one sign-in ended. code and error mean something only once done is true; a null error then
// means success.
struct Outcome {
    bool done = false;
    QString code;
    std::exception_ptr error;
};

// The parameters are taken by value because the coroutine outlives the call that starts it, and
// references could dangle after the first suspension. Exceptions are stored rather than left in
// the task, so a test can check them later.
QCoro::Task<> capture(QCoro::Task<WeChatSignInResult> task, std::shared_ptr<Outcome> out) {
    try {
        WeChatSignInResult result = co_await std::move(task);
        out->code = result.code;
    } catch (...) {
        out->error = std::current_exception();
    }
    // Set last, on both paths, so whoever sees done also sees the final code or error.
    out->done = true;
}

// Rethrowing is the way to learn the type behind an exception_ptr. Catching by reference also
// matches types derived from E; no error at all gives false.
template <typename E>
bool failedWith(const Outcome &o) {
    if (!o.error) return false;
    try {
        std::rethrow_exception(o.error);
    } catch (const E &) {
        return true;
    } catch (...) {
        return false;
    }
}

QString stateOf(const QUrl &authorizeUri) { return QUrlQuery(authorizeUri).queryItemValue(u"state"_s); }

QUrl callbackLink(const QString &code, const QString &state) {
    return QUrl(u"quillmere://wechat?wechat_code=%1&wechat_state=%2"_s.arg(code, state));
}

class WeChatSignIn : public ::testing::Test {
protected:
    WeChatSignIn() {
        service.setUrlLauncher(launcher);
        // Long enough that sign-ins meant to keep waiting do not time out during a test; the
        // timeout test sets its own short value.
        service.setTimeout(10s);
    }

    // Starts a sign-in and returns once it waits (or has already finished).
    std::shared_ptr<Outcome> start() {
        auto out = std::make_shared<Outcome>();
        // A QCoro task starts running at once, not when first awaited, so the page is already
        // opened when start() returns. The handle is kept because nobody awaits it.
        tasks.push_back(capture(service.authenticate(), out));
        return out;
    }

    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    WeChatSignInService service{testConfig()};
    // Declared after service, so the task handles are released before the service goes away.
    std::vector<QCoro::Task<>> tasks;
};

}  // namespace

TEST(WeChatOAuthTest, AuthorizeLinkAndState) {
    // The callback address is percent-encoded in full, with : as %3A and / as %2F, so it stays one
    // query value. The fragment has to follow the whole query.
    const QUrl uri = WeChatOAuth(testConfig()).authorizeUri(u"windows.a-b_c"_s);
    EXPECT_EQ(uri.toString(QUrl::FullyEncoded),
              u"https://open.weixin.qq.com/connect/qrconnect?appid=wx5f1e2d3c"
              "&redirect_uri=https%3A%2F%2Fquillmere.app%2Fwechat%2Fcallback&response_type=code&scope=snsapi_login"
              "&state=windows.a-b_c#wechat_redirect"_s);
    EXPECT_EQ(WeChatOAuth::stateFor(u"xyz"_s), u"windows.xyz"_s);
    // Both app ids are filled in, yet only wx1 counts as configured, so a non-empty id is not
    // enough.
    EXPECT_FALSE(WeChatAuthConfig{u"abc"_s}.isWebConfigured());
    EXPECT_TRUE(WeChatAuthConfig{u"wx1"_s}.isWebConfigured());
}

TEST(WeChatOAuthTest, ParseAndDesktopCallbackTable) {
    struct Case {
        const char *link;
        std::optional<WeChatOAuthCallback> parsed;
        bool desktop;
    };
    // The two results are independent: a link can be a callback without a usable code, or hold a
    // code without being a callback. wechat_code wins over code even when empty, so
    // wechat_code=&code=C6 gives nothing. Codes are trimmed, a plus sign reads as a space, and
    // wechat may be the host or a segment of the path.
    const Case cases[] = {
        {"quillmere://wechat?wechat_code=C1&wechat_state=S1", WeChatOAuthCallback{u"C1"_s, u"S1"_s}, true},
        {"quillmere://wechat?code=%20C2%20&state=S2", WeChatOAuthCallback{u"C2"_s, u"S2"_s}, true},
        {"quillmere://x?wechat_code=C3&code=other&state=S3", WeChatOAuthCallback{u"C3"_s, u"S3"_s}, false},
        {"quillmere://x/wechat?code=C4", WeChatOAuthCallback{u"C4"_s, u""_s}, true},
        {"https://quillmere.app/a/wechat/b?code=C5+x", WeChatOAuthCallback{u"C5 x"_s, u""_s}, true},
        {"quillmere://wechat?wechat_code=%20%20", std::nullopt, true},
        {"quillmere://wechat?wechat_code=&code=C6", std::nullopt, true},
        {"quillmere://list/abc?code=C7", WeChatOAuthCallback{u"C7"_s, u""_s}, false},
    };
    for (const Case &c : cases) {
        const QUrl link(QString::fromUtf8(c.link));
        EXPECT_EQ(WeChatOAuth::parse(link), c.parsed) << c.link;
        EXPECT_EQ(WeChatOAuth::isDesktopCallback(link), c.desktop) << c.link;
    }
}

TEST_F(WeChatSignIn, UnconfiguredAppIdOpensNothing) {
    WeChatSignInService bare(WeChatAuthConfig{u""_s, u"h"_s, u"c"_s});
    // Sharing the fixture's launcher means that a page opened by this service would show up in
    // opened.
    bare.setUrlLauncher(launcher);
    try {
        runTask(bare.authenticate());
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.code(), AppErrorCode::authWechatUnavailable);
    }
    EXPECT_TRUE(launcher->opened.isEmpty());
}

TEST_F(WeChatSignIn, WaitsForTheCallbackWithItsOwnState) {
    auto out = start();
    ASSERT_EQ(launcher->opened.size(), 1);
    const QString state = stateOf(launcher->opened.first());
    // These characters need no percent-encoding, so the state passes through the address and back
    // unchanged.
    EXPECT_TRUE(QRegularExpression(u"^windows\\.[A-Za-z0-9_-]{22}$"_s).match(state).hasMatch()) << state.toStdString();
    EXPECT_EQ(service.expectedState(), state);
    EXPECT_TRUE(service.isWaiting());

    // Callbacks with another state, or none, are refused and the sign-in keeps waiting.
    EXPECT_TRUE(service.completeDesktopCallback(QUrl(u"quillmere://wechat?code=EVIL"_s)));
    // True means that the link was recognized as a callback and dealt with, not that its code was
    // accepted.
    EXPECT_TRUE(service.completeDesktopCallback(callbackLink(u"EVIL"_s, u"windows.someoneelse"_s)));
    // Gives a wrongly resumed sign-in the chance to finish before done is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(out->done);
    EXPECT_TRUE(service.isWaiting());

    // Not a callback at all: left for other handlers.
    EXPECT_FALSE(service.completeDesktopCallback(QUrl(u"quillmere://list/abc?code=X&state="_s + state)));

    EXPECT_TRUE(service.completeDesktopCallback(callbackLink(u"GOOD"_s, state)));
    // The waiting coroutine may resume through the event loop, so its end is awaited rather than
    // expected at once.
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_FALSE(out->error);
    EXPECT_EQ(out->code, u"GOOD"_s);
    EXPECT_FALSE(service.isWaiting());
    EXPECT_FALSE(service.expectedState());
    // The same link again finds nobody waiting and a finished state: refused, not kept.
    EXPECT_TRUE(service.completeDesktopCallback(callbackLink(u"GOOD"_s, state)));
    EXPECT_FALSE(service.takePendingCallback());
}

// One sign-in waits at a time: starting the second cancels the first, and expectedState() moves on
// to the second's state.
TEST_F(WeChatSignIn, NewerSignInSupersedesTheWaitingOne) {
    auto first = start();
    auto second = start();
    ASSERT_EQ(launcher->opened.size(), 2);
    const QString firstState = stateOf(launcher->opened[0]);
    const QString secondState = stateOf(launcher->opened[1]);
    EXPECT_NE(firstState, secondState);

    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    EXPECT_TRUE(failedWith<WeChatSignInCanceledException>(*first));
    EXPECT_TRUE(service.isWaiting());
    EXPECT_EQ(service.expectedState(), secondState);

    // The superseded sign-in's callback no longer counts.
    service.completeDesktopCallback(callbackLink(u"OLD"_s, firstState));
    QCoreApplication::processEvents();
    EXPECT_FALSE(second->done);

    service.completeDesktopCallback(callbackLink(u"NEW"_s, secondState));
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    EXPECT_EQ(second->code, u"NEW"_s);
}

// A timeout ends the wait and clears expectedState(), but the state can still be matched by a late
// callback. A completed sign-in differs: its link is refused when it comes again.
TEST_F(WeChatSignIn, LateCallbackAfterTimeoutIsKeptForTheNextSignIn) {
    service.setTimeout(30ms);
    auto out = start();
    const QString state = stateOf(launcher->opened.first());
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_TRUE(failedWith<WeChatSignInCanceledException>(*out));
    EXPECT_FALSE(service.isWaiting());
    EXPECT_FALSE(service.expectedState());

    EXPECT_TRUE(service.completeDesktopCallback(callbackLink(u"LATE"_s, state)));
    auto next = start();
    ASSERT_TRUE(next->done);  // no page opened, no wait
    EXPECT_EQ(next->code, u"LATE"_s);
    EXPECT_EQ(launcher->opened.size(), 1);
    // Taking the kept callback uses it up, so one code cannot finish two sign-ins.
    EXPECT_FALSE(service.takePendingCallback());
}

TEST_F(WeChatSignIn, CraftedLinkWhileIdleIsNotKept) {
    // This state has the right form, windows. and 22 allowed characters, but no sign-in issued it.
    // Form alone must not get a callback kept.
    EXPECT_TRUE(service.completeDesktopCallback(callbackLink(u"EVIL"_s, u"windows.AAAAAAAAAAAAAAAAAAAAAA"_s)));
    EXPECT_TRUE(service.completeDesktopCallback(QUrl(u"quillmere://wechat?code=EVIL"_s)));
    EXPECT_FALSE(service.takePendingCallback());
    auto out = start();
    // Had either link been kept, this sign-in would have finished at once with its code, without
    // opening a page.
    EXPECT_FALSE(out->done);
    EXPECT_EQ(launcher->opened.size(), 1);
}

TEST_F(WeChatSignIn, BrowserThatCannotOpenFailsTheSignIn) {
    // Must be set before start(), which already calls the launcher.
    launcher->succeeds = false;
    auto out = start();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    ASSERT_TRUE(failedWith<AppError>(*out));
    try {
        // failedWith() checks only the type, so the exception is thrown once more to read its
        // code.
        std::rethrow_exception(out->error);
    } catch (const AppError &e) {
        EXPECT_EQ(e.code(), AppErrorCode::authWechatFailed);
    }
    EXPECT_FALSE(service.isWaiting());
}

TEST_F(WeChatSignIn, CallbackThatStartsTheNextRunCompletesThePersistedSignIn) {
    auto store = PreferenceStore::inMemory();
    // The store has to be in place before start(), because the state is written to it while the
    // sign-in begins.
    service.setPreferenceStore(store);
    auto out = start();
    const QString state = stateOf(launcher->opened.first());
    EXPECT_EQ(store->getString(WeChatSignInService::pendingStateKey()), state);

    // The next run: a new service on the same store receives the callback before anybody waits.
    WeChatSignInService nextRun(testConfig());
    nextRun.setPreferenceStore(store);
    // A foreign state is neither kept nor allowed to use up the stored one; the matching link
    // below still succeeds.
    EXPECT_TRUE(nextRun.completeDesktopCallback(callbackLink(u"EVIL"_s, u"windows.other"_s)));
    EXPECT_FALSE(nextRun.takePendingCallback());
    EXPECT_TRUE(nextRun.completeDesktopCallback(callbackLink(u"CODE"_s, state)));
    const auto kept = nextRun.takePendingCallback();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->code, u"CODE"_s);
    // The stored state is gone once the callback has been used, so a later run on this store has
    // nothing left to match the same link against.
    EXPECT_FALSE(store->containsKey(WeChatSignInService::pendingStateKey()));
    EXPECT_FALSE(nextRun.takePendingCallback());
}

}  // namespace wechat_sign_in_test
