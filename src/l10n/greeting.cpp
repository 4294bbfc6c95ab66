/*
 * Chooses the home greeting from the local hour: the hour selects a band of phrases, and a hash of
 * the four-hour period and a nonce selects one of them. No choice is stored here, so the same
 * inputs give the same phrase again and the caller has to keep the nonce. greetingShuffleNonce()
 * finds a nonce, which greetingMessage() then turns into the phrase.
 */
#include "l10n/greeting.h"

#include "core/clock.h"
#include "l10n/app_localizations.h"

#include <QtCore/QRandomGenerator>

namespace {
int localHour(const Instant &at) { return at.toLocal().fields().hour; }

// Spreads small differences over all 64 bits, so that neighbouring periods do not simply step
// through the phrases in order. The unsigned arithmetic wraps on overflow, as intended for a hash.
std::uint64_t splitMix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

QString pickPhrase(const QStringList &phrases, const Instant &at, std::int64_t nonce) {
    // This also keeps the modulo below from dividing by zero.
    if (phrases.isEmpty()) return {};
    if (phrases.size() == 1) return phrases.first();
    const auto period = static_cast<std::uint64_t>(greetingRotationPeriod(at));
    // Nonce 0 stands for the phrase without a shuffle. Any other nonce is combined with the hashed
    // period, so a shuffled phrase can still change when the next period begins.
    const std::uint64_t seed = nonce == 0 ? period : splitMix64(period) ^ static_cast<std::uint64_t>(nonce);
    const std::uint64_t index = splitMix64(seed) % static_cast<std::uint64_t>(phrases.size());
    return phrases.at(static_cast<qsizetype>(index));
}

// The upper bound of bounded() is exclusive, hence the + 1. Zero is never drawn, as pickPhrase()
// gives it its own meaning.
std::int64_t drawNonce(QRandomGenerator *random) { return random->bounded(1, kGreetingMaxNonce + 1); }
}  // namespace

l10n::GreetingBand greetingBandForHour(int hour) {
    using l10n::GreetingBand;
    if (hour >= 5 && hour <= 10) return GreetingBand::morning;
    if (hour >= 11 && hour <= 12) return GreetingBand::lunch;
    if (hour == 13) return GreetingBand::middayRest;
    if (hour >= 14 && hour <= 16) return GreetingBand::afternoon;
    if (hour >= 17 && hour <= 18) return GreetingBand::dinner;
    if (hour >= 19 && hour <= 21) return GreetingBand::evening;
    if (hour >= 22 && hour <= 23) return GreetingBand::late;
    // Hours 0 to 4 end up here, as would a number outside the day.
    return GreetingBand::night;
}

QStringList greetingPhrases(const AppLocalizations &texts, l10n::GreetingBand band, const QString &supervisorName) {
    const QString name = supervisorName.trimmed().isEmpty() ? texts.tobbinDefaultName() : supervisorName;
    QStringList out;
    // The band serves as an array index, so the order of the enum and that of the phrase lists
    // must agree.
    for (const QString &phrase : texts.greetingTexts().phrases[static_cast<size_t>(band)]) {
        const QString filled = fillPlaceholders(phrase, {{QStringLiteral("name"), name}}).trimmed();
        if (!filled.isEmpty()) out.append(filled);
    }
    return out;
}

// These ranges are not those of greetingBandForHour(): 17 o'clock is in the dinner band but still
// takes the salutation of 14 o'clock.
QString greetingSalutationAt(const AppLocalizations &texts, const Instant &at) {
    const int hour = localHour(at);
    const auto &s = texts.greetingTexts().salutations;
    if (hour >= 5 && hour <= 10) return s[0];
    if (hour >= 11 && hour <= 13) return s[1];
    if (hour >= 14 && hour <= 17) return s[2];
    if (hour >= 18 && hour <= 22) return s[3];
    return s[4];
}

QString greetingSalutation(const AppLocalizations &texts, const Clock &clock) {
    return greetingSalutationAt(texts, clock.now());
}

QString greetingMessage(const AppLocalizations &texts, const QString &supervisorName, std::int64_t nonce,
                        const Instant &at) {
    return pickPhrase(greetingPhrases(texts, greetingBandForHour(localHour(at)), supervisorName), at, nonce);
}

QString greetingMessage(const AppLocalizations &texts, const QString &supervisorName, std::int64_t nonce,
                        const Clock &clock) {
    return greetingMessage(texts, supervisorName, nonce, clock.now());
}

std::int64_t greetingRotationPeriod(const Instant &time) {
    const Instant::Fields f = time.toLocal().fields();
    // Packs date and block into decimal digits: 7 March 2025 at 09:30 gives 20250307 and block 9 /
    // 4 = 2, so 202503072. The block is at most 5 and fits the last digit.
    return ((static_cast<std::int64_t>(f.year) * 100 + f.month) * 100 + f.day) * 10 + f.hour / 4;
}

std::int64_t greetingShuffleNonce(const AppLocalizations &texts, const QString &currentPhrase,
                                  std::int64_t currentNonce, const QString &supervisorName, const Clock &clock,
                                  QRandomGenerator *random) {
    if (!random) random = QRandomGenerator::global();
    // Read once, so that the band and every try below use the same moment even if the hour turns
    // meanwhile.
    const Instant now = clock.now();
    const QStringList phrases = greetingPhrases(texts, greetingBandForHour(localHour(now)), supervisorName);
    if (phrases.size() > 1) {
        for (int attempt = 0; attempt < 12; ++attempt) {
            const std::int64_t candidate = drawNonce(random);
            if (candidate != currentNonce && pickPhrase(phrases, now, candidate) != currentPhrase) return candidate;
        }
    }
    // Reached with fewer than two phrases or after 12 failed tries; this nonce may give the
    // current phrase again.
    return drawNonce(random);
}
