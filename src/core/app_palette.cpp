/*
 * Works out the colours of the app's schemes and keeps text readable on them. A scheme id becomes
 * a palette of sixteen roles, taken from a preset row or derived from four seeds, which can be
 * read from and written to JSON. AppShownPalette::of then moves a raw palette's text colours
 * toward white or black until they reach a contrast floor on the surfaces they may sit on.
 * Presets, paletteFromColors, colors() and roleNames() share one order of roles, so a change to it
 * has to be made in all of them.
 */
#include "core/app_palette.h"

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/app_error.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QVariant>
#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
int to8Bit(double channel) { return static_cast<int>(std::lround(clamp01(channel) * 255.0)); }

// Undoes the sRGB transfer curve, because luminance has to be summed over linear light.
double linearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

const AppColor kWhite = AppColor::opaqueRgb(1, 1, 1);
const AppColor kBlack = AppColor::opaqueRgb(0, 0, 0);

constexpr AppColor rgb(std::uint32_t hex) {
    return AppColor{1.0, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

// One preset per row, colours in field order (pageBackground .. warning).
struct PresetRow {
    AppColorSchemeId id;
    std::array<std::uint32_t, 16> colors;
};

// There is no row for the custom scheme: forId derives that one from seeds. The values carry no
// alpha, and rgb() makes them opaque.
const std::array<PresetRow, 9> kPresets = {{
    {AppColorSchemeId::xilan,
     {0xF7F8F5, 0xEDF1EC, 0xFFFFFF, 0x1B1F1C, 0x1E4A36, 0x0E120F, 0x66716A, 0x1F5C45, 0x7C9488, 0x123B2B, 0xE2EBE4,
      0xCFDCD3, 0xC6CEC7, 0xDDE4DC, 0xFFFFFF, 0xB8860B}},
    {AppColorSchemeId::mint,
     {0xEEF6F1, 0xE3EFE8, 0xF4FBF7, 0x2F433C, 0x2A4A40, 0x1C322C, 0x6B857C, 0x4E9A78, 0x7AAB96, 0x6DBA93, 0xC5E6D3,
      0xA8D4BC, 0xB4CDBF, 0xD3E5DB, 0x1C322C, 0xC4A35A}},
    {AppColorSchemeId::sakura,
     {0xF8F1F3, 0xF0E4E8, 0xFBF6F7, 0x4A353C, 0x4A3240, 0x33242A, 0x8A7278, 0xC47B8C, 0xB0909A, 0xE090A4, 0xF3CDD4,
      0xEDB8C2, 0xD4BCC2, 0xE8D6DA, 0x33242A, 0xC49A5A}},
    {AppColorSchemeId::lavender,
     {0xF3F0F7, 0xE9E5F1, 0xF7F5FB, 0x3A3450, 0x3A3260, 0x27243A, 0x757088, 0x7E6BA8, 0x978BB0, 0xA88CCD, 0xD6CAEA,
      0xC5B4E0, 0xC5BCD4, 0xDDD7E8, 0x27243A, 0xC4A35A}},
    {AppColorSchemeId::peach,
     {0xF8F2EC, 0xF0E6DE, 0xFBF6F2, 0x4A372E, 0x4A342C, 0x32241E, 0x8A7468, 0xC47E5C, 0xB08E7C, 0xE09A68, 0xF3D0B0,
      0xEDC090, 0xD4C2B4, 0xE8D8CC, 0x32241E, 0xC49A4A}},
    {AppColorSchemeId::sky,
     {0xEEF4F8, 0xE3EDF3, 0xF4F8FB, 0x2E3E4A, 0x2A3E50, 0x1E2C36, 0x6A7C88, 0x5B8FAA, 0x7A9AAB, 0x6FA8C8, 0xC2D8E6,
      0xA4C6D8, 0xB4C6D0, 0xD4E0E8, 0x1E2C36, 0xC4A35A}},
    {AppColorSchemeId::douban,
     {0xF7F7F7, 0xFFFFFF, 0xFFFFFF, 0x111111, 0x111111, 0x000000, 0x666666, 0x007722, 0x4C9A5A, 0x00B51D, 0xD4F3D8,
      0xB4E8BC, 0xE0E0E0, 0xF0F0F0, 0xFFFFFF, 0xC4A35A}},
    {AppColorSchemeId::zhihu,
     {0xF6F6F6, 0xFFFFFF, 0xFFFFFF, 0x121212, 0x1A1A1A, 0x000000, 0x8590A6, 0x0084FF, 0x5AA2E8, 0x0066FF, 0xD6E6FF,
      0xB3D4FF, 0xEBEBEB, 0xF0F0F0, 0xFFFFFF, 0xC4A35A}},
    {AppColorSchemeId::night,
     {0x141419, 0x1E1E23, 0x1C1C22, 0xFAF8F0, 0xF4F0E5, 0xFFFFFF, 0x9AA09A, 0x8FAD7A, 0x6D7F62, 0xDFA84D, 0x4A3D24,
      0x5C4A2A, 0x3A3A42, 0x2A2A32, 0x141419, 0xE0B15A}},
}};

// Assigns by position. AppPalette::lerp takes palettes apart with colors() and puts them together
// here, so a mismatch between the two would swap roles.
AppPalette paletteFromColors(AppColorSchemeId id, const std::array<AppColor, 16> &c) {
    AppPalette p;
    p.schemeId = id;
    p.pageBackground = c[0];
    p.sheetBackground = c[1];
    p.cardBackground = c[2];
    p.ink = c[3];
    p.headingInk = c[4];
    p.strongInk = c[5];
    p.mutedInk = c[6];
    p.accent = c[7];
    p.accentSoft = c[8];
    p.highlight = c[9];
    p.highlightSoft = c[10];
    p.highlightMid = c[11];
    p.outline = c[12];
    p.outlineVariant = c[13];
    p.onHighlight = c[14];
    p.warning = c[15];
    return p;
}

// Reads one stored colour as 32-bit ARGB. Text may be hexadecimal after a lower-case "0x" or
// signed decimal: "0xFF1B1F1C" and "4279967516" are the same colour. Only the low 32 bits are
// kept, so "-1" reads as 0xFFFFFFFF.
std::optional<std::uint32_t> seedFromQt(const QJsonValue &v) {
    if (v.isString()) {
        const QString text = v.toString();
        bool ok = false;
        qulonglong parsed = 0;
        if (text.startsWith(QLatin1String("0x"))) {
            parsed = text.mid(2).toULongLong(&ok, 16);
        } else {
            const qlonglong signedValue = text.toLongLong(&ok, 10);
            parsed = static_cast<qulonglong>(signedValue);
        }
        if (!ok) return std::nullopt;
        return static_cast<std::uint32_t>(parsed & 0xFFFFFFFFull);
    }
    if (v.isDouble()) {
        // QJsonValue keeps integers read from text as integers; reals ("1.0") are not colours.
        const QVariant asVariant = v.toVariant();
        if (asVariant.typeId() != QMetaType::LongLong) return std::nullopt;
        return static_cast<std::uint32_t>(static_cast<qulonglong>(asVariant.toLongLong()) & 0xFFFFFFFFull);
    }
    return std::nullopt;
}

// Text goes through seedFromQt, so both JSON readers accept the same spellings.
std::optional<std::uint32_t> seedFromJson(const JsonValue &v) {
    if (v.isInteger()) return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.toInteger()) & 0xFFFFFFFFull);
    if (v.isString()) return seedFromQt(QJsonValue(v.toString()));
    return std::nullopt;
}

// The order matches the fields of AppPaletteSeeds: both fromJson overloads fill an array by this
// index and build the seeds from it by position.
constexpr std::array<const char *, 4> kSeedKeys = {"pageBackground", "ink", "accent", "highlight"};
}  // namespace

// ---- AppColor ----------------------------------------------------------------------------------

AppColor AppColor::fromArgb32(std::uint32_t argb) {
    return AppColor{((argb >> 24) & 0xFF) / 255.0, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                    (argb & 0xFF) / 255.0};
}

// Converted to RGB first, since a QColor may hold another colour model such as HSV.
AppColor AppColor::fromQColor(const QColor &c) {
    const QColor rgbColor = c.toRgb();
    return AppColor{rgbColor.alphaF(), rgbColor.redF(), rgbColor.greenF(), rgbColor.blueF()};
}

std::uint32_t AppColor::toArgb32() const {
    return (static_cast<std::uint32_t>(to8Bit(a)) << 24) | (static_cast<std::uint32_t>(to8Bit(r)) << 16) |
           (static_cast<std::uint32_t>(to8Bit(g)) << 8) | static_cast<std::uint32_t>(to8Bit(b));
}

// Goes through the 8-bit form, so the result is the rounded colour and not the exact channels.
QColor AppColor::toQColor() const { return QColor::fromRgba(toArgb32()); }

// Alpha is masked off and the rest padded to six lower-case digits, so a colour with no red still
// keeps its leading zeros: "#001b2c".
QString AppColor::toHexRgb() const { return QStringLiteral("#%1").arg(toArgb32() & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

AppColor AppColor::mixedToward(const AppColor &o, double t) const {
    // Alpha is mixed like the other channels. A t of 0 gives this colour and 1 the other; beyond
    // that range the line is extended and then clamped.
    return AppColor{clamp01(a + (o.a - a) * t), clamp01(r + (o.r - r) * t), clamp01(g + (o.g - g) * t),
                    clamp01(b + (o.b - b) * t)};
}

double AppColor::luminance() const {
    // Runs from 0 for black to 1 for white. Alpha plays no part, so a translucent colour has to be
    // laid over its background before it is measured.
    return 0.2126 * linearChannel(r) + 0.7152 * linearChannel(g) + 0.0722 * linearChannel(b);
}

AppColor AppColor::withLightnessShift(double delta) const {
    // Converts to hue, saturation and lightness, moves the lightness alone, and converts back;
    // alpha passes through unchanged.
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    const double chroma = maxC - minC;
    const double lightness = (maxC + minC) / 2.0;
    double hue = 0.0;  // degrees
    if (chroma > 0) {
        // The strongest channel picks the third of the colour circle, and the difference of the
        // other two the place within it. A grey has no chroma and keeps hue 0, which avoids
        // dividing by zero.
        if (maxC == r)
            hue = 60.0 * std::fmod((g - b) / chroma, 6.0);
        else if (maxC == g)
            hue = 60.0 * ((b - r) / chroma + 2.0);
        else
            hue = 60.0 * ((r - g) / chroma + 4.0);
        // std::fmod keeps the sign of its dividend, so reds leaning to blue come out negative: (1,
        // 0, 0.5) gives -30, which becomes 330.
        if (hue < 0) hue += 360.0;
    }
    // At lightness 0 or 1 the divisor would be zero; black and white have no saturation anyway.
    const double saturation =
        (lightness == 0.0 || lightness == 1.0) ? 0.0 : chroma / (1.0 - std::fabs(2.0 * lightness - 1.0));

    const double l = clamp01(lightness + delta);
    // The spread between strongest and weakest channel at the new lightness. It shrinks to nothing
    // at either end, so a shift that reaches 1 gives pure white: 0xF7F8F5 has lightness 0.967, and
    // 0.035 more is clamped to 1.
    const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * saturation;
    const double hPrime = hue / 60.0;
    // The middle channel's share. At hue 330 the sector position is 5.5, so x is half of c, and
    // the last branch below gives red c and blue x.
    const double x = c * (1.0 - std::fabs(std::fmod(hPrime, 2.0) - 1.0));
    double r1 = 0, g1 = 0, b1 = 0;
    if (hPrime < 1) {
        r1 = c;
        g1 = x;
    } else if (hPrime < 2) {
        r1 = x;
        g1 = c;
    } else if (hPrime < 3) {
        g1 = c;
        b1 = x;
    } else if (hPrime < 4) {
        g1 = x;
        b1 = c;
    } else if (hPrime < 5) {
        r1 = x;
        b1 = c;
    } else {
        r1 = c;
        b1 = x;
    }
    // The sectors leave the weakest channel at 0; adding m to all three brings their midpoint to
    // the wanted lightness.
    const double m = l - c / 2.0;
    return AppColor{a, clamp01(r1 + m), clamp01(g1 + m), clamp01(b1 + m)};
}

AppColor AppColor::over(const AppColor &below) const {
    // Ordinary source-over blending with channels that are not premultiplied, hence the division
    // by the resulting alpha. White at 0.08 over opaque black gives an opaque grey of 0.08.
    const double outA = a + below.a * (1.0 - a);
    // Two fully transparent colours would otherwise divide zero by zero.
    if (outA <= 0.0) return AppColor{0, 0, 0, 0};
    auto channel = [&](double top, double bottom) { return (top * a + bottom * below.a * (1.0 - a)) / outA; };
    return AppColor{outA, channel(r, below.r), channel(g, below.g), channel(b, below.b)};
}

double contrastRatio(const AppColor &x, const AppColor &y) {
    // The order of the arguments does not matter. The ratio runs from 1 for equal luminance to 21
    // for black on white (1.05 / 0.05).
    const double l1 = x.luminance();
    const double l2 = y.luminance();
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

namespace {
double leastContrast(const AppColor &colour, std::span<const AppColor> backgrounds) {
    // With no backgrounds the result stays infinite, so any ratio counts as met.
    double least = std::numeric_limits<double>::infinity();
    for (const AppColor &b : backgrounds) least = std::min(least, contrastRatio(colour, b));
    return least;
}

// The least t at which `from` moved toward `to` reads at `minRatio`, or none. Contrast along the way
// need not rise steadily (a background between the two), so a coarse scan finds the first step
// that reads and halving narrows it to well under one 8-bit step.
std::optional<double> leastReadingStep(const AppColor &from, const AppColor &to, std::span<const AppColor> backgrounds,
                                       double minRatio) {
    constexpr int kSteps = 32;
    for (int i = 1; i <= kSteps; ++i) {
        double high = double(i) / kSteps;
        if (leastContrast(from.mixedToward(to, high), backgrounds) < minRatio) continue;
        double low = double(i - 1) / kSteps;
        // `high` has been tested and reads, and each halving keeps it so, which is why it is the
        // value returned. Ten rounds cut the 1/32 step down to 1/32768.
        for (int round = 0; round < 10; ++round) {
            const double mid = (low + high) / 2;
            (leastContrast(from.mixedToward(to, mid), backgrounds) >= minRatio ? high : low) = mid;
        }
        return high;
    }
    return std::nullopt;
}

// Plain distance between the RGB channels, without alpha; readableOn uses it to pick the smaller
// change.
double colourDistance(const AppColor &x, const AppColor &y) {
    return std::hypot(x.r - y.r, x.g - y.g, x.b - y.b);
}
}  // namespace

// Returns the wanted colour untouched, alpha included, when it already reads on all backgrounds.
// Otherwise it searches from the opaque colour toward white and toward black and takes the nearer
// hit. The result can still fall short of the ratio when the backgrounds differ too much, so a
// caller that depends on the ratio has to measure it again.
AppColor readableOn(const AppColor &wanted, std::span<const AppColor> backgrounds, double minRatio) {
    if (backgrounds.empty() || leastContrast(wanted, backgrounds) >= minRatio) return wanted;
    // A hair past the floor: the colour is drawn in 8 bits and smoothed at a glyph's edges.
    minRatio *= 1.03;
    const AppColor opaque = wanted.withAlpha(1.0);
    std::optional<AppColor> best;
    for (const AppColor &end : {kWhite, kBlack}) {
        const std::optional<double> t = leastReadingStep(opaque, end, backgrounds, minRatio);
        if (!t) continue;
        const AppColor candidate = opaque.mixedToward(end, *t);
        // On equal distances white stays, being tried first.
        if (!best || colourDistance(candidate, opaque) < colourDistance(*best, opaque)) best = candidate;
    }
    if (best) return *best;
    // Neither direction reached the raised ratio, so the better end is used. On a single
    // background this still meets a floor of 4.5: the contrasts with white and black multiply to
    // 21, so the larger is at least 4.58.
    return leastContrast(kWhite, backgrounds) >= leastContrast(kBlack, backgrounds) ? kWhite : kBlack;
}

// ---- AppColorSchemeId --------------------------------------------------------------------------

const std::array<AppColorSchemeId, 10> &allAppColorSchemeIds() {
    // Reading a stored scheme searches this list, so an id left out of it would be read back as
    // douban.
    static const std::array<AppColorSchemeId, 10> ids = {
        AppColorSchemeId::xilan, AppColorSchemeId::mint,  AppColorSchemeId::sakura, AppColorSchemeId::lavender,
        AppColorSchemeId::peach, AppColorSchemeId::sky,   AppColorSchemeId::douban, AppColorSchemeId::zhihu,
        AppColorSchemeId::night, AppColorSchemeId::custom};
    return ids;
}

// These words are also what appColorSchemeIdFromStorage compares with; after a change, words
// already stored would no longer be recognised and would read as douban.
QString appColorSchemeIdName(AppColorSchemeId id) {
    switch (id) {
    case AppColorSchemeId::xilan: return QStringLiteral("xilan");
    case AppColorSchemeId::mint: return QStringLiteral("mint");
    case AppColorSchemeId::sakura: return QStringLiteral("sakura");
    case AppColorSchemeId::lavender: return QStringLiteral("lavender");
    case AppColorSchemeId::peach: return QStringLiteral("peach");
    case AppColorSchemeId::sky: return QStringLiteral("sky");
    case AppColorSchemeId::douban: return QStringLiteral("douban");
    case AppColorSchemeId::zhihu: return QStringLiteral("zhihu");
    case AppColorSchemeId::night: return QStringLiteral("night");
    case AppColorSchemeId::custom: return QStringLiteral("custom");
    }
    return QStringLiteral("douban");
}

AppColorSchemeId appColorSchemeIdFromStorage(const std::optional<QString> &stored) {
    if (!stored) return AppColorSchemeId::douban;
    for (AppColorSchemeId id : allAppColorSchemeIds()) {
        if (appColorSchemeIdName(id) == *stored) return id;
    }
    return AppColorSchemeId::douban;
}

// ---- AppPaletteSeeds ---------------------------------------------------------------------------

AppPaletteSeeds AppPaletteSeeds::defaults() {
    // The same page, ink, accent and highlight as the xilan preset.
    return AppPaletteSeeds{rgb(0xF7F8F5), rgb(0x1B1F1C), rgb(0x1F5C45), rgb(0x123B2B)};
}

// Keeps four roles out of sixteen. Feeding the result to fromSeeds derives the other twelve
// afresh, so a preset does not come back exactly.
AppPaletteSeeds AppPaletteSeeds::fromPalette(const AppPalette &p) {
    return AppPaletteSeeds{p.pageBackground, p.ink, p.accent, p.highlight};
}

// All or nothing: one missing or unreadable seed gives none, so callers never get a half-filled
// set. Other keys are ignored.
std::optional<AppPaletteSeeds> AppPaletteSeeds::fromJson(const JsonValue &value) {
    if (!value.isObject()) return std::nullopt;
    const JsonObject o = value.toObject();
    std::array<std::uint32_t, 4> argb{};
    for (size_t i = 0; i < kSeedKeys.size(); ++i) {
        const auto v = o.value(kSeedKeys[i]);
        if (!v) return std::nullopt;
        const auto parsed = seedFromJson(*v);
        if (!parsed) return std::nullopt;
        argb[i] = *parsed;
    }
    return AppPaletteSeeds{AppColor::fromArgb32(argb[0]), AppColor::fromArgb32(argb[1]), AppColor::fromArgb32(argb[2]),
                           AppColor::fromArgb32(argb[3])};
}

std::optional<AppPaletteSeeds> AppPaletteSeeds::fromJson(const QJsonValue &value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    std::array<std::uint32_t, 4> argb{};
    for (size_t i = 0; i < kSeedKeys.size(); ++i) {
        // A missing key yields an undefined value, which seedFromQt rejects like any wrong type.
        const auto parsed = seedFromQt(o.value(QLatin1String(kSeedKeys[i])));
        if (!parsed) return std::nullopt;
        argb[i] = *parsed;
    }
    return AppPaletteSeeds{AppColor::fromArgb32(argb[0]), AppColor::fromArgb32(argb[1]), AppColor::fromArgb32(argb[2]),
                           AppColor::fromArgb32(argb[3])};
}

std::optional<AppPaletteSeeds> AppPaletteSeeds::fromJsonText(const QByteArray &utf8) {
    // Text that fails to parse is treated like a document of the wrong shape. Only FormatError is
    // caught; other exceptions pass on to the caller.
    try {
        const auto doc = JsonDocument::parse(utf8);
        return fromJson(doc->root());
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

QJsonObject AppPaletteSeeds::toJson() const {
    QJsonObject o;
    // Widened to 64 bits because an opaque colour does not fit a signed 32-bit integer: 0xFFF7F8F5
    // is 4294441205. Being stored as an integer, it passes the type check in seedFromQt.
    o.insert(QStringLiteral("pageBackground"), static_cast<qint64>(pageBackground.toArgb32()));
    o.insert(QStringLiteral("ink"), static_cast<qint64>(ink.toArgb32()));
    o.insert(QStringLiteral("accent"), static_cast<qint64>(accent.toArgb32()));
    o.insert(QStringLiteral("highlight"), static_cast<qint64>(highlight.toArgb32()));
    return o;
}

// Writes the same keys and numbers as toJson, in a fixed order. The keys must stay those of
// kSeedKeys, or fromJsonText would find none.
QByteArray AppPaletteSeeds::toJsonText() const {
    QByteArray out;
    JsonWriter w(out);
    w.beginObject();
    w.field("pageBackground", static_cast<std::int64_t>(pageBackground.toArgb32()));
    w.field("ink", static_cast<std::int64_t>(ink.toArgb32()));
    w.field("accent", static_cast<std::int64_t>(accent.toArgb32()));
    w.field("highlight", static_cast<std::int64_t>(highlight.toArgb32()));
    w.endObject();
    return out;
}

AppPaletteSeeds AppPaletteSeeds::copyWith(const Changes &c) const {
    return AppPaletteSeeds{c.pageBackground.value_or(pageBackground), c.ink.value_or(ink), c.accent.value_or(accent),
                           c.highlight.value_or(highlight)};
}

AppPaletteSeeds AppPaletteSeeds::withSlot(AppPaletteSeedSlot s, const AppColor &color) const {
    switch (s) {
    case AppPaletteSeedSlot::pageBackground: return copyWith({.pageBackground = color});
    case AppPaletteSeedSlot::ink: return copyWith({.ink = color});
    case AppPaletteSeedSlot::accent: return copyWith({.accent = color});
    case AppPaletteSeedSlot::highlight: return copyWith({.highlight = color});
    }
    // A value outside the enumeration changes nothing.
    return *this;
}

AppColor AppPaletteSeeds::slot(AppPaletteSeedSlot s) const {
    switch (s) {
    case AppPaletteSeedSlot::pageBackground: return pageBackground;
    case AppPaletteSeedSlot::ink: return ink;
    case AppPaletteSeedSlot::accent: return accent;
    case AppPaletteSeedSlot::highlight: return highlight;
    }
    return pageBackground;
}

// Hashes the rounded 8-bit colours, so seeds that differ by less than a step may share a hash.
size_t qHash(const AppPaletteSeeds &s, size_t seed) {
    return qHashMulti(seed, s.pageBackground.toArgb32(), s.ink.toArgb32(), s.accent.toArgb32(), s.highlight.toArgb32());
}

// ---- AppPalette --------------------------------------------------------------------------------

AppPalette AppPalette::forId(AppColorSchemeId id, const std::optional<AppPaletteSeeds> &custom) {
    // The seeds matter for the custom scheme alone; without them the default seeds are used.
    if (id == AppColorSchemeId::custom) return fromSeeds(custom.value_or(AppPaletteSeeds::defaults()));
    for (const PresetRow &row : kPresets) {
        if (row.id != id) continue;
        std::array<AppColor, 16> colors;
        for (size_t i = 0; i < colors.size(); ++i) colors[i] = rgb(row.colors[i]);
        return paletteFromColors(id, colors);
    }
    // Reached by an id without a preset row. Douban has one, so the second call returns from the
    // loop.
    return forId(AppColorSchemeId::douban);
}

AppPalette AppPalette::fromSeeds(const AppPaletteSeeds &seeds) {
    const AppColor &page = seeds.pageBackground;
    const AppColor &ink = seeds.ink;
    const AppColor &accent = seeds.accent;
    const AppColor &highlight = seeds.highlight;
    // Luminance is linear, so the divide lies well above middle grey: 0x808080 has about 0.22 and
    // counts as dark.
    const bool dark = page.luminance() < 0.5;

    AppPalette p;
    p.schemeId = AppColorSchemeId::custom;
    p.pageBackground = page;
    p.ink = ink;
    p.accent = accent;
    p.highlight = highlight;
    // Strong ink moves away from the page, to white on a dark page and to black on a light one,
    // while muted ink below moves toward the page.
    p.strongInk = ink.mixedToward(dark ? kWhite : kBlack, 0.22);
    p.headingInk = ink.mixedToward(accent, 0.32);
    p.mutedInk = ink.mixedToward(page, 0.42);
    p.sheetBackground = page.mixedToward(ink, 0.07);
    // Cards are lighter than the page in both cases.
    p.cardBackground = page.withLightnessShift(dark ? 0.045 : 0.035);
    p.accentSoft = accent.mixedToward(page, 0.38);
    p.highlightSoft = highlight.mixedToward(page, 0.48);
    // Needs highlightSoft from the line above. It goes 0.42 of the way to a colour that is itself
    // 0.48 of the way to the page, so about a fifth (0.2) in all.
    p.highlightMid = highlight.mixedToward(p.highlightSoft, 0.42);
    p.outline = page.mixedToward(ink, 0.28);
    p.outlineVariant = page.mixedToward(ink, 0.14);
    const AppColor candidate = dark ? page : p.strongInk;
    // Takes whichever reads better on the highlight, the candidate or white; a tie goes to the
    // candidate. In a light palette the candidate is strongInk, which must be set by now.
    p.onHighlight = contrastRatio(candidate, highlight) >= contrastRatio(kWhite, highlight) ? candidate : kWhite;
    p.warning = highlight.mixedToward(rgb(0xB8860B), 0.55);
    return p;
}

// A veil of white blended into the page, so the result is as opaque as the page and can be
// measured for contrast directly.
AppColor AppPalette::cardColor() const { return kWhite.withAlpha(isDark() ? 0.08 : 0.82).over(pageBackground); }

AppColor AppPalette::scrim() const { return kBlack.withAlpha(isDark() ? 0.6 : 0.32); }

AppColor AppPalette::onMenuHighlight() const {
    constexpr double kReadable = 4.5;
    const AppColor background = menuHighlight();
    // The ink is kept if it reads. Otherwise black or white takes its place, and the better of the
    // two reaches at least 4.58 on any background, above the 4.5 asked for.
    if (contrastRatio(ink, background) >= kReadable) return ink;
    return contrastRatio(kBlack, background) >= contrastRatio(kWhite, background) ? kBlack : kWhite;
}

AppPalette AppPalette::lerp(const AppPalette &other, double t) const {
    const auto mine = colors();
    const auto theirs = other.colors();
    std::array<AppColor, 16> mixed;
    for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = mine[i].mixedToward(theirs[i], t);
    // Colours blend gradually, but the scheme id has to be one or the other and switches at the
    // halfway point.
    return paletteFromColors(t >= 0.5 ? other.schemeId : schemeId, mixed);
}

const std::array<const char *, 16> &AppPalette::roleNames() {
    static const std::array<const char *, 16> names = {
        "pageBackground", "sheetBackground", "cardBackground", "ink",       "headingInk",    "strongInk",
        "mutedInk",       "accent",          "accentSoft",     "highlight", "highlightSoft", "highlightMid",
        "outline",        "outlineVariant",  "onHighlight",    "warning"};
    return names;
}

std::array<AppColor, 16> AppPalette::colors() const {
    return {pageBackground, sheetBackground, cardBackground, ink,       headingInk,    strongInk,
            mutedInk,       accent,          accentSoft,     highlight, highlightSoft, highlightMid,
            outline,        outlineVariant,  onHighlight,    warning};
}

// ---- AppShownPalette ---------------------------------------------------------------------------

std::array<AppColor, 5> AppShownPalette::textSurfaces(const AppPalette &p) {
    // shownWithTintsOf relies on the soft highlight being last and on the four before it being the
    // page's own surfaces.
    return {p.pageBackground, p.sheetBackground, p.cardBackground, p.cardColor(), p.highlightSoft};
}

namespace {
// The faint tints that rows, chips and code lines lay over the page, the sheet and the cards to mark
// a choice, a hover or a kind: the accent, the ink, the outline and the soft accent as `drawn` draws
// them, each at the most the screens lay it on.
std::vector<AppColor> tintedSurfaces(const AppPalette &raw, const AppPalette &drawn) {
    // The tints come from `drawn`, the colours under them from `raw`, as adjusting the text never
    // moves those backgrounds.
    const std::array<AppColor, 4> tints = {drawn.accent.withAlpha(0.12), drawn.ink.withAlpha(0.08),
                                           drawn.outline.withAlpha(0.45), drawn.accentSoft.withAlpha(0.14)};
    std::vector<AppColor> out;
    // Four surfaces with four tints each give sixteen opaque mixtures, provided the surfaces are
    // opaque; contrast ignores alpha, so the tints could not be measured unblended.
    for (const AppColor &under : {raw.pageBackground, raw.sheetBackground, raw.cardBackground, raw.cardColor()})
        for (const AppColor &tint : tints) out.push_back(tint.over(under));
    return out;
}
}  // namespace

AppShownPalette AppShownPalette::of(const AppPalette &raw) {
    // The tints are made of the colours being worked out: the second round takes them from the
    // first, and so on until the colours hold still (a round or two).
    AppShownPalette shown = shownWithTintsOf(raw, raw);
    // The limit ends the loop even if the colours keep changing; the last round's result is then
    // used.
    for (int round = 0; round < 4; ++round) {
        AppShownPalette next = shownWithTintsOf(raw, shown.palette);
        if (next == shown) break;
        shown = std::move(next);
    }
    return shown;
}

// Each round starts again from `raw`, and `drawn` only shapes the tints, so adjustments do not
// pile up from one round to the next.
AppShownPalette AppShownPalette::shownWithTintsOf(const AppPalette &raw, const AppPalette &drawn) {
    const std::array<AppColor, 5> plain = textSurfaces(raw);
    const std::vector<AppColor> tinted = tintedSurfaces(raw, drawn);
    // The page's own surfaces (and their tints) first, the soft highlight last: a user's highlight
    // can sit so far from the page that nothing reads on both, and then the soft highlight gives
    // way, not the text.
    std::vector<AppColor> surfaces(plain.begin(), plain.begin() + 4);
    surfaces.insert(surfaces.end(), tinted.begin(), tinted.end());
    surfaces.push_back(plain[4]);
    // A view of all but the last surface, the soft highlight. It points into the vector, which
    // must not grow after this.
    const std::span<const AppColor> pageSurfaces(surfaces.data(), surfaces.size() - 1);
    bool highlightGivesWay = false;
    const auto readable = [&](const AppColor &c, double ratio) {
        const AppColor onAll = readableOn(c, surfaces, ratio);
        // Measured again because readableOn may return a colour that falls short. In that case the
        // soft highlight is dropped from the demand and marked to be adjusted below.
        if (leastContrast(onAll, surfaces) >= ratio) return onAll;
        highlightGivesWay = true;
        return readableOn(c, pageSurfaces, ratio);
    };
    const auto text = [&](const AppColor &c) { return readable(c, kTextContrast); };
    AppShownPalette shown;
    AppPalette &p = shown.palette;
    // Backgrounds, highlight and outlines keep their raw colours; only the roles assigned below
    // change.
    p = raw;
    p.ink = text(raw.ink);
    p.headingInk = text(raw.headingInk);
    p.strongInk = text(raw.strongInk);
    p.mutedInk = text(raw.mutedInk);
    p.accent = text(raw.accent);
    p.warning = text(raw.warning);
    p.accentSoft = readable(raw.accentSoft, kLargeContrast);
    // No palette role holds an error colour, so it starts from a fixed red and is adjusted like
    // the text.
    shown.error = text(rgb(0xC45C5C));
    // Has to follow all the text colours, since the soft highlight is now fitted to their final
    // values, the reverse of the usual direction.
    if (highlightGivesWay) {
        const std::array<AppColor, 6> inks = {p.ink, p.headingInk, p.strongInk, p.mutedInk, p.accent, shown.error};
        p.highlightSoft = readableOn(raw.highlightSoft, inks, kTextContrast);
    }
    p.onHighlight = readableOn(raw.onHighlight, raw.highlight, kTextContrast);
    shown.onError = readableOn(kWhite, shown.error, kTextContrast);
    // Both colours are the adjusted ones, so this must come after ink and accentSoft are settled.
    shown.onAccentSoft = readableOn(p.ink, p.accentSoft, kTextContrast);
    // Light: the strongest ink with the page colour on it; dark: the sheet colour, raised until the
    // bar stands off the page.
    const bool dark = raw.isDark();
    shown.snackBarBackground = readableOn(dark ? raw.sheetBackground : raw.strongInk, raw.pageBackground, kLargeContrast);
    // The bar's background is settled first, and its text and action are then fitted to that
    // colour, not to the page.
    shown.snackBarText = readableOn(dark ? raw.ink : raw.pageBackground, shown.snackBarBackground, kTextContrast);
    shown.snackBarAction = readableOn(raw.accent, shown.snackBarBackground, kTextContrast);
    return shown;
}

