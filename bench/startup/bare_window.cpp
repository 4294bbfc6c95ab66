// The reference of the start-up benchmark: a bare Qt Quick window in the Material style.
#include "app/startup_probe.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    StartupProbe probe;
    QQmlApplicationEngine engine;
    engine.loadData(
        "import QtQuick\nimport QtQuick.Controls\n"
        "ApplicationWindow { visible: true; width: 1100; height: 760; Label { text: \"Bare\" } }");
    if (engine.rootObjects().isEmpty()) return 1;
    probe.attach(qobject_cast<QQuickWindow *>(engine.rootObjects().first()));
    return app.exec();
}
