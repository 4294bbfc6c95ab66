#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

class JsonValue;

// A colour with full-precision channels in 0..1 (sRGB). Derived palettes mix colours several
// times; rounding to 8 bits between the steps would drift, so rounding happens only when a
// colour is written as ARGB32 or handed to Qt.
struct AppColor {
    double a = 1.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    static AppColor fromArgb32(std::uint32_t argb);
    static constexpr AppColor opaqueRgb(double red, double green, double blue) {
        return AppColor{1.0, red, green, blue};
    }
    static AppColor fromQColor(const QColor &c);
    std::uint32_t toArgb32() const;
    QColor toQColor() const;
    QString toHexRgb() const;  // "#1b1f1c" (alpha left out)

    AppColor withAlpha(double alpha) const { return AppColor{alpha, r, g, b}; }
    // Moves every channel (alpha included) from this colour toward `other` by t, clamped to 0..1.
    AppColor mixedToward(const AppColor &other, double t) const;
    // WCAG 2.0 relative luminance.
    double luminance() const;
    // HSL lightness raised (or lowered) by `delta`, clamped; hue and saturation kept.
    AppColor withLightnessShift(double delta) const;
    // Draws this colour source-over onto `below`.
    AppColor over(const AppColor &below) const;

    // Equal when the ARGB32 forms are equal.
    friend bool operator==(const AppColor &x, const AppColor &y) { return x.toArgb32() == y.toArgb32(); }
};

double contrastRatio(const AppColor &x, const AppColor &y);

// The least contrast a foreground needs against what it is drawn on: body text, and large text,
// icons and a control's outline.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kLargeContrast = 3.0;

// The colour nearest to `wanted` that reads at `minRatio` against each of `backgrounds` (opaque):
// `wanted` itself when it does, else `wanted` moved toward white or toward black just far enough,
// whichever of the two lands nearer; black or white, whichever reads better, when neither gets
// there. A user's palette may pair any colours, so every foreground the screens draw goes
// through this.
AppColor readableOn(const AppColor &wanted, std::span<const AppColor> backgrounds, double minRatio);
inline AppColor readableOn(const AppColor &wanted, const AppColor &background, double minRatio) {
    return readableOn(wanted, std::span<const AppColor>(&background, 1), minRatio);
}

// The colour schemes the user can pick. Stored by name under "settings.colorScheme".
enum class AppColorSchemeId { xilan, mint, sakura, lavender, peach, sky, douban, zhihu, night, custom };

QString appColorSchemeIdName(AppColorSchemeId id);
// The value whose name equals the text exactly; any other text, or none, is `douban`.
AppColorSchemeId appColorSchemeIdFromStorage(const std::optional<QString> &stored);
const std::array<AppColorSchemeId, 10> &allAppColorSchemeIds();

enum class AppPaletteSeedSlot { pageBackground, ink, accent, highlight };

struct AppPalette;

// The four colours a custom palette is derived from.
struct AppPaletteSeeds {
    AppColor pageBackground;
    AppColor ink;
    AppColor accent;
    AppColor highlight;

    // F7F8F5 / 1B1F1C / 1F5C45 / 123B2B: the xilan preset's own four colours.
    static AppPaletteSeeds defaults();
    static AppPaletteSeeds fromPalette(const AppPalette &palette);

    // None unless all four keys hold an integer or a text that parses as one (decimal, or
    // hexadecimal after "0x"); reals, other texts and other types give none.
    static std::optional<AppPaletteSeeds> fromJson(const JsonValue &value);
    // QJsonValue keeps an integral real ("1.0") as an integer, so this form accepts it; stored
    // text is read with fromJsonText, which refuses it.
    static std::optional<AppPaletteSeeds> fromJson(const QJsonValue &value);
    // The JSON text the settings store keeps; none for text that is not JSON or not seeds.
    static std::optional<AppPaletteSeeds> fromJsonText(const QByteArray &utf8);
    QJsonObject toJson() const;
    QByteArray toJsonText() const;  // compact, keys in order

    struct Changes {
        std::optional<AppColor> pageBackground = std::nullopt;
        std::optional<AppColor> ink = std::nullopt;
        std::optional<AppColor> accent = std::nullopt;
        std::optional<AppColor> highlight = std::nullopt;
    };
    AppPaletteSeeds copyWith(const Changes &c) const;
    AppPaletteSeeds withSlot(AppPaletteSeedSlot slot, const AppColor &color) const;
    AppColor slot(AppPaletteSeedSlot slot) const;

    friend bool operator==(const AppPaletteSeeds &, const AppPaletteSeeds &) = default;
};

size_t qHash(const AppPaletteSeeds &seeds, size_t seed = 0);

// The sixteen named colours every screen takes its colours from.
struct AppPalette {
    AppColorSchemeId schemeId = AppColorSchemeId::douban;
    AppColor pageBackground;
    AppColor sheetBackground;
    AppColor cardBackground;
    AppColor ink;
    AppColor headingInk;
    AppColor strongInk;
    AppColor mutedInk;
    AppColor accent;
    AppColor accentSoft;
    AppColor highlight;
    AppColor highlightSoft;
    AppColor highlightMid;
    AppColor outline;
    AppColor outlineVariant;
    AppColor onHighlight;
    AppColor warning;

    // The preset of a scheme; for `custom` the palette derived from the given seeds (the
    // default seeds when none are given).
    static AppPalette forId(AppColorSchemeId id, const std::optional<AppPaletteSeeds> &custom = std::nullopt);
    static AppPalette fromSeeds(const AppPaletteSeeds &seeds);

    bool isDark() const { return pageBackground.luminance() < 0.5; }
    // Raised card surfaces: white at 0.82 (light) or 0.08 (dark) laid over the page background.
    AppColor cardColor() const;
    // The scrim laid over everything beneath a modal popup: black, stronger on a dark page so that
    // it still darkens it.
    AppColor scrim() const;
    // A highlighted menu entry's background (highlightSoft) and its text: ink when it reads on that
    // background at 4.5:1, else black or white, whichever reads better (a custom palette's light
    // ink can sit on a light highlight).
    AppColor menuHighlight() const { return highlightSoft; }
    AppColor onMenuHighlight() const;
    // Every colour moved toward `other` by t; the scheme id switches to the other's from t = 0.5.
    AppPalette lerp(const AppPalette &other, double t) const;

    // The colours in field order (pageBackground first), with their role names.
    static const std::array<const char *, 16> &roleNames();
    std::array<AppColor, 16> colors() const;

    friend bool operator==(const AppPalette &, const AppPalette &) = default;
};

// The palette as the screens draw it: every foreground role moved, by readableOn, until it reads
// on each surface it is drawn on (page, sheet, card, raised card and the soft highlight of banners,
// chips and menus): text roles at 4.5:1, accentSoft (icons, rings, bullets) at 3:1, onHighlight on
// the highlight at 4.5:1. Surfaces and fills keep the palette's colours. Also the colours of the
// few surfaces of their own: the error colour, the tonal fill's text, the message bar (set off from
// the page at 3:1) with its text and action.
struct AppShownPalette {
    AppPalette palette;
    AppColor error;
    AppColor onError;
    AppColor onAccentSoft;
    AppColor snackBarBackground;
    AppColor snackBarText;
    AppColor snackBarAction;

    static AppShownPalette of(const AppPalette &palette);
    // The surfaces the text roles read on, besides the faint tints of the accent, ink, outline and
    // soft accent that rows and chips lay over the first four.
    static std::array<AppColor, 5> textSurfaces(const AppPalette &palette);

    friend bool operator==(const AppShownPalette &, const AppShownPalette &) = default;

private:
    // One round: the text roles made to read on the surfaces and on tints made of `drawn`'s colours.
    static AppShownPalette shownWithTintsOf(const AppPalette &raw, const AppPalette &drawn);
};

