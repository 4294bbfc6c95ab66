#pragma once

#include <QtCore/QObject>
#include <QCoro/QCoroTask>
#include <chrono>

// A one-shot signal any number of parties can await, before or after it fired.
class ReadySignal : public QObject {
    Q_OBJECT

public:
    explicit ReadySignal(QObject *parent = nullptr) : QObject(parent) {}

    bool isSet() const { return m_set; }
    // Fires once; later calls do nothing.
    void set();

    QCoro::Task<> wait();
    // True when it fired within the timeout (measured by a QTimer).
    QCoro::Task<bool> wait(std::chrono::milliseconds timeout);

signals:
    void fired();

private:
    bool m_set = false;
};
