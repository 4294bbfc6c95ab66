/*
 * Loads the about page from inline QML into a real window and checks what a user sees: hidden and
 * shown items, link targets, translated lines and, on request, screenshots. Each test calls
 * load(), which compiles the page and hands it the fixture's controllers, then looks items up by
 * object name and clicks them. Theme and language are process-wide singletons, so SetUp puts them
 * in a known state and TearDown puts them back for the tests that follow. QML warnings gathered
 * while a page runs can fail a test too.
 */
#include "application/state/app_review_controller.h"
#include "build_settings.h"
#include "application/state/settings_controller.h"
#include "core/app_constants.h"
#include "core/app_theme.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace {
class AboutPageQml : public ::testing::Test {
protected:
    void SetUp() override {
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override {
        // The window goes first, so the page's bindings do not run again while the theme and
        // language are put back.
        window.reset();
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // Builds the page in a window of the given width and keeps it in `window`, replacing the one
    // from an earlier call. Returns null, with a test failure recorded, when the QML does not
    // compile, so callers assert the result before they use item().
    QQuickWindow *load(int width = 720) {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Types
import Quillmere.Settings
ApplicationWindow {
    id: root
    required property AppReviewController review
    required property SettingsController settings
    width: %1; height: 900
    visible: true
    StackView {
        objectName: "stack"
        anchors.fill: parent
        initialItem: AboutPage { reviewController: root.review; settings: root.settings }
    }
})qml")
                              .arg(width)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/AboutPageTest.qml")));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        // Both properties are `required` in the QML, so they must be given at creation; setting
        // them on the finished object would be too late and creation would fail.
        window.reset(
            component.createWithInitialProperties({{QStringLiteral("review"), QVariant::fromValue(&review)},
                                                   {QStringLiteral("settings"), QVariant::fromValue(&settings)}}));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        auto *w = qobject_cast<QQuickWindow *>(window.get());
        // Clicks and grabs need a window that is on screen, so wait until it is exposed.
        if (w) waitUntil([&] { return w->isExposed(); });
        return w;
    }
    // Finds hidden items too, which the tests need to check that something is not shown. It reads
    // `window`, so load() must have succeeded first.
    QQuickItem *item(const QString &name) const { return window->findChild<QQuickItem *>(name); }

    // Members are destroyed in reverse order: the window before the engine that made it, the
    // engine before the controllers its QML uses, and the message catcher last, so it hears them
    // all go.
    MessageCatcher messages;
    std::shared_ptr<PreferenceStore> preferences = PreferenceStore::inMemory();
    // Both controllers work on the same in-memory preferences, which start anew with each test.
    AppReviewController review{[] { return false; }, preferences};
    SettingsController settings{preferences};
    QQmlEngine engine;
    std::unique_ptr<QObject> window;
};
}  // namespace

// On the desktop the review card takes no space, and the legal tiles open their English pages.
TEST_F(AboutPageQml, DesktopHidesTheReviewCardAndOpensEnglishLegalPages) {
    QQuickWindow *w = load();
    ASSERT_TRUE(w);
    QQuickItem *card = item(QStringLiteral("about-review-card"));
    ASSERT_TRUE(card);
    // Being invisible is not enough: an item placed by anchors keeps its height while hidden and
    // would leave a gap.
    EXPECT_TRUE(waitUntil([&] { return !card->isVisible() && card->height() == 0; }));
    EXPECT_FALSE(item(QStringLiteral("about-version"))->property("text").toString().isEmpty());

    QQuickItem *terms = item(QStringLiteral("about-terms"));
    ASSERT_TRUE(terms);
    qml_screen::clickCentre(w, terms);
    QObject *stack = window->findChild<QObject *>(QStringLiteral("stack"));
    // The about page itself is depth 1, so 2 means the click has pushed a page.
    ASSERT_TRUE(waitUntil([&] { return stack->property("depth").toInt() == 2; }));
    auto *top = stack->property("currentItem").value<QObject *>();
    ASSERT_TRUE(top);
    // The "/en" part comes from the English texts set in SetUp; in Chinese the address has no
    // prefix.
    EXPECT_EQ(top->property("address").toString(), AppConstants::webSiteBase() + QStringLiteral("/en/terms-of-use/"));
    EXPECT_EQ(top->property("title").toString(), QStringLiteral("Terms of Use"));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}

// The filing record shows only when the build sets its number (a default build sets none, so no
// placeholder shows); the closing lines follow the interface language.
TEST_F(AboutPageQml, FilingRecordOnlyWhenSetAndClosingLinesTranslated) {
    QQuickWindow *w = load();
    ASSERT_TRUE(w);
    const QString number = QString::fromUtf8(build_settings::kIcpFilingNumber).trimmed();
    QQuickItem *filing = item(QStringLiteral("about-icp-filing"));
    ASSERT_TRUE(filing);
    // The number is trimmed first, so one made of blanks counts as not set.
    EXPECT_EQ(filing->isVisible(), !number.isEmpty());
    EXPECT_FALSE(number.contains(QStringLiteral("00000000")));

    // Looks the lines up anew at each call, so it can be used before and after a language change.
    // Children without a text, such as a helper item, are left out.
    const auto closingLines = [&] {
        QStringList lines;
        for (QQuickItem *child : item(QStringLiteral("about-copyright"))->childItems()) {
            const QString text = child->property("text").toString();
            if (!text.isEmpty()) lines.append(text);
        }
        return lines;
    };
    const QString year = QString::number(QDate::currentDate().year());
    // In 2025 the first line is "© 2025 " followed by the domain; the second is the English rights
    // text.
    EXPECT_EQ(closingLines(), (QStringList{QStringLiteral("© ") + year + QStringLiteral(" ") +
                                               QString::fromUtf8(build_settings::kAboutDomain),
                                           QString::fromUtf8(build_settings::kAboutRightsEn)}));
    // The page stays open while the language changes, so this passes only if its bindings follow
    // the change without a reload. value(1) gives an empty string, not a crash, if the second line
    // is gone.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(closingLines().value(1), QString::fromUtf8(build_settings::kAboutRightsZh));
    // Were the two texts equal, the check above would pass with nothing translated.
    EXPECT_NE(QString::fromUtf8(build_settings::kAboutRightsZh), QString::fromUtf8(build_settings::kAboutRightsEn));
}

// Writes the about page and the help page as PNGs:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='AboutPageQml.Screenshots'
TEST_F(AboutPageQml, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    // The texts are held by address, as the tuple would otherwise have to copy them.
    const std::tuple<AppColorSchemeId, const AppLocalizations *, int, const char *> shots[] = {
        {AppColorSchemeId::xilan, &AppLocalizations::chinese(), 720, "about-xilan-zh"},
        {AppColorSchemeId::xilan, &AppLocalizations::english(), 720, "about-xilan-en"},
        {AppColorSchemeId::night, &AppLocalizations::english(), 360, "about-night-en-narrow"},
        {AppColorSchemeId::night, &AppLocalizations::chinese(), 720, "about-night-zh"},
    };
    for (const auto &[scheme, texts, width, name] : shots) {
        // Theme and language are set before load(), so each new window is built with them from the
        // start.
        AppTheme::instance()->setPalette(AppPalette::forId(scheme), false);
        LocalizationState::instance()->setLocalizations(*texts);
        QQuickWindow *w = load(width);
        ASSERT_TRUE(w);
        EXPECT_TRUE(qml_screen::shoot(w, dir, QLatin1String(name)));
        // The click opens the help page in the same window, so each row gives two pictures, such
        // as "about-xilan-zh" and "about-xilan-zh-help".
        QQuickItem *help = item(QStringLiteral("about-help-feedback-entry"));
        ASSERT_TRUE(help);
        qml_screen::clickCentre(w, help);
        EXPECT_TRUE(qml_screen::shoot(w, dir, QLatin1String(name) + QStringLiteral("-help")));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}
