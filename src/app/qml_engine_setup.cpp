#include "app/qml_engine_setup.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlFileSelector>

void prepareQmlEngine(QQmlEngine &engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    // An application engine installs its file selector with its first load; asking for the selector
    // installs it now (Qt 6.4 has no other way short of a load), so that it can go before that load.
    if (qobject_cast<QQmlApplicationEngine *>(&engine)) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QQmlFileSelector::get(&engine);
        QT_WARNING_POP
    }
    // The app adds no interceptor of its own: whatever is there is the file selector's.
    const QList<QQmlAbstractUrlInterceptor *> interceptors = engine.urlInterceptors();
    for (QQmlAbstractUrlInterceptor *interceptor : interceptors) engine.removeUrlInterceptor(interceptor);
}
