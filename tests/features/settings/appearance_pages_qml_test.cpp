/*
 * Loads the real appearance page into a window, drives it with clicks and typed text, and checks
 * both what the controller stores and what the items show. A choice goes from the QML item to the
 * settings controller, whose changed signal the fixture passes on to AppTheme, and from there back
 * to the page. AppTheme and LocalizationState are shared by the whole process, so TearDown sets
 * font scale and language again for the tests that follow. A test ends by checking that no
 * messages were caught on the way.
 */
#include "application/state/settings_controller.h"
#include "core/app_theme.h"
#include "data/local/preference_store.h"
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

namespace {

// The appearance page in a window with a StackView, on a real controller over an in-memory store.
// The theme follows the controller as the application root makes it do.
class AppearancePages : public ::testing::Test {
protected:
    void SetUp() override {
        settings = qml_screen::englishScreenSettings();
        // Without this link a choice would be stored but nothing would repaint. Palette and scale
        // are both read anew on every signal, so it does not matter which setting changed.
        QObject::connect(settings.get(), &SettingsController::changed, [this] {
            AppTheme::instance()->setPalette(settings->palette(), false);
            AppTheme::instance()->setFontScale(settings->fontScale());
        });
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Settings
QuillmereWindow {
    id: root
    required property SettingsController settings
    width: 900; height: 900
    visible: true
    StackView {
        objectName: "stack"
        anchors.fill: parent
        initialItem: AppearanceSettingsPage { objectName: "appearancePage"; settings: root.settings }
    }
})qml",
                          QUrl(QStringLiteral("qrc:/AppearancePagesTest.qml")));
        // settings is a required property of the root, so it has to be supplied at creation;
        // setting it afterwards would be too late, as the object would not be created.
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{QStringLiteral("settings"), QVariant::fromValue(settings.get())}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        // The tests send clicks and keys, so they wait until the window is really on screen.
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    void TearDown() override {
        // The window goes first, so no live item reacts when scale and language are set back
        // below.
        window.reset();
        AppTheme::instance()->setFontScale(1.0);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // A null from means the window's content item. The result is null when no visible item has the
    // name, and the tests use that to wait for a dialog to open and also to close.
    QQuickItem *item(const QString &name, QQuickItem *from = nullptr) {
        return qml_screen::findVisibleItem(from ? from : window->contentItem(), name);
    }
    void click(QQuickItem *target) { qml_screen::click(window.get(), target); }
    void type(const QString &text) { qml_screen::typeText(window.get(), text); }
    // A StackView is busy while a page slides in or out. Its depth changes before the slide ends,
    // so the tests wait for both.
    bool stackBusy() { return item(QStringLiteral("stack"))->property("busy").toBool(); }
    int depth() { return item(QStringLiteral("stack"))->property("depth").toInt(); }
    // A broken QML binding shows up as a message and need not upset any other expectation, so this
    // is the last step of a test.
    void expectNoWarnings() {
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    }

    // The order of these members matters, as they are destroyed from the bottom up: the window
    // before the engine that made it, the engine before the settings its bindings read, and the
    // message catcher last, so it outlives the rest.
    MessageCatcher messages;
    std::unique_ptr<SettingsController> settings;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace

TEST_F(AppearancePages, ConfirmedPaletteRepaintsTheAppAtOnce) {
    QQuickItem *page = item(QStringLiteral("appearancePage"));
    ASSERT_TRUE(page);
    // Reads the colour anew on each call, and from the page's own background item instead of
    // AppTheme, so the whole way from the setting to the item is covered.
    const auto pageColour = [&] {
        return page->property("background").value<QQuickItem *>()->property("color").value<QColor>();
    };
    EXPECT_EQ(pageColour(), AppPalette::forId(AppColorSchemeId::xilan).pageBackground.toQColor());

    // Tapping a preset applies it at once.
    click(item(QStringLiteral("appearance-scheme-night")));
    EXPECT_EQ(settings->colorSchemeId(), AppColorSchemeId::night);
    EXPECT_EQ(pageColour(), AppPalette::forId(AppColorSchemeId::night).pageBackground.toQColor());

    // The custom card opens the editor, drawn in the draft; the app stays as it is until confirm.
    click(item(QStringLiteral("appearance-custom-palette")));
    ASSERT_TRUE(waitUntil([&] { return depth() == 2 && !stackBusy() && item(QStringLiteral("custom-palette-hex")); }));
    QQuickItem *hex = item(QStringLiteral("custom-palette-hex"));
    // The draft starts from the palette in use. The mask drops the alpha byte, and the rest is
    // written as six upper-case hex digits, padded with zeros on the left.
    EXPECT_EQ(hex->property("text").toString(),
              QStringLiteral("%1")
                  .arg(AppPalette::forId(AppColorSchemeId::night).pageBackground.toArgb32() & 0xFFFFFF, 6, 16,
                       QLatin1Char('0'))
                  .toUpper());
    hex->forceActiveFocus();
    hex->setProperty("text", QString());
    // The text goes in as key presses so that it passes through the field's own input handling,
    // which drops the # and leaves f5eedc.
    type(QStringLiteral("#f5eedc"));
    EXPECT_EQ(hex->property("text").toString(), QStringLiteral("f5eedc"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    // The editor's page is found by climbing from its confirm button to the first ancestor that is
    // a Page. The check goes by class name, as the C++ type is private to Qt.
    QQuickItem *editorPage = item(QStringLiteral("custom-palette-confirm"))->parentItem();
    while (editorPage && !editorPage->inherits("QQuickPage")) editorPage = editorPage->parentItem();
    ASSERT_TRUE(editorPage);
    const QColor draftBackground =
        editorPage->property("background").value<QQuickItem *>()->property("color").value<QColor>();
    EXPECT_EQ(draftBackground, QColor(0xF5, 0xEE, 0xDC));
    EXPECT_EQ(pageColour(), AppPalette::forId(AppColorSchemeId::night).pageBackground.toQColor());
    EXPECT_EQ(settings->colorSchemeId(), AppColorSchemeId::night);

    // The sample item checks off in the preview.
    click(item(QStringLiteral("custom-palette-preview-sample")));
    // One click ticks one of the two sample items, hence 1/2.
    EXPECT_EQ(item(QStringLiteral("custom-palette-preview-counter"))->property("text").toString(),
              QStringLiteral("1/2"));

    click(item(QStringLiteral("custom-palette-confirm")));
    ASSERT_TRUE(waitUntil([&] { return depth() == 1 && !stackBusy(); }));
    EXPECT_EQ(settings->colorSchemeId(), AppColorSchemeId::custom);
    // The six typed digits carry no alpha. The stored colour is fully opaque, which gives the
    // leading FF.
    EXPECT_EQ(settings->customPalette().pageBackground.toArgb32(), 0xFFF5EEDCu);
    EXPECT_EQ(AppTheme::instance()->pageBackground(), QColor(0xF5, 0xEE, 0xDC));
    EXPECT_EQ(pageColour(), QColor(0xF5, 0xEE, 0xDC));
    EXPECT_EQ(window->color(), QColor(0xF5, 0xEE, 0xDC));
    expectNoWarnings();
}

TEST_F(AppearancePages, FontDialogAndScaleControls) {
    QQuickItem *box = item(QStringLiteral("appearance-font-dropdown"));
    ASSERT_TRUE(box);
    // "Custom" opens the dialog; a blank name shows the error and keeps it open.
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 5));
    ASSERT_TRUE(waitUntil([&] {
        return item(QStringLiteral("appearance-font-custom-field"), window->contentItem()->parentItem()) != nullptr;
    }));
    QQuickItem *overlayRoot = window->contentItem()->parentItem();
    // The signal was sent by hand with index 5, yet the box still reads 0: the custom entry is
    // selected only once a name has been confirmed.
    EXPECT_EQ(box->property("currentIndex").toInt(), 0);
    click(item(QStringLiteral("appearance-font-custom-confirm"), overlayRoot));
    QQuickItem *error = item(QStringLiteral("appearance-font-custom-error"), overlayRoot);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->property("text").toString(), QStringLiteral("Enter a font name"));
    item(QStringLiteral("appearance-font-custom-field"), overlayRoot)
        ->setProperty("text", QStringLiteral(" DejaVu Serif "));
    click(item(QStringLiteral("appearance-font-custom-confirm"), overlayRoot));
    ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("appearance-font-custom-field"), overlayRoot); }));
    // The blanks around the name are trimmed before it is stored. Only now does the box move to
    // entry 5, and it shows the name of the font.
    EXPECT_EQ(settings->customFontFamily(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(box->property("currentIndex").toInt(), 5);
    EXPECT_EQ(box->property("contentItem").value<QQuickItem *>()->property("text").toString(),
              QStringLiteral("DejaVu Serif"));

    QQuickItem *reset = item(QStringLiteral("appearance-font-scale-reset"));
    QQuickItem *value = item(QStringLiteral("appearance-font-scale-value"));
    ASSERT_TRUE(reset && value);
    EXPECT_FALSE(reset->isEnabled());
    // The scale is set on the controller and not with the slider, to show that the controls follow
    // it: 1.2 reads as 120%, and the reset button becomes available once the scale is no longer 1.
    settings->setFontScale(1.2);
    EXPECT_EQ(value->property("text").toString(), QStringLiteral("120%"));
    EXPECT_DOUBLE_EQ(item(QStringLiteral("appearance-font-scale-slider"))->property("value").toDouble(), 1.2);
    EXPECT_TRUE(reset->isEnabled());
    click(reset);
    EXPECT_EQ(settings->fontScale(), 1.0);
    EXPECT_EQ(value->property("text").toString(), QStringLiteral("100%"));
    expectNoWarnings();
}

// Saves the appearance page and the editor with a light and a dark draft. Runs only when asked:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='AppearancePages.Screenshots'
TEST_F(AppearancePages, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    const auto shoot = [&](const char *name) {
        EXPECT_TRUE(qml_screen::shoot(window.get(), dir, QLatin1String(name)));
    };
    shoot("appearance-xilan-en");
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    window->resize(380, 900);
    shoot("appearance-xilan-zh-narrow");
    window->resize(900, 900);
    // The window has just been widened, so the layout has to come to rest before the next click
    // aims at the card.
    qml_screen::settle();

    click(item(QStringLiteral("appearance-custom-palette")));
    ASSERT_TRUE(waitUntil([&] { return depth() == 2 && !stackBusy() && item(QStringLiteral("custom-palette-hex")); }));
    shoot("custom-palette-light-zh");
    // A dark draft: a near-black background and light text.
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    // One hex field serves all colour slots. Tapping a slot decides which colour the typed value
    // goes to, so each round has to tap, type and press Return in that order.
    QQuickItem *hex = item(QStringLiteral("custom-palette-hex"));
    for (const auto &[slot, value] :
         {std::pair{"custom-palette-slot-pageBackground", "1a1b22"}, std::pair{"custom-palette-slot-ink", "ece8df"},
          std::pair{"custom-palette-slot-accent", "f0a35e"}}) {
        // The chips may sit below the fold of the window.
        QMetaObject::invokeMethod(item(QString::fromLatin1(slot)), "tapped");
        // The slot was tapped by signal, without a mouse press, so the field has to be given the
        // focus before keys are sent.
        hex->forceActiveFocus();
        hex->setProperty("text", QString());
        type(QString::fromLatin1(value));
        QTest::keyClick(window.get(), Qt::Key_Return);
    }
    // The draft is not confirmed, so the dark colours stay in the editor and the stored palette
    // does not change.
    shoot("custom-palette-dark-en");
    expectNoWarnings();
}
