#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>
#include <optional>

class Clock;

// The supervisor's idle phrases of one language.
struct TobbinMutteringsDocument {
    QStringList phrases;

    bool isEmpty() const { return phrases.isEmpty(); }
    // "phrases": texts kept trimmed and in order; other items and blank texts are dropped. A
    // missing key gives no phrases; a value that is not a list throws FormatError.
    static TobbinMutteringsDocument fromJson(const QJsonObject &o);

    friend bool operator==(const TobbinMutteringsDocument &, const TobbinMutteringsDocument &) = default;
};

// The phrase for the current four-hour slot of the local day (0-3, 4-7, ... 20-23 h); another
// salt may pick another phrase in the same slot. None for no phrases.
std::optional<QString> pickTobbinMuttering(const QStringList &phrases, int salt, const Clock &clock);
std::optional<QString> pickTobbinMuttering(const QStringList &phrases, int salt);
