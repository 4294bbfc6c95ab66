#pragma once

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <optional>

// The little a platform service needs of the preference store: one text value by key, and a way
// to wait until it is on disk. Platform code sits beside the data layer, so it sees the store only
// through this.
class TextValueStore {
public:
    virtual ~TextValueStore() = default;

    virtual std::optional<QString> readText(const QString &key) const = 0;
    virtual void writeText(const QString &key, const QString &value) = 0;
    // Completes once every write made so far is on disk; throws when a write failed.
    virtual QCoro::Task<> flushWrites() = 0;
};
