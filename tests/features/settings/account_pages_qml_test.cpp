/*
 * Drives the account page and the pages it opens as a user would, with clicks and typed keys in a
 * real window, against a PocketBase emulator. The base fixture supplies the controllers, the
 * emulator and a fake clock; this one adds the QML engine and a window with a StackView. Helpers
 * wait for an item to be shown and enabled before acting, and tests wait for the stack to settle
 * between pages, since network replies and transitions finish later. Results are checked on the
 * page, in the account controller and, for deletion, on the emulator.
 */
#include "core/app_theme.h"
#include "features/settings/account_screen_fixture.h"
#include "support/qml_screen_support.h"

#include <QtNetwork/QTcpServer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

// The account page in a window with a StackView, over the emulator; the sign-in and e-mail pages
// are pushed on the same stack, as in the application.
class AccountPagesQml : public AccountScreenFixture {
protected:
    void SetUp() override {
        AccountScreenFixture::SetUp();
        // A failed ASSERT leaves only the function it stands in, so without this check the window
        // would be built over an account that never got ready.
        if (HasFatalFailure()) return;
        AppTheme::instance()->setPalette(settings->palette(), false);
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Settings
QuillmereWindow {
    id: root
    required property SettingsController settings
    required property AccountController account
    width: 900; height: 800
    visible: true
    StackView {
        objectName: "stack"
        anchors.fill: parent
        initialItem: AccountPage { settings: root.settings; account: root.account }
    }
})qml",
                          QUrl(u"qrc:/AccountPagesTest.qml"_s));
        // The window is held as a QQuickWindow; a failed creation gives null here and the assert
        // below prints the QML errors.
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{u"settings"_s, QVariant::fromValue(settings.get())},
                                                   {u"account"_s, QVariant::fromValue(account.get())}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    void TearDown() override {
        // The page's bindings use the account and settings objects that the base TearDown deletes,
        // so the window has to go before them.
        window.reset();
        AccountScreenFixture::TearDown();
    }

    // Visible items only, in the window and in its popups.
    QQuickItem *item(const QString &name, QQuickItem *from = nullptr) {
        QQuickItem *root = from ? from : window->contentItem();
        // Popups live in the overlay, beside the content.
        if (!from && root->parentItem()) root = root->parentItem();
        if (root->objectName() == name && root->isVisible()) return root;
        for (QQuickItem *child : root->childItems()) {
            // A hidden item cuts off its whole branch, so a name on a page that the StackView has
            // hidden under another one is not found.
            if (!child->isVisible()) continue;
            if (QQuickItem *found = item(name, child)) return found;
        }
        return nullptr;
    }
    // A shown dialog or sheet (opening, open or closing) by its key: popups are QObject children of the items that declare them.
    QObject *openPopup(const QString &name, QQuickItem *from = nullptr) {
        QQuickItem *root = from ? from : window->contentItem();
        for (QObject *child : root->children())
            if (child->objectName() == name && child->property("visible").toBool()) return child;
        for (QQuickItem *child : root->childItems())
            if (QObject *found = openPopup(name, child)) return found;
        return nullptr;
    }
    // Waits until the item is shown and enabled. After a timeout it returns the last thing it
    // found, which is null or an item that is still disabled.
    QQuickItem *waitFor(const QString &name) {
        QQuickItem *found = nullptr;
        waitUntil([&] { return (found = item(name)) && found->isEnabled(); });
        return found;
    }
    void click(const QString &name) {
        QQuickItem *target = waitFor(name);
        // On failure this leaves click() only; the calling test runs on to its own next assert.
        ASSERT_TRUE(target) << name.toStdString();
        qml_screen::clickCentre(window.get(), target);
    }
    // Types into the field without clearing it, so the text joins what is already there. The keys
    // go to the window, which passes them to the item with active focus; hence the focus call
    // first.
    void type(const QString &field, const QString &text) {
        QQuickItem *input = waitFor(field);
        ASSERT_TRUE(input) << field.toStdString();
        input->forceActiveFocus();
        qml_screen::typeText(window.get(), text);
    }
    QQuickItem *stack() { return item(u"stack"_s); }
    // The depth changes as soon as a page is pushed or popped, while `busy` stays true until the
    // slide ends. Waiting for both keeps the next click from landing on a page that is still
    // moving.
    bool settledAt(int depth) {
        return waitUntil(
            [&] { return stack()->property("depth").toInt() == depth && !stack()->property("busy").toBool(); });
    }
    // A missing item gives an empty string, so a wait can poll this before the item exists.
    QString textOf(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    void expectNoWarnings() {
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    }

    // Declared first and so destroyed last of these members: it also catches warnings given while
    // the window and the engine go away.
    MessageCatcher messages;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace

TEST_F(AccountPagesQml, RegisterVerifySignOutAndSignInAgainByKeys) {
    EXPECT_EQ(textOf(u"account-guest-name"_s), u"Guest"_s);
    click(u"account-sign-in"_s);
    ASSERT_TRUE(settledAt(2));
    EXPECT_EQ(textOf(u"sync-login-product"_s), u"Tandril List"_s);
    // As first opened, the sign-in page offers e-mail but not WeChat.
    EXPECT_FALSE(item(u"sync-login-wechat"_s));
    click(u"sync-login-email"_s);
    ASSERT_TRUE(settledAt(3));

    click(u"email-auth-register-toggle"_s);
    type(u"email-auth-email"_s, u"cy@example.com"_s);
    // Five characters are too few, so the form shows its error and stays open with the fields
    // filled.
    type(u"email-auth-password"_s, u"short"_s);
    type(u"email-auth-nickname"_s, u"Cy"_s);
    click(u"email-auth-submit"_s);
    ASSERT_TRUE(
        waitUntil([&] { return textOf(u"email-auth-error"_s) == english(AppErrorCode::authPasswordTooShort); }));
    // This joins the "short" still in the field, so the account's password becomes
    // "short-and-long", used for the second sign-in below.
    type(u"email-auth-password"_s, u"-and-long"_s);
    click(u"email-auth-submit"_s);
    // The fixture makes the emulator demand a verified address, so registering leads to the code
    // step and not straight to a session.
    ASSERT_TRUE(waitFor(u"email-auth-code"_s));
    // The fake clock does not move here, so the countdown still stands at its full 60 s however
    // slow the machine is.
    EXPECT_EQ(textOf(u"email-auth-resend"_s), u"Resend code (60s)"_s);
    type(u"email-auth-code"_s, codeFor(u"cy@example.com"_s));
    click(u"email-auth-submit"_s);

    // Both sign-in pages close; the account page shows the new account.
    ASSERT_TRUE(settledAt(1));
    ASSERT_TRUE(account->isSignedIn());
    EXPECT_EQ(textOf(u"account-display-name"_s), u"Cy"_s);
    EXPECT_EQ(textOf(u"account-email-value"_s), u"cy@example.com"_s);

    click(u"account-sign-out"_s);
    ASSERT_TRUE(waitUntil([&] { return item(u"account-guest-name"_s) != nullptr; }));
    EXPECT_FALSE(account->isSignedIn());

    click(u"account-sign-in"_s);
    ASSERT_TRUE(settledAt(2));
    click(u"sync-login-email"_s);
    ASSERT_TRUE(settledAt(3));
    type(u"email-auth-email"_s, u"cy@example.com"_s);
    type(u"email-auth-password"_s, u"short-and-long"_s);
    // Return in the password field must submit just as the button does. The address was verified
    // above, so no code is asked for and the stack goes straight back to depth 1.
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(settledAt(1));
    EXPECT_TRUE(account->isSignedIn());
    EXPECT_EQ(textOf(u"account-display-name"_s), u"Cy"_s);
    expectNoWarnings();
}

// A server out of reach is named as such on the form, not as a refused password.
TEST_F(AccountPagesQml, AServerOutOfReachSaysTheServiceIsUnavailable) {
    QTcpServer closed;
    // With no port named, the system picks a free one. Closing the server again leaves a port
    // where nothing listens, so connecting fails at once; a fixed number might be in use on some
    // machine.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = u"http://127.0.0.1:%1"_s.arg(closed.serverPort());
    closed.close();
    // Replaces the emulator's address from the fixture before the sign-in page is opened.
    account->setBackendConfigProvider(
        [refused](AccountRegion) { return SyncBackendConfig{u"pocketbase"_s, refused, {}, {}, {}}; });
    click(u"account-sign-in"_s);
    ASSERT_TRUE(settledAt(2));
    click(u"sync-login-email"_s);
    ASSERT_TRUE(settledAt(3));
    // No such user is added to the emulator: the attempt has to fail at the connection, before a
    // password could be judged.
    type(u"email-auth-email"_s, u"ada@example.com"_s);
    type(u"email-auth-password"_s, u"password1"_s);
    click(u"email-auth-submit"_s);
    EXPECT_TRUE(waitUntil([&] {
        return textOf(u"email-auth-error"_s) == u"Service is temporarily unavailable. Please try again later."_s;
    })) << textOf(u"email-auth-error"_s).toStdString();
    EXPECT_FALSE(account->isSignedIn());
    expectNoWarnings();
}

TEST_F(AccountPagesQml, DeletionAsksTwiceAndCancelDeletesNothing) {
    addAda();
    signInAda();
    // Cancelling the first dialog, then the second, leaves the account alone.
    click(u"account-delete-button"_s);
    ASSERT_TRUE(waitUntil([&] { return openPopup(u"account-delete-dialog-1"_s); }));
    click(u"account-delete-continue-cancel"_s);
    // Wait until the dialog has fully closed, or the next click could meet the one still fading
    // out.
    ASSERT_TRUE(waitUntil([&] { return !openPopup(u"account-delete-dialog-1"_s); }));
    click(u"account-delete-button"_s);
    click(u"account-delete-continue"_s);
    ASSERT_TRUE(waitUntil([&] { return openPopup(u"account-delete-dialog-2"_s); }));
    // The second dialog names the account about to be deleted.
    EXPECT_TRUE(openPopup(u"account-delete-dialog-2"_s)->property("text").toString().contains(u"ada@example.com"_s));
    click(u"account-delete-confirm-cancel"_s);
    ASSERT_TRUE(waitUntil([&] { return !openPopup(u"account-delete-dialog-2"_s); }));
    // Both sides are checked: still signed in here, and the user still exists on the server.
    EXPECT_TRUE(account->isSignedIn());
    EXPECT_TRUE(emulator.userByEmail(u"ada@example.com"_s));

    // The third round confirms both dialogs, and only then may the user be gone from the emulator.
    click(u"account-delete-button"_s);
    click(u"account-delete-continue"_s);
    click(u"account-delete-confirm"_s);
    ASSERT_TRUE(waitUntil([&] { return item(u"account-guest-name"_s) != nullptr; }));
    EXPECT_EQ(textOf(u"account-snackbar"_s), u"Account deleted"_s);
    EXPECT_FALSE(emulator.userByEmail(u"ada@example.com"_s));
    expectNoWarnings();
}

TEST_F(AccountPagesQml, NicknameDialogAndMoodSheet) {
    addAda();
    signInAda();
    click(u"account-nickname-change"_s);
    QQuickItem *field = waitFor(u"account-nickname-field"_s);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), u"Ada"_s);
    // Too long for a nickname: the dialog has to show the error and stay open for another try.
    type(u"account-nickname-field"_s, QString(30, u'a'));
    click(u"account-nickname-save"_s);
    ASSERT_TRUE(
        waitUntil([&] { return textOf(u"account-nickname-error"_s) == english(AppErrorCode::authNameTooLong); }));
    // type() adds to the text, so the refused name is cleared directly first.
    field->setProperty("text", QString());
    type(u"account-nickname-field"_s, u"Lovelace"_s);
    click(u"account-nickname-save"_s);
    ASSERT_TRUE(waitUntil([&] { return !openPopup(u"account-nickname-dialog"_s); }));
    // The saved name must reach both the controller and the line on the page.
    EXPECT_EQ(account->syncUserNameText(), u"Lovelace"_s);
    EXPECT_EQ(textOf(u"account-nickname-value"_s), u"Lovelace"_s);

    // The mood sheet opens folded for the default avatar; a choice is stored and the sheet stays.
    click(u"account-mood-avatar"_s);
    ASSERT_TRUE(waitUntil([&] {
        QObject *sheet = openPopup(u"mood-avatar-sheet"_s);
        // `visible` is true from the start of the opening; `opened` only once the sheet has come
        // to rest and its buttons can be hit.
        return sheet && sheet->property("opened").toBool();
    }));
    // The gift avatar stays out of sight until "more" unfolds the list.
    EXPECT_FALSE(item(u"mood-avatar-gift"_s));
    click(u"mood-avatar-more"_s);
    click(u"mood-avatar-gift"_s);
    ASSERT_TRUE(waitUntil([&] { return settings->profileAvatarId() == u"gift"_s; }));
    EXPECT_TRUE(item(u"mood-avatar-picker"_s));
    expectNoWarnings();
}

// Saves the sign-in page in both regions, the e-mail page in its code and reset steps, and the
// account page signed in and as a guest, light and dark, in English and Chinese. Runs only when asked:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='AccountPagesQml.Screenshots'
TEST_F(AccountPagesQml, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const auto shoot = [&](const QString &name) { EXPECT_TRUE(qml_screen::shoot(window.get(), dir, name)); };
    // One user serves all four rounds (light and dark, each in English and Chinese), so every
    // round must end in the state it began in.
    const QString id = addAda();
    routes.linkWeChat(id);
    for (const bool dark : {false, true}) {
        settings->setColorSchemeId(dark ? AppColorSchemeId::night : AppColorSchemeId::xilan);
        // The palette is read after the scheme is set, so the theme gets the new colours.
        AppTheme::instance()->setPalette(settings->palette(), false);
        for (const bool chinese : {false, true}) {
            LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                    : AppLocalizations::english());
            // Gives file names such as "account-guest-light-en".
            const QString suffix = u"%1-%2"_s.arg(dark ? u"dark"_s : u"light"_s, chinese ? u"zh"_s : u"en"_s);
            window->resize(900, 800);
            shoot(u"account-guest-"_s + suffix);
            click(u"account-sign-in"_s);
            ASSERT_TRUE(settledAt(2));
            shoot(u"sign-in-international-"_s + suffix);
            // The region chosen here outlasts the sign-in, so the end of the round sets it back to
            // international.
            click(u"sync-login-switch-region"_s);
            shoot(u"sign-in-china-"_s + suffix);
            click(u"sync-login-email"_s);
            ASSERT_TRUE(settledAt(3));
            type(u"email-auth-email"_s, u"ada@example.com"_s);
            click(u"email-auth-reset-toggle"_s);
            click(u"email-auth-submit"_s);
            ASSERT_TRUE(waitFor(u"email-auth-code"_s));
            shoot(u"email-reset-code-"_s + suffix);
            click(u"email-auth-back-to-sign-in"_s);
            // The reset step has just sent a code. Moving 61 s on passes the 60 s resend wait, so
            // the next step can send its own.
            clock->advanceSeconds(61);
            // With the address unverified, even the right password leads to the code step, which
            // is the next picture.
            emulator.setUserField(id, u"verified"_s, false);
            type(u"email-auth-password"_s, u"password1"_s);
            click(u"email-auth-submit"_s);
            ASSERT_TRUE(waitFor(u"email-auth-code"_s));
            window->resize(380, 800);
            shoot(u"email-verify-code-narrow-"_s + suffix);
            // Back to the wide layout before the next clicks and pictures.
            window->resize(900, 800);
            type(u"email-auth-code"_s, codeFor(u"ada@example.com"_s));
            click(u"email-auth-submit"_s);
            ASSERT_TRUE(settledAt(1));
            emulator.setUserField(id, u"verified"_s, true);
            shoot(u"account-signed-in-"_s + suffix);
            window->resize(380, 800);
            shoot(u"account-signed-in-narrow-"_s + suffix);
            window->resize(900, 800);
            click(u"account-mood-avatar"_s);
            shoot(u"account-mood-sheet-"_s + suffix);
            // Escape closes the mood sheet, and settling lets it go, so that the click on sign-out
            // reaches the page and not the sheet.
            QTest::keyClick(window.get(), Qt::Key_Escape);
            qml_screen::settle();
            click(u"account-sign-out"_s);
            ASSERT_TRUE(waitUntil([&] { return !account->isSignedIn(); }));
            account->setAccountRegion(AccountRegion::international);
            // Passes the resend wait again, so the next round can ask for a reset code for the
            // same address.
            clock->advanceSeconds(61);
        }
    }
}
