/*
 * Checks how colour palettes are chosen, derived, stored and made readable. A stored name selects
 * a scheme; four seed colours, which can travel as JSON, are expanded by fromSeeds into a full set
 * of roles; AppShownPalette::of then adjusts a palette for drawing, with readableOn as the rule
 * for a single colour. Presets, derived roles and JSON text are pinned to exact values, while
 * readability is checked as a minimum contrast ratio. The tests keep no state between them.
 */
#include "core/app_palette.h"
#include "core/json/json_reader.h"
#include "core/todo_colors.h"
#include "support/palette_samples.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <map>
#include <span>
#include <string>

namespace {
// Forces full opacity, so hex(0x141419) is 0xFF141419. A translucent colour has to go through
// fromArgb32 directly.
AppColor hex(std::uint32_t rgb) { return AppColor::fromArgb32(0xFF000000u | rgb); }

// Joins colors() and roleNames() by index, so the two must list the roles in the same order; a
// role added to only one of them would shift the names. Keying by name lets a case list just the
// roles it cares about.
std::map<std::string, std::uint32_t> argbByRole(const AppPalette &p) {
    std::map<std::string, std::uint32_t> out;
    const auto colors = p.colors();
    for (size_t i = 0; i < colors.size(); ++i) out[AppPalette::roleNames()[i]] = colors[i].toArgb32();
    return out;
}

// Goes through the project's own text reader, while seedsFromQtText below takes the QJsonDocument
// route, so the same input can be held against both.
std::optional<AppPaletteSeeds> seedsFromText(const char *json) {
    return AppPaletteSeeds::fromJsonText(QByteArray(json));
}
std::optional<AppPaletteSeeds> seedsFromQtText(const char *json) {
    // object() gives an empty object for input that is not a JSON object, so an array or a bare
    // string is refused here for its missing keys.
    return AppPaletteSeeds::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}
}  // namespace

TEST(AppColorSchemeId, FromStorageIsExactAndDefaultsToDouban) {
    EXPECT_EQ(appColorSchemeIdFromStorage(QStringLiteral("xilan")), AppColorSchemeId::xilan);
    EXPECT_EQ(appColorSchemeIdFromStorage(QStringLiteral("custom")), AppColorSchemeId::custom);
    // One differs by case, one is empty and one has a trailing space: the lookup neither folds
    // case nor trims.
    for (const auto &text : {QStringLiteral("Xilan"), QString(), QStringLiteral("night ")}) {
        EXPECT_EQ(appColorSchemeIdFromStorage(text), AppColorSchemeId::douban) << text.toStdString();
    }
    EXPECT_EQ(appColorSchemeIdFromStorage(std::nullopt), AppColorSchemeId::douban);
    for (AppColorSchemeId id : allAppColorSchemeIds())
        EXPECT_EQ(appColorSchemeIdFromStorage(appColorSchemeIdName(id)), id);
}

TEST(AppPalette, PresetsCarryTheirTableColours) {
    const auto zhihu = AppPalette::forId(AppColorSchemeId::zhihu);
    EXPECT_EQ(zhihu.schemeId, AppColorSchemeId::zhihu);
    EXPECT_EQ(zhihu.mutedInk.toArgb32(), 0xFF8590A6u);
    EXPECT_EQ(zhihu.highlight.toArgb32(), 0xFF0066FFu);
    const auto peach = AppPalette::forId(AppColorSchemeId::peach);
    EXPECT_EQ(peach.pageBackground.toArgb32(), 0xFFF8F2ECu);
    EXPECT_EQ(peach.warning.toArgb32(), 0xFFC49A4Au);
    const auto night = AppPalette::forId(AppColorSchemeId::night);
    EXPECT_EQ(night.onHighlight.toArgb32(), 0xFF141419u);
    EXPECT_EQ(night.outlineVariant.toArgb32(), 0xFF2A2A32u);
}

TEST(AppPalette, NightIsTheOnlyDarkPresetAndCardColorBlendsWhiteOverThePage) {
    for (AppColorSchemeId id : allAppColorSchemeIds()) {
        // Custom is no preset: whether it is dark depends on its seeds.
        if (id == AppColorSchemeId::custom) continue;
        EXPECT_EQ(AppPalette::forId(id).isDark(), id == AppColorSchemeId::night)
            << appColorSchemeIdName(id).toStdString();
    }
    // White at 0.08 over 141419, and at 0.82 over F7F7F7.
    EXPECT_EQ(AppPalette::forId(AppColorSchemeId::night).cardColor().toArgb32(), 0xFF27272Bu);
    EXPECT_EQ(AppPalette::forId(AppColorSchemeId::douban).cardColor().toArgb32(), 0xFFFEFEFEu);
}

TEST(AppPalette, CustomWithoutSeedsIsDerivedFromTheDefaultSeedsNotTheXilanPreset) {
    const auto custom = AppPalette::forId(AppColorSchemeId::custom);
    EXPECT_EQ(custom, AppPalette::fromSeeds(AppPaletteSeeds::defaults()));
    EXPECT_EQ(custom.schemeId, AppColorSchemeId::custom);
    const auto xilan = AppPalette::forId(AppColorSchemeId::xilan);
    // Xilan's four seed colours equal the defaults, yet its other roles are not the derived ones.
    // The next check on sheetBackground therefore fails if custom is ever made a shortcut to the
    // preset.
    EXPECT_EQ(AppPaletteSeeds::fromPalette(xilan), AppPaletteSeeds::defaults());
    EXPECT_NE(custom.sheetBackground, xilan.sheetBackground);
}

TEST(AppPalette, FromSeedsDerivesEveryRole) {
    struct Case {
        const char *name;
        AppPaletteSeeds seeds;
        // May name only some of the roles; those left out are not checked.
        std::map<std::string, std::uint32_t> expected;
    };
    // The soft tones lie between a seed and the page. In the first case highlight red 0x12 (18)
    // goes about 0.2 of the way to page red 0xF7 (247) for highlightMid, 63.8 or 0x40, and about
    // 0.48 of the way for highlightSoft, 127.9 or 0x80. On the dark page the same shares darken
    // instead of lighten.
    const Case cases[] = {
        {"light, white wins on a dark highlight",
         AppPaletteSeeds::defaults(),
         {{"pageBackground", 0xFFF7F8F5},
          {"ink", 0xFF1B1F1C},
          {"accent", 0xFF1F5C45},
          {"highlight", 0xFF123B2B},
          {"strongInk", 0xFF151816},
          {"headingInk", 0xFF1C3329},
          {"mutedInk", 0xFF777A77},
          {"sheetBackground", 0xFFE8E9E6},
          {"cardBackground", 0xFFFFFFFF},
          {"accentSoft", 0xFF719788},
          {"highlightSoft", 0xFF80968C},
          {"highlightMid", 0xFF406154},
          {"outline", 0xFFB9BBB8},
          {"outlineVariant", 0xFFD8DAD7},
          {"onHighlight", 0xFFFFFFFF},
          {"warning", 0xFF6D6419}}},
        {"dark, the page background wins on a light highlight",
         {hex(0x141419), hex(0xFAF8F0), hex(0x8FAD7A), hex(0xDFA84D)},
         {{"strongInk", 0xFFFBFAF3},
          {"headingInk", 0xFFD8E0CA},
          {"mutedInk", 0xFF999896},
          {"sheetBackground", 0xFF242428},
          {"cardBackground", 0xFF1E1E26},
          {"accentSoft", 0xFF607355},
          {"highlightSoft", 0xFF7E6134},
          {"highlightMid", 0xFFB68A43},
          {"outline", 0xFF545455},
          {"outlineVariant", 0xFF343437},
          {"onHighlight", 0xFF141419},
          {"warning", 0xFFCA9529}}},
        {"white page keeps a white card; strong ink wins on yellow",
         {hex(0xFFFFFF), hex(0x202020), hex(0x3366CC), hex(0xFFD54F)},
         {{"strongInk", 0xFF191919},
          {"cardBackground", 0xFFFFFFFF},
          {"highlightSoft", 0xFFFFE9A3},
          {"highlightMid", 0xFFFFDD72},
          {"onHighlight", 0xFF191919},
          {"warning", 0xFFD8AA2A}}},
    };
    for (const Case &c : cases) {
        const AppPalette p = AppPalette::fromSeeds(c.seeds);
        EXPECT_EQ(p.schemeId, AppColorSchemeId::custom);
        // The derivation must leave the seeds themselves untouched, so they can be read back from
        // the finished palette.
        EXPECT_EQ(AppPaletteSeeds::fromPalette(p), c.seeds) << c.name;
        const auto actual = argbByRole(p);
        for (const auto &[role, argb] : c.expected) {
            // at() throws for a role name the palette does not have, so a misspelt key fails the
            // test and is not taken as 0.
            EXPECT_EQ(actual.at(role), argb) << c.name << ": " << role;
        }
    }
}

TEST(AppPalette, ContrastAndLuminanceFollowWcag) {
    // The ratio is (lighter + 0.05) / (darker + 0.05), here 1.05 / 0.05 = 21, the highest
    // possible; equal colours give 1, the lowest.
    EXPECT_DOUBLE_EQ(contrastRatio(hex(0xFFFFFF), hex(0x000000)), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(hex(0x777777), hex(0x777777)), 1.0);
    // 128 / 255 is about 0.502, but luminance is taken after undoing the sRGB curve: ((0.502 +
    // 0.055) / 1.055) ^ 2.4 is about 0.216.
    EXPECT_NEAR(hex(0x808080).luminance(), 0.21586, 1e-5);
    // A light derived palette keeps its text readable on the page.
    const AppPalette p = AppPalette::fromSeeds(AppPaletteSeeds::defaults());
    EXPECT_GT(contrastRatio(p.ink, p.pageBackground), 7.0);
    // White is one of the candidates for text on the highlight, so the chosen colour may never
    // read worse than white.
    EXPECT_GE(contrastRatio(p.onHighlight, p.highlight), contrastRatio(hex(0xFFFFFF), p.highlight));
}

// The scrim darkens every page it lies on, the dark one too; a highlighted menu entry keeps ink
// where ink reads on the soft highlight and otherwise takes black or white, whichever reads.
TEST(AppPalette, ScrimDarkensAndMenuHighlightTextReads) {
    struct Case {
        const char *name;
        AppPalette palette;
        bool keepsInk;
    };
    std::vector<Case> cases;
    for (AppColorSchemeId id : allAppColorSchemeIds())
        cases.push_back({"preset", AppPalette::forId(id), true});
    // The accent stays fixed, so these cases differ only in page, ink and highlight.
    const auto seeds = [](std::uint32_t page, std::uint32_t ink, std::uint32_t highlight) {
        return AppPalette::fromSeeds({hex(page), hex(ink), hex(0x5B8FAA), hex(highlight)});
    };
    // The soft highlight here is a mid brown of about 0x93865F. The light ink reaches only about
    // 3.2:1 on it, under the 4.5 needed, while black reaches about 5.8:1, so the ink gives way.
    cases.push_back({"light ink, dark page, light highlight", seeds(0x1F2430, 0xF2F2F2, 0xFFE08A), false});
    cases.push_back({"light ink on a light page", seeds(0xFAFAFA, 0xD0D0D0, 0xFFD54F), false});
    cases.push_back({"light ink, dark page, dark highlight", seeds(0x101418, 0xEEEEEE, 0x203040), true});
    for (const Case &c : cases) {
        const AppPalette &p = c.palette;
        const std::string name = std::string(c.name) + " " + appColorSchemeIdName(p.schemeId).toStdString();
        // Strictly darker, so a scrim tinted with a dark palette's light ink would fail. A pure
        // black page could not pass either, having no lower luminance to go to.
        EXPECT_LT(p.scrim().over(p.pageBackground).luminance(), p.pageBackground.luminance()) << name;
        EXPECT_LT(p.scrim().over(p.sheetBackground).luminance(), p.sheetBackground.luminance()) << name;
        EXPECT_EQ(p.menuHighlight(), p.highlightSoft) << name;
        EXPECT_GE(contrastRatio(p.onMenuHighlight(), p.menuHighlight()), 4.5) << name;
        // Checks both directions: ink must not be replaced where it reads, nor kept where it does
        // not.
        EXPECT_EQ(p.onMenuHighlight() == p.ink, c.keepsInk) << name;
    }
}

TEST(AppPalette, LerpMixesColoursAndSwitchesSchemeAtHalf) {
    const AppPalette a = AppPalette::forId(AppColorSchemeId::douban);
    const AppPalette b = AppPalette::forId(AppColorSchemeId::night);
    // The scheme id cannot be blended, so it jumps; exactly 0.5 already belongs to the target.
    EXPECT_EQ(a.lerp(b, 0.5).schemeId, AppColorSchemeId::night);
    EXPECT_EQ(a.lerp(b, 0.49).schemeId, AppColorSchemeId::douban);
    // Both ends must be exact, with no rounding left over from the blend.
    EXPECT_EQ(a.lerp(b, 0.0), a);
    EXPECT_EQ(a.lerp(b, 1.0), b);
    // F7F7F7 halfway to 141419: (247+20)/2 = 133.5, (247+25)/2 = 136.
    EXPECT_EQ(a.lerp(b, 0.5).pageBackground.toArgb32(), 0xFF868688u);
}

TEST(AppPaletteSeeds, FromJsonAcceptsIntegersAndIntegerTexts) {
    // The numbers are whole ARGB values in decimal: 4294441205 is 0xFFF7F8F5, the default page
    // background. Decimal text and 0x text are both accepted.
    const char *good =
        R"({"pageBackground": 4294441205, "ink": "4279967516", "accent": "0xFF1F5C45", "highlight": 4279384875})";
    EXPECT_EQ(seedsFromText(good), AppPaletteSeeds::defaults());
    EXPECT_EQ(seedsFromQtText(good), AppPaletteSeeds::defaults());

    // In order: a missing key, a real number, text that is no number, a bool, an array and a bare
    // string. The loop below picks out the real number as bad[1], so that entry has to stay
    // second.
    const char *bad[] = {
        R"({"pageBackground": 4294441205, "ink": "4279967516", "accent": "0xFF1F5C45"})",
        R"({"pageBackground": 4294441205.0, "ink": "4279967516", "accent": "0xFF1F5C45", "highlight": 4279384875})",
        R"({"pageBackground": "blue", "ink": "4279967516", "accent": "0xFF1F5C45", "highlight": 4279384875})",
        R"({"pageBackground": true, "ink": "4279967516", "accent": "0xFF1F5C45", "highlight": 4279384875})",
        R"([4294441205, 4279967516, 4280245317, 4279384875])",
        R"("seeds")",
    };
    for (const char *json : bad) {
        EXPECT_EQ(seedsFromText(json), std::nullopt) << json;
        // QJsonValue stores an integral real as an integer, so only our reader can refuse "4294441205.0".
        if (json != bad[1]) {
            EXPECT_EQ(seedsFromQtText(json), std::nullopt) << json;
        }
    }
    EXPECT_EQ(seedsFromText("not json"), std::nullopt);
    // Only the low 32 bits count.
    const auto wide = seedsFromText(R"({"pageBackground": 8589934591, "ink": 0, "accent": 0, "highlight": 0})");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->pageBackground.toArgb32(), 0xFFFFFFFFu);
}

TEST(AppPaletteSeeds, JsonRoundTripsAndEqualityUsesArgb32) {
    // The ink is half transparent to show that alpha survives the trip. As 0x80FFEEDD it is
    // written 2164256477, which is beyond a signed 32-bit integer and would turn negative in one.
    const AppPaletteSeeds seeds{hex(0x101820), AppColor::fromArgb32(0x80FFEEDD), hex(0x3366CC), hex(0xFFD54F)};
    EXPECT_EQ(AppPaletteSeeds::fromJson(QJsonValue(seeds.toJson())), seeds);
    EXPECT_EQ(AppPaletteSeeds::fromJsonText(seeds.toJsonText()), seeds);
    EXPECT_EQ(
        seeds.toJsonText(),
        QByteArray(R"({"pageBackground":4279244832,"ink":2164256477,"accent":4281558732,"highlight":4294956367})"));

    AppPaletteSeeds nudged = seeds;
    // Red falls from 1.0 to 0.9995, and 0.9995 * 255 = 254.87 still rounds to 255. Equal seeds
    // must also hash alike, or a hash lookup would miss them.
    nudged.ink.r -= 0.0005;  // still rounds to the same 8-bit value
    EXPECT_EQ(nudged, seeds);
    EXPECT_EQ(qHash(nudged), qHash(seeds));
    // withSlot returns a changed copy: seeds is const and serves again as the reference in the
    // next checks.
    EXPECT_NE(seeds.withSlot(AppPaletteSeedSlot::accent, hex(0x000001)), seeds);
    EXPECT_EQ(seeds.withSlot(AppPaletteSeedSlot::highlight, hex(0x123456)).highlight.toArgb32(), 0xFF123456u);
    EXPECT_EQ(seeds.withSlot(AppPaletteSeedSlot::highlight, hex(0x123456)).accent, seeds.accent);
}

namespace app_palette_test {
// One foreground on one background with the lowest ratio allowed between them; what only names the
// pair in a failure message.
struct Pair {
    std::string what;
    AppColor fg;
    AppColor bg;
    double min;
};

// Every foreground the screens draw against what it is drawn on, in the colours as shown.
std::vector<Pair> drawnPairs(const AppShownPalette &s) {
    const AppPalette &p = s.palette;
    std::vector<Pair> out;
    // Order matters: the warning loop below takes the first four, so the soft highlight has to
    // stay last.
    const std::pair<const char *, AppColor> surfaces[] = {{"page", p.pageBackground},
                                                          {"sheet", p.sheetBackground},
                                                          {"card", p.cardBackground},
                                                          {"raised card", p.cardColor()},
                                                          {"soft highlight", p.highlightSoft}};
    const std::pair<const char *, AppColor> texts[] = {{"ink", p.ink},       {"headingInk", p.headingInk},
                                                       {"strongInk", p.strongInk}, {"mutedInk", p.mutedInk},
                                                       {"accent", p.accent}, {"error", s.error}};
    // Eight pairs for each of the five surfaces make 40; the four warnings and seven single pairs
    // below bring the list to 51.
    for (const auto &[surface, bg] : surfaces) {
        for (const auto &[role, fg] : texts) out.push_back({std::string(role) + " on " + surface, fg, bg, 4.5});
        out.push_back({std::string("accentSoft icon on ") + surface, p.accentSoft, bg, 3.0});
        // The focus ring and the outlined button's border, both in the accent.
        out.push_back({std::string("outlined button border on ") + surface, p.accent, bg, 3.0});
    }
    // Leaves out the soft highlight, on which the warning colour is not required to read.
    for (const auto &[surface, bg] : std::span(surfaces).first(4))
        out.push_back({std::string("warning on ") + surface, p.warning, bg, 4.5});
    out.push_back({"filled button text", p.onHighlight, p.highlight, 4.5});
    out.push_back({"highlighted menu entry", p.onMenuHighlight(), p.menuHighlight(), 4.5});
    // The text colours for this button, the destructive one and the message bar come from the
    // shown palette itself, not from the roles of the palette inside it.
    out.push_back({"tonal button text and icon", s.onAccentSoft, p.accentSoft, 4.5});
    out.push_back({"destructive button text", s.onError, s.error, 4.5});
    // The bar is a shape against the page, not text, so 3:1 is enough here; its own text and
    // action need 4.5:1.
    out.push_back({"message bar against the page", s.snackBarBackground, p.pageBackground, 3.0});
    out.push_back({"message bar text", s.snackBarText, s.snackBarBackground, 4.5});
    out.push_back({"message bar action", s.snackBarAction, s.snackBarBackground, 4.5});
    return out;
}

}  // namespace app_palette_test


// The colours as drawn read everywhere: every text against what it is drawn on at 4.5:1, icons and
// a control's outline at 3:1, in all ten schemes and in custom palettes that give less.
TEST(AppShownPalette, EveryDrawnPairReadsInEverySchemeAndCustomPalette) {
    for (const auto &[name, palette] : palette_samples::everyPalette()) {
        const AppShownPalette shown = AppShownPalette::of(palette);
        // The small allowance keeps a ratio that lands exactly on the floor from failing through
        // floating-point rounding.
        for (const app_palette_test::Pair &pair : app_palette_test::drawnPairs(shown))
            EXPECT_GE(contrastRatio(pair.fg, pair.bg), pair.min - 1e-9)
                << name << ": " << pair.what << " " << pair.fg.toHexRgb().toStdString() << " on "
                << pair.bg.toHexRgb().toStdString();
        // Surfaces and fills stay the user's.
        EXPECT_EQ(shown.palette.pageBackground, palette.pageBackground) << name;
        // Without these two checks, contrast could be gained by moving the background instead of
        // the text.
        EXPECT_EQ(shown.palette.highlight, palette.highlight) << name;
    }
}

// A todo's own colour (its importance shade of the list's colour) carries its title, meta line and
// completion ring through the same rule, in every scheme, light and dark shades alike.
TEST(AppShownPalette, TextAndRingReadOnEveryImportanceShade) {
    for (AppColorSchemeId id : allAppColorSchemeIds()) {
        const AppShownPalette shown = AppShownPalette::of(AppPalette::forId(id));
        const AppPalette &p = shown.palette;
        // QColor built from a plain RGB number is opaque, so these bases need no alpha digits.
        for (const QColor &base : {p.accent.toQColor(), QColor(0xE8A0B4), QColor(0x9FD3C7), QColor(0xF4D35E)})
            for (int i = 0; i < 6; ++i) {
                const AppColor card =
                    AppColor::fromQColor(TodoBackgroundColorId::variantColor(base, i, p.isDark()));
                const std::string name = appColorSchemeIdName(id).toStdString() + " shade " + std::to_string(i) +
                                         " of " + base.name().toStdString();
                EXPECT_GE(contrastRatio(readableOn(p.ink, card, kTextContrast), card), 4.5) << name;
                EXPECT_GE(contrastRatio(readableOn(p.mutedInk, card, kTextContrast), card), 4.5) << name;
                // The ring is a graphic, not text, so it is held to the lower floor of 3:1.
                EXPECT_GE(contrastRatio(readableOn(p.accentSoft, card, kLargeContrast), card), 3.0) << name;
            }
    }
}

// The rule: a colour that reads stays; one that does not moves toward black or white, whichever
// lands nearer, and only as far as it must.
TEST(AppShownPalette, ReadableOnPicksTheNearestColourThatReads) {
    struct Case {
        const char *name;
        AppColor wanted;
        AppColor background;
        double min;
        std::optional<AppColor> expected;  // none: moved, checked below
    };
    // The grey case leaves one way out: on 0x777777 white reaches about 4.48:1, just short, and
    // black about 4.69:1. The answer has to be nearly black, although grey lies close to the
    // middle.
    const Case cases[] = {
        {"reads already", hex(0x111111), hex(0xFFFFFF), 4.5, hex(0x111111)},
        {"Sky's white on its mid-blue", hex(0xFFFFFF), hex(0x6FA8C8), 4.5, std::nullopt},
        {"pink on dark brown", hex(0xC2185B), hex(0x3E2723), 4.5, std::nullopt},
        {"mid-grey on mid-grey", hex(0x777777), hex(0x777777), 4.5, std::nullopt},
        {"large text", hex(0x5B8FAA), hex(0xEEF4F8), 3.0, hex(0x5B8FAA)},
    };
    for (const Case &c : cases) {
        const AppColor got = readableOn(c.wanted, c.background, c.min);
        EXPECT_GE(contrastRatio(got, c.background), c.min) << c.name;
        if (c.expected) {
            EXPECT_EQ(got, *c.expected) << c.name;
            continue;
        }
        // Only just far enough: a hair past the floor (for the 8 bits it is drawn in), no further.
        EXPECT_LT(contrastRatio(got, c.background), c.min * 1.06) << c.name;
    }
    // Toward black on a light background, toward white on a dark one.
    EXPECT_LT(readableOn(hex(0xFFFFFF), hex(0x6FA8C8), 4.5).luminance(), hex(0x6FA8C8).luminance());
    // The pink starts at about 2.35:1 on the brown, and black would reach only about 1.5:1, so it
    // can only get lighter.
    EXPECT_GT(readableOn(hex(0xC2185B), hex(0x3E2723), 4.5).luminance(), hex(0xC2185B).luminance());
    // Against several backgrounds it reads on each of them.
    const AppColor several[] = {hex(0xFFFFFF), hex(0xE3EDF3), hex(0xC2D8E6)};
    // For text darker than all three, the darkest background, 0xC2D8E6, sets the limit: what reads
    // there reads on the lighter two as well.
    const AppColor onAll = readableOn(hex(0x5B8FAA), several, 4.5);
    for (const AppColor &b : several) EXPECT_GE(contrastRatio(onAll, b), 4.5);
}
