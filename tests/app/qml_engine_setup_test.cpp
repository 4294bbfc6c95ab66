#include "app/qml_engine_setup.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace qml_engine_setup_test {

// The app's engine finds its modules and builds a part by its resource URL, as the list's rows do,
// with no file selector looking for variants of that URL on the way.
TEST(QmlEngineSetup, LoadsTheAppsPartsByUrlWithoutAFileSelector) {
    QQmlApplicationEngine engine;
    prepareQmlEngine(engine);
    // The application engine would install its file selector with its first load.
    engine.loadData("import QtQml\nQtObject {}");
    EXPECT_TRUE(engine.urlInterceptors().isEmpty());

    QQmlComponent component(&engine);
    component.setData(R"qml(
import QtQuick
import Quillmere.Ui
Loader { source: "qrc:/Quillmere/Todos/Lists/TodoListDivider.qml" }
)qml",
                      QUrl(u"qrc:/QmlEngineSetupTest.qml"_s));
    std::unique_ptr<QObject> loader(component.create());
    ASSERT_TRUE(loader) << qPrintable(component.errorString());
    EXPECT_NE(loader->property("item").value<QQuickItem *>(), nullptr);
}

}  // namespace qml_engine_setup_test
