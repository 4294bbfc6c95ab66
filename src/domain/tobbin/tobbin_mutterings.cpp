/*
 * Reads a cleaned phrase list from JSON and picks one entry by hashing the clock's date fields,
 * four-hour slot and a salt. Nothing is stored between calls, so an unchanged list, salt and slot
 * give the same phrase again. The hash becomes an index, so adding, removing or reordering phrases
 * can change the pick mid-slot.
 */
#include "domain/tobbin/tobbin_mutterings.h"

#include "core/app_error.h"
#include "core/clock.h"

#include <QtCore/QJsonArray>
#include <cstdint>

TobbinMutteringsDocument TobbinMutteringsDocument::fromJson(const QJsonObject &o) {
    TobbinMutteringsDocument document;
    const auto found = o.constFind(QLatin1String("phrases"));
    if (found == o.constEnd()) return document;
    // An explicit null counts as present, so it throws here, unlike a missing key.
    if (!found->isArray()) throw FormatError(QStringLiteral("\"phrases\" must be a list"));
    for (const QJsonValue &item : found->toArray()) {
        if (!item.isString()) continue;
        const QString phrase = item.toString().trimmed();
        if (!phrase.isEmpty()) document.phrases.append(phrase);
    }
    return document;
}

namespace {
// A fixed mix rather than qHash, which is seeded per process: the slot's phrase should not
// depend on anything but its inputs.
std::uint64_t mix(std::uint64_t h, std::int64_t value) {
    std::uint64_t x = h ^ (static_cast<std::uint64_t>(value) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}
}  // namespace

std::optional<QString> pickTobbinMuttering(const QStringList &phrases, int salt, const Clock &clock) {
    if (phrases.isEmpty()) return std::nullopt;
    const Instant::Fields now = clock.now().fields();
    std::uint64_t h = 0;
    // Integer division forms the slot: hours 12 to 15 all give 3.
    for (std::int64_t part : {std::int64_t(now.year), std::int64_t(now.month), std::int64_t(now.day),
                              std::int64_t(now.hour / 4), std::int64_t(salt)})
        h = mix(h, part);
    // The unsigned modulo keeps the index below the size; the empty check above prevents division
    // by zero.
    return phrases.at(static_cast<qsizetype>(h % static_cast<std::uint64_t>(phrases.size())));
}

std::optional<QString> pickTobbinMuttering(const QStringList &phrases, int salt) {
    return pickTobbinMuttering(phrases, salt, *Clock::system());
}
