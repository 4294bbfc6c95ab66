/*
 * Drives the view models behind the sign-in, registration, password reset, account and avatar
 * pages, and checks the texts, flags and signals a page would show. The view models are plain
 * locals that are handed the fixture's account or settings controller, so several of them over one
 * controller share its state. Their actions are coroutines, and runTask drives one to its end
 * before the next expectation reads the outcome. Users, mailed codes and WeChat answers are set up
 * or read on the server side of the fixture, and the resend waits are moved by advancing its
 * clock.
 */
#include "features/settings/account_dialog_view_models.h"
#include "features/settings/account_view_model.h"
#include "features/settings/email_auth_view_model.h"
#include "features/settings/mood_avatar_picker_view_model.h"
#include "features/settings/sync_login_view_model.h"
#include "features/settings/account_screen_fixture.h"

#include <QtTest/QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Gives the shared fixture this suite's name and adds no state of its own. What the tests use
// without declaring it, such as account, emulator, routes, clock and weChat, is inherited.
class AccountViewModels : public AccountScreenFixture {};

// ---- sign-in page ------------------------------------------------------------------------------------------

TEST_F(AccountViewModels, SignInPageFollowsTheRegion) {
    SyncLoginViewModel page;
    page.setAccount(account.get());
    EXPECT_EQ(page.productName(), u"Tandril List"_s);
    EXPECT_EQ(page.switchText(), u"Switch to 溪岚手记"_s);
    EXPECT_FALSE(page.showsWeChatSignIn());
    EXPECT_FALSE(page.showsAppleSignIn() || page.showsGoogleSignIn());

    // The switch writes the region to the account controller, not just to the page, so every view
    // model over the same account follows it.
    page.switchRegion();
    EXPECT_EQ(account->accountRegion(), AccountRegion::china);
    EXPECT_EQ(page.productName(), u"溪岚手记"_s);
    EXPECT_EQ(page.switchText(), u"Switch to Tandril List"_s);
    EXPECT_TRUE(page.showsWeChatSignIn());

    // Without a WeChat application id the China region offers e-mail alone.
    account->setWeChatSignInService(std::make_shared<WeChatSignInService>(WeChatAuthConfig{}));
    // The page was not handed the account again after the service was replaced, so the flag has to
    // be worked out from the controller's current service each time it is read.
    EXPECT_FALSE(page.showsWeChatSignIn());
    account->setWeChatSignInService(weChat);

    // Signed in, the switch changes nothing.
    addAda();
    signInAda();
    // The region is still china from the switch above. A switch that went through would turn it
    // back, and both expectations below would fail.
    page.switchRegion();
    EXPECT_EQ(account->accountRegion(), AccountRegion::china);
    EXPECT_EQ(page.productName(), u"溪岚手记"_s);
}

TEST_F(AccountViewModels, SignInPageWeChatOutcomes) {
    SyncLoginViewModel page;
    page.setAccount(account.get());
    QSignalSpy finished(&page, &SyncLoginViewModel::finished);

    // Outside China the controller refuses: the localised text shows.
    runTask(page.runWeChat());
    EXPECT_EQ(page.errorText(), english(AppErrorCode::authWechatUnavailable));

    // A sign-in that times out is a silent cancellation, and the error line is cleared by the attempt.
    page.switchRegion();
    // The region is china by now, so this attempt gets past the refusal above. No callback is
    // delivered while runTask waits, so a limit of one millisecond simply runs out.
    weChat->setTimeout(std::chrono::milliseconds(1));
    runTask(page.runWeChat());
    EXPECT_EQ(page.errorText(), QString());
    EXPECT_EQ(finished.count(), 0);

    // Its callback arrives afterwards and is kept; the page completes it when it opens, and closes.
    const QString id = addAda();
    // The route ties the code to Ada's id, so redeeming it signs in an existing user, and
    // syncUserId below can show that it was her.
    routes.addWeChatCode(u"late"_s, id);
    // The callback has to carry the state of the attempt that timed out. lastWeChatState still
    // returns it because no newer attempt has been started.
    ASSERT_TRUE(weChat->completeDesktopCallback(
        QUrl(u"quillmere://wechat?wechat_code=late&wechat_state="_s + lastWeChatState())));
    // This is a second page object over the same account. It can complete the sign-in because the
    // late callback is kept outside the page that started the attempt.
    SyncLoginViewModel reopened;
    reopened.setAccount(account.get());
    QSignalSpy reopenedFinished(&reopened, &SyncLoginViewModel::finished);
    runTask(reopened.runConsumeRedirect());
    EXPECT_EQ(reopenedFinished.count(), 1);
    EXPECT_EQ(account->syncUserId(), id);
    // Nothing is kept any more: a later page stays open.
    SyncLoginViewModel later;
    later.setAccount(account.get());
    QSignalSpy laterFinished(&later, &SyncLoginViewModel::finished);
    runTask(later.runConsumeRedirect());
    EXPECT_EQ(laterFinished.count(), 0);
}

TEST_F(AccountViewModels, OneTimeCodeDialogShowsTheErrorsWords) {
    SyncLoginOtpViewModel dialog;
    dialog.setAccount(account.get());
    EXPECT_EQ(dialog.primaryText(), u"Send Email Code"_s);
    dialog.setEmail(u"ada@example.com"_s);
    runTask(dialog.runSubmit());
    // The refusal leaves the dialog on its first step, so it does not go on to ask for a code that
    // was not sent.
    EXPECT_FALSE(dialog.codeSent());
    // The backend's fixed refusal shows in the UI language.
    EXPECT_EQ(dialog.errorText(), u"This sync backend does not support signing in with an email code."_s);
}

// ---- e-mail page -------------------------------------------------------------------------------------------

TEST_F(AccountViewModels, RegistrationChecksThenVerifiesWithTheMailedCode) {
    // One page object goes through the whole registration: refused input, the code step, the
    // resend countdown and the final code. The steps build on each other, because the page keeps
    // its mode and its fields between submits.
    EmailAuthViewModel page;
    page.setAccount(account.get());
    QSignalSpy signedIn(&page, &EmailAuthViewModel::signedIn);
    EXPECT_EQ(page.title(), u"Sign in to Sync Account"_s);
    page.toggleRegister();
    EXPECT_EQ(page.title(), u"Register Sync Account"_s);
    EXPECT_EQ(page.primaryText(), u"Send Code"_s);
    EXPECT_EQ(page.passwordHint(), u"At least 8 characters"_s);
    EXPECT_TRUE(page.showsNickname());
    EXPECT_EQ(page.registerToggleText(), u"Already have an account? Sign in"_s);
    // While registering, the reset link has no text, so the toggle back to signing in is the one
    // that still has words.
    EXPECT_EQ(page.resetToggleText(), QString());

    struct Case {
        const char *what;
        QString email, nickname, password;
        QString error;
    };
    // Each row breaks one rule and keeps the other fields valid, so the expected error can come
    // from that check alone. For example, passwo1 has 7 characters against a minimum of 8, and the
    // nickname is still 33 letters long once the blanks around it are trimmed.
    const Case refusals[] = {
        {"no @", u"ada.example.com"_s, {}, u"password1"_s, english(AppErrorCode::authInvalidEmail)},
        {"7 characters", u"ada@example.com"_s, {}, u"passwo1"_s, english(AppErrorCode::authPasswordTooShort)},
        {"33-character nickname", u"ada@example.com"_s, u" "_s + QString(33, u'a') + u" "_s, u"password1"_s,
         english(AppErrorCode::authNameTooLong)},
    };
    // The rows share one page, so the loop also shows that a refusal keeps it on the first step
    // and ready for the next submit.
    for (const Case &k : refusals) {
        SCOPED_TRACE(k.what);
        page.setEmail(k.email);
        page.setNickname(k.nickname);
        page.setPassword(k.password);
        runTask(page.runSubmit());
        EXPECT_EQ(page.errorText(), k.error);
        EXPECT_FALSE(page.codeStep());
    }

    // 32 characters after trimming is fine.
    const QString nickname = QString(32, u'n');
    page.setNickname(u"  "_s + nickname);
    page.setPassword(u"password1"_s);
    runTask(page.runSubmit());
    ASSERT_TRUE(page.codeStep()) << page.errorText().toStdString();
    EXPECT_EQ(page.errorText(), QString());
    EXPECT_EQ(page.title(), u"Verify Email"_s);
    EXPECT_EQ(page.primaryText(), u"Verify and Sign In"_s);
    EXPECT_EQ(page.codeSentText(), u"A code was sent to ada@example.com. Check your inbox and spam folder."_s);
    // Neither password form shows here, because the password was taken with the first submit. A
    // reset differs: its new password is typed next to the code.
    EXPECT_FALSE(page.showsPassword());
    EXPECT_FALSE(page.showsNewPasswords());
    EXPECT_EQ(page.registerToggleText() + page.resetToggleText(), QString());

    // The resend button counts down from 60 once a second and comes back at 0.
    EXPECT_EQ(page.resendText(), u"Resend code (60s)"_s);
    EXPECT_FALSE(page.resendEnabled());
    EXPECT_TRUE(page.cooldown().isTicking());
    QSignalSpy ticks(&page, &EmailAuthViewModel::cooldownChanged);
    // After 1.5 seconds, 58.5 of the 60 are left and the button shows 59, so a second that has
    // begun still counts in full.
    clock->advanceMicros(1'500'000);
    page.cooldown().tick();
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_EQ(page.resendText(), u"Resend code (59s)"_s);
    // Now 60.5 seconds have passed in all. A single tick takes the text from 59 to the end, so the
    // rest is worked out from the clock and not by taking one off per tick. At 0 the ticking stops
    // by itself.
    clock->advanceSeconds(59);
    page.cooldown().tick();
    EXPECT_EQ(page.resendText(), u"Resend code"_s);
    EXPECT_TRUE(page.resendEnabled());
    EXPECT_FALSE(page.cooldown().isTicking());

    // A fresh code replaces the first; surrounding blanks are trimmed.
    runTask(page.runResend());
    EXPECT_EQ(page.resendText(), u"Resend code (60s)"_s);
    // The code has to be looked up after the resend, since one read before it would be the
    // replaced code.
    page.setOtpCode(u" "_s + codeFor(u"ada@example.com"_s) + u" "_s);
    runTask(page.runSubmit());
    EXPECT_EQ(signedIn.count(), 1) << page.errorText().toStdString();
    EXPECT_TRUE(account->isSignedIn());
    // The account holds the 32 letters without the leading blanks, so the trimmed nickname is what
    // was sent.
    EXPECT_EQ(account->syncUserName(), nickname);
}

TEST_F(AccountViewModels, RegistrationWithoutNicknameSendsNoName) {
    EmailAuthViewModel page;
    page.setAccount(account.get());
    page.toggleRegister();
    page.setEmail(u"bo@example.com"_s);
    page.setPassword(u"password1"_s);
    runTask(page.runSubmit());
    ASSERT_TRUE(page.codeStep()) << page.errorText().toStdString();
    // The server has the user as soon as the page reaches the code step, so the record can be
    // checked without finishing the verification.
    const auto user = emulator.userByEmail(u"bo@example.com"_s);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->value(u"name"_s).toString(), QString());
}

TEST_F(AccountViewModels, SignInSendsAnyPasswordAndVerifiesAnUnverifiedAddress) {
    addAda(/*verified=*/false);
    EmailAuthViewModel page;
    page.setAccount(account.get());
    QSignalSpy signedIn(&page, &EmailAuthViewModel::signedIn);
    page.setEmail(u"ada@example.com"_s);
    // A short password is the server's business at sign-in.
    page.setPassword(u"short"_s);
    runTask(page.runSubmit());
    EXPECT_EQ(page.errorText(), english(AppErrorCode::authBadCredentials));
    // Empty is not treated like short: it gets an error of its own instead of the one for bad
    // credentials.
    page.setPassword(QString());
    runTask(page.runSubmit());
    EXPECT_EQ(page.errorText(), english(AppErrorCode::authPasswordRequired));

    // With an unverified address the right password does not sign in yet. It takes the page to the
    // same code step that a registration goes through.
    page.setPassword(u"password1"_s);
    runTask(page.runSubmit());
    ASSERT_TRUE(page.codeStep()) << page.errorText().toStdString();
    EXPECT_EQ(page.title(), u"Verify Email"_s);
    EXPECT_FALSE(account->isSignedIn());
    // The wrong code must really be wrong: should the mailed code happen to be 000000, 111111 is
    // sent instead.
    page.setOtpCode(u"000000"_s == codeFor(u"ada@example.com"_s) ? u"111111"_s : u"000000"_s);
    runTask(page.runSubmit());
    // The server's own words for a wrong code.
    EXPECT_EQ(page.errorText(), u"Invalid or expired OTP."_s);
    EXPECT_TRUE(page.codeStep());
    // One wrong attempt does not use up the code, so the right one is still accepted afterwards.
    page.setOtpCode(codeFor(u"ada@example.com"_s));
    runTask(page.runSubmit());
    EXPECT_EQ(signedIn.count(), 1) << page.errorText().toStdString();
    EXPECT_TRUE(account->isSignedIn());
}

// The server takes five attempts at one code; the sixth, even with the right code, is refused
// with 429, and the page says so in its own words.
TEST_F(AccountViewModels, TheSixthAttemptAtOneCodeMeetsTheServersLimit) {
    addAda(/*verified=*/false);
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "verify");
        // Each round gets a new page. The clock is not advanced between the rounds, and on one
        // page a second request within the minute has to wait, as the reset test below shows.
        EmailAuthViewModel page;
        page.setAccount(account.get());
        page.setEmail(u"ada@example.com"_s);
        if (reset)
            page.toggleReset();
        else
            page.setPassword(u"password1"_s);
        runTask(page.runSubmit());
        ASSERT_TRUE(page.codeStep()) << page.errorText().toStdString();
        // A reset checks the new password and its confirmation on the page first. Without them the
        // submits would end there and would not count as attempts at the code.
        if (reset) {
            page.setPassword(u"newpass12"_s);
            page.setPasswordConfirm(u"newpass12"_s);
        }
        const QString right = codeFor(u"ada@example.com"_s);
        page.setOtpCode(right == u"000000"_s ? u"111111"_s : u"000000"_s);
        for (int attempt = 1; attempt <= 5; ++attempt) {
            runTask(page.runSubmit());
            EXPECT_EQ(page.errorText(), u"Invalid or expired OTP."_s) << attempt;
        }
        // The right code was read before the loop and no other has been requested since, so only
        // the number of attempts can be the reason for this refusal.
        page.setOtpCode(right);
        runTask(page.runSubmit());
        // The first expectation ties the text to its error code, the second pins the English
        // wording itself.
        EXPECT_EQ(page.errorText(), english(AppErrorCode::authOtpTooFrequent));
        EXPECT_EQ(page.errorText(), u"Too many code requests. Please try again later."_s);
        EXPECT_TRUE(page.codeStep());
        EXPECT_FALSE(account->isSignedIn());
    }
}

TEST_F(AccountViewModels, ResetFlowKeepsWhatBackToSignInKeeps) {
    const QString id = addAda();
    EmailAuthViewModel page;
    page.setAccount(account.get());
    QSignalSpy signedIn(&page, &EmailAuthViewModel::signedIn);
    page.setEmail(u"ada@example.com"_s);
    // This password is typed so that the next step has something to drop: entering reset mode
    // empties the field.
    page.setPassword(u"typed"_s);
    EXPECT_EQ(page.resetToggleText(), u"Forgot password?"_s);
    page.toggleReset();
    EXPECT_TRUE(page.resetMode());
    EXPECT_EQ(page.password(), QString());
    EXPECT_EQ(page.title(), u"Reset Password"_s);
    EXPECT_EQ(page.resetToggleText(), u"Back to sign in"_s);
    EXPECT_EQ(page.registerToggleText(), QString());
    EXPECT_FALSE(page.showsPassword());

    // In reset mode the first submit needs the e-mail alone. The password is empty at this point
    // and the code is requested all the same.
    runTask(page.runSubmit());
    ASSERT_TRUE(page.codeStep()) << page.errorText().toStdString();
    EXPECT_EQ(page.title(), u"Reset Password"_s);
    EXPECT_EQ(page.primaryText(), u"Reset and Sign In"_s);
    EXPECT_TRUE(page.showsNewPasswords());
    EXPECT_TRUE(page.showsBackToSignIn());

    // The page's checks before the server: code, length, match.
    struct Case {
        const char *what;
        QString code, password, confirm;
        AppErrorCode error;
    };
    const QString code = codeFor(u"ada@example.com"_s);
    // A code made of blanks counts as missing. The other rows carry the right code, so only the
    // passwords can cause the refusal: newpas1 has 7 characters, and newpass12 and newpass13
    // differ in the last one.
    const Case refusals[] = {
        {"no code", u"  "_s, u"newpass12"_s, u"newpass12"_s, AppErrorCode::authOtpRequired},
        {"7 characters", code, u"newpas1"_s, u"newpas1"_s, AppErrorCode::authPasswordTooShort},
        {"mismatch", code, u"newpass12"_s, u"newpass13"_s, AppErrorCode::authPasswordMismatch},
    };
    for (const Case &k : refusals) {
        SCOPED_TRACE(k.what);
        page.setOtpCode(k.code);
        page.setPassword(k.password);
        page.setPasswordConfirm(k.confirm);
        runTask(page.runSubmit());
        EXPECT_EQ(page.errorText(), english(k.error));
        EXPECT_TRUE(page.codeStep());
    }

    // "Back to sign in" keeps the e-mail and the typed new password, clears the code and its confirmation.
    page.setOtpCode(code);
    page.goLogin();
    EXPECT_FALSE(page.resetMode() || page.codeStep() || page.registerMode());
    EXPECT_EQ(page.email(), u"ada@example.com"_s);
    // This is the password of the last refused row. Its confirmation, newpass13, is the one that
    // gets cleared.
    EXPECT_EQ(page.password(), u"newpass12"_s);
    EXPECT_EQ(page.otpCode(), QString());
    EXPECT_EQ(page.passwordConfirm(), QString());
    // The id of the reset's code request goes as well, so the sign-in form is no longer tied to
    // the reset that was left.
    EXPECT_EQ(page.pendingOtpId(), QString());
    EXPECT_EQ(page.errorText(), QString());

    // A second request within the minute waits, in sign-in mode too.
    emulator.setUserField(id, u"verified"_s, false);
    // Ada is unverified for now, so signing in with the right password needs a mailed code and
    // runs into the wait. The reset asked for its code 18 seconds ago, and 60 - 18 = 42 are left.
    clock->advanceSeconds(18);
    page.setPassword(u"password1"_s);
    runTask(page.runSubmit());
    EXPECT_EQ(page.errorText(), u"Please wait 42s before requesting another code."_s);
    EXPECT_FALSE(page.codeStep());
    emulator.setUserField(id, u"verified"_s, true);

    // After the minute the reset goes through and signs in with the new password.
    clock->advanceSeconds(42);
    page.toggleReset();
    runTask(page.runSubmit());
    ASSERT_TRUE(page.codeStep()) << page.errorText().toStdString();
    // The second request mailed its own code, so it is looked up again instead of using the one
    // read above.
    page.setOtpCode(codeFor(u"ada@example.com"_s));
    page.setPassword(u"newpass12"_s);
    page.setPasswordConfirm(u"newpass12"_s);
    runTask(page.runSubmit());
    EXPECT_EQ(signedIn.count(), 1) << page.errorText().toStdString();
    EXPECT_EQ(account->syncUserId(), id);
}

TEST_F(AccountViewModels, BusyFlagLocksThePageAndNamesTheStep) {
    EmailAuthViewModel page;
    page.setAccount(account.get());
    // The flag is raised on the controller with no task of this page running. The page is busy
    // whenever the account is, whoever began the sign-in.
    account->setSyncAuthenticating(true);
    EXPECT_TRUE(page.busy());
    EXPECT_EQ(page.primaryText(), u"Signing in…"_s);
    page.toggleRegister();
    EXPECT_FALSE(page.registerMode());
    // The toggle is ignored while busy, so the flag has to come down before the mode can change.
    // It is then raised again to read the text for registering.
    account->setSyncAuthenticating(false);
    page.toggleRegister();
    account->setSyncAuthenticating(true);
    EXPECT_EQ(page.primaryText(), u"Sending…"_s);
    account->setSyncAuthenticating(false);
}

// ---- account page ------------------------------------------------------------------------------------------

TEST_F(AccountViewModels, AccountNameFallsBackToEmailThenSyncedUser) {
    AccountViewModel accountPage;
    accountPage.setAccount(account.get());
    EXPECT_FALSE(accountPage.signedIn());
    EXPECT_EQ(accountPage.displayName(), u"Guest"_s);
    EXPECT_EQ(accountPage.accountIdText(), u"Currently using locally as a guest"_s);

    const QString id = addAda();
    // The page was bound before this sign-in and is not handed the account again, so it has to
    // follow the controller by itself.
    signInAda();
    // name and email are what the server holds, the other three what the page must make of them.
    // They fall back differently: the display name goes from nickname to e-mail to a fixed text,
    // the nickname row says "Not set" once the name is blank, and the label goes from the e-mail
    // to the user id.
    struct Case {
        const char *what;
        QString name, email;
        QString displayName, nickname, label;
    };
    const Case cases[] = {
        {"nickname", u" Ada "_s, u"ada@example.com"_s, u"Ada"_s, u"Ada"_s, u"ada@example.com"_s},
        {"e-mail", u"  "_s, u"ada@example.com"_s, u"ada@example.com"_s, u"Not set"_s, u"ada@example.com"_s},
        {"neither", {}, {}, u"Synced user"_s, u"Not set"_s, id},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        emulator.setUserField(id, u"name"_s, k.name);
        emulator.setUserField(id, u"email"_s, k.email);
        // The fields were changed on the server only, so the account shows the old values until
        // this refresh fetches them.
        runTask(account->refreshSyncStatus());
        EXPECT_TRUE(accountPage.signedIn());
        EXPECT_EQ(accountPage.displayName(), k.displayName);
        EXPECT_EQ(accountPage.nicknameValue(), k.nickname);
        EXPECT_EQ(accountPage.accountLabel(), k.label);
        // The question before deleting names the account by its label, so a user without an
        // address sees the id there.
        EXPECT_TRUE(accountPage.deleteConfirmText().contains(k.label));
    }
    EXPECT_EQ(accountPage.accountIdText(), u"Account ID: "_s + id);
    // The last row left the user without an address, so the e-mail row shows its unbound text.
    EXPECT_FALSE(accountPage.hasOwnEmail());
    EXPECT_EQ(accountPage.emailValue(), u"Sign-in email: not bound"_s);
}

TEST_F(AccountViewModels, NicknameDialogRefusesOver32AndClearsWithEmpty) {
    addAda();
    signInAda();
    AccountNicknameViewModel dialog;
    dialog.setAccount(account.get());
    EXPECT_EQ(dialog.name(), u"Ada"_s);
    QSignalSpy saved(&dialog, &AccountNicknameViewModel::saved);

    // One character over the limit of 32. The refusal must leave three things as they were: no
    // saved signal, the dialog still holding an error, and the old name on the account.
    dialog.setName(QString(33, u'x'));
    runTask(dialog.runSave());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(dialog.errorText(), english(AppErrorCode::authNameTooLong));
    EXPECT_EQ(account->syncUserName(), u"Ada"_s);

    // Blanks are trimmed to nothing, and an empty name is no error. Saving it removes the
    // nickname, so the display name falls back to the e-mail.
    dialog.setName(u"   "_s);
    runTask(dialog.runSave());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(account->syncUserNameText(), QString());
    AccountViewModel accountPage;
    accountPage.setAccount(account.get());
    EXPECT_EQ(accountPage.displayName(), u"ada@example.com"_s);
}

TEST_F(AccountViewModels, BindEmailRefusesPrivateRelayThenBindsWithTheCode) {
    // A WeChat-only account has no address of its own.
    account->setAccountRegion(AccountRegion::china);
    routes.addWeChatCode(u"wx"_s);
    bool done = false;
    // The sign-in has to stay open while the test delivers the callback, so it is not put through
    // runTask, which would wait for its end. The lambda is a named local because the running
    // coroutine reaches done and the fixture through it, so it must live until the sign-in
    // finishes.
    auto signIn = [&]() -> QCoro::Task<> {
        co_await account->signInWithWeChat();
        done = true;
    };
    auto task = signIn();
    // The call above has already started the attempt, so lastWeChatState returns the state that
    // this callback has to match.
    weChat->completeDesktopCallback(QUrl(u"quillmere://wechat?wechat_code=wx&wechat_state="_s + lastWeChatState()));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    AccountViewModel accountPage;
    accountPage.setAccount(account.get());
    EXPECT_FALSE(accountPage.hasOwnEmail());
    EXPECT_TRUE(accountPage.showsWeChat());
    EXPECT_TRUE(accountPage.weChatConnected());
    // Not unlinkable without an address: no "Disconnect".
    EXPECT_FALSE(accountPage.canUnlinkWeChat());

    AccountBindEmailViewModel dialog;
    dialog.setAccount(account.get());
    QSignalSpy bound(&dialog, &AccountBindEmailViewModel::bound);
    EXPECT_EQ(dialog.title(), u"Bind Email"_s);
    dialog.setEmail(u"x1y2@privaterelay.appleid.com"_s);
    runTask(dialog.runSubmit());
    EXPECT_EQ(dialog.errorText(), english(AppErrorCode::authHiddenEmail));
    EXPECT_FALSE(dialog.codeSent());

    // The refused relay address started no wait: this one gets its code at once, although the
    // clock has not moved.
    dialog.setEmail(u"wei@example.com"_s);
    runTask(dialog.runSubmit());
    ASSERT_TRUE(dialog.codeSent()) << dialog.errorText().toStdString();
    EXPECT_EQ(dialog.title(), u"Verify and Set Password"_s);
    EXPECT_EQ(dialog.primaryText(), u"Complete Binding"_s);
    EXPECT_EQ(dialog.resendText(), u"Resend code (60s)"_s);
    // No time has passed since the first code, so all 60 seconds are still to wait. The refused
    // request leaves that code valid for the step below.
    runTask(dialog.runSend());
    EXPECT_EQ(dialog.errorText(), u"Please wait 60s before requesting another code."_s);

    dialog.setOtpCode(codeFor(u"wei@example.com"_s));
    dialog.setPassword(u"password1"_s);
    dialog.setPasswordConfirm(u"password1"_s);
    // The same submit first sent the code and now completes the binding; codeSent decides which of
    // the two it does.
    runTask(dialog.runSubmit());
    EXPECT_EQ(bound.count(), 1) << dialog.errorText().toStdString();
    // This page was opened before the binding and picks up the address through the shared account.
    // With an address bound, WeChat is no longer the only way in, so it may be disconnected.
    EXPECT_TRUE(accountPage.hasOwnEmail());
    EXPECT_EQ(accountPage.emailValue(), u"wei@example.com"_s);
    EXPECT_TRUE(accountPage.canUnlinkWeChat());

    // Disconnecting: the row follows what the server answers.
    runTask(accountPage.runUnlinkWeChat());
    EXPECT_FALSE(accountPage.weChatConnected());
    EXPECT_EQ(accountPage.weChatValue(), u"WeChat: not connected"_s);
}

TEST_F(AccountViewModels, SignOutWaitsForFullSyncAndDeletionTurnsThePageIntoGuest) {
    addAda();
    signInAda();
    AccountViewModel accountPage;
    accountPage.setAccount(account.get());
    QSignalSpy snacks(&accountPage, &AccountViewModel::snackBarRequested);

    account->setFullSyncing(true);
    // During a full sync the request leaves the account signed in. Lowering the flag does not sign
    // out afterwards either, since the deletion below still finds a signed-in account.
    runTask(accountPage.runSignOut());
    EXPECT_TRUE(accountPage.signedIn());
    account->setFullSyncing(false);

    runTask(accountPage.runDeleteAccount());
    ASSERT_EQ(snacks.count(), 1);
    // takeFirst also empties the spy, so the count of 1 further down belongs to the second
    // deletion alone.
    EXPECT_EQ(snacks.takeFirst().at(0).toString(), u"Account deleted"_s);
    EXPECT_FALSE(accountPage.signedIn());
    EXPECT_EQ(accountPage.displayName(), u"Guest"_s);
    EXPECT_FALSE(emulator.userByEmail(u"ada@example.com"_s));

    // Signed out, the controller refuses and the page says so.
    runTask(accountPage.runDeleteAccount());
    ASSERT_EQ(snacks.count(), 1);
    EXPECT_EQ(snacks.takeFirst().at(0).toString(), english(AppErrorCode::notLoggedIn));
}

// ---- mood avatar picker --------------------------------------------------------------------------------------

TEST_F(AccountViewModels, MoodPickerOpensExpandedForTheLastTwenty) {
    struct Case {
        QString stored;
        bool expanded;
    };
    // The picker opens unfolded when the stored avatar is one of the twenty that the fold would
    // hide, so the marked chip is in sight from the start.
    const Case cases[] = {{u"wind"_s, true}, {u"moon"_s, false}, {u"leaf"_s, true}, {u"brand"_s, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.stored.toStdString());
        settings->setProfileAvatarId(k.stored);
        // Each row needs a new picker, because the stored id decides the fold when the picker
        // opens.
        MoodAvatarPickerViewModel picker;
        picker.setSettings(settings.get());
        EXPECT_EQ(picker.expanded(), k.expanded);
        // Folded, the two lists hold 5 chips together; unfolded, they hold 5 + 20 = 25.
        EXPECT_EQ(picker.leadingIds().size() + picker.moreIds().size(), k.expanded ? 25 : 5);
        EXPECT_EQ(picker.selectedId(), k.stored);
    }
    // An id the picker does not know has no hidden chip to bring into view, so the picker stays
    // folded.
    EXPECT_FALSE(MoodAvatarPickerViewModel::opensExpanded(u"unknown"_s));
}

TEST_F(AccountViewModels, MoodPickerStoresAChoiceAndKeepsItsFold) {
    settings->setProfileAvatarId(u"sun"_s);
    MoodAvatarPickerViewModel picker;
    picker.setSettings(settings.get());
    // The picker opens folded for sun, so one toggle unfolds it and brings in the other twenty.
    picker.toggleExpanded();
    ASSERT_EQ(picker.moreIds().size(), 20);
    // The spy is attached after sun was stored, so it counts the choices made through the picker
    // and nothing from the setup.
    QSignalSpy notified(settings.get(), &SettingsController::changed);
    picker.choose(u"gift"_s);
    EXPECT_EQ(settings->profileAvatarId(), u"gift"_s);
    EXPECT_EQ(picker.selectedId(), u"gift"_s);
    // The choice is in the preference store right away, not only in the controller's memory.
    EXPECT_EQ(store->getString(u"settings.profileAvatarId"_s), u"gift"_s);
    EXPECT_EQ(notified.count(), 1);
    // The same chip again stores nothing; collapsing hides the marked chip and keeps the choice.
    picker.choose(u"gift"_s);
    EXPECT_EQ(notified.count(), 1);
    // An opening picker would unfold for gift, but an open one obeys the toggle and lets the
    // marked chip disappear.
    picker.toggleExpanded();
    EXPECT_FALSE(picker.moreIds().contains(u"gift"_s));
    EXPECT_FALSE(picker.leadingIds().contains(u"gift"_s));
    EXPECT_EQ(settings->profileAvatarId(), u"gift"_s);
}

}  // namespace
