#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

using namespace Qt::StringLiterals;

// The app's busy indicator turns by an animation the window steps at the display's rate. The
// style's own asks for a new frame as each one is shown, which where showing a frame does not wait
// for the display meant hundreds of frames a second, for as long as a spinner showed.
namespace {

QObject *turningAnimation(QQuickItem *ring) {
    for (QObject *child : ring->children()) {
        if (child->metaObject()->indexOfProperty("loops") >= 0) return child;
    }
    return nullptr;
}

TEST(AppBusyIndicatorQml, TurnsTheAccentRingOnlyWhileItRunsAndShows) {
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData(R"qml(
import QtQuick
import QtQuick.Controls.Material
import Quillmere.Ui
Window {
    width: 120; height: 120
    visible: true
    color: "white"
    AppBusyIndicator {
        objectName: "busy"
        anchors.centerIn: parent
        running: true
        Material.accent: "#d00000"
    }
})qml",
                      QUrl(u"qrc:/AppBusyIndicatorTest.qml"_s));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    QQuickItem *busy = qml_screen::findItem(window->contentItem(), u"busy"_s);
    QQuickItem *ring = qml_screen::findItem(window->contentItem(), u"busyRing"_s);
    ASSERT_TRUE(busy && ring);
    QObject *animation = turningAnimation(ring);
    ASSERT_TRUE(animation);

    const qreal start = ring->rotation();
    EXPECT_TRUE(waitUntil([&] { return ring->rotation() != start; })) << "the ring does not turn";
    // Drawn in the accent colour: the ring's pixels are red.
    const QRectF area = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    EXPECT_TRUE(waitUntil([&] {
        const QImage shot = window->grabWindow();
        for (int y = int(area.top()); y < int(area.bottom()); ++y) {
            for (int x = int(area.left()); x < int(area.right()); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                if (pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90) return true;
            }
        }
        return false;
    })) << "no ring in the accent colour";

    busy->setVisible(false);
    EXPECT_FALSE(animation->property("running").toBool()) << "a hidden spinner still turns";
    busy->setVisible(true);
    EXPECT_TRUE(animation->property("running").toBool());
    busy->setProperty("running", false);
    EXPECT_FALSE(animation->property("running").toBool()) << "a stopped spinner still turns";
}

// The block that opens at the brace of the given match, braces counted.
QString blockAt(const QString &text, qsizetype brace) {
    int depth = 0;
    for (qsizetype i = brace; i < text.size(); ++i) {
        if (text[i] == u'{') ++depth;
        if (text[i] == u'}' && --depth == 0) return text.mid(brace, i - brace + 1);
    }
    return text.mid(brace);
}

// The style's spinner, or its sliding bar left to itself, anywhere in the app's screens would bring
// the frames back.
TEST(AppBusyIndicatorQml, TheAppsScreensShowNoSpinnerOfTheStyle) {
    const QRegularExpression styleSpinner(uR"(\bBusyIndicator\s*\{)"_s);
    const QRegularExpression progressBar(uR"(\bProgressBar\s*\{)"_s);
    QStringList offenders;
    QDirIterator files(QStringLiteral(QUILLMERE_SOURCE_DIR "/src"), {u"*.qml"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(u"/AppBusyIndicator.qml"_s)) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++seen;
        const QString text = QString::fromUtf8(file.readAll());
        if (styleSpinner.match(text).hasMatch()) offenders.append(path);
        for (const QRegularExpressionMatch &bar : progressBar.globalMatch(text)) {
            const QString block = blockAt(text, bar.capturedEnd() - 1);
            if (block.contains(u"indeterminate: true"_s) && !block.contains(u"contentItem:"_s))
                offenders.append(path + u" (an indeterminate bar)"_s);
        }
    }
    EXPECT_GT(seen, 50);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u", "_s).toStdString();
}

}  // namespace
