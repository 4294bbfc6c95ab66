#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

// The interface font the user picked. Stored by name under "settings.fontFamilyId".
enum class AppFontFamilyId { system, sans, serif, handwriting, mono, custom };

QString appFontFamilyIdName(AppFontFamilyId id);
// The value whose name equals the text exactly; any other text, or none, is `system`.
AppFontFamilyId appFontFamilyIdFromStorage(const std::optional<QString> &stored);

// A family to draw with (none: the platform's default font) and the families tried, in order,
// for glyphs it lacks.
struct AppFontSpec {
    std::optional<QString> fontFamily;
    QStringList fontFamilyFallback;

    // Family first, then the fallbacks: the form QFont::setFamilies takes.
    QStringList families() const;
    friend bool operator==(const AppFontSpec &, const AppFontSpec &) = default;
};

size_t qHash(const AppFontSpec &spec, size_t seed = 0);

// Which entry of the family tables applies.
enum class AppFontPlatform { windows, apple, android, linuxDesktop };

namespace AppTypography {
inline constexpr int fontScaleDivisions = 16;  // slider steps between 0.8 and 1.6
inline constexpr double minFontScale = 0.8;
inline constexpr double maxFontScale = 1.6;
inline constexpr double fontScaleStep = 0.05;

AppFontPlatform currentPlatform();
AppFontSpec resolveFontSpec(AppFontFamilyId id, const QString &customFamily,
                            AppFontPlatform platform = currentPlatform());
// 1.0 for none; otherwise clamped to 0.8..1.6 and put on the 0.05 grid (nearest two-decimal value).
double normalizeFontScale(std::optional<double> value);
// The text scale a window uses: the system's, multiplied by the factor unless the factor is 1.0.
double effectiveTextScale(double systemTextScale, double fontScale);

// The first installed of the faces that draw Han characters in their Simplified Chinese forms, looked up
// once per process; empty when none is.
QString simplifiedChineseFace();
// What the app's fonts name: the font choice's families (for none, the default family alone), then the Han
// face unless listed already. Named, it draws Chinese where the families lack it instead of the first
// CJK face fontconfig offers, often a Japanese one, found by a walk of the system's fallbacks.
QStringList fontFamilies(const AppFontSpec &spec, const QString &defaultFamily, const QString &hanFace);
// The same for this process: the family the application font resolves to and the installed Han face.
QStringList fontFamilies(const AppFontSpec &spec);
// The weight of the faces that draw `weight` in each of `families`, when they all have that one weight
// and it is below bold (a bold request may be drawn emboldened from a lighter face); else `weight`.
// Asked for by the faces' own weight, a font the families have no face for (a medium where only regular
// and bold exist) draws the very glyphs of its face and shares the font engines and glyph caches of the
// texts asking for that face, each of which the render thread loads for itself before a first frame.
int drawnWeight(const QStringList &families, int weight);
}  // namespace AppTypography
