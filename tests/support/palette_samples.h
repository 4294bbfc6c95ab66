/*
 * Supplies named palettes for tests that check colours over many combinations. customSeeds() lists
 * four-colour seeds, and everyPalette() turns those into full palettes after the preset of each
 * scheme, so a case added to the seed list reaches both. The name serves to tell which palette a
 * failing check was on.
 */
#pragma once

#include "core/app_palette.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace palette_samples {

// Custom palettes a user might make, the unlucky ones among them.
inline std::vector<std::pair<std::string, AppPaletteSeeds>> customSeeds() {
    const auto seeds = [](std::uint32_t page, std::uint32_t ink, std::uint32_t accent, std::uint32_t highlight) {
        // The colours are written as plain RGB; the OR adds full opacity, so 0x3E2723 becomes
        // 0xFF3E2723.
        const auto hex = [](std::uint32_t rgb) { return AppColor::fromArgb32(0xFF000000u | rgb); };
        return AppPaletteSeeds{hex(page), hex(ink), hex(accent), hex(highlight)};
    };
    return {
        {"default", AppPaletteSeeds::defaults()},
        {"pink accent on dark brown", seeds(0x3E2723, 0xEFE3DC, 0xF48FB1, 0xF8BBD0)},
        {"deep pink accent on dark brown", seeds(0x3E2723, 0xD7CCC8, 0xAD1457, 0xC2185B)},
        {"light ink on a light page", seeds(0xFAFAFA, 0xD0D0D0, 0xFFD54F, 0xFFE082)},
        {"dark ink on a dark page", seeds(0x101418, 0x303438, 0x1A237E, 0x263238)},
        {"light highlight on a dark page", seeds(0x1F2430, 0xF2F2F2, 0x5B8FAA, 0xFFE08A)},
        {"mid-grey everything", seeds(0x777777, 0x888888, 0x999999, 0x666666)},
        {"white highlight on black", seeds(0x000000, 0xFFFFFF, 0x00FF00, 0xFFFFFF)},
        {"yellow on white", seeds(0xFFFFFF, 0x333333, 0xFFFF00, 0xFFFF00)},
    };
}

// Every scheme's preset and the custom palettes above, by name.
inline std::vector<std::pair<std::string, AppPalette>> everyPalette() {
    std::vector<std::pair<std::string, AppPalette>> palettes;
    for (AppColorSchemeId id : allAppColorSchemeIds())
        palettes.emplace_back(appColorSchemeIdName(id).toStdString(), AppPalette::forId(id));
    // The prefix sets these apart from the scheme names: the seed entry "default" is listed as
    // "custom default".
    for (const auto &[name, seeds] : customSeeds()) palettes.emplace_back("custom " + name, AppPalette::fromSeeds(seeds));
    return palettes;
}

}  // namespace palette_samples
