#include "core/app_theme.h"
#include "l10n/localization_state.h"
#include "support/fake_screen_services.h"
#include "support/fake_tobbin_actions.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtQuickControls2/QQuickStyle>
#include <QtWidgets/QApplication>

namespace {

// The theme and the language are the process's own: after each test they go back to what the
// program started with, so a test sees the same start in any order. A palette left mid-animation
// would otherwise reach the next test's first frame.
class SharedLookReset final : public ::testing::EmptyTestEventListener {
public:
    SharedLookReset()
        : m_palette(AppTheme::instance()->targetPalette()),
          m_fontSpec(AppTheme::instance()->fontSpec()),
          m_fontScale(AppTheme::instance()->fontScale()),
          m_texts(&LocalizationState::instance()->current()) {}
    void OnTestEnd(const ::testing::TestInfo &) override {
        AppTheme *theme = AppTheme::instance();
        theme->setPalette(m_palette, false);
        theme->setFontSpec(m_fontSpec);
        theme->setFontScale(m_fontScale);
        LocalizationState::instance()->setLocalizations(*m_texts);
    }

private:
    AppPalette m_palette;
    AppFontSpec m_fontSpec;
    double m_fontScale;
    const AppLocalizations *m_texts;
};

}  // namespace

int main(int argc, char **argv) {
    // Tests run headless, in a fixed zone with a non-zero offset so local and UTC differ.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "Asia/Shanghai");
    QCoreApplication::setOrganizationName(QStringLiteral("QuillmereTests"));
    QCoreApplication::setApplicationName(QStringLiteral("QuillmereTests"));
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    FakeTobbinActions::registerType();
    FakeScreenServices::registerType();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SharedLookReset);
    return RUN_ALL_TESTS();
}
