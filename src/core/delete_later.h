#pragma once

#include <QtCore/QObject>

// A std::unique_ptr deleter for objects Qt may still be delivering to, such as a network reply
// whose finished signal is being handled: they go once the event loop is back.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
