/*
 * Checks the font rules in two ways: tables of inputs and expected results for the functions that
 * turn a stored id, a platform and a custom name into a family list or a scale, and real text
 * layout for the fonts the theme hands out. The layout tests don't trust the requested families;
 * they ask which faces drew the glyphs and compare these with a plain QFont given the same
 * request. The theme is one shared instance, so the test that changes its font spec puts the old
 * one back at the end.
 */
#include "core/app_typography.h"

#include "core/app_theme.h"
#include "support/drawn_fonts.h"

#include <QtGui/QFontDatabase>
#include <gtest/gtest.h>

using namespace AppTypography;

TEST(AppFontFamilyId, FromStorageIsExactAndDefaultsToSystem) {
    EXPECT_EQ(appFontFamilyIdFromStorage(QStringLiteral("mono")), AppFontFamilyId::mono);
    EXPECT_EQ(appFontFamilyIdFromStorage(QStringLiteral("handwriting")), AppFontFamilyId::handwriting);
    // Case counts: "Mono" is not "mono" and falls back to system, as do an empty and an absent
    // value.
    EXPECT_EQ(appFontFamilyIdFromStorage(QStringLiteral("Mono")), AppFontFamilyId::system);
    EXPECT_EQ(appFontFamilyIdFromStorage(QString()), AppFontFamilyId::system);
    EXPECT_EQ(appFontFamilyIdFromStorage(std::nullopt), AppFontFamilyId::system);
}

TEST(AppTypography, ResolvesFamiliesPerPlatform) {
    const QStringList yaheiFallbacks = {QStringLiteral("Microsoft YaHei"), QStringLiteral("Segoe UI")};
    struct Case {
        AppFontFamilyId id;
        QString custom;
        AppFontPlatform platform;
        AppFontSpec expected;
    };
    // A custom name counts only with the custom id: "Fira" is ignored for system, which names no
    // family at all, and for sans, which gives the platform's own list. The custom name is trimmed
    // first, so three spaces give the same empty spec as system, and "  LXGW WenKai " loses its
    // outer spaces. Its fallbacks are the same on Windows and Linux.
    const Case cases[] = {
        {AppFontFamilyId::system, QStringLiteral("Fira"), AppFontPlatform::windows, {}},
        {AppFontFamilyId::sans,
         QStringLiteral("Fira"),
         AppFontPlatform::windows,
         {QStringLiteral("Microsoft YaHei"), {QStringLiteral("Segoe UI"), QStringLiteral("SimHei")}}},
        {AppFontFamilyId::serif,
         {},
         AppFontPlatform::windows,
         {QStringLiteral("SimSun"), {QStringLiteral("NSimSun"), QStringLiteral("Times New Roman")}}},
        {AppFontFamilyId::handwriting,
         {},
         AppFontPlatform::windows,
         {QStringLiteral("KaiTi"), {QStringLiteral("Microsoft YaHei")}}},
        {AppFontFamilyId::mono,
         {},
         AppFontPlatform::windows,
         {QStringLiteral("Consolas"), {QStringLiteral("Courier New")}}},
        {AppFontFamilyId::mono, {}, AppFontPlatform::android, {QStringLiteral("monospace"), {}}},
        {AppFontFamilyId::serif,
         {},
         AppFontPlatform::apple,
         {QStringLiteral("Songti SC"), {QStringLiteral("STSong"), QStringLiteral("Georgia")}}},
        {AppFontFamilyId::sans,
         {},
         AppFontPlatform::linuxDesktop,
         {QStringLiteral("Noto Sans CJK SC"),
          {QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei")}}},
        {AppFontFamilyId::custom, QStringLiteral("   "), AppFontPlatform::windows, {}},
        {AppFontFamilyId::custom,
         QStringLiteral("  LXGW WenKai "),
         AppFontPlatform::windows,
         {QStringLiteral("LXGW WenKai"), yaheiFallbacks}},
        {AppFontFamilyId::custom,
         QStringLiteral("LXGW WenKai"),
         AppFontPlatform::linuxDesktop,
         {QStringLiteral("LXGW WenKai"), yaheiFallbacks}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(resolveFontSpec(c.id, c.custom, c.platform), c.expected)
            << appFontFamilyIdName(c.id).toStdString() << " / " << c.custom.toStdString();
    }
    // families() puts the main family before its fallbacks, here the trimmed "A" first.
    EXPECT_EQ(resolveFontSpec(AppFontFamilyId::custom, QStringLiteral(" A "), AppFontPlatform::windows).families(),
              (QStringList{QStringLiteral("A"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Segoe UI")}));
}

TEST(AppTypography, FontFamiliesEndWithTheHanFaceUnlessListed) {
    const QString han = QStringLiteral("Noto Sans CJK SC");
    const AppFontSpec fira{QStringLiteral("Fira"), {QStringLiteral("Segoe UI")}};
    // The Han face is listed here in lower case: the search for it must ignore case, or it would
    // be appended a second time.
    const AppFontSpec listed{QStringLiteral("Fira"), {QStringLiteral("noto sans cjk sc"), QStringLiteral("Segoe UI")}};
    struct Case {
        AppFontSpec spec;
        QString defaultFamily;
        QString hanFace;
        QStringList expected;
    };
    // The default family is used only when the spec names none; with Fira it is left out. An empty
    // Han face adds nothing, so three empty inputs give an empty list, and a Han face that is
    // already the main family is not repeated.
    const Case cases[] = {
        {{}, QStringLiteral("Sans Serif"), han, {QStringLiteral("Sans Serif"), han}},
        {{}, QStringLiteral("Sans Serif"), {}, {QStringLiteral("Sans Serif")}},
        {{}, {}, {}, {}},
        {fira, QStringLiteral("Sans Serif"), han, {QStringLiteral("Fira"), QStringLiteral("Segoe UI"), han}},
        {fira, QStringLiteral("Sans Serif"), {}, {QStringLiteral("Fira"), QStringLiteral("Segoe UI")}},
        {listed, QStringLiteral("Sans Serif"), han, listed.families()},
        {{han, {}}, QStringLiteral("Sans Serif"), han, {han}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fontFamilies(c.spec, c.defaultFamily, c.hanFace), c.expected)
            << c.spec.families().join(u',').toStdString() << " / " << c.hanFace.toStdString();
    }
}

namespace {
// The families the laid-out text's glyphs were drawn from, in order.
std::string drawnFamilies(const QString &text, const QFont &font) {
    QStringList out;
    for (const QRawFont &drawn : drawnFonts(text, font)) out.append(drawn.familyName());
    return out.join(u',').toStdString();
}
}  // namespace

// Latin keeps the family it had; Han comes from the Simplified Chinese face, not whichever CJK
// face fontconfig offers first.
TEST(AppTypography, ThemeFontDrawsHanWithTheSimplifiedChineseFace) {
    const QString han = simplifiedChineseFace();
    // Skips before the theme is touched, so there is nothing to restore on this path.
    if (han.isEmpty()) GTEST_SKIP() << "no Simplified Chinese face installed";
    AppTheme *theme = AppTheme::instance();
    const AppFontSpec before = theme->fontSpec();
    const AppFontSpec custom = resolveFontSpec(AppFontFamilyId::custom, QStringLiteral("DejaVu Serif"));
    for (const AppFontSpec &spec : {AppFontSpec{}, custom}) {
        theme->setFontSpec(spec);
        QFont plain;
        // With an empty spec the font keeps the application's default family, which is then what
        // Latin text has to be drawn with.
        if (!spec.families().isEmpty()) plain.setFamilies(spec.families());
        plain.setPixelSize(14);
        const QFont themed = theme->font(14, QFont::Normal);
        // Families are tried in order, so the Han face has to come last to leave Latin letters to
        // the families before it.
        EXPECT_EQ(theme->fontFamilies().constLast(), han) << theme->fontFamilies().join(u',').toStdString();
        // Compared with the plain font rather than with a fixed name, as the installed fonts
        // decide what really draws the text: the check also holds where DejaVu Serif is absent.
        EXPECT_EQ(drawnFamilies(QStringLiteral("Groceries 2024"), themed),
                  drawnFamilies(QStringLiteral("Groceries 2024"), plain));
        // A second face would add a comma and another name to the string, so equality means that
        // one family drew the whole text.
        EXPECT_EQ(drawnFamilies(QStringLiteral("周末购物清单"), themed), han.toStdString());
    }
    theme->setFontSpec(before);
}

namespace {
// The faces the laid-out text's glyphs were drawn with.
std::string drawnFaces(const QString &text, const QFont &font) {
    QStringList out;
    // The style name tells faces of one family apart, such as a regular and a bold one, which the
    // family name alone would not.
    for (const QRawFont &drawn : drawnFonts(text, font)) out.append(drawn.familyName() + u' ' + drawn.styleName());
    // Sorted so that the result depends on which faces were used and not on their order in the
    // text.
    out.sort();
    return out.join(u',').toStdString();
}
}  // namespace

// A weight below bold is asked for by the weight of the faces that draw it: the texts drawn with the
// same faces share one font, and each keeps the faces it had. Bold and above stay as asked, as a
// lighter face may be emboldened for them.
TEST(AppTypography, ThemeFontAsksForTheWeightOfTheFacesThatDrawIt) {
    AppTheme *theme = AppTheme::instance();
    const QString sample = QStringLiteral("Groceries 2024 周末购物清单");
    // The yardstick: the theme's own families with the weight exactly as asked, so a difference
    // from the themed font can only come from how the theme picks the weight.
    const auto plain = [&](int weight) {
        QFont font;
        font.setFamilies(theme->fontFamilies());
        font.setPixelSize(14);
        font.setWeight(static_cast<QFont::Weight>(weight));
        return font;
    };
    for (int a = 100; a <= 900; a += 100) {
        const QFont themed = theme->font(14, a);
        EXPECT_EQ(drawnFaces(sample, themed), drawnFaces(sample, plain(a))) << a;
        // QFont::Bold is 700, so 700, 800 and 900 must come back unchanged, while a lower weight
        // may be replaced by that of the drawing face.
        if (a >= QFont::Bold) {
            EXPECT_EQ(themed.weight(), a);
        }
        // Pairs up the weights 100 to 600 only. If 300 and 400 are drawn with the same faces here,
        // both requests must give equal fonts; QFont equality includes the weight, so both must
        // ask for the same one. Which pairs are compared depends on the installed fonts.
        for (int b = 100; b < QFont::Bold && a < QFont::Bold; b += 100) {
            if (drawnFaces(sample, plain(a)) == drawnFaces(sample, plain(b))) {
                EXPECT_EQ(themed, theme->font(14, b)) << a << " and " << b;
            }
        }
    }
}

TEST(AppTypography, NormalizesTheScaleOntoTheGrid) {
    // The grid runs from 0.8 to 1.6 in steps of 0.05, and values outside are clamped to its ends.
    // 1.074 lies 5.48 steps above 0.8 and goes to step 5, 1.05; 1.076 lies 5.52 steps above and
    // goes to step 6, 1.1. The halfway value 1.025 goes down to 1.0, and no value means 1.0.
    const std::pair<std::optional<double>, double> cases[] = {
        {std::nullopt, 1.0}, {0.5, 0.8}, {2.0, 1.6}, {1.02, 1.0},   {1.03, 1.05}, {1.23, 1.25},
        {1.025, 1.0},        {0.8, 0.8}, {1.6, 1.6}, {1.074, 1.05}, {1.076, 1.1},
    };
    for (const auto &[input, expected] : cases) {
        EXPECT_EQ(normalizeFontScale(input), expected) << (input ? *input : -1.0);
    }
    // Every grid value comes back as the plain two-decimal number.
    for (int n = 0; n <= fontScaleDivisions; ++n) {
        // The sum can be off in its last bits, so it is printed with two decimals and read back to
        // get the double nearest to, say, 1.05. The comparison below is exact, so a result with
        // leftover rounding error would fail.
        const double grid = QString::number(0.8 + n * 0.05, 'f', 2).toDouble();
        EXPECT_EQ(normalizeFontScale(grid), grid);
    }
    EXPECT_EQ(normalizeFontScale(1.05), 1.05);
    // NaN compares false with every number and would slip through a plain range check, so it has
    // to end up at 1.0 like a missing value.
    EXPECT_EQ(normalizeFontScale(std::numeric_limits<double>::quiet_NaN()), 1.0);
}

TEST(AppTypography, TextScaleIsMultipliedOnlyWhenTheFactorDiffersFromOne) {
    // A factor of 1.0 has to give back the very same double, hence the exact comparison; the
    // product of 1.2 and 1.25 below may differ by rounding.
    EXPECT_EQ(effectiveTextScale(1.3, 1.0), 1.3);
    EXPECT_EQ(effectiveTextScale(1.0, 1.25), 1.25);
    EXPECT_DOUBLE_EQ(effectiveTextScale(1.2, 1.25), 1.5);
}
