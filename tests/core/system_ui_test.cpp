/*
 * Checks the sheet layout rules as plain function calls, then on a live FullscreenBottomSheet
 * built from inline QML. The fixture's open writes the width and the card flag into the QML
 * source, shows the window, opens the sheet and keeps pointers to the sheet and its frame.
 * closedWith waits for the sheet to disappear and compares the value that the finished signal left
 * in the window's outcome property.
 */
#include "core/app_theme.h"
#include "core/system_ui.h"
#include "support/test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SystemUi, SheetPaddingAndCardRules) {
    using namespace system_ui;
    struct Case {
        const char *what;
        QSizeF window;
        QMarginsF insets;
        double bottom;
        QMarginsF expected;
    };
    // Margins run left, top, right, bottom, and the top is 12 plus the inset. In landscape an
    // inset of 40 becomes 24 (24 + 12 = 36), yet 30 stays (30 + 12 = 42), so this is not a plain
    // cap at 24. In portrait 40 stays and gives 52.
    const Case cases[] = {
        {"no insets", {400, 800}, {}, 12, {20, 12, 20, 12}},
        {"caller's bottom", {400, 800}, {}, 24, {20, 12, 20, 24}},
        {"landscape notch shrinks to 24", {900, 400}, {0, 40, 0, 0}, 12, {20, 36, 20, 12}},
        {"landscape small top stays", {900, 400}, {0, 30, 0, 0}, 12, {20, 42, 20, 12}},
        {"portrait notch stays", {400, 900}, {0, 40, 0, 0}, 12, {20, 52, 20, 12}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(fullscreenSheetContentPadding(k.window, k.insets, k.bottom), k.expected);
    }
    EXPECT_FALSE(sheetIsCard(719, true));
    EXPECT_TRUE(sheetIsCard(720, true));
    EXPECT_FALSE(sheetIsCard(1200, false));
    EXPECT_EQ(cardMaxSize({1200, 800}), QSizeF(760, 768));
    // The first entry that has any inset wins whole; later ones are not merged into it.
    EXPECT_EQ(resolveDeviceInsets({{}, {0, 0, 0, 5}, {1, 1, 1, 1}}), QMarginsF(0, 0, 0, 5));
    EXPECT_EQ(resolveDeviceInsets({{}, {}}), QMarginsF());
}

namespace {

class SheetQml : public ::testing::Test {
protected:
    QQuickWindow *open(int width, bool cardOnWideScreen) {
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(QByteArray(R"(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
ApplicationWindow {
    width: )") + QByteArray::number(width) +
                              R"(
    height: 800
    visible: true
    property var outcome: "none"
    property alias sheet: sheet
    FullscreenBottomSheet {
        id: sheet
        cardOnWideScreen: )" + (cardOnWideScreen ? "true" : "false") +
                              R"(
        sheetContent: Component { Item { implicitHeight: 300 } }
        onFinished: (value) => outcome = value
    }
}
)",
                          QUrl(u"qrc:/SheetTest.qml"_s));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        sheet = window->property("sheet").value<QObject *>();
        QMetaObject::invokeMethod(sheet, "open");
        EXPECT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
        frame = sheet->property("frame").value<QQuickItem *>();
        return window.get();
    }
    // The outcome starts as "none", so an expected empty QVariant tells a dismissal from a
    // finished signal that never came.
    bool closedWith(const QVariant &expected) {
        return waitUntil([&] { return !sheet->property("visible").toBool(); }) &&
               window->property("outcome") == expected;
    }

    // Members are destroyed in reverse order, so the window goes before the engine its objects
    // need.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    // Both pointers belong to the window's object tree and dangle once the window is reset, until
    // the next open sets them.
    QObject *sheet = nullptr;
    QQuickItem *frame = nullptr;
};

}  // namespace

TEST_F(SheetQml, CoversNarrowWindowsAndIsACardOnWideOnes) {
    struct Case {
        int width;
        bool card;
        const char *name;
        double frameWidth;
    };
    // 719 and 720 sit on either side of the card limit, and 1200 shows the card stopping at 760. A
    // card takes the content's height of 300, a page the window's 800.
    for (const Case &k : {Case{719, true, "fullscreen-sheet-page", 719}, Case{720, true, "wide-sheet-card", 720},
                          Case{1200, true, "wide-sheet-card", 760}, Case{1200, false, "fullscreen-sheet-page", 1200}}) {
        SCOPED_TRACE(k.width);
        open(k.width, k.card);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->objectName(), QString::fromLatin1(k.name));
        EXPECT_EQ(frame->width(), k.frameWidth);
        EXPECT_EQ(frame->height(), k.name == std::string("wide-sheet-card") ? 300 : 800);
        window.reset();
    }
}

TEST_F(SheetQml, ATapBesideTheCardDismissesAndATapOnItDoesNot) {
    open(1200, true);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(600, 400));  // on the card
    // Gives a wrong dismissal time to show itself; a check straight after the click could pass too
    // early.
    QTest::qWait(50);
    EXPECT_TRUE(sheet->property("visible").toBool());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(closedWith(QVariant()));

    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
    QMetaObject::invokeMethod(sheet, "finish", Q_ARG(QVariant, QVariant(u"saved"_s)));
    EXPECT_TRUE(closedWith(u"saved"_s));
}
