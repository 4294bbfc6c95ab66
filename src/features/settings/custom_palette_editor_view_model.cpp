/*
 * Edits a draft of the seed colours and hands it to the settings controller only in confirm().
 * Picks, applied hex text and resets all end in setDraft(), which derives the palette again,
 * signals the change and then realigns the hex field. Pointer picks go through HSV, read afresh
 * from the selected seed each time, while typed text waits in m_hexText until applyHex().
 */
#include "features/settings/custom_palette_editor_view_model.h"

#include "application/state/settings_controller.h"

#include <algorithm>
#include <cmath>

void PaletteColors::setPalette(const AppPalette &palette) {
    if (palette == m_palette) return;
    // Both copies are set before the signal, because isDark() reads the given palette and the
    // colour getters read the shown one.
    m_palette = palette;
    m_shown = AppShownPalette::of(palette).palette;
    emit changed();
}

CustomPaletteEditorViewModel::CustomPaletteEditorViewModel(QObject *parent) : QObject(parent) {
    // Set directly, since m_draft already holds the defaults and setDraft() would see no change
    // and derive nothing.
    m_palette.setPalette(AppPalette::fromSeeds(m_draft));
    m_hexText = hexOf(m_draft.slot(m_slot));
}

QString CustomPaletteEditorViewModel::hexOf(const AppColor &color) {
    // The mask drops alpha and the padding keeps leading zeros: 0xFF00000A gives "00000A".
    return QStringLiteral("%1").arg(color.toArgb32() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<AppColor> CustomPaletteEditorViewModel::colorFromHex(const QString &text) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
    // "#1af" becomes "1af", then "11aaff", and ends as 0xFF11AAFF.
    if (digits.size() == 3) digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    // The filter drops whatever is not a hexadecimal digit, so any difference means bad input.
    // Without this test a failed toUInt() would return 0 and pass for black.
    if (digits.size() != 6 || filterHexInput(digits) != digits) return std::nullopt;
    return AppColor::fromArgb32(0xFF000000u | digits.toUInt(nullptr, 16));
}

QString CustomPaletteEditorViewModel::filterHexInput(const QString &text) {
    QString out;
    for (const QChar c : text) {
        if (out.size() == 6) break;
        // isDigit() also accepts the digits of other scripts, hence the ASCII limit.
        if (c.isDigit() && c.unicode() < 128)
            out += c;
        else if ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            out += c;
    }
    return out;
}

void CustomPaletteEditorViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    emit settingsChanged();
    // Clearing the controller leaves the draft as it was.
    if (settings) setDraft(settings->initialSeedsForCustomEditor());
}

QVariantList CustomPaletteEditorViewModel::slotColors() const {
    return {m_draft.pageBackground.toQColor(), m_draft.ink.toQColor(), m_draft.accent.toQColor(),
            m_draft.highlight.toQColor()};
}

CustomPaletteEditorViewModel::Hsv CustomPaletteEditorViewModel::selectedHsv() const {
    float h = 0, s = 0, v = 0;
    selectedColor().getHsvF(&h, &s, &v);
    // Qt reports the hue of a grey as -1.
    return {h < 0 ? 0.0 : h * 360.0, s, v};
}

double CustomPaletteEditorViewModel::hue() const { return selectedHsv().hue; }
double CustomPaletteEditorViewModel::saturation() const { return selectedHsv().saturation; }
double CustomPaletteEditorViewModel::value() const { return selectedHsv().value; }

QColor CustomPaletteEditorViewModel::pureHue() const { return QColor::fromHsvF(float(hue() / 360.0), 1.0f, 1.0f); }

void CustomPaletteEditorViewModel::setHsv(const Hsv &hsv) {
    // Brings 360 degrees back to 0. fromHsvF() expects parts from 0 to 1, so the hue is scaled and
    // the other two are clamped.
    const double hue = std::fmod(hsv.hue, 360.0);
    const QColor c = QColor::fromHsvF(float(hue / 360.0), float(std::clamp(hsv.saturation, 0.0, 1.0)),
                                      float(std::clamp(hsv.value, 0.0, 1.0)));
    // Seeds are stored as ARGB32: keep the draft on that grid so an unchanged draft compares equal.
    setSelectedColor(AppColor::fromArgb32(c.rgba()));
}

void CustomPaletteEditorViewModel::pickSaturationValue(double x, double y, double width, double height) {
    // An area without a size, such as one not laid out yet, would mean a division by zero.
    if (width <= 0 || height <= 0) return;
    Hsv hsv = selectedHsv();
    hsv.saturation = std::clamp(x / width, 0.0, 1.0);
    // y grows downwards while value grows upwards. In a square of 200 by 100, the point (50, 25)
    // gives saturation 0.25 and value 0.75.
    hsv.value = 1.0 - std::clamp(y / height, 0.0, 1.0);
    setHsv(hsv);
}

void CustomPaletteEditorViewModel::pickHue(double x, double width) {
    if (width <= 0) return;
    Hsv hsv = selectedHsv();
    // On a slider 200 wide, x = 150 gives 270 degrees, and x = 200 gives 360, which wraps to 0.
    hsv.hue = std::fmod(std::clamp(x / width, 0.0, 1.0) * 360.0, 360.0);
    setHsv(hsv);
}

void CustomPaletteEditorViewModel::setDraft(const AppPaletteSeeds &seeds) {
    if (!(seeds == m_draft)) {
        m_draft = seeds;
        m_palette.setPalette(AppPalette::fromSeeds(m_draft));
        emit draftChanged();
    }
    // Runs for an unchanged draft too: with "ABC" typed over a selected AABBCC, applying changes
    // no colour, but the field must still expand to "AABBCC".
    syncHexField();
}

void CustomPaletteEditorViewModel::setSelectedColor(const AppColor &color) {
    setDraft(m_draft.withSlot(m_slot, color));
}

void CustomPaletteEditorViewModel::selectSlot(int slot) {
    // Highlight is the last slot; the range is checked before the cast so that m_slot always names
    // a real seed.
    if (slot < 0 || slot > static_cast<int>(AppPaletteSeedSlot::highlight)) return;
    const auto next = static_cast<AppPaletteSeedSlot>(slot);
    if (next != m_slot) {
        m_slot = next;
        emit selectedSlotChanged();
        emit draftChanged();  // the selected colour and its HSV moved
    }
    // Selecting the current slot again also drops typed text that was not applied.
    syncHexField();
}

void CustomPaletteEditorViewModel::syncHexField() {
    const QString hex = hexOf(m_draft.slot(m_slot));
    // Compared without regard to case, so "ff8800" typed in lower case is not rewritten when it
    // already names the selected colour.
    if (m_hexText.toUpper() == hex) return;
    m_hexText = hex;
    emit hexTextChanged();
}

void CustomPaletteEditorViewModel::setHexText(const QString &text) {
    const QString filtered = filterHexInput(text);
    // Typing "12G" over "12" filters back to "12": the stored text is unchanged, yet the field
    // still shows the G and needs the signal.
    const bool fieldDiffers = filtered != text;
    if (filtered == m_hexText && !fieldDiffers) return;
    m_hexText = filtered;
    // Also when only the field held more: the field then takes the filtered text back.
    emit hexTextChanged();
}

void CustomPaletteEditorViewModel::applyHex() {
    if (const auto color = colorFromHex(m_hexText)) {
        setSelectedColor(*color);
    } else {
        syncHexField();
    }
}

void CustomPaletteEditorViewModel::resetToCurrentAppearance() {
    if (!m_settings) return;
    setDraft(AppPaletteSeeds::fromPalette(AppPalette::forId(m_settings->colorSchemeId(), m_settings->customPalette())));
}

void CustomPaletteEditorViewModel::toggleSample() {
    m_sampleDone = !m_sampleDone;
    emit sampleDoneChanged();
}

void CustomPaletteEditorViewModel::confirm() {
    // Must come before the draft is stored, or a typed value not yet applied would be lost.
    // Invalid text only restores the field, and the draft is stored with the colour it had.
    applyHex();
    if (m_settings) m_settings->applyCustomPalette(m_draft);
    emit confirmed();
}
