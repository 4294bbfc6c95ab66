#include "core/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

// A tooltip stays with what the pointer rests on: it closes when its button moves away under a
// still pointer or when a menu takes over, and shows again once the pointer comes back.
namespace {

class AppToolTipQml : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    width: 400; height: 400
    visible: true
    Flickable {
        objectName: "flick"
        anchors.fill: parent
        contentHeight: 2000
        AppIconButton {
            objectName: "button"
            x: 100; y: 100
            hoverEnabled: true  // the offscreen platform has no hover by default
            iconName: "more_horiz"
            toolTipText: "More"
            onClicked: menu.popup(this, 0, height)
        }
    }
    Menu {
        id: menu
        objectName: "menu"
        MenuItem { text: "One" }
    }
    // A sheet whose button opens a second sheet over it, and a field of its own.
    Popup {
        id: sheet
        objectName: "sheet"
        x: 0; y: 200; width: 400; height: 200
        focus: true
        closePolicy: Popup.NoAutoClose
        AppIconButton {
            objectName: "innerButton"
            x: 100; y: 20
            hoverEnabled: true
            iconName: "share"
            toolTipText: "Share"
            onClicked: second.open()
        }
        TextField { objectName: "innerField"; x: 200; y: 20; width: 100 }
    }
    Popup {
        id: second
        objectName: "second"
        x: 20; y: 20; width: 200; height: 100
        focus: true
    }
})qml",
                          QUrl(u"qrc:/AppToolTipTest.qml"_s));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        button = qml_screen::findItem(window->contentItem(), u"button"_s);
        flick = qml_screen::findItem(window->contentItem(), u"flick"_s);
        ASSERT_TRUE(button && flick);
    }
    void TearDown() override {
        window.reset();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    QObject *tip() const { return button->property("toolTip").value<QObject *>(); }
    bool tipOpen() const { return tip() && tip()->property("opened").toBool(); }
    bool tipClosed() const { return !tip() || !tip()->property("visible").toBool(); }
    QPoint centre() const { return button->mapToScene({button->width() / 2, button->height() / 2}).toPoint(); }
    // Rests the pointer on the button until its tip shows.
    void hover() {
        QTest::mouseMove(window.get(), centre() + QPoint(1, 0));
        QTest::mouseMove(window.get(), centre());
        ASSERT_TRUE(waitUntil([&] { return tipOpen(); }));
    }
    // Puts the pointer on the button and clicks it at once, within the tip's delay.
    void clickAtOnce() {
        QTest::mouseMove(window.get(), centre() + QPoint(1, 0));
        QTest::mouseMove(window.get(), centre());
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre());
    }
    // The button of the sheet in place of the page's.
    void useSheet() {
        QObject *sheet = window->findChild<QObject *>(u"sheet"_s);
        QMetaObject::invokeMethod(sheet, "open");
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
        button = qml_screen::findItem(window->contentItem(), u"innerButton"_s);
        ASSERT_TRUE(button);
    }
    void leave() {
        QTest::mouseMove(window.get(), {380, 380});
        ASSERT_TRUE(waitUntil([&] { return tipClosed(); }));
    }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *button = nullptr;
    QQuickItem *flick = nullptr;
};

TEST_F(AppToolTipQml, ClosesWhenItsButtonMovesUnderTheStillPointer) {
    MessageCatcher messages;
    hover();
    flick->setProperty("contentY", 60);
    EXPECT_TRUE(waitUntil([&] { return tipClosed(); }));
    // Back under the pointer, the tip shows again.
    flick->setProperty("contentY", 0);
    leave();
    hover();
    EXPECT_TRUE(tipOpen());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// The tip is for an item the pointer came onto: a button that moves under the still pointer shows
// none until the pointer moves, and a press hides the tip until the pointer has left the button.
TEST_F(AppToolTipQml, ShowsOnlyForAButtonThePointerCameOnto) {
    MessageCatcher messages;
    flick->setProperty("contentY", 60);
    QTest::mouseMove(window.get(), centre() + QPoint(0, 60));  // where the button comes back to
    flick->setProperty("contentY", 0);
    qml_screen::settle(900);  // past the tip's delay
    EXPECT_TRUE(tipClosed());
    QTest::mouseMove(window.get(), centre() + QPoint(1, 1));
    EXPECT_TRUE(waitUntil([&] { return tipOpen(); }));

    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, centre());
    EXPECT_TRUE(waitUntil([&] { return tipClosed(); }));
    qml_screen::settle(900);  // held down on the button, past the tip's delay
    EXPECT_TRUE(tipClosed());
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, {380, 380});  // away: no click
    // The release away dragged the view: it springs back first.
    ASSERT_TRUE(waitUntil([&] {
        return !flick->property("moving").toBool() && !flick->property("flicking").toBool() &&
               flick->property("contentY") == 0;
    }));
    leave();
    hover();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(AppToolTipQml, ClosesWhenAMenuOpens) {
    MessageCatcher messages;
    hover();
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre());
    QObject *menu = window->findChild<QObject *>(u"menu"_s);
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return tipClosed(); }));
    qml_screen::settle(700);  // past the tip's delay: it stays closed while the menu is open
    EXPECT_TRUE(tipClosed());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// A click within the tip's delay opens the menu before the tip would show: the tip never shows
// over the open menu.
TEST_F(AppToolTipQml, NeverShowsOverAMenuOpenedWithinItsDelay) {
    MessageCatcher messages;
    clickAtOnce();
    QObject *menu = window->findChild<QObject *>(u"menu"_s);
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    qml_screen::settle(900);  // past the tip's delay
    EXPECT_TRUE(tipClosed());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// A button of a sheet opens a second sheet over it: the button's tip closes, also one still
// waiting for its delay; the keyboard moving within the button's own sheet leaves its tip alone.
TEST_F(AppToolTipQml, ClosesWhenItsSheetsButtonOpensAnotherSheet) {
    MessageCatcher messages;
    useSheet();
    hover();
    QQuickItem *field = qml_screen::findItem(window->contentItem(), u"innerField"_s);
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    qml_screen::settle(200);
    EXPECT_TRUE(tipOpen());

    QObject *second = window->findChild<QObject *>(u"second"_s);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre());
    ASSERT_TRUE(waitUntil([&] { return second->property("opened").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return tipClosed(); }));
    QMetaObject::invokeMethod(second, "close");
    ASSERT_TRUE(waitUntil([&] { return !second->property("visible").toBool(); }));

    leave();
    clickAtOnce();
    ASSERT_TRUE(waitUntil([&] { return second->property("opened").toBool(); }));
    qml_screen::settle(900);
    EXPECT_TRUE(tipClosed());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

}  // namespace
