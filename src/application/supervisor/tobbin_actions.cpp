#include "application/supervisor/tobbin_actions.h"

TobbinActions::TobbinActions(QObject *parent) : QObject(parent) {
    // QML reads the answers' type (and calls its then()) only once it is a known meta type.
    qRegisterMetaType<QCoro::QmlTask>();
}

TobbinActions::~TobbinActions() = default;

void TobbinActions::openReport(const QString &todoId, bool followUp) { emit reportRequested(todoId, followUp); }

QCoro::Task<QVariant> TobbinActions::ready(QVariant value) { co_return value; }
