#include "app/deferred_object.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubator>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace deferred_object_test {

// A window whose DeferredObject makes Late.qml from the same folder. The late object counts its
// makings on the window and adds one key handler's answer: whether the object was there when a
// key or a press reached the window's content.
class DeferredObjectInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        engine.addImportPath(u"qrc:/"_s);
        write(u"Late.qml"_s, R"qml(
import QtQuick
QtObject {
    required property Item host
    required property string greeting
    Component.onCompleted: host.makings++
})qml");
    }
    void write(const QString &name, const QByteArray &text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // With `neverDrawn`, the object waits for the first frame of a window that is never shown.
    void open(const QString &source, bool visible = true, bool neverDrawn = false) {
        write(u"Host.qml"_s, QStringLiteral(R"qml(
import QtQuick
import Quillmere.Ui
Window {
    id: win
    width: 300; height: 200
    visible: %2
    property alias deferred: deferred
    property alias host: host
    Item {
        id: host
        anchors.fill: parent
        focus: true
        property int makings: 0
        property int parts: 0
        // Whether the late object was there when input reached the window's content.
        property var seenAtInput: []
        Keys.onPressed: host.seenAtInput.push(deferred.object !== null)
        MouseArea {
            anchors.fill: parent
            onPressed: host.seenAtInput.push(deferred.object !== null)
        }
    }
    Window { id: neverShown }
    DeferredObject {
        id: deferred
        source: "%1"
        window: %3 ? neverShown : win
        properties: ({ host: host, greeting: "hello" })
    }
})qml").arg(source, visible ? u"true"_s : u"false"_s, neverDrawn ? u"true"_s : u"false"_s).toUtf8());
        QQmlComponent component(&engine, QUrl::fromLocalFile(dir.filePath(u"Host.qml"_s)));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        deferred = window->property("deferred").value<DeferredObject *>();
        host = window->property("host").value<QQuickItem *>();
        ASSERT_TRUE(deferred && host);
    }
    int makings() const { return host->property("makings").toInt(); }
    QVariantList seenAtInput() const { return host->property("seenAtInput").toList(); }

    QTemporaryDir dir;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    DeferredObject *deferred = nullptr;
    QQuickItem *host = nullptr;
};

TEST_F(DeferredObjectInWindow, IsMadeOnceAfterTheFirstFrameWithItsProperties) {
    open(u"Late.qml"_s, false);
    // A window not shown draws no frame: nothing is made meanwhile.
    QTest::qWait(50);
    EXPECT_EQ(deferred->object(), nullptr);
    window->setVisible(true);
    ASSERT_TRUE(waitUntil([&] { return deferred->object() != nullptr; }));
    EXPECT_EQ(deferred->object()->property("greeting").toString(), u"hello"_s);
    EXPECT_EQ(deferred->object()->parent(), deferred);
    EXPECT_EQ(deferred->get(), deferred->object());
    // Later frames make nothing more.
    window->contentItem()->update();
    QTest::qWait(100);
    EXPECT_EQ(makings(), 1);
}

TEST_F(DeferredObjectInWindow, AskingBeforeTheFirstFrameMakesItAtOnceAndOnlyOnce) {
    open(u"Late.qml"_s);
    QObject *made = deferred->get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->property("greeting").toString(), u"hello"_s);
    EXPECT_EQ(makings(), 1);
    // The load the first frame starts finds the object made.
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    QTest::qWait(200);
    EXPECT_EQ(deferred->object(), made);
    EXPECT_EQ(makings(), 1);
}

// Input that comes before the object is made finds it made, whatever it reaches.
TEST_F(DeferredObjectInWindow, InputBeforeItIsMadeMakesItFirst) {
    const std::vector<std::pair<const char *, std::function<void(QQuickWindow *)>>> inputs{
        {"key", [](QQuickWindow *w) { QTest::keyClick(w, Qt::Key_A); }},
        {"press", [](QQuickWindow *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 20)); }},
    };
    for (const auto &[what, send] : inputs) {
        SCOPED_TRACE(what);
        open(u"Late.qml"_s, true, true);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_EQ(deferred->object(), nullptr);
        send(window.get());
        ASSERT_EQ(seenAtInput().size(), 1);
        EXPECT_TRUE(seenAtInput().first().toBool());
        EXPECT_EQ(makings(), 1);
    }
}

// Time handed to the engine's builds only when the test says so.
class SteppedIncubation : public QQmlIncubationController {
public:
    using QQmlIncubationController::incubateFor;
};

// Built a slice at a time, with what it builds as it completes (a repeater's rows), until it is
// done or until something needs it: then it is finished at once, and made only once.
TEST_F(DeferredObjectInWindow, IsBuiltInSlicesAndFinishedAtOnceWhenNeeded) {
    write(u"Heavy.qml"_s, R"qml(
import QtQuick
Item {
    id: heavy
    required property Item host
    required property string greeting
    Component.onCompleted: host.makings++
    Repeater {
        model: 5000
        Item { Component.onCompleted: heavy.host.parts++ }
    }
})qml");
    SteppedIncubation slices;
    engine.setIncubationController(&slices);
    const auto restore = qScopeGuard([&] {
        window.reset();
        engine.setIncubationController(nullptr);
    });
    const std::vector<std::pair<const char *, std::function<void(QQuickWindow *)>>> finishes{
        {"slices", [&](QQuickWindow *) { while (slices.incubatingObjectCount() > 0) slices.incubateFor(5); }},
        {"get", [&](QQuickWindow *) { deferred->get(); }},
        {"key", [](QQuickWindow *w) { QTest::keyClick(w, Qt::Key_A); }},
        {"press", [](QQuickWindow *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 20)); }},
    };
    for (const auto &[what, finish] : finishes) {
        SCOPED_TRACE(what);
        open(u"Heavy.qml"_s);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(waitUntil([&] { return slices.incubatingObjectCount() > 0; }));
        slices.incubateFor(1);
        ASSERT_EQ(deferred->object(), nullptr);
        EXPECT_LT(host->property("parts").toInt(), 5000);
        finish(window.get());
        ASSERT_NE(deferred->object(), nullptr);
        EXPECT_EQ(host->property("parts").toInt(), 5000);
        EXPECT_EQ(deferred->object()->property("greeting").toString(), u"hello"_s);
        EXPECT_EQ(makings(), 1);
        if (what != std::string("slices") && what != std::string("get")) {
            ASSERT_EQ(seenAtInput().size(), 1);
            EXPECT_TRUE(seenAtInput().first().toBool());
        }
    }
}

// Dropped part-built, as when the window goes just after its first frame (a quick quit), it leaves
// the engine nothing to build: the engine then goes without a word.
TEST_F(DeferredObjectInWindow, DroppedWhileBuildingLeavesTheEngineNothingToBuild) {
    write(u"Heavy.qml"_s, R"qml(
import QtQuick
Item {
    required property Item host
    required property string greeting
    Repeater { model: 5000; Item {} }
})qml");
    SteppedIncubation slices;
    auto ownEngine = std::make_unique<QQmlEngine>();
    ownEngine->addImportPath(u"qrc:/"_s);
    ownEngine->setIncubationController(&slices);
    write(u"Host.qml"_s, R"qml(
import QtQuick
import Quillmere.Ui
Window {
    width: 300; height: 200
    visible: true
    property alias deferred: deferred
    Item { id: host; property int makings: 0 }
    DeferredObject {
        id: deferred
        source: "Heavy.qml"
        properties: ({ host: host, greeting: "hello" })
    }
})qml");
    QQmlComponent component(ownEngine.get(), QUrl::fromLocalFile(dir.filePath(u"Host.qml"_s)));
    std::unique_ptr<QQuickWindow> host(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(host) << component.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return slices.incubatingObjectCount() > 0; }));
    slices.incubateFor(1);
    ASSERT_EQ(host->property("deferred").value<DeferredObject *>()->object(), nullptr);

    host.reset();
    EXPECT_EQ(slices.incubatingObjectCount(), 0);
    MessageCatcher messages;
    ownEngine.reset();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(DeferredObjectInWindow, ASourceThatFailsGivesNullAndAWarningOnce) {
    write(u"Broken.qml"_s, "import QtQuick\nQtObject { property int x: NoSuchType {} }\n");
    MessageCatcher messages;
    open(u"Broken.qml"_s);
    EXPECT_EQ(deferred->get(), nullptr);
    EXPECT_EQ(deferred->get(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    QTest::qWait(100);
    EXPECT_EQ(deferred->object(), nullptr);
    EXPECT_EQ(messages.messages().filter(u"Broken.qml"_s).size(), 1) << messages.messages().join(u'\n').toStdString();
}

// A build of many objects is driven to its end without anyone asking, a slice at a time: the event
// loop turns between slices (a call queued meanwhile sees it part-built), and an object asked for
// meanwhile is finished at once.
TEST(PacedIncubation, BuildsInSlicesWithTheEventLoopTurningBetween) {
    QQmlEngine engine;
    PacedIncubation pacing;
    engine.setIncubationController(&pacing);
    QQmlComponent hostComponent(&engine);
    hostComponent.setData("import QtQuick\nItem { property int parts: 0 }", QUrl());
    QQmlComponent component(&engine);
    component.setData(R"qml(
import QtQuick
Item {
    required property Item host
    Repeater {
        model: 3000
        Item { Component.onCompleted: host.parts++ }
    }
})qml",
                      QUrl());
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for meanwhile" : "left to its slices");
        std::unique_ptr<QObject> host(hostComponent.create());
        ASSERT_TRUE(host);
        QQmlIncubator build(QQmlIncubator::Asynchronous);
        build.setInitialProperties({{u"host"_s, QVariant::fromValue(host.get())}});
        component.create(build);
        ASSERT_EQ(build.status(), QQmlIncubator::Loading);
        // The parts each turn of the event loop sees. The turns' calls still queued at the end go
        // with their context.
        QList<int> seen;
        QObject turns;
        const std::function<void()> watch = [&] {
            seen.append(host->property("parts").toInt());
            if (build.isLoading()) QMetaObject::invokeMethod(&turns, watch, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(&turns, watch, Qt::QueuedConnection);
        if (asked) {
            ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
            build.forceCompletion();
        }
        ASSERT_TRUE(waitUntil([&] { return build.isReady(); }));
        std::unique_ptr<QObject> made(build.object());
        EXPECT_EQ(host->property("parts").toInt(), 3000);
        if (!asked) {
            EXPECT_TRUE(std::ranges::any_of(seen, [](int parts) { return parts > 0 && parts < 3000; }))
                << "no turn of the event loop between slices";
        }
        EXPECT_EQ(pacing.incubatingObjectCount(), 0);
    }
}

}  // namespace deferred_object_test
