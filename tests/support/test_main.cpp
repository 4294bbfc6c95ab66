#include "support/fake_screen_services.h"
#include "support/fake_tobbin_actions.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtQuickControls2/QQuickStyle>
#include <QtWidgets/QApplication>

int main(int argc, char **argv) {
    // Tests run headless, in a fixed zone with a non-zero offset so local and UTC differ.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "Asia/Shanghai");
    QCoreApplication::setOrganizationName(QStringLiteral("QuillmereTests"));
    QCoreApplication::setApplicationName(QStringLiteral("QuillmereTests"));
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    FakeTobbinActions::registerType();
    FakeScreenServices::registerType();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
