/*
 * Runs the mailbox page and the entry button as real QML windows, finds items by object name,
 * clicks them and checks what is shown and what the mailbox then holds. SetUp stores three mails,
 * one of them unread, and loads them into the controller; loadPage or loadEntry then compiles a
 * small window around the item, hands it the controllers and waits until it is exposed. Clicks
 * start work that finishes later, so tests poll with waitUntil before they read a result. Tests
 * end by checking that no messages were caught along the way. Theme and language are shared by the
 * process and set again for each test.
 */
#include "application/state/mailbox_controller.h"
#include "application/state/settings_controller.h"
#include "core/app_theme.h"
#include "core/clock.h"
#include "data/local/mail_local_store.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace {
// Markup that a rich-text label would render, with images it would try to load. Shown as plain
// text, each tag has to appear as characters.
const QString kHtmlTitle = QStringLiteral("<b>Big</b> news <img src=\"https://example.com/x.png\">");
const QString kHtmlBody =
    QStringLiteral("<h1>Hello</h1><img src=x onerror=alert(1)> <a href=\"https://e.com\">link</a>");

class MailboxPageQml : public ::testing::Test {
protected:
    void SetUp() override {
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        // The real clock is used because the mailbox controller below is built without a fake one,
        // so mail ages are set relative to now.
        const Instant now = Clock::system()->nowUtc().toLocal();
        QList<MailMessage> mails;
        MailMessage html;
        html.id = QStringLiteral("html");
        // This mail has no readAt, which makes it the only unread one; the entry button's counts
        // and the mark-all action depend on that.
        html.createdAt = now.addSeconds(-60);
        html.title = kHtmlTitle;
        html.body = kHtmlBody;
        mails.append(html);
        MailMessage signedIn;
        signedIn.id = QStringLiteral("signin");
        signedIn.category = MailCategory::account;
        // 26 hours is longer than any calendar day, even one of 25 hours when clocks go back, so
        // this mail never falls on today.
        signedIn.createdAt = now.addSeconds(-26 * 3600);
        signedIn.mailTemplate = SystemMailTemplate::accountSignedIn;
        signedIn.params.insert(QStringLiteral("account"), QStringLiteral("reader@example.com"));
        signedIn.readAt = now;
        mails.append(signedIn);
        MailMessage old;
        old.id = QStringLiteral("old");
        old.category = MailCategory::tobbin;
        // A fixed date in a past year gives the list a mail whose time label needs the year.
        old.createdAt = Instant::fromLocalFields(2023, 6, 1, 10);
        old.title = QStringLiteral("Your supervisor finished a long run of tasks overnight and left a report");
        old.body = QStringLiteral(
            "Three todos are done, one needs your answer. Open the report to read what changed "
            "and to turn the follow-up steps into subtasks.");
        old.readAt = now;
        mails.append(old);
        // The mails go in through the store and come out through the controller's own load, so the
        // save has to come first.
        runTask(MailLocalStore(preferences).save(MailboxController::kGuestOwnerId, MailboxData().receiveAll(mails)));
        runTask(mailbox.load());
        // Has to be set before a window is compiled, or the Quillmere modules would not be found
        // among the resources.
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override {
        // The window goes first, so its bindings are gone before the language changes and cannot
        // run again in Chinese.
        window.reset();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // Returns null when the QML does not compile or create, with the failure already recorded, so
    // callers assert on the result before they look up items.
    QQuickWindow *loadPage(int width = 720, int height = 640) {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Types
import Quillmere.Mail
ApplicationWindow {
    id: root
    required property MailboxController mailbox
    required property SettingsController settings
    width: %1; height: %2
    visible: true
    MailboxPage { anchors.fill: parent; mailbox: root.mailbox; settings: root.settings }
})qml")
                              .arg(width)
                              .arg(height)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/MailboxPageTest.qml")));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        // The root's required properties have to be given at creation; set afterwards they would
        // come too late and creation would fail. The new window is made before reset deletes the
        // old one, so both exist for a moment, and items found in the old one must not be used
        // after this.
        window.reset(
            component.createWithInitialProperties({{QStringLiteral("mailbox"), QVariant::fromValue(&mailbox)},
                                                   {QStringLiteral("settings"), QVariant::fromValue(&settings)}}));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        auto *w = qobject_cast<QQuickWindow *>(window.get());
        // A window that is not exposed yet draws nothing, so clicks and screenshots wait for this.
        if (w) waitUntil([&] { return w->isExposed(); });
        return w;
    }
    // The entry button alone, on the palette's sheet colour.
    QQuickWindow *loadEntry() {
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Mail
ApplicationWindow {
    id: root
    required property MailboxController mailbox
    width: 120; height: 80
    visible: true
    color: AppTheme.sheetBackground
    MailboxEntryButton { anchors.centerIn: parent; mailbox: root.mailbox }
})qml",
                          QUrl(QStringLiteral("qrc:/MailboxEntryTest.qml")));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        window.reset(
            component.createWithInitialProperties({{QStringLiteral("mailbox"), QVariant::fromValue(&mailbox)}}));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        auto *w = qobject_cast<QQuickWindow *>(window.get());
        if (w) waitUntil([&] { return w->isExposed(); });
        return w;
    }
    QQuickWindow *quickWindow() const { return qobject_cast<QQuickWindow *>(window.get()); }
    // Searches from the window's root item unless given a narrower start. The tiles' inner labels
    // need that start, because their names do not say which mail they belong to. The root also
    // holds the overlay, so labels inside an open popup are found too. A window must be loaded
    // first.
    QQuickItem *item(const QString &name, QQuickItem *from = nullptr) const {
        return qml_screen::findItem(from ? from : quickWindow()->contentItem(), name);
    }
    void click(QQuickItem *target) { qml_screen::click(quickWindow(), target); }
    // Searches QObject children rather than the item tree, so it can find a popup, which is not
    // itself a QQuickItem.
    QObject *detailSheet() const { return window->findChild<QObject *>(QStringLiteral("mailbox-detail-sheet")); }

    // Declared first, so it is in place before the engine and window exist and is still there
    // while they are destroyed.
    MessageCatcher messages;
    std::shared_ptr<PreferenceStore> preferences = PreferenceStore::inMemory();
    MailboxController mailbox{preferences};
    SettingsController settings{preferences};
    QQmlEngine engine;
    // Declared last, so it is destroyed before the engine that made it and the controllers its
    // bindings read.
    std::unique_ptr<QObject> window;
};

// Texts a pane sets as text of a plain-text label keep their tags as characters.
void expectPlainText(QQuickItem *label, const QString &text) {
    // A failed assertion leaves only this helper; the calling test records the failure and goes
    // on.
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), text);
    EXPECT_EQ(label->property("textFormat").toInt(), Qt::PlainText);
}
}  // namespace

TEST_F(MailboxPageQml, ServerHtmlIsShownAsPlainTextInTheListAndTheSheet) {
    ASSERT_TRUE(loadPage());
    QQuickItem *tile = item(QStringLiteral("mailbox-tile-html"));
    ASSERT_TRUE(tile);
    expectPlainText(item(QStringLiteral("mailbox-tile-title"), tile), kHtmlTitle);
    expectPlainText(item(QStringLiteral("mailbox-tile-body"), tile), kHtmlBody);

    click(tile);
    // The click first marks the mail read and then opens the sheet, so its labels are checked only
    // once it reports being opened.
    ASSERT_TRUE(waitUntil([&] { return detailSheet()->property("opened").toBool(); }));
    expectPlainText(item(QStringLiteral("mailbox-detail-title")), kHtmlTitle);
    // The sheet shows the trimmed body. This one has no outer blanks, so the full markup is
    // expected.
    expectPlainText(item(QStringLiteral("mailbox-detail-body")), kHtmlBody.trimmed());
    EXPECT_TRUE(mailbox.data().byId(QStringLiteral("html"))->isRead());

    // The sheet's delete closes it and deletes without asking.
    click(item(QStringLiteral("mailbox-detail-delete")));
    ASSERT_TRUE(waitUntil([&] { return !mailbox.data().byId(QStringLiteral("html")); }));
    // The sheet may still be closing when the mail is already gone, so this waits separately.
    EXPECT_TRUE(waitUntil([&] { return !detailSheet()->property("visible").toBool(); }));
    EXPECT_EQ(item(QStringLiteral("mailbox-snack-bar"))->property("text").toString(), QStringLiteral("Deleted (1)"));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(MailboxPageQml, SelectionModeFromTheTopBar) {
    ASSERT_TRUE(loadPage());
    EXPECT_TRUE(item(QStringLiteral("mailbox-mark-all-read"))->isVisible());
    click(item(QStringLiteral("mailbox-select-mode")));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("mailbox-select-all"))->isVisible(); }));
    // Entering from the top bar picks nothing, so the count starts at zero and deleting stays
    // disabled until something is selected.
    EXPECT_EQ(item(QStringLiteral("mailbox-title"))->property("text").toString(), QStringLiteral("Selected (0)"));
    EXPECT_FALSE(item(QStringLiteral("mailbox-delete-selected"))->isEnabled());
    // Select all sits where the selection button was: a second click there within the double-click
    // time is a double click, which the button takes as no click. A user's next click comes later.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    click(item(QStringLiteral("mailbox-select-all")));
    EXPECT_EQ(item(QStringLiteral("mailbox-title"))->property("text").toString(), QStringLiteral("Selected (3)"));
    // The title only proves the count; this checks that a tile's own box follows the selection.
    EXPECT_TRUE(item(QStringLiteral("mailbox-select-old"))->property("checked").toBool());
    click(item(QStringLiteral("mailbox-exit-selection")));
    EXPECT_EQ(item(QStringLiteral("mailbox-title"))->property("text").toString(), QStringLiteral("Inbox"));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(MailboxPageQml, EntryButtonBadgeAndLabelFollowTheUnreadCount) {
    ASSERT_TRUE(loadEntry());
    QQuickItem *button = item(QStringLiteral("home-mailbox-entry"));
    QQuickItem *badge = item(QStringLiteral("home-mailbox-badge"));
    ASSERT_TRUE(button && badge);
    QObject *accessible = nullptr;
    // The attached object that carries the accessible name is a child of the button. Its class is
    // private to Qt Quick, so it is recognised by class name.
    for (QObject *child : button->children()) {
        if (child->inherits("QQuickAccessibleAttached")) accessible = child;
    }
    ASSERT_TRUE(accessible);
    // Reads the property on each call, so the same lambda sees the label after every change.
    const auto label = [&] { return accessible->property("name").toString(); };
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(label(), QStringLiteral("System mail, 1 unread"));
    QList<SystemMailDraft> drafts;
    for (int i = 0; i < 99; ++i) drafts.append({SystemMailTemplate::accountSignedIn, {}, QStringLiteral("a%1").arg(i)});
    runTask(mailbox.receiveAll(drafts));  // 100 unread with the one in the fixture
    // Takes the first item found below the badge, so the text has to stay ahead of any other item
    // placed there.
    EXPECT_EQ(badge->findChild<QQuickItem *>()->property("text").toString(), QStringLiteral("99+"));
    EXPECT_EQ(label(), QStringLiteral("System mail, 100 unread"));
    runTask(mailbox.markAllRead());
    EXPECT_FALSE(badge->isVisible());
    EXPECT_EQ(label(), QStringLiteral("System mail"));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}

// Writes the mailbox and its detail sheet as PNGs:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='MailboxPageQml.Screenshots'
TEST_F(MailboxPageQml, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    // Without the directory there is nowhere to write, so an ordinary run reports this test as
    // skipped.
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const std::tuple<AppColorSchemeId, const AppLocalizations *, int, const char *> shots[] = {
        {AppColorSchemeId::xilan, &AppLocalizations::chinese(), 900, "mailbox-xilan-zh"},
        {AppColorSchemeId::xilan, &AppLocalizations::english(), 900, "mailbox-xilan-en"},
        {AppColorSchemeId::night, &AppLocalizations::english(), 360, "mailbox-night-en-narrow"},
        {AppColorSchemeId::night, &AppLocalizations::chinese(), 900, "mailbox-night-zh"},
    };
    for (const auto &[scheme, texts, width, name] : shots) {
        // Palette and language are set before loading, so the new window is built with them from
        // the start.
        AppTheme::instance()->setPalette(AppPalette::forId(scheme), false);
        LocalizationState::instance()->setLocalizations(*texts);
        QQuickWindow *w = loadPage(width, 640);
        ASSERT_TRUE(w);
        EXPECT_TRUE(qml_screen::shoot(w, dir, QLatin1String(name)));
        // The mail with the long title and body is opened, which shows how text wraps, above all
        // in the 360-pixel window.
        click(item(QStringLiteral("mailbox-tile-old")));
        ASSERT_TRUE(waitUntil([&] { return detailSheet()->property("opened").toBool(); }));
        EXPECT_TRUE(qml_screen::shoot(w, dir, QLatin1String(name) + QStringLiteral("-detail")));
        // The opened mail is read now; the next window starts from the same mailbox.
        runTask(mailbox.markRead(QStringLiteral("old"), true));
    }
    // The entry button with many unread mails, as the home drawer shows it.
    QList<SystemMailDraft> drafts;
    // With 120 new unread mails the count is past 99, so the pictures show the badge at its widest
    // text.
    for (int i = 0; i < 120; ++i)
        drafts.append({SystemMailTemplate::accountSignedIn, {}, QStringLiteral("a%1").arg(i)});
    runTask(mailbox.receiveAll(drafts));
    for (const auto &[scheme, file] : {std::pair{AppColorSchemeId::xilan, "mailbox-entry-xilan"},
                                       std::pair{AppColorSchemeId::night, "mailbox-entry-night"}}) {
        AppTheme::instance()->setPalette(AppPalette::forId(scheme), false);
        QQuickWindow *w = loadEntry();
        ASSERT_TRUE(w);
        EXPECT_TRUE(qml_screen::shoot(w, dir, QLatin1String(file)));
    }
    // TearDown restores only the language, so the palette is put back here for tests that do not
    // set their own.
    AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}
