#include "core/allocator_tuning.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickControls2/QQuickStyle>
#include <QtWidgets/QApplication>

Q_IMPORT_QML_PLUGIN(QuillmerePlugin)

int main(int argc, char *argv[]) {
    tuneAllocatorForLargeDocuments();
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
    // Widgets (not just Gui): tray notices and the print dialog need a QApplication.
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")));
    return app.exec();
}
