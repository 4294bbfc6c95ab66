#pragma once

#include <QtCore/QStringList>
#include <QCoro/QCoroTask>

// The languages the device prefers, for the default account region. Virtual so a caller can be
// handed a fixed list in tests.
class DevicePreferredLanguages {
public:
    virtual ~DevicePreferredLanguages() = default;
    // In order: the process locale's name ("zh_CN"), the system locale as a language tag with
    // script and region ("zh-Hans-CN"), that locale's language code, then the language code of every
    // locale the user configured, in the user's order. May hold repetitions.
    virtual QCoro::Task<QStringList> read() const;

    static QStringList readSystem();
};
