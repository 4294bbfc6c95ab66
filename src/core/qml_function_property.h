#pragma once

#include <QtQml/QJSEngine>
#include <QtQml/QJSValue>

// QML re-evaluates a binding when a property it read changes, but not when a C++ method it called
// would now answer differently. Singletons that offer text or font lookups therefore hand out
// their functions as properties (L10n.t, Fonts.font) that notify when the answers change: a
// binding that calls `L10n.t("key")` has read the property `t` and follows a language change.
// `source` is a JavaScript function expression taking the singleton object and returning the
// function to expose.
inline QJSValue makeQmlFunctionProperty(QJSEngine *engine, QObject *self, const char *source) {
    QJSValue factory = engine->evaluate(QString::fromUtf8(source));
    return factory.call({engine->newQObject(self)});
}
