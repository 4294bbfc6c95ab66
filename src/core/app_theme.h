#pragma once

#include "core/app_palette.h"
#include "core/app_typography.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;
class QVariantAnimation;

// The palette and fonts in force, for QML. Screens bind to the named roles (AppTheme.ink,
// AppTheme.titleMedium, ...), never to literal colours; QuillmereWindow maps them onto the
// Material style. The root sets the palette, the font and the size factor from the settings.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString schemeId READ schemeId NOTIFY paletteChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY paletteChanged)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY paletteChanged)
    Q_PROPERTY(QColor sheetBackground READ sheetBackground NOTIFY paletteChanged)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY paletteChanged)
    Q_PROPERTY(QColor ink READ ink NOTIFY paletteChanged)
    Q_PROPERTY(QColor headingInk READ headingInk NOTIFY paletteChanged)
    Q_PROPERTY(QColor strongInk READ strongInk NOTIFY paletteChanged)
    Q_PROPERTY(QColor mutedInk READ mutedInk NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY paletteChanged)
    Q_PROPERTY(QColor highlight READ highlight NOTIFY paletteChanged)
    Q_PROPERTY(QColor highlightSoft READ highlightSoft NOTIFY paletteChanged)
    Q_PROPERTY(QColor highlightMid READ highlightMid NOTIFY paletteChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY paletteChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY paletteChanged)
    Q_PROPERTY(QColor onHighlight READ onHighlight NOTIFY paletteChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY paletteChanged)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor errorColor READ errorColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY paletteChanged)
    // Text and icons on an accentSoft (tonal) fill.
    Q_PROPERTY(QColor onAccentSoft READ onAccentSoft NOTIFY paletteChanged)
    // Snack bars: strongInk on pageBackground in light palettes, ink on sheetBackground in dark,
    // the bar set off from the page; its action in the accent made to read on it.
    Q_PROPERTY(QColor snackBarBackground READ snackBarBackground NOTIFY paletteChanged)
    Q_PROPERTY(QColor snackBarText READ snackBarText NOTIFY paletteChanged)
    Q_PROPERTY(QColor snackBarAction READ snackBarAction NOTIFY paletteChanged)
    // Under every modal popup (Scrim.qml), and a highlighted menu entry's background and text.
    Q_PROPERTY(QColor scrim READ scrim NOTIFY paletteChanged)
    Q_PROPERTY(QColor menuHighlight READ menuHighlight NOTIFY paletteChanged)
    Q_PROPERTY(QColor onMenuHighlight READ onMenuHighlight NOTIFY paletteChanged)

    // Font: the families (family first, then fallbacks, then the Simplified Chinese face) and the
    // size factor. Screens that set a literal pixel size multiply it by fontScale.
    Q_PROPERTY(QStringList fontFamilies READ fontFamilies NOTIFY fontChanged)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY fontChanged)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    // The text roles of the type scale, already scaled and in the theme's family.
    Q_PROPERTY(QFont baseFont READ baseFont NOTIFY fontChanged)
    Q_PROPERTY(QFont displayLarge READ displayLarge NOTIFY fontChanged)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium NOTIFY fontChanged)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY fontChanged)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY fontChanged)
    Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY fontChanged)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY fontChanged)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY fontChanged)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY fontChanged)
    Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY fontChanged)
    Q_PROPERTY(QFont appBarTitle READ appBarTitle NOTIFY fontChanged)
    // The settings card's styles: card title (titleMedium), hints (12, mutedInk) and row titles.
    Q_PROPERTY(QFont settingsCardTitleFont READ titleMedium NOTIFY fontChanged)
    Q_PROPERTY(QFont settingsHintFont READ settingsHintFont NOTIFY fontChanged)
    Q_PROPERTY(QFont settingsRowTitleFont READ titleSmall NOTIFY fontChanged)

public:
    static AppTheme *instance();
    static AppTheme *create(QQmlEngine *, QJSEngine *);

    static constexpr int kThemeAnimationMs = 200;

    const AppPalette &palette() const { return m_palette; }
    const AppPalette &targetPalette() const { return m_target; }
    // Animated over 200 ms from the palette now shown unless `animate` is false.
    void setPalette(const AppPalette &palette, bool animate = true);
    void setFontSpec(const AppFontSpec &spec);
    void setFontScale(double scale);
    const AppFontSpec &fontSpec() const { return m_fontSpec; }

    // The colours as drawn: the palette's, each foreground made to read on what it is drawn on.
    const AppShownPalette &shown() const { return m_shown; }

    QString schemeId() const { return appColorSchemeIdName(m_palette.schemeId); }
    bool isDark() const { return m_palette.isDark(); }
    QColor pageBackground() const { return m_shown.palette.pageBackground.toQColor(); }
    QColor sheetBackground() const { return m_shown.palette.sheetBackground.toQColor(); }
    QColor cardBackground() const { return m_shown.palette.cardBackground.toQColor(); }
    QColor ink() const { return m_shown.palette.ink.toQColor(); }
    QColor headingInk() const { return m_shown.palette.headingInk.toQColor(); }
    QColor strongInk() const { return m_shown.palette.strongInk.toQColor(); }
    QColor mutedInk() const { return m_shown.palette.mutedInk.toQColor(); }
    QColor accent() const { return m_shown.palette.accent.toQColor(); }
    QColor accentSoft() const { return m_shown.palette.accentSoft.toQColor(); }
    QColor highlight() const { return m_shown.palette.highlight.toQColor(); }
    QColor highlightSoft() const { return m_shown.palette.highlightSoft.toQColor(); }
    QColor highlightMid() const { return m_shown.palette.highlightMid.toQColor(); }
    QColor outline() const { return m_shown.palette.outline.toQColor(); }
    QColor outlineVariant() const { return m_shown.palette.outlineVariant.toQColor(); }
    QColor onHighlight() const { return m_shown.palette.onHighlight.toQColor(); }
    QColor warning() const { return m_shown.palette.warning.toQColor(); }
    QColor cardColor() const { return m_shown.palette.cardColor().toQColor(); }
    QColor errorColor() const { return m_shown.error.toQColor(); }
    QColor onError() const { return m_shown.onError.toQColor(); }
    QColor onAccentSoft() const { return m_shown.onAccentSoft.toQColor(); }
    QColor snackBarBackground() const { return m_shown.snackBarBackground.toQColor(); }
    QColor snackBarText() const { return m_shown.snackBarText.toQColor(); }
    QColor snackBarAction() const { return m_shown.snackBarAction.toQColor(); }
    QColor scrim() const { return m_shown.palette.scrim().toQColor(); }
    QColor menuHighlight() const { return m_shown.palette.menuHighlight().toQColor(); }
    QColor onMenuHighlight() const { return m_shown.palette.onMenuHighlight().toQColor(); }

    QStringList fontFamilies() const;
    double fontScale() const { return m_fontScale; }
    QString monospaceFamily() const { return QStringLiteral("monospace"); }
    QString iconFontFamily() const;

    QFont baseFont() const { return font(14); }
    QFont displayLarge() const { return font(57); }
    QFont headlineMedium() const { return font(28); }
    QFont titleLarge() const { return font(22, QFont::DemiBold); }
    QFont titleMedium() const { return font(16, QFont::DemiBold); }
    QFont titleSmall() const { return font(14, QFont::Medium); }
    QFont bodyLarge() const { return font(16); }
    QFont bodyMedium() const { return font(14); }
    QFont bodySmall() const { return font(12); }
    QFont labelLarge() const { return font(14, QFont::Medium); }
    QFont appBarTitle() const { return font(20, QFont::DemiBold); }
    QFont settingsHintFont() const { return font(12); }

    // A font of the theme's family at `pixelSize` times the size factor.
    Q_INVOKABLE QFont font(double pixelSize, int weight = QFont::Normal) const;
    // The same at exactly `pixels`, for text sized by hand or from another theme font's size.
    QFont fontAtPixels(int pixels, int weight = QFont::Normal) const;
    // The sixteen colours (and isDark, cardColor) of a scheme, for previews of other palettes: as
    // they are drawn once that scheme is in force, each foreground made to read on its surfaces.
    // `customSeedsJson` is the seeds' JSON text; it matters only for "custom".
    Q_INVOKABLE QVariantMap paletteColors(const QString &schemeId, const QString &customSeedsJson = {}) const;
    // `wanted` as it reads on `background` (laid over the page when translucent) at `minRatio`:
    // for a foreground on a surface of the screen's own (a todo's colour).
    Q_INVOKABLE QColor readableOn(const QColor &wanted, const QColor &background, double minRatio = kTextContrast) const;
    // The text of a Material icon by glyph name, for a Text in iconFontFamily.
    Q_INVOKABLE QString iconGlyph(const QString &name) const;

signals:
    void paletteChanged();
    void fontChanged();

private:
    explicit AppTheme(QObject *parent = nullptr);
    void showPalette(const AppPalette &palette);

    AppPalette m_palette;
    AppShownPalette m_shown;
    AppPalette m_from;
    AppPalette m_target;
    AppFontSpec m_fontSpec;
    // Found at the first font asked for, not when made: the lookup reads the whole font database.
    mutable std::optional<QStringList> m_fontFamilies;
    // Each weight asked for, as the faces of the families draw it.
    mutable QHash<int, int> m_drawnWeights;
    double m_fontScale = 1.0;
    QVariantAnimation *m_animation;
};

// The theme's fonts at any size, for the QML singleton Fonts (src/core/Fonts.qml), which is what
// screens use: Fonts.font(15, Font.DemiBold), Fonts.px(13). Fonts reaches these methods through
// `current`, which notifies when the font settings change, so bindings that call them follow.
class FontsScope : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ThemeFonts)
    QML_SINGLETON
    Q_PROPERTY(FontsScope *current READ current NOTIFY changed)

public:
    static FontsScope *create(QQmlEngine *, QJSEngine *);
    FontsScope *current() { return this; }

    Q_INVOKABLE QFont fontAt(double size, int weight) const { return AppTheme::instance()->font(size, weight); }
    Q_INVOKABLE QFont fixedAt(int pixels, int weight) const {
        return AppTheme::instance()->fontAtPixels(pixels, weight);
    }
    Q_INVOKABLE int pxAt(double size) const;

signals:
    void changed();

private:
    explicit FontsScope(QObject *parent = nullptr);
};
