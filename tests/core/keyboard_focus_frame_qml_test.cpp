#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubationController>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

// Tab can reach a control in a row the list is still building for its cache band: such a row
// already sits in the list's content, at a place the list has not given it yet. The ring waits for
// the list to place it instead of scrolling the list to where the row seems to be (the list would
// then drop the row, and the focus with it).
namespace {

// Builds asynchronous rows only when the test says so, so that a row can be caught half built.
class HeldIncubation : public QQmlIncubationController {
public:
    void step() { incubateFor(0); }
    void finish() {
        while (incubatingObjectCount() > 0) incubateFor(1000);
    }
};

class KeyboardFocusFrameQml : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        engine.addImportPath(u"qrc:/"_s);
        engine.setIncubationController(&incubation);
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    width: 400; height: 300
    visible: true
    ListView {
        objectName: "list"
        anchors.fill: parent
        model: 60
        cacheBuffer: 300
        delegate: Item {
            required property int index
            width: ListView.view.width; height: 60
            Button { x: 10; text: "Row " + parent.index; focusPolicy: Qt.StrongFocus }
        }
    }
})qml",
                          QUrl(u"qrc:/KeyboardFocusFrameTest.qml"_s));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        list = qml_screen::findItem(window->contentItem(), u"list"_s);
        ASSERT_TRUE(list);
        incubation.finish();
    }

    QQuickItem *rowAt(int index) {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        return row;
    }

    QQuickItem *contentItem() { return list->property("contentItem").value<QQuickItem *>(); }

    HeldIncubation incubation;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *list = nullptr;
};

TEST_F(KeyboardFocusFrameQml, AControlInARowStillBeingBuiltWaitsForItsPlaceAndKeepsTheFocus) {
    // The ring is on (Tab pressed), then the list moves down with the rows of the cache band
    // below still to be built.
    QQuickItem *first = rowAt(0)->childItems().value(0);
    first->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window.get(), Qt::Key_Tab);
    QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(first->hasActiveFocus());
    ASSERT_EQ(list->property("contentY").toReal(), 0);
    list->setProperty("contentY", 1200);
    ASSERT_TRUE(waitUntil([&] { return rowAt(24) && rowAt(24)->isVisible() && incubation.incubatingObjectCount() > 0; }));

    // A row the list has begun to build: in the list's content, not yet the list's row anywhere.
    const QList<QQuickItem *> before = contentItem()->childItems();
    QQuickItem *halfBuilt = nullptr;
    for (int tries = 0; tries < 50 && !halfBuilt && incubation.incubatingObjectCount() > 0; ++tries) {
        incubation.step();
        for (QQuickItem *child : contentItem()->childItems()) {
            if (!before.contains(child) && rowAt(child->property("index").toInt()) != child) halfBuilt = child;
        }
    }
    ASSERT_TRUE(halfBuilt) << "no row was caught half built";
    QQuickItem *button = halfBuilt->childItems().value(0);
    const qreal contentY = list->property("contentY").toReal();
    button->forceActiveFocus(Qt::TabFocusReason);
    QObject *ring = qml_screen::findItemWhere(window->contentItem(),
                                              [](QQuickItem *item) { return item->inherits("KeyboardFocusFrame"); });
    ASSERT_TRUE(ring);
    EXPECT_EQ(list->property("contentY").toReal(), contentY) << "scrolled to a row the list had not placed";
    EXPECT_FALSE(ring->property("shown").toBool());

    incubation.finish();
    ASSERT_TRUE(waitUntil([&] { return ring->property("shown").toBool(); }));
    EXPECT_TRUE(button->hasActiveFocus());
    EXPECT_EQ(rowAt(halfBuilt->property("index").toInt()), halfBuilt);
    EXPECT_EQ(ring->property("target").value<QQuickItem *>(), button);
    const QRectF inList = button->mapRectToItem(list, QRectF(0, 0, button->width(), button->height()));
    EXPECT_GE(inList.top(), 0);
    EXPECT_LE(inList.bottom(), list->height());
}

}  // namespace
