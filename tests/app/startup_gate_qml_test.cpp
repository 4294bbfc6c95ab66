/*
 * Drives the startup gate in a real window by clicks and checks which page it shows and what it
 * stores. Each test prepares a preference store, calls open(), which builds the settings
 * controller and the window on that store, and then polls the gate's phase. The store outlives
 * open(), so a second call acts as the next start of the application on the same data, while a new
 * store acts as a first start. The main test also waits on opacity and on the sheet's position
 * before it goes on.
 */
#include "app/startup_gate.h"
#include "application/state/settings_controller.h"
#include "core/app_theme.h"
#include "data/local/onboarding_local_store.h"
#include "data/local/preference_store.h"
#include "domain/tobbin/tobbin_worker.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The gate in a window over a real settings controller and preference store, with a stand-in for
// the home page.
class StartupGateView : public ::testing::Test {
protected:
    void SetUp() override {
        // Button labels are compared with English text below, so the language is set before a
        // window is built.
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        engine.addImportPath(u"qrc:/"_s);
    }
    void TearDown() override {
        window.reset();
        StartupGate::setPreferences(nullptr);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // One run of the application on `prefs`.
    void open(bool reduceMotion = true) {
        // The old window holds a raw pointer to the old controller, so it has to go before the
        // next line replaces that controller.
        window.reset();
        settings = std::make_unique<SettingsController>(prefs);
        runTask(settings->ready().wait());
        settings->setReduceMotion(reduceMotion);
        AppTheme::instance()->setPalette(settings->palette(), false);
        // QML makes the gate and passes it only the settings, so the store has to be in place
        // before the component is created.
        StartupGate::setPreferences(prefs);
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere
QuillmereWindow {
    id: root
    required property SettingsController settings
    property int completions: 0
    width: 900; height: 760
    visible: true
    StartupGateView {
        objectName: "gateView"
        anchors.fill: parent
        settings: root.settings
        onOnboardingCompleted: root.completions++
        Rectangle { objectName: "homeContent"; anchors.fill: parent; color: "#fafafa" }
    }
})qml",
                          QUrl(u"qrc:/StartupGateTest.qml"_s));
        // `settings` is a required property and must come with the creation. A failed creation or
        // a root that is no window gives null, which the next check reports.
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{u"settings"_s, QVariant::fromValue(settings.get())}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    StartupGate *gate() { return item(u"gateView"_s)->property("gate").value<StartupGate *>(); }
    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(window->contentItem(), name); }
    void click(QQuickItem *target) { qml_screen::click(window.get(), target); }
    QString primaryText() { return item(u"onboarding-primary"_s)->property("text").toString(); }
    // Searches the window's object tree, not the visible items as item() does. A missing layer
    // gives -1, outside the range of an opacity, so a wait for 1.0 goes on polling.
    qreal opacityOf(const QString &name) {
        QQuickItem *layer = window->findChild<QQuickItem *>(name);
        return layer ? layer->opacity() : -1;
    }

    MessageCatcher messages;
    // Kept across calls of open(), which is what carries stored data from one run to the next.
    std::shared_ptr<PreferenceStore> prefs = PreferenceStore::inMemory();
    std::unique_ptr<SettingsController> settings;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace

TEST_F(StartupGateView, TheTutorialShowsOnceAndHandsOverToTheHomePage) {
    open();
    ASSERT_TRUE(waitUntil([&] { return gate()->phase() == StartupGate::Phase::Onboarding; }));
    ASSERT_TRUE(waitUntil([&] { return opacityOf(u"startup-onboarding"_s) == 1.0; }));
    EXPECT_FALSE(item(u"homeContent"_s));
    EXPECT_EQ(primaryText(), u"Continue"_s);
    // The key must be absent at this point, not stored as false.
    EXPECT_FALSE(prefs->containsKey(OnboardingLocalStore::kCompletedKey));

    // Three clicks lead from page 1 to page 4, where the label changes.
    for (int i = 0; i < 3; ++i) click(item(u"onboarding-primary"_s));
    EXPECT_EQ(primaryText(), u"Get Started"_s);
    // A double click on the last page: one sheet, which its second click leaves open.
    const QPoint primary = qml_screen::restingCentre(item(u"onboarding-primary"_s));
    QTest::mouseDClick(window.get(), Qt::LeftButton, Qt::NoModifier, primary);
    ASSERT_TRUE(waitUntil([&] { return item(u"onboarding-usage-delegate"_s) != nullptr; }));
    EXPECT_TRUE(item(u"onboarding-usage-skip"_s));
    QQuickItem *option = item(u"onboarding-usage-delegate"_s);
    // The row exists before it is on screen: with a window 760 high, a top edge at 760 or more is
    // still below the window.
    ASSERT_TRUE(waitUntil([&] { return option->mapToScene({}).y() < window->height(); }));
    // A click during the sheet's slide can miss the moving row: wait for the slide's end.
    QObject *sheet = window->findChild<QObject *>(u"onboarding-usage-sheet"_s);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
    click(option);

    ASSERT_TRUE(waitUntil([&] { return gate()->phase() == StartupGate::Phase::Home; }));
    EXPECT_EQ(settings->tobbinUsagePreference(), TobbinUsagePreference::delegate);
    EXPECT_EQ(prefs->getBool(OnboardingLocalStore::kCompletedKey), true);
    ASSERT_TRUE(waitUntil([&] { return opacityOf(u"startup-home"_s) == 1.0; }));
    EXPECT_TRUE(item(u"homeContent"_s));
    // The root's sign-in prompt comes 450 ms after the home page is on screen, once.
    ASSERT_TRUE(waitUntil([&] { return window->property("completions").toInt() == 1; }));
    // The count is already 1; waiting longer than the 450 ms delay gives a second signal time to
    // show up.
    QTest::qWait(600);
    EXPECT_EQ(window->property("completions").toInt(), 1);

    // The next start goes straight home.
    open();
    ASSERT_TRUE(waitUntil([&] { return gate()->phase() == StartupGate::Phase::Home; }));
    EXPECT_FALSE(item(u"onboarding-primary"_s));
    // The new window counts from 0 again, and the wait outlasts the delay, so a signal on a start
    // without the tutorial would be seen.
    QTest::qWait(600);
    EXPECT_EQ(window->property("completions").toInt(), 0);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(StartupGateView, EarlierDataSkipsTheTutorialAndSkippingTheSheetStoresNoPreference) {
    prefs->setString(u"settings.language"_s, u"en"_s);
    open();
    ASSERT_TRUE(waitUntil([&] { return gate()->phase() == StartupGate::Phase::Home; }));
    // The test stored only a language: the gate itself marks the tutorial as completed when it
    // finds earlier data.
    EXPECT_EQ(prefs->getBool(OnboardingLocalStore::kCompletedKey), true);

    prefs = PreferenceStore::inMemory();
    open();
    ASSERT_TRUE(waitUntil([&] { return gate()->phase() == StartupGate::Phase::Onboarding; }));
    // Three clicks reach the last page and the fourth opens the sheet.
    for (int i = 0; i < 4; ++i) click(item(u"onboarding-primary"_s));
    ASSERT_TRUE(waitUntil([&] { return item(u"onboarding-usage-skip"_s) != nullptr; }));
    click(item(u"onboarding-usage-skip"_s));
    ASSERT_TRUE(waitUntil([&] { return gate()->phase() == StartupGate::Phase::Home; }));
    // Skipping completes the tutorial but leaves the preference unset, which differs from every
    // stored choice.
    EXPECT_EQ(settings->tobbinUsagePreference(), std::nullopt);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// The four pages in both languages, for looking at:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='StartupGateView.Screenshots'
TEST_F(StartupGateView, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const auto shoot = [&](const QString &name) { EXPECT_TRUE(qml_screen::shoot(window.get(), dir, name, 500)); };
    for (const bool english : {true, false}) {
        LocalizationState::instance()->setLocalizations(english ? AppLocalizations::english()
                                                                : AppLocalizations::chinese());
        prefs = PreferenceStore::inMemory();
        open();
        ASSERT_TRUE(waitUntil([&] { return gate()->phase() == StartupGate::Phase::Onboarding; }));
        for (int page = 0; page < 4; ++page) {
            shoot(u"onboarding-%1-%2"_s.arg(page + 1).arg(english ? u"en"_s : u"zh"_s));
            // The last page gets no click, so the loop ends with it still showing and the narrow
            // shots below can start from it.
            if (page < 3) click(item(u"onboarding-primary"_s));
        }
        if (!english) {
            window->resize(380, 760);
            shoot(u"onboarding-4-zh-narrow"_s);
            click(item(u"onboarding-primary"_s));
            shoot(u"onboarding-usage-zh-narrow"_s);
            window->resize(900, 760);
            shoot(u"onboarding-usage-zh"_s);
        }
    }
}
