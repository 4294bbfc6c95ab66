#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>

// The texts of one language. Every user-visible text is one entry per language, under the same
// key in texts_zh.cpp and texts_en.cpp; a parameter is written as {name} inside the text.
namespace l10n {

struct TextEntry {
    const char16_t *key;
    const char16_t *text;
};

using TextTable = QHash<QString, QString>;

// The phrase bands of the home greeting, by local hour.
enum class GreetingBand { morning, lunch, middayRest, afternoon, dinner, evening, late, night };
inline constexpr int kGreetingBandCount = 8;

struct GreetingTexts {
    // Salutations of the hour bands 5-10, 11-13, 14-17, 18-22, 23-4; each ends with a blank.
    std::array<QString, 5> salutations;
    // Phrases per band, in order; "{name}" stands for the supervisor's display name.
    std::array<QStringList, kGreetingBandCount> phrases;
};

const TextTable &chineseTexts();
const TextTable &englishTexts();
const GreetingTexts &chineseGreetingTexts();
const GreetingTexts &englishGreetingTexts();

TextTable buildTable(const TextEntry *entries, size_t count);

}  // namespace l10n
