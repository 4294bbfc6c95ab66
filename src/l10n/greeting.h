#pragma once

#include "core/instant.h"
#include "l10n/text_table.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>

class AppLocalizations;
class Clock;
class QRandomGenerator;

// The home header's greeting: a salutation by the hour and an encouraging phrase that stays the
// same for a four-hour period of the day. Hours are the local hours of the times given.

inline constexpr int kGreetingMaxNonce = 1 << 30;  // shuffled phrases use nonces 1..2^30

l10n::GreetingBand greetingBandForHour(int hour);
// The phrases of a band, trimmed, with the supervisor's display name filled in (the default
// name when `supervisorName` is blank).
QStringList greetingPhrases(const AppLocalizations &texts, l10n::GreetingBand band, const QString &supervisorName);

QString greetingSalutationAt(const AppLocalizations &texts, const Instant &at);
QString greetingSalutation(const AppLocalizations &texts, const Clock &clock);
QString greetingMessage(const AppLocalizations &texts, const QString &supervisorName, std::int64_t nonce,
                        const Instant &at);
QString greetingMessage(const AppLocalizations &texts, const QString &supervisorName, std::int64_t nonce,
                        const Clock &clock);
// Equal for all times in the same local four-hour block (0, 4, 8, 12, 16, 20 o'clock) of a day.
std::int64_t greetingRotationPeriod(const Instant &time);
// A nonce from 1 to 2^30 whose phrase now differs from `currentPhrase` whenever one of 12 tries
// finds one. `random` defaults to the system's generator.
std::int64_t greetingShuffleNonce(const AppLocalizations &texts, const QString &currentPhrase,
                                  std::int64_t currentNonce, const QString &supervisorName, const Clock &clock,
                                  QRandomGenerator *random = nullptr);
