#include "core/todo_colors.h"
#include "core/todo_list_icons.h"
#include "core/app_error.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QRawFont>
#include <gtest/gtest.h>

namespace {
using C = TodoBackgroundColorId;

// Yields a present value even for "", so an empty text stays distinct from std::nullopt in the
// tables.
std::optional<QString> text(const char *s) { return QString::fromUtf8(s); }
// Leaves the alpha channel out, which is why alpha has checks of its own below.
QString hex(const std::optional<QColor> &c) { return c ? c->name(QColor::HexRgb).toUpper() : QStringLiteral("none"); }

double lightness(const QColor &c) {
    const double mx = std::max({c.redF(), c.greenF(), c.blueF()}), mn = std::min({c.redF(), c.greenF(), c.blueF()});
    return (mx + mn) / 2;
}
double saturation(const QColor &c) {
    const double mx = std::max({c.redF(), c.greenF(), c.blueF()}), mn = std::min({c.redF(), c.greenF(), c.blueF()});
    const double l = (mx + mn) / 2;
    // The grey case is split off because black and white would otherwise divide zero by zero.
    return mx == mn ? 0 : (mx - mn) / (1 - std::abs(2 * l - 1));
}
}  // namespace

TEST(TodoBackgroundColorId, FromStorage) {
    struct Case {
        std::optional<QString> in;
        C expected;
    };
    // "lemon" and "cream" are no options of their own but read as peach and blush. Matching is
    // exact: another case or a leading space gives none.
    const QList<Case> cases = {
        {std::nullopt, C::none},   {text(""), C::none},      {text("lemon"), C::peach},
        {text("cream"), C::blush}, {text("Sage"), C::none},  {text("none"), C::none},
        {text("sage"), C::sage},   {text(" sage"), C::none}, {text("blush"), C::blush},
    };
    for (const auto &c : cases) EXPECT_EQ(C::fromStorage(c.in), c.expected) << c.in.value_or("(none)").toStdString();
    EXPECT_EQ(C(C::wisteria).storedWord(), "wisteria");
    EXPECT_EQ(C::optionsFor().size(), 20);
    EXPECT_EQ(C::optionsFor().first(), C::none);
    EXPECT_EQ(C::optionsFor().last(), C::blush);
    // The round trip also proves that no two options share a stored word.
    for (const C value : C::optionsFor()) EXPECT_EQ(C::fromStorage(value.storedWord()), value);
}

TEST(TodoBackgroundColorId, ColorForId) {
    struct Case {
        std::optional<QString> in;
        const char *expected;
    };
    // The digits after '#' are read as one number of up to 64 bits, of which the low 24 give the
    // colour: "#F" is 0x00000F, and sixteen Fs give #FFFFFF. A bare "3" gives none here because a
    // variant needs a base.
    const QList<Case> cases = {
        {text("sage"), "#DDEAD7"},
        {text("#1F5C45"), "#1F5C45"},
        {text("#1f5c45"), "#1F5C45"},
        {text("#"), "none"},
        {text("#xyz"), "none"},
        {text("#12 34"), "none"},
        {text("3"), "none"},
        {text("none"), "none"},
        {std::nullopt, "none"},
        {text("#80FF0000"), "#FF0000"},
        {text("#F"), "#00000F"},
        {text("#FFFFFFFFFFFFFFFF"), "#FFFFFF"},
        {text("#1FFFFFFFFFFFFFFFF"), "none"},  // beyond 64 bits
        {text("lemon"), "#F1E3C4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(C::colorForId(c.in)), c.expected) << c.in.value_or("(none)").toStdString();
    // The 0x80 in front is dropped rather than used as alpha; the result is opaque.
    EXPECT_EQ(C::colorForId(text("#80FF0000"))->alpha(), 255);
    EXPECT_EQ(hex(C::colorForId(text("sage"), true)), hex(C::adaptForDarkSurface(QColor(0xDD, 0xEA, 0xD7))));
}

TEST(TodoBackgroundColorId, AdaptForDarkSurface) {
    struct Case {
        QColor in;
        double lightness;
    };
    // Light inputs are turned dark, the lightest most: 0.97 gives 0.20 and 0.78 gives 0.34. Inputs
    // of 0.50 and below keep their lightness within 0.18 to 0.36, so 0.30 stays, 0.10 rises to
    // 0.18 and 0.50 falls to 0.36.
    const QList<Case> cases = {
        {QColor::fromHslF(0.3, 0.5, 0.97), 0.20}, {QColor::fromHslF(0.3, 0.5, 0.96), 0.20},
        {QColor::fromHslF(0.3, 0.5, 0.60), 0.34}, {QColor::fromHslF(0.3, 0.5, 0.78), 0.34},
        {QColor::fromHslF(0.3, 0.5, 0.87), 0.27}, {QColor::fromHslF(0.3, 0.5, 0.10), 0.18},
        {QColor::fromHslF(0.3, 0.5, 0.30), 0.30}, {QColor::fromHslF(0.3, 0.5, 0.50), 0.36},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(lightness(C::adaptForDarkSurface(c.in)), c.lightness, 0.005) << c.in.name().toStdString();

    // A grey keeps its saturation (zero); a saturated colour is scaled into 0.22..0.48.
    const QColor grey = C::adaptForDarkSurface(QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_NEAR(saturation(C::adaptForDarkSurface(QColor::fromHslF(0.5, 1.0, 0.5))), 0.48, 0.01);
    EXPECT_NEAR(saturation(C::adaptForDarkSurface(QColor::fromHslF(0.5, 0.15, 0.5))), 0.22, 0.02);
    // Unlike the hex reading above, the adaptation keeps the alpha it is given.
    EXPECT_EQ(C::adaptForDarkSurface(QColor(10, 20, 30, 128)).alpha(), 128);
}

TEST(TodoBackgroundColorId, Variants) {
    EXPECT_EQ(C::variantIndexOf(text("0")), 0);
    EXPECT_EQ(C::variantIndexOf(text("5")), 5);
    // One past the end, a negative, a word and a number too large for an int all give no index;
    // nothing is clamped or wrapped.
    for (const char *bad : {"6", "-1", "", "sage", "99999999999999999999"})
        EXPECT_EQ(C::variantIndexOf(text(bad)), std::nullopt) << bad;
    EXPECT_EQ(C::variantIndexOf(std::nullopt), std::nullopt);
    // Any text reads as the integer parse reads it, the one-digit ids included.
    for (const char *any :
         {"0", "3", "5", "6", "9", "03", "+3", " 3", "3 ", "3.0", "٣", "x", "-0", "#A1B2C3", "amber_3"}) {
        bool ok = false;
        const int parsed = QString::fromUtf8(any).toInt(&ok);
        const std::optional<int> expected =
            ok && parsed >= 0 && parsed < C::kVariantCount ? std::optional<int>(parsed) : std::nullopt;
        EXPECT_EQ(C::variantIndexOf(text(any)), expected) << any;
    }

    const QColor base(0xDD, 0xEA, 0xD7);  // sage
    const auto light = C::macaronVariants(base);
    const auto dark = C::macaronVariants(base, true);
    ASSERT_EQ(light.size(), 6);
    // Number 0 lies nearest to white in the light set and nearest to black in the dark one, and
    // each step moves further from it.
    const double lightL[] = {0.94, 0.92, 0.90, 0.87, 0.84, 0.80};
    const double darkL[] = {0.22, 0.24, 0.26, 0.29, 0.32, 0.36};
    for (int i = 0; i < 6; ++i) {
        // The second half of each pair is the id to store, the same digit that variantIndexOf
        // reads back.
        EXPECT_EQ(light[i].second, QString::number(i));
        EXPECT_NEAR(lightness(light[i].first), lightL[i], 0.005) << i;
        EXPECT_NEAR(lightness(dark[i].first), darkL[i], 0.005) << i;
        EXPECT_EQ(light[i].first.alpha(), 255);
    }
    // The hue turns by +14 degrees for "0" and -6 for "5" (compared on dark forms, where 8-bit
    // channels leave the hue least rounded).
    const double baseHue = QColor(0x1F, 0x5C, 0x45).hslHueF() * 360;
    const auto deep = C::macaronVariants(QColor(0x1F, 0x5C, 0x45), true);
    // The base hue is about 157 degrees, so both turned hues stay far from the wrap at 360 and a
    // plain subtraction is enough.
    EXPECT_NEAR(deep[0].first.hslHueF() * 360 - baseHue, 14, 2);
    EXPECT_NEAR(deep[5].first.hslHueF() * 360 - baseHue, -6, 2);
    // An index outside 0 to 5 is an error of the caller here, while variantIndexOf answers such
    // texts with no value.
    EXPECT_THROW(C::variantColor(base, 6, false), ArgumentError);
}

TEST(TodoBackgroundColorId, TodoColorFor) {
    const QColor base(0x1F, 0x5C, 0x45);
    // Only a variant number draws on the base; a palette word and a hex value bring their own
    // colour.
    EXPECT_EQ(hex(C::todoColorFor(text("coral"), base)), "#EECBBF");
    EXPECT_EQ(hex(C::todoColorFor(text("2"), base)), hex(C::variantColor(base, 2, false)));
    EXPECT_EQ(hex(C::todoColorFor(text("2"), base, true)), hex(C::variantColor(base, 2, true)));
    EXPECT_EQ(hex(C::todoColorFor(text("#102030"), base, true)), hex(C::adaptForDarkSurface(QColor(0x10, 0x20, 0x30))));
    // No stored colour stays no colour, even with a base at hand.
    for (const auto &none : {std::optional<QString>(), text(""), text("none")})
        EXPECT_FALSE(C::todoColorFor(none, base));
}

TEST(TodoListIcons, TableAndNormalize) {
    const auto &entries = TodoListIcons::entries();
    ASSERT_EQ(entries.size(), 40);
    EXPECT_EQ(entries.first().id, "list_alt");
    EXPECT_EQ(entries[13].id, "eco");
    EXPECT_EQ(entries.last().id, "celebration");
    QSet<QString> ids;
    for (const auto &e : entries) ids.insert(e.id);
    // A repeated id would leave the set smaller than the table.
    EXPECT_EQ(ids.size(), 40);

    EXPECT_EQ(TodoListIcons::normalize(QStringLiteral("beach")), "beach");
    EXPECT_EQ(TodoListIcons::normalize(QStringLiteral("BEACH")), "list_alt");
    EXPECT_EQ(TodoListIcons::normalize(QStringLiteral("")), "list_alt");
    EXPECT_EQ(TodoListIcons::normalize(std::nullopt), "list_alt");
    EXPECT_FALSE(TodoListIcons::isKnown(std::nullopt));
    EXPECT_EQ(TodoListIcons::dataFor(QStringLiteral("nope")), TodoListIcons::dataFor(QStringLiteral("list_alt")));
    // The id and the glyph name may differ, so an id cannot be used as a font name directly.
    EXPECT_EQ(TodoListIcons::dataFor(QStringLiteral("work")).materialName, "work_outline");
}

TEST(TodoListIcons, EveryGlyphExistsInTheInstalledIconFont) {
    const QString path =
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    // Loading the file itself keeps a fallback font from answering for a glyph that this one
    // lacks.
    QRawFont font(path, 24);
    if (!font.isValid()) GTEST_SKIP() << "icon font not installed";
    EXPECT_EQ(font.familyName(), TodoListIcons::kFontFamily);
    for (const auto &e : TodoListIcons::entries())
        EXPECT_TRUE(font.supportsCharacter(e.glyph.codePoint)) << e.id.toStdString();
}
