/*
 * Holds the palette and font settings in force and turns them into ready colours and fonts for
 * QML. A new palette becomes the target, an animation blends toward it, and each blended step
 * passes through showPalette, which rederives the readable colours before notifying. Font changes
 * take a separate path: setters drop or keep the lazily filled caches, then emit fontChanged.
 * FontsScope forwards that signal and reads its sizes from the same shared theme.
 */
#include "core/app_theme.h"

#include "core/material_icons.h"

#include <QtCore/QVariantAnimation>
#include <QtQml/QJSEngine>

AppTheme::AppTheme(QObject *parent)
    : QObject(parent),
      m_palette(AppPalette::forId(AppColorSchemeId::douban)),
      m_shown(AppShownPalette::of(m_palette)),
      m_from(m_palette),
      m_target(m_palette),
      m_animation(new QVariantAnimation(this)) {
    m_animation->setDuration(kThemeAnimationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &t) { showPalette(m_from.lerp(m_target, t.toDouble())); });
    // Ends on the target itself rather than on a computed blend; showPalette ignores the call if
    // the last step already matched.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { showPalette(m_target); });
}

AppTheme *AppTheme::instance() {
    static AppTheme *theme = new AppTheme();
    return theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *) {
    AppTheme *theme = instance();
    // The instance is a parentless static shared with C++ callers, so the QML engine must not
    // delete it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void AppTheme::setPalette(const AppPalette &palette, bool animate) {
    // While a fade to this same palette is running, the call goes on instead, so `animate` false
    // can still cut the fade short.
    if (palette == m_target && m_animation->state() != QAbstractAnimation::Running) {
        if (!(palette == m_palette)) showPalette(palette);
        return;
    }
    m_animation->stop();
    m_target = palette;
    if (!animate) {
        showPalette(palette);
        return;
    }
    // Starts from the colours now on screen, so a fade interrupted halfway turns toward the new
    // target without a jump.
    m_from = m_palette;
    m_animation->start();
}

void AppTheme::showPalette(const AppPalette &palette) {
    if (palette == m_palette) return;
    m_palette = palette;
    // Must precede the signal, because the colour getters that bindings re-read take their values
    // from m_shown.
    m_shown = AppShownPalette::of(palette);
    emit paletteChanged();
}

void AppTheme::setFontSpec(const AppFontSpec &spec) {
    if (spec == m_fontSpec) return;
    m_fontSpec = spec;
    // Both caches depend on the families, so they go together, before listeners ask for fonts
    // again.
    m_fontFamilies.reset();
    m_drawnWeights.clear();
    emit fontChanged();
}

QStringList AppTheme::fontFamilies() const {
    if (!m_fontFamilies) m_fontFamilies = AppTypography::fontFamilies(m_fontSpec);
    return *m_fontFamilies;
}

void AppTheme::setFontScale(double scale) {
    const double normalized = AppTypography::normalizeFontScale(scale);
    if (normalized == m_fontScale) return;
    m_fontScale = normalized;
    emit fontChanged();
}

QString AppTheme::iconFontFamily() const { return MaterialIcons::fontFamily(); }

QColor AppTheme::readableOn(const QColor &wanted, const QColor &background, double minRatio) const {
    const AppColor below = AppColor::fromQColor(background).over(m_shown.palette.pageBackground);
    // The leading :: reaches the free function, which this member's name would otherwise hide.
    return ::readableOn(AppColor::fromQColor(wanted), below, minRatio).toQColor();
}

QString AppTheme::iconGlyph(const QString &name) const { return MaterialIcons::glyph(name); }

QFont AppTheme::font(double pixelSize, int weight) const {
    // Rounds to whole pixels: size 14 at an effective scale of 1.1 gives 15.4, hence 15.
    return fontAtPixels(qRound(pixelSize * AppTypography::effectiveTextScale(1.0, m_fontScale)), weight);
}

QFont AppTheme::fontAtPixels(int pixels, int weight) const {
    QFont f;
    const QStringList families = fontFamilies();
    if (!families.isEmpty()) f.setFamilies(families);
    f.setPixelSize(qMax(1, pixels));
    if (!m_drawnWeights.contains(weight)) m_drawnWeights.insert(weight, AppTypography::drawnWeight(families, weight));
    f.setWeight(static_cast<QFont::Weight>(m_drawnWeights.value(weight)));
    // Set explicitly so the Material style's upper-case button font does not leak through.
    f.setCapitalization(QFont::MixedCase);
    return f;
}

QVariantMap AppTheme::paletteColors(const QString &schemeId, const QString &customSeedsJson) const {
    const AppColorSchemeId id = appColorSchemeIdFromStorage(schemeId);
    std::optional<AppPaletteSeeds> seeds;
    // Text that yields no seeds leaves this empty, and forId then uses the default seeds for
    // `custom`.
    if (!customSeedsJson.isEmpty()) seeds = AppPaletteSeeds::fromJsonText(customSeedsJson.toUtf8());
    const AppPalette palette = AppShownPalette::of(AppPalette::forId(id, seeds)).palette;
    QVariantMap out;
    const auto colors = palette.colors();
    for (size_t i = 0; i < colors.size(); ++i) {
        out.insert(QString::fromLatin1(AppPalette::roleNames()[i]), colors[i].toQColor());
    }
    out.insert(QStringLiteral("schemeId"), appColorSchemeIdName(palette.schemeId));
    out.insert(QStringLiteral("isDark"), palette.isDark());
    out.insert(QStringLiteral("cardColor"), palette.cardColor().toQColor());
    return out;
}

// ---- FontsScope --------------------------------------------------------------------------------

FontsScope::FontsScope(QObject *parent) : QObject(parent) {
    connect(AppTheme::instance(), &AppTheme::fontChanged, this, &FontsScope::changed);
}

FontsScope *FontsScope::create(QQmlEngine *, QJSEngine *) { return new FontsScope(); }

// Same formula and floor of 1 as AppTheme::font, so both give equal pixel sizes.
int FontsScope::pxAt(double size) const {
    return qMax(1, qRound(size * AppTypography::effectiveTextScale(1.0, AppTheme::instance()->fontScale())));
}
