/*
 * Turns a stored font choice into an ordered list of family names, and settles the scale and
 * weight that text is drawn with. A stored name becomes an id, resolveFontSpec looks the id up in
 * a table by platform, and fontFamilies flattens the resulting spec, adding the default family and
 * a Han face where they are needed. drawnWeight takes a list of families and reads the installed
 * faces to see whether another weight can be asked for. The scale functions work apart from the
 * families. The one thing kept between calls is the Han face, found on first use.
 */
#include "core/app_typography.h"

#include <QtCore/QHashFunctions>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
struct FamilyEntry {
    const char *family;  // nullptr: the platform's default font
    // Unused slots hold nullptr and are skipped when a spec is built.
    std::array<const char *, 2> fallbacks;
};

// Rows: sans, serif, handwriting, mono. Columns: windows, apple, android, linux.
const FamilyEntry kTable[4][4] = {
    {{"Microsoft YaHei", {"Segoe UI", "SimHei"}},
     {"PingFang SC", {"Heiti SC", "Hiragino Sans GB"}},
     {"sans-serif", {nullptr, nullptr}},
     {"Noto Sans CJK SC", {"Source Han Sans SC", "WenQuanYi Micro Hei"}}},
    {{"SimSun", {"NSimSun", "Times New Roman"}},
     {"Songti SC", {"STSong", "Georgia"}},
     {"serif", {nullptr, nullptr}},
     {"Noto Serif CJK SC", {"Source Han Serif SC", "AR PL UMing CN"}}},
    {{"KaiTi", {"Microsoft YaHei", nullptr}},
     {"Kaiti SC", {"STKaiti", "KaiTi"}},
     {"cursive", {nullptr, nullptr}},
     {"AR PL UKai CN", {"Noto Sans CJK SC", "AR PL UMing CN"}}},
    {{"Consolas", {"Courier New", nullptr}},
     {"Menlo", {"SF Mono", "Courier New"}},
     {"monospace", {nullptr, nullptr}},
     {"DejaVu Sans Mono", {"Noto Sans Mono CJK SC", nullptr}}},
};

// Searched by appFontFamilyIdFromStorage: an id left out here would be written by name but read
// back as system.
constexpr std::array<AppFontFamilyId, 6> kAllIds = {AppFontFamilyId::system, AppFontFamilyId::sans,
                                                    AppFontFamilyId::serif,  AppFontFamilyId::handwriting,
                                                    AppFontFamilyId::mono,   AppFontFamilyId::custom};
}  // namespace

QString appFontFamilyIdName(AppFontFamilyId id) {
    switch (id) {
    case AppFontFamilyId::system: return QStringLiteral("system");
    case AppFontFamilyId::sans: return QStringLiteral("sans");
    case AppFontFamilyId::serif: return QStringLiteral("serif");
    case AppFontFamilyId::handwriting: return QStringLiteral("handwriting");
    case AppFontFamilyId::mono: return QStringLiteral("mono");
    case AppFontFamilyId::custom: return QStringLiteral("custom");
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return QStringLiteral("system");
}

AppFontFamilyId appFontFamilyIdFromStorage(const std::optional<QString> &stored) {
    if (!stored) return AppFontFamilyId::system;
    for (AppFontFamilyId id : kAllIds) {
        if (appFontFamilyIdName(id) == *stored) return id;
    }
    return AppFontFamilyId::system;
}

QStringList AppFontSpec::families() const {
    QStringList out;
    if (fontFamily) out.append(*fontFamily);
    out.append(fontFamilyFallback);
    return out;
}

// has_value() goes in beside the name because operator== tells no family from an empty one, while
// value_or() turns both into an empty string.
size_t qHash(const AppFontSpec &spec, size_t seed) {
    return qHashMulti(seed, spec.fontFamily.value_or(QString()), spec.fontFamily.has_value(), spec.fontFamilyFallback);
}

namespace AppTypography {

AppFontPlatform currentPlatform() {
#if defined(Q_OS_WIN)
    return AppFontPlatform::windows;
#elif defined(Q_OS_DARWIN)
    return AppFontPlatform::apple;
#elif defined(Q_OS_ANDROID)
    return AppFontPlatform::android;
#else
    return AppFontPlatform::linuxDesktop;
#endif
}

AppFontSpec resolveFontSpec(AppFontFamilyId id, const QString &customFamily, AppFontPlatform platform) {
    switch (id) {
    case AppFontFamilyId::system: return {};
    case AppFontFamilyId::custom: {
        const QString family = customFamily.trimmed();
        // A name made of spaces alone counts as none and gives the same empty spec as system.
        if (family.isEmpty()) return {};
        return {family, {QStringLiteral("Microsoft YaHei"), QStringLiteral("Segoe UI")}};
    }
    case AppFontFamilyId::sans:
    case AppFontFamilyId::serif:
    case AppFontFamilyId::handwriting:
    case AppFontFamilyId::mono: break;
    }
    // system and custom have returned by now, so rows count from sans: mono is 4 - 1 = 3. The enum
    // order from sans to mono, and the order of AppFontPlatform, must match the table's rows and
    // columns.
    const int row = static_cast<int>(id) - static_cast<int>(AppFontFamilyId::sans);
    const FamilyEntry &entry = kTable[row][static_cast<int>(platform)];
    AppFontSpec spec;
    spec.fontFamily = QString::fromLatin1(entry.family);
    for (const char *fallback : entry.fallbacks) {
        if (fallback) spec.fontFamilyFallback.append(QString::fromLatin1(fallback));
    }
    return spec;
}

double normalizeFontScale(std::optional<double> value) {
    // NaN has to be caught here, since std::clamp would let it through; infinities simply end at a
    // limit.
    if (!value || std::isnan(*value)) return 1.0;
    const double clamped = std::clamp(*value, minFontScale, maxFontScale);
    // std::round rounds halves away from zero; 1.025 stays below the half in binary and gives 1.0.
    const double steps = std::round((clamped - minFontScale) / fontScaleStep);
    // For 1.03 the distance from 0.8 is 4.6 steps, which rounds to 5 and gives 1.05.
    const double raw = minFontScale + steps * fontScaleStep;
    // Through two decimals and back, so 1.05 is 1.05 and not 1.0500000000000003.
    return QString::number(raw, 'f', 2).toDouble();
}

double effectiveTextScale(double systemTextScale, double fontScale) {
    if (fontScale == 1.0) return systemTextScale;
    return systemTextScale * fontScale;
}

QString simplifiedChineseFace() {
    // The search runs on the first call, in order of preference. An empty result is kept too, so a
    // face installed later goes unseen until the process restarts.
    static const QString face = [] {
        for (const char *name : {"Noto Sans CJK SC", "Source Han Sans SC", "Source Han Sans CN", "WenQuanYi Micro Hei",
                                 "WenQuanYi Zen Hei", "Microsoft YaHei", "PingFang SC", "Hiragino Sans GB"}) {
            const QString family = QString::fromLatin1(name);
            if (QFontDatabase::hasFamily(family)) return family;
        }
        return QString();
    }();
    return face;
}

QStringList fontFamilies(const AppFontSpec &spec, const QString &defaultFamily, const QString &hanFace) {
    QStringList out = spec.families();
    if (out.isEmpty() && !defaultFamily.isEmpty()) out.append(defaultFamily);
    // Compared without regard to case, so a custom family typed as "pingfang sc" does not bring
    // PingFang SC in a second time.
    if (!hanFace.isEmpty() && !out.contains(hanFace, Qt::CaseInsensitive)) out.append(hanFace);
    return out;
}

QStringList fontFamilies(const AppFontSpec &spec) {
    // The family the default font resolves to: an alias such as "Sans Serif" names no family of the
    // database, and a list whose first entry matches none is drawn in the next one.
    return fontFamilies(spec, QFontInfo(QGuiApplication::font()).family(), simplifiedChineseFace());
}

// Finds in each family the upright weight nearest to the request and returns it only if the
// families agree. With faces at 400 and 700, a request for 500 is 100 away from one and 200 from
// the other, so 400 is returned. An empty list, a family without a usable upright face, a tie or a
// disagreement gives the request back unchanged.
int drawnWeight(const QStringList &families, int weight) {
    if (weight >= QFont::Bold || families.isEmpty()) return weight;
    int drawn = -1;
    for (const QString &family : families) {
        // The upright face nearest in weight, as the font database matches it, read from the faces'
        // weights: asking for a font's face (QFontInfo) would load a font engine for each weight.
        int nearest = -1;
        // Set when two different weights are equally near, such as 400 and 600 for 500; a closer
        // face found later clears it.
        bool tie = false;
        for (const QString &style : QFontDatabase::styles(family)) {
            if (QFontDatabase::italic(family, style)) continue;
            const int faceWeight = QFontDatabase::weight(family, style);
            if (faceWeight <= 0) continue;
            const int distance = qAbs(faceWeight - weight), best = qAbs(nearest - weight);
            // The test for nearest < 0 comes first because best means nothing until a face has
            // been found.
            if (nearest < 0 || distance < best) {
                nearest = faceWeight;
                tie = false;
            } else if (distance == best && faceWeight != nearest) {
                tie = true;
            }
        }
        if (nearest < 0 || tie || (drawn >= 0 && nearest != drawn)) return weight;
        drawn = nearest;
    }
    return drawn;
}

}  // namespace AppTypography
