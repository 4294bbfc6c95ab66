#include "core/todo_colors.h"

#include "core/app_error.h"

#include <algorithm>
#include <cmath>

namespace {
struct Swatch {
    const char16_t *word;
    QRgb rgb;  // 0 for none
};

// Rows must stay in the order of the Value enumeration: lookups index by value, and fromStorage
// casts a row number back to one. The words are the stored form, so renaming one makes saved texts
// read as `none`.
constexpr Swatch kSwatches[TodoBackgroundColorId::kCount] = {
    {u"none", 0},
    {u"sage", 0xDDEAD7},
    {u"mint", 0xD6EBDF},
    {u"aqua", 0xD6EBE7},
    {u"mist", 0xD7E6EA},
    {u"sky", 0xD5DFEB},
    {u"dusk", 0xD2D6EA},
    {u"periwinkle", 0xD7D6EB},
    {u"wisteria", 0xE2D4EE},
    {u"lavender", 0xE0D7EA},
    {u"lilac", 0xEBD6EB},
    {u"mauve", 0xE8D2E2},
    {u"sakura", 0xECD5DE},
    {u"rose", 0xEACDD3},
    {u"peony", 0xECC6CA},
    {u"coral", 0xEECBBF},
    {u"peach", 0xF1E3C4},
    {u"wheat", 0xEEE6B8},
    {u"clay", 0xE8D2C0},
    {u"blush", 0xE7C6C6},
};

struct VariantRow {
    double hueShift;
    double lightnessDelta;
};
// The delta is added on light surfaces and subtracted on dark ones, so a higher index is darker by
// day and brighter in dark mode.
constexpr VariantRow kVariants[TodoBackgroundColorId::kVariantCount] = {
    {14, 0.04}, {10, 0.02}, {6, 0.00}, {2, -0.03}, {-2, -0.06}, {-6, -0.10},
};

// HSL in doubles: QColor keeps its HSL form in 16-bit channels, which shifts results by a step.
struct Hsl {
    double hue;  // 0..360
    double saturation;
    double lightness;
    double alpha;
};

// Sage (221, 234, 215) has green as its maximum and a spread of 19, so its hue is 60 * (-6/19 +
// 2), about 101; lightness is about 0.88 and saturation about 0.31.
Hsl toHsl(const QColor &c) {
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double delta = mx - mn;
    double hue = 0;
    if (delta > 0) {
        if (mx == r)
            hue = 60.0 * std::fmod((g - b) / delta, 6.0);
        else if (mx == g)
            hue = 60.0 * ((b - r) / delta + 2.0);
        else
            hue = 60.0 * ((r - g) / delta + 4.0);
        // std::fmod keeps the sign, so a red with more blue than green comes out negative: -20
        // becomes 340.
        if (hue < 0) hue += 360.0;
    }
    const double lightness = (mx + mn) / 2.0;
    const double denominator = 1.0 - std::abs(2.0 * lightness - 1.0);
    // Pure black and pure white have a zero denominator; they get saturation 0 instead of a
    // division by zero.
    const double saturation = denominator <= 0 ? 0.0 : std::clamp(delta / denominator, 0.0, 1.0);
    return Hsl{hue, saturation, lightness, c.alpha() / 255.0};
}

// Expects a hue in 0..360. Each sixth of the wheel has one full channel, one partial and one at
// zero; `match` then lifts all three equally to reach the lightness.
QColor fromHsl(const Hsl &h) {
    const double chroma = (1.0 - std::abs(2.0 * h.lightness - 1.0)) * h.saturation;
    const double huePrime = h.hue / 60.0;
    const double secondary = chroma * (1.0 - std::abs(std::fmod(huePrime, 2.0) - 1.0));
    const double match = h.lightness - chroma / 2.0;
    double r = 0, g = 0, b = 0;
    if (huePrime < 1)
        r = chroma, g = secondary;
    else if (huePrime < 2)
        r = secondary, g = chroma;
    else if (huePrime < 3)
        g = chroma, b = secondary;
    else if (huePrime < 4)
        g = secondary, b = chroma;
    else if (huePrime < 5)
        r = secondary, b = chroma;
    else
        r = chroma, b = secondary;
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return QColor(channel(r + match), channel(g + match), channel(b + match), channel(h.alpha));
}

// Drops the first character unchecked, so the caller must have seen the "#". Sixteen digits just
// fill the 64-bit value. "#80FF0000" gives FF0000, and "#abc" gives 000ABC, as short forms aren't
// expanded.
std::optional<QRgb> parseHexColour(const QString &text) {
    const QStringView digits = QStringView(text).mid(1);
    if (digits.isEmpty() || digits.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar ch : digits) {
        const char16_t u = ch.unicode();
        int d;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    return static_cast<QRgb>(value & 0xFFFFFF);
}
}  // namespace

QString TodoBackgroundColorId::storedWord() const { return QString::fromUtf16(kSwatches[m_value].word); }

std::optional<QColor> TodoBackgroundColorId::resolvedColor(bool dark) const {
    // Without this exit the table's 0 for `none` would be drawn as black.
    if (m_value == none) return std::nullopt;
    const QColor c = QColor::fromRgb(kSwatches[m_value].rgb);
    return dark ? adaptForDarkSurface(c) : c;
}

TodoBackgroundColorId TodoBackgroundColorId::fromStorage(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return none;
    if (*text == u"lemon") return peach;
    if (*text == u"cream") return blush;
    for (int i = 0; i < kCount; ++i)
        if (*text == QStringView(kSwatches[i].word)) return static_cast<Value>(i);
    return none;
}

std::optional<QColor> TodoBackgroundColorId::colorForId(const std::optional<QString> &text, bool dark) {
    const TodoBackgroundColorId value = fromStorage(text);
    if (value != none) return value.resolvedColor(dark);
    if (!text || !text->startsWith(u'#')) return std::nullopt;
    const auto rgb = parseHexColour(*text);
    if (!rgb) return std::nullopt;
    const QColor c = QColor::fromRgb(*rgb);
    return dark ? adaptForDarkSurface(c) : c;
}

QColor TodoBackgroundColorId::adaptForDarkSurface(const QColor &colour) {
    Hsl h = toHsl(colour);
    if (h.lightness >= 0.55) {
        // Brighter colours end up darker: lightness 0.78 or less maps to 0.34, and 0.96 or more to
        // 0.20. Sage at 0.88 lands near 0.26.
        const double t = std::clamp((h.lightness - 0.78) / (0.96 - 0.78), 0.0, 1.0);
        h.lightness = 0.34 - 0.14 * t;
    } else {
        h.lightness = std::clamp(h.lightness, 0.18, 0.36);
    }
    // Near-greys keep their saturation; the floor of 0.22 would give them a visible tint.
    if (h.saturation >= 0.12) h.saturation = std::clamp(h.saturation * 1.22, 0.22, 0.48);
    return fromHsl(h);
}

std::optional<int> TodoBackgroundColorId::variantIndexOf(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    // Stored ids are one digit; the home figures and the view order read one for every todo, and
    // the general parse allocates.
    if (text->size() == 1) {
        const char16_t c = text->front().unicode();
        // A lone "7" misses this shortcut and is turned down by the range test below.
        if (c >= u'0' && c < u'0' + kVariantCount) return int(c - u'0');
    }
    // A colour of its own ("#RRGGBB") or a name parses as no number: no pass of the general parse.
    if (!text->isEmpty() && (text->front() == u'#' || text->front().isLetter())) return std::nullopt;
    bool ok = false;
    const int index = text->toInt(&ok);
    if (!ok || index < 0 || index >= kVariantCount) return std::nullopt;
    return index;
}

// Only the hue and saturation of the base count; its lightness and alpha are replaced. For sage at
// index 5 the hue goes from 101 to 95, with lightness 0.80 on light surfaces and 0.36 on dark
// ones.
QColor TodoBackgroundColorId::variantColor(const QColor &base, int index, bool dark) {
    if (index < 0 || index >= kVariantCount)
        throw ArgumentError(QStringLiteral("variant index out of range: %1").arg(index));
    const VariantRow row = kVariants[index];
    Hsl h = toHsl(base);
    // Adding 360 first keeps the remainder positive: hue 3 shifted by -6 gives 357.
    h.hue = std::fmod(h.hue + row.hueShift + 360.0, 360.0);
    const double saturation = std::clamp(h.saturation, 0.22, 0.42);
    if (dark) {
        h.saturation = std::clamp(saturation * 1.2, 0.24, 0.46);
        h.lightness = std::clamp(0.26 - row.lightnessDelta, 0.18, 0.36);
    } else {
        h.saturation = saturation;
        h.lightness = std::clamp(0.90 + row.lightnessDelta, 0.80, 0.94);
    }
    h.alpha = 1.0;
    return fromHsl(h);
}

QList<QPair<QColor, QString>> TodoBackgroundColorId::macaronVariants(const QColor &base, bool dark) {
    QList<QPair<QColor, QString>> out;
    out.reserve(kVariantCount);
    for (int i = 0; i < kVariantCount; ++i) out.append({variantColor(base, i, dark), QString::number(i)});
    return out;
}

std::optional<QColor> TodoBackgroundColorId::todoColorFor(const std::optional<QString> &text, const QColor &base,
                                                          bool dark) {
    // The order settles no conflict: "3" is neither a palette word nor starts with "#", so it
    // falls through to the variant.
    if (auto c = colorForId(text, dark)) return c;
    if (const auto index = variantIndexOf(text)) return variantColor(base, *index, dark);
    return std::nullopt;
}

QList<TodoBackgroundColorId> TodoBackgroundColorId::optionsFor() {
    QList<TodoBackgroundColorId> out;
    out.reserve(kCount);
    for (int i = 0; i < kCount; ++i) out.append(static_cast<Value>(i));
    return out;
}
