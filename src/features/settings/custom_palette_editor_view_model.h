#pragma once

#include "core/app_palette.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <optional>

class SettingsController;

// The named colours of one palette for QML, under the same names as AppTheme's, so a page can be
// drawn in a palette other than the one in force: as AppTheme would draw it once that palette is in
// force, each foreground made to read on what it is drawn on.
class PaletteColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the view models")

    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    Q_PROPERTY(QColor sheetBackground READ sheetBackground NOTIFY changed)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor headingInk READ headingInk NOTIFY changed)
    Q_PROPERTY(QColor mutedInk READ mutedInk NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor highlight READ highlight NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor onHighlight READ onHighlight NOTIFY changed)

public:
    explicit PaletteColors(QObject *parent = nullptr) : QObject(parent) {}
    const AppPalette &palette() const { return m_palette; }
    void setPalette(const AppPalette &palette);

    bool isDark() const { return m_palette.isDark(); }
    QColor pageBackground() const { return m_shown.pageBackground.toQColor(); }
    QColor sheetBackground() const { return m_shown.sheetBackground.toQColor(); }
    QColor cardBackground() const { return m_shown.cardBackground.toQColor(); }
    QColor ink() const { return m_shown.ink.toQColor(); }
    QColor headingInk() const { return m_shown.headingInk.toQColor(); }
    QColor mutedInk() const { return m_shown.mutedInk.toQColor(); }
    QColor accent() const { return m_shown.accent.toQColor(); }
    QColor highlight() const { return m_shown.highlight.toQColor(); }
    QColor outline() const { return m_shown.outline.toQColor(); }
    QColor onHighlight() const { return m_shown.onHighlight.toQColor(); }

signals:
    void changed();

private:
    AppPalette m_palette;
    AppPalette m_shown;
};

// The custom palette editor: a draft of the four seeds, the palette derived from it (the page is
// drawn in it), the selected slot with its colour in hue/saturation/value, and the hex field.
// Nothing is stored until confirm().
//
// The hex field follows the draft after every slot change, pick, reset and applied value, and is
// left alone while the user types: typed text takes effect only when applied.
class CustomPaletteEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Setting the controller starts the draft from its seeds for the editor.
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(PaletteColors *draftPalette READ draftPalette CONSTANT)
    // The draft colour of each slot, in slot order (background, text, accent, highlight).
    Q_PROPERTY(QVariantList slotColors READ slotColors NOTIFY draftChanged)
    Q_PROPERTY(int selectedSlot READ selectedSlot WRITE selectSlot NOTIFY selectedSlotChanged)
    Q_PROPERTY(QColor selectedColor READ selectedColor NOTIFY draftChanged)
    // The selected colour in HSV: hue in degrees 0..360 (a grey reads 0), saturation and value 0..1.
    Q_PROPERTY(double hue READ hue NOTIFY draftChanged)
    Q_PROPERTY(double saturation READ saturation NOTIFY draftChanged)
    Q_PROPERTY(double value READ value NOTIFY draftChanged)
    // The selected colour's hue at full saturation and value.
    Q_PROPERTY(QColor pureHue READ pureHue NOTIFY draftChanged)
    // What the hex field holds, without "#". Writing it (as the user types) only filters it.
    Q_PROPERTY(QString hexText READ hexText WRITE setHexText NOTIFY hexTextChanged)
    Q_PROPERTY(bool sampleDone READ sampleDone NOTIFY sampleDoneChanged)
    Q_PROPERTY(QString previewCounter READ previewCounter NOTIFY sampleDoneChanged)

public:
    explicit CustomPaletteEditorViewModel(QObject *parent = nullptr);

    // Six hexadecimal digits in upper case (red, green, blue), alpha left out.
    static QString hexOf(const AppColor &color);
    // Trimmed, one leading "#" removed, three digits doubled; six hexadecimal digits (either case)
    // give an opaque colour, anything else none.
    static std::optional<AppColor> colorFromHex(const QString &text);
    // Only hexadecimal digits, at most six: what the field accepts.
    static QString filterHexInput(const QString &text);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    const AppPaletteSeeds &draft() const { return m_draft; }
    PaletteColors *draftPalette() { return &m_palette; }
    QVariantList slotColors() const;
    int selectedSlot() const { return static_cast<int>(m_slot); }
    QColor selectedColor() const { return m_draft.slot(m_slot).toQColor(); }
    double hue() const;
    double saturation() const;
    double value() const;
    QColor pureHue() const;
    QString hexText() const { return m_hexText; }
    void setHexText(const QString &text);
    bool sampleDone() const { return m_sampleDone; }
    QString previewCounter() const { return m_sampleDone ? QStringLiteral("1/2") : QStringLiteral("0/2"); }

    Q_INVOKABLE void selectSlot(int slot);
    void setSelectedColor(const AppColor &color);
    // A pointer at (x, y) in the saturation-value square of the given size; clamped to its edges.
    Q_INVOKABLE void pickSaturationValue(double x, double y, double width, double height);
    // A pointer at x on the hue slider of the given width; the right end is hue 0 like the left.
    Q_INVOKABLE void pickHue(double x, double width);
    // Applies the field's text: a colour replaces the selected slot's, anything else restores the
    // field to the selected colour's hex.
    Q_INVOKABLE void applyHex();
    // The four colours of the look in force: the current preset's, or the stored custom seeds.
    Q_INVOKABLE void resetToCurrentAppearance();
    Q_INVOKABLE void toggleSample();
    // Takes a typed value, stores the draft (the controller ignores an unchanged custom palette)
    // and signals confirmed.
    Q_INVOKABLE void confirm();

signals:
    void settingsChanged();
    void draftChanged();
    void selectedSlotChanged();
    void hexTextChanged();
    void sampleDoneChanged();
    void confirmed();

private:
    struct Hsv {
        double hue, saturation, value;
    };
    Hsv selectedHsv() const;
    void setHsv(const Hsv &hsv);
    void setDraft(const AppPaletteSeeds &seeds);
    void syncHexField();

    QPointer<SettingsController> m_settings;
    AppPaletteSeeds m_draft = AppPaletteSeeds::defaults();
    AppPaletteSeedSlot m_slot = AppPaletteSeedSlot::pageBackground;
    PaletteColors m_palette;
    QString m_hexText;
    bool m_sampleDone = false;
};
