#include "support/test_support.h"

#include <QtCore/QLibraryInfo>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <gtest/gtest.h>
#include <link.h>

namespace startup_modules_test {

// The Qt QML plugins loaded into the process so far, by file.
QSet<QString> loadedQtQmlPlugins() {
    QSet<QString> plugins;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *out) {
            const QString file = QString::fromLocal8Bit(info->dlpi_name);
            if (file.startsWith(QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + u'/'))
                static_cast<QSet<QString> *>(out)->insert(file);
            return 0;
        },
        &plugins);
    return plugins;
}

// The start loads the Qt modules' plugins ahead of the GL driver, which holds every other library's
// loading while it loads: the window's types, loaded beside the driver, must find every Qt plugin
// they need already in. A file of the window's that imports a Qt module the start does not load
// ahead shows here as a plugin loaded with the window's types.
TEST(StartupModules, LoadEveryQtPluginTheWindowsTypesNeed) {
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    const QQmlComponent modules(&engine, QUrl(QStringLiteral("qrc:/Quillmere/StartupModules.qml")));
    ASSERT_TRUE(modules.isReady()) << qPrintable(modules.errorString());
    const QSet<QString> ahead = loadedQtQmlPlugins();
    EXPECT_FALSE(ahead.isEmpty());

    const QQmlComponent window(&engine, QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")), QQmlComponent::Asynchronous);
    ASSERT_TRUE(waitUntil([&] { return !window.isLoading(); }));
    ASSERT_TRUE(window.isReady()) << qPrintable(window.errorString());
    const QStringList late = (loadedQtQmlPlugins() - ahead).values();
    EXPECT_TRUE(late.isEmpty()) << "loaded with the window's types: " << qPrintable(late.join(u", "));
}

}  // namespace startup_modules_test
