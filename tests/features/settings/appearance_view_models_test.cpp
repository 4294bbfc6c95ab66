#include "application/state/settings_controller.h"
#include "core/app_theme.h"
#include "data/local/preference_store.h"
#include "features/settings/appearance_settings_view_model.h"
#include "features/settings/custom_palette_editor_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/test_support.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace {

class AppearanceViewModels : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        settings = std::make_unique<SettingsController>(store);
        runTask(settings->ready().wait());
        appearance.setSettings(settings.get());
    }
    void TearDown() override { LocalizationState::instance()->setLocalizations(AppLocalizations::chinese()); }

    // The editor as the appearance page opens it.
    std::unique_ptr<CustomPaletteEditorViewModel> openEditor() {
        auto editor = std::make_unique<CustomPaletteEditorViewModel>();
        editor->setSettings(settings.get());
        return editor;
    }
    QVariant schemeRow(int row, int role) { return appearance.schemes()->data(appearance.schemes()->index(row), role); }

    std::shared_ptr<PreferenceStore> store = PreferenceStore::inMemory();
    std::unique_ptr<SettingsController> settings;
    AppearanceSettingsViewModel appearance;
};

const AppPaletteSeeds kMixed{AppColor::fromArgb32(0xFF102030), AppColor::fromArgb32(0xFFEEEEEE),
                             AppColor::fromArgb32(0xFFAA3366), AppColor::fromArgb32(0xFF33AA66)};

}  // namespace

TEST(CustomPaletteHex, ParsesThreeOrSixDigitsAndPrintsSixInUpperCase) {
    const std::pair<const char *, std::optional<std::uint32_t>> cases[] = {
        {"0f8", 0xFF00FF88},       {"#0F8", 0xFF00FF88},  {" #1b1f1c ", 0xFF1B1F1C},  {"AbCdEf", 0xFFABCDEF},
        {"", std::nullopt},        {"#", std::nullopt},   {"abcd", std::nullopt},     {"abcde", std::nullopt},
        {"1234567", std::nullopt}, {"ggg", std::nullopt}, {"##123456", std::nullopt}, {"12 456", std::nullopt},
        {"+12345", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        const auto color = CustomPaletteEditorViewModel::colorFromHex(QString::fromUtf8(text));
        ASSERT_EQ(color.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_EQ(color->toArgb32(), *expected) << text;
        }
    }
    // Alpha is dropped and every colour prints as six digits.
    EXPECT_EQ(CustomPaletteEditorViewModel::hexOf(AppColor::fromArgb32(0x80000A0B)), QStringLiteral("000A0B"));
    EXPECT_EQ(CustomPaletteEditorViewModel::hexOf(AppColor::fromArgb32(0xFFABCDEF)), QStringLiteral("ABCDEF"));
    for (std::uint32_t argb : {0xFF000000u, 0xFFFFFFFFu, 0xFF1F5C45u, 0xFF7F7F7Fu}) {
        const AppColor c = AppColor::fromArgb32(argb);
        EXPECT_EQ(CustomPaletteEditorViewModel::colorFromHex(CustomPaletteEditorViewModel::hexOf(c))->toArgb32(), argb);
    }
    EXPECT_EQ(CustomPaletteEditorViewModel::filterHexInput(QStringLiteral("#00ff88zz")), QStringLiteral("00ff88"));
    EXPECT_EQ(CustomPaletteEditorViewModel::filterHexInput(QStringLiteral("1234567")), QStringLiteral("123456"));
}

TEST_F(AppearanceViewModels, HsvFollowsTheSelectedColourAndPicksClamp) {
    auto editor = openEditor();
    struct Case {
        std::uint32_t argb;
        double hue, saturation, value;
    };
    const Case cases[] = {
        {0xFFFF0000, 0, 1, 1},   {0xFF00FF00, 120, 1, 1},
        {0xFF0000FF, 240, 1, 1}, {0xFF808080, 0, 0, 128.0 / 255},  // a grey: Qt says hue -1, the editor 0
        {0xFF000000, 0, 0, 0},
    };
    for (const Case &c : cases) {
        editor->setSelectedColor(AppColor::fromArgb32(c.argb));
        EXPECT_NEAR(editor->hue(), c.hue, 0.01) << std::hex << c.argb;
        EXPECT_NEAR(editor->saturation(), c.saturation, 0.01) << std::hex << c.argb;
        EXPECT_NEAR(editor->value(), c.value, 0.01) << std::hex << c.argb;
    }

    // The hue slider on a grey changes nothing; the knob stays at the left.
    editor->setSelectedColor(AppColor::fromArgb32(0xFF808080));
    editor->pickHue(150, 300);
    EXPECT_EQ(editor->selectedColor(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(editor->hue(), 0.0);

    // Round trip through the square: a picked saturation and value come back (on the 8-bit grid).
    editor->setSelectedColor(AppColor::fromArgb32(0xFF0000FF));
    editor->pickSaturationValue(75, 37, 100, 148);
    EXPECT_NEAR(editor->hue(), 240, 1);
    EXPECT_NEAR(editor->saturation(), 0.75, 0.01);
    EXPECT_NEAR(editor->value(), 0.75, 0.01);
    EXPECT_EQ(editor->hexText(), CustomPaletteEditorViewModel::hexOf(AppColor::fromQColor(editor->selectedColor())));

    // Beyond the edges clamps: far right and above is full saturation and value.
    editor->pickSaturationValue(500, -40, 100, 148);
    EXPECT_EQ(editor->selectedColor(), QColor(0, 0, 255));
    editor->pickSaturationValue(-5, 999, 100, 148);
    EXPECT_EQ(editor->selectedColor(), QColor(0, 0, 0));

    // The far right of the hue slider, and beyond, is hue 0 like the left end.
    editor->setSelectedColor(AppColor::fromArgb32(0xFF00FF00));
    editor->pickHue(300, 300);
    EXPECT_EQ(editor->selectedColor(), QColor(255, 0, 0));
    editor->setSelectedColor(AppColor::fromArgb32(0xFF00FF00));
    editor->pickHue(450, 300);
    EXPECT_EQ(editor->selectedColor(), QColor(255, 0, 0));
    editor->pickHue(100, 300);
    EXPECT_NEAR(editor->hue(), 120, 1);
}

TEST_F(AppearanceViewModels, HexFieldAppliesValidTextAndRestoresAnythingElse) {
    auto editor = openEditor();
    const AppPaletteSeeds start = editor->draft();
    EXPECT_EQ(editor->selectedSlot(), 0);
    EXPECT_EQ(editor->hexText(), CustomPaletteEditorViewModel::hexOf(start.pageBackground));

    // Three digits are applied as six and the field shows the six.
    editor->setHexText(QStringLiteral("0f8"));
    editor->applyHex();
    EXPECT_EQ(editor->draft().pageBackground.toArgb32(), 0xFF00FF88u);
    EXPECT_EQ(editor->hexText(), QStringLiteral("00FF88"));

    // Four, five or no digits leave the draft and restore the field.
    for (const char *bad : {"abcd", "abcde", ""}) {
        editor->setHexText(QString::fromLatin1(bad));
        editor->applyHex();
        EXPECT_EQ(editor->draft().pageBackground.toArgb32(), 0xFF00FF88u) << bad;
        EXPECT_EQ(editor->hexText(), QStringLiteral("00FF88")) << bad;
    }

    // Lower case stays as typed: it equals the colour's hex apart from case.
    editor->setHexText(QStringLiteral("a1b2c3"));
    editor->applyHex();
    EXPECT_EQ(editor->draft().pageBackground.toArgb32(), 0xFFA1B2C3u);
    EXPECT_EQ(editor->hexText(), QStringLiteral("a1b2c3"));

    // A pasted "#" is filtered out; selecting another slot replaces typed text with its hex.
    editor->setHexText(QStringLiteral("#12"));
    EXPECT_EQ(editor->hexText(), QStringLiteral("12"));
    editor->selectSlot(2);
    EXPECT_EQ(editor->hexText(), CustomPaletteEditorViewModel::hexOf(start.accent));
    EXPECT_EQ(editor->selectedColor(), start.accent.toQColor());
    // The other slots kept their colours.
    EXPECT_EQ(editor->draft().ink, start.ink);
}

TEST_F(AppearanceViewModels, ConfirmStoresOnlyARealChangeAndTakesTypedText) {
    settings->applyCustomPalette(kMixed);
    QSignalSpy changes(settings.get(), &SettingsController::changed);
    auto editor = openEditor();
    EXPECT_EQ(editor->draft(), kMixed);
    QSignalSpy confirmed(editor.get(), &CustomPaletteEditorViewModel::confirmed);

    // Unchanged while custom is in force: nothing stored or notified, the page still closes.
    const auto storedBefore = store->getString(SettingsController::Keys::customPalette);
    editor->confirm();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(confirmed.count(), 1);
    EXPECT_EQ(store->getString(SettingsController::Keys::customPalette), storedBefore);

    // A valid value typed but not applied is taken; an invalid one is ignored.
    editor->selectSlot(3);
    editor->setHexText(QStringLiteral("123"));
    editor->confirm();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(settings->customPalette().highlight.toArgb32(), 0xFF112233u);
    editor->setHexText(QStringLiteral("12"));
    editor->confirm();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(confirmed.count(), 3);
}

TEST_F(AppearanceViewModels, ResetTakesTheLookInForce) {
    settings->applyCustomPalette(kMixed);
    settings->setColorSchemeId(AppColorSchemeId::mint);
    auto editor = openEditor();
    // A preset in force: its four colours, not the custom seeds stored earlier.
    editor->setSelectedColor(AppColor::fromArgb32(0xFF000000));
    editor->selectSlot(1);
    editor->resetToCurrentAppearance();
    EXPECT_EQ(editor->draft(), AppPaletteSeeds::fromPalette(AppPalette::forId(AppColorSchemeId::mint)));
    EXPECT_EQ(editor->selectedSlot(), 1);
    EXPECT_EQ(editor->hexText(), CustomPaletteEditorViewModel::hexOf(editor->draft().ink));
    // The draft palette is derived at once.
    EXPECT_EQ(editor->draftPalette()->palette(), AppPalette::fromSeeds(editor->draft()));

    settings->applyCustomPalette(kMixed);
    editor->setSelectedColor(AppColor::fromArgb32(0xFF000000));
    editor->resetToCurrentAppearance();
    EXPECT_EQ(editor->draft(), kMixed);
}

TEST_F(AppearanceViewModels, SchemeOptionsDrawTheirOwnPaletteAndCustomOpensTheEditor) {
    QSignalSpy changes(settings.get(), &SettingsController::changed);
    QSignalSpy editorRequests(&appearance, &AppearanceSettingsViewModel::customPaletteEditorRequested);
    ASSERT_EQ(appearance.schemes()->rowCount(), 10);
    const int custom = 9, mint = 1, night = 8;
    EXPECT_EQ(schemeRow(custom, ColorSchemeOptionModel::SchemeIdRole).toString(), QStringLiteral("custom"));
    EXPECT_EQ(schemeRow(mint, ColorSchemeOptionModel::NameRole).toString(), QStringLiteral("Mint Macaron"));
    EXPECT_EQ(schemeRow(night, ColorSchemeOptionModel::PageBackgroundRole).value<QColor>(),
              AppPalette::forId(AppColorSchemeId::night).pageBackground.toQColor());
    // Never stored: the custom option shows the default seeds' palette.
    EXPECT_EQ(schemeRow(custom, ColorSchemeOptionModel::AccentRole).value<QColor>(),
              AppShownPalette::of(AppPalette::fromSeeds(AppPaletteSeeds::defaults())).palette.accent.toQColor());

    // The current preset stores nothing; another one is stored.
    appearance.chooseScheme(settings->colorSchemeName());
    EXPECT_EQ(changes.count(), 0);
    appearance.chooseScheme(QStringLiteral("mint"));
    EXPECT_EQ(settings->colorSchemeId(), AppColorSchemeId::mint);
    EXPECT_TRUE(schemeRow(mint, ColorSchemeOptionModel::IsCurrentRole).toBool());

    // Custom only asks for the editor, also when it is in force.
    appearance.chooseScheme(QStringLiteral("custom"));
    EXPECT_EQ(settings->colorSchemeId(), AppColorSchemeId::mint);
    settings->applyCustomPalette(kMixed);
    appearance.chooseScheme(QStringLiteral("custom"));
    EXPECT_EQ(editorRequests.count(), 2);
    EXPECT_EQ(schemeRow(custom, ColorSchemeOptionModel::AccentRole).value<QColor>(),
              AppShownPalette::of(AppPalette::fromSeeds(kMixed)).palette.accent.toQColor());
    EXPECT_TRUE(schemeRow(custom, ColorSchemeOptionModel::IsCurrentRole).toBool());

    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(schemeRow(custom, ColorSchemeOptionModel::NameRole).toString(), QStringLiteral("自定义"));
}

// A preview draws what choosing or applying gives: the scheme cards and the custom palette editor
// show each palette as AppTheme draws it once in force, every foreground made to read (a card's
// subtitle on its page at 4.5:1 in every scheme), not the raw colours a low-contrast palette holds.
TEST_F(AppearanceViewModels, PreviewsDrawWhatApplyingGives) {
    const auto themeColour = [](const char *role) { return AppTheme::instance()->property(role).value<QColor>(); };
    const char *const roles[] = {"pageBackground", "sheetBackground", "cardBackground", "ink",       "headingInk",
                                 "mutedInk",       "accent",          "highlight",      "outline",   "onHighlight"};
    // Brown on brown: every foreground of the raw palette reads poorly.
    const AppPaletteSeeds brown{AppColor::fromArgb32(0xFF3E2723), AppColor::fromArgb32(0xFF5D4037),
                                AppColor::fromArgb32(0xFF6D4C41), AppColor::fromArgb32(0xFF795548)};
    settings->applyCustomPalette(brown);
    auto editor = openEditor();
    PaletteColors *preview = editor->draftPalette();
    EXPECT_NE(preview->ink(), AppPalette::fromSeeds(brown).ink.toQColor()) << "the raw ink is drawn";
    editor->confirm();
    AppTheme::instance()->setPalette(settings->palette(), false);
    for (const char *role : roles)
        EXPECT_EQ(preview->property(role).value<QColor>(), themeColour(role)) << role;

    for (int row = 0; row < appearance.schemes()->rowCount(); ++row) {
        const AppColorSchemeId id = appColorSchemeIdFromStorage(schemeRow(row, ColorSchemeOptionModel::SchemeIdRole).toString());
        settings->setColorSchemeId(id);
        AppTheme::instance()->setPalette(settings->palette(), false);
        const QColor page = schemeRow(row, ColorSchemeOptionModel::PageBackgroundRole).value<QColor>();
        const QColor subtitle = schemeRow(row, ColorSchemeOptionModel::MutedInkRole).value<QColor>();
        EXPECT_EQ(page, themeColour("pageBackground")) << row;
        EXPECT_EQ(subtitle, themeColour("mutedInk")) << row;
        EXPECT_EQ(schemeRow(row, ColorSchemeOptionModel::AccentRole).value<QColor>(), themeColour("accent")) << row;
        EXPECT_GE(contrastRatio(AppColor::fromQColor(subtitle), AppColor::fromQColor(page)), kTextContrast)
            << schemeRow(row, ColorSchemeOptionModel::NameRole).toString().toStdString();
    }
}

TEST_F(AppearanceViewModels, ScaleTextsResetAndNormalising) {
    const std::pair<double, const char *> cases[] = {{1.05, "105%"}, {0.8, "80%"}, {1.6, "160%"}, {1.0, "100%"}};
    for (const auto &[scale, text] : cases) {
        settings->setFontScale(scale);
        EXPECT_EQ(appearance.fontScaleText(), QString::fromLatin1(text)) << scale;
        EXPECT_EQ(appearance.canResetFontScale(), scale != 1.0) << scale;
    }
    appearance.setFontScale(0.83);
    EXPECT_EQ(settings->fontScale(), 0.85);
    EXPECT_EQ(appearance.fontScaleText(), QStringLiteral("85%"));
    appearance.resetFontScale();
    EXPECT_EQ(settings->fontScale(), 1.0);
    EXPECT_TRUE(appearance.fontScalePreviewText().startsWith(QStringLiteral("Tandril List · ")));
    EXPECT_TRUE(appearance.fontScalePreviewText().endsWith(QStringLiteral(" jotting todos with you")));
}

TEST_F(AppearanceViewModels, CustomFontRules) {
    QSignalSpy changes(settings.get(), &SettingsController::changed);
    QSignalSpy dialogs(&appearance, &AppearanceSettingsViewModel::customFontDialogRequested);
    const int serif = 2, custom = 5;
    EXPECT_EQ(
        appearance.fontFamilies()->data(appearance.fontFamilies()->index(custom), FontFamilyOptionModel::LabelRole),
        QStringLiteral("Custom"));

    // Choosing "Custom" only opens the dialog; cancelling it leaves the family.
    appearance.chooseFontFamily(custom);
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(settings->fontFamilyId(), AppFontFamilyId::system);
    EXPECT_EQ(changes.count(), 0);

    // A blank name is refused on the error line; a name is stored trimmed and switches the family.
    EXPECT_FALSE(appearance.applyCustomFontFamily(QStringLiteral("   ")));
    EXPECT_EQ(appearance.customFontError(), QStringLiteral("Enter a font name"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(appearance.applyCustomFontFamily(QStringLiteral("  Noto Serif  ")));
    EXPECT_EQ(appearance.customFontError(), QString());
    EXPECT_EQ(settings->customFontFamily(), QStringLiteral("Noto Serif"));
    EXPECT_EQ(settings->fontFamilyId(), AppFontFamilyId::custom);
    EXPECT_EQ(appearance.fontFamilyIndex(), custom);
    EXPECT_EQ(appearance.fontFamilyLabel(), QStringLiteral("Noto Serif"));
    const QFont labelFont = appearance.fontFamilies()
                                ->data(appearance.fontFamilies()->index(custom), FontFamilyOptionModel::LabelFontRole)
                                .value<QFont>();
    EXPECT_EQ(labelFont.families().value(0), QStringLiteral("Noto Serif"));
    EXPECT_EQ(changes.count(), 1);

    // The same name again stores nothing; the current family again stores nothing.
    EXPECT_TRUE(appearance.applyCustomFontFamily(QStringLiteral("Noto Serif")));
    appearance.chooseFontFamily(serif);
    appearance.chooseFontFamily(serif);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(settings->fontFamilyId(), AppFontFamilyId::serif);
}
