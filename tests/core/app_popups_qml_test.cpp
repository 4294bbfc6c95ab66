#include "core/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

// The shared popups in the palette's colours: a dialog's body, the scrim under every modal popup,
// and a menu whose highlighted entry stays readable.
namespace {

// A custom palette with light text on a dark page and a light highlight, and one whose light text
// sits on a light page: the highlight's soft tint reads badly under their ink.
const AppPaletteSeeds kLightInkOnDark{AppColor::fromArgb32(0xFF1F2430), AppColor::fromArgb32(0xFFF2F2F2),
                                      AppColor::fromArgb32(0xFF8AB4F8), AppColor::fromArgb32(0xFFFFE08A)};
const AppPaletteSeeds kLightInkOnLight{AppColor::fromArgb32(0xFFFAFAFA), AppColor::fromArgb32(0xFFD0D0D0),
                                       AppColor::fromArgb32(0xFF5B8FAA), AppColor::fromArgb32(0xFFFFD54F)};

std::vector<AppPalette> everyPalette() {
    std::vector<AppPalette> out;
    for (AppColorSchemeId id : allAppColorSchemeIds()) out.push_back(AppPalette::forId(id));
    out.push_back(AppPalette::fromSeeds(kLightInkOnDark));
    out.push_back(AppPalette::fromSeeds(kLightInkOnLight));
    return out;
}

std::string nameOf(const AppPalette &p) {
    return appColorSchemeIdName(p.schemeId).toStdString() + " " + p.ink.toHexRgb().toStdString() + " on " +
           p.pageBackground.toHexRgb().toStdString();
}

double luminanceOf(const QColor &c) { return AppColor::fromQColor(c).luminance(); }
// Equal up to the rounding of blending in 8 bits.
bool near(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

class AppPopups : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    width: 800; height: 600
    visible: true
    ConfirmDialog {
        objectName: "confirm"
        title: "Delete the list?"
        text: "Its todos move to no list."
        confirmText: "Delete"
    }
    FullscreenBottomSheet {
        id: sheet
        objectName: "sheet"
        cardOnWideScreen: true
        sheetContent: Component { Item { implicitHeight: 200 } }
    }
    Button {
        objectName: "opener"
        x: 10; y: 540
        text: "Open"
        onClicked: sheet.open()
    }
    AppMenu {
        objectName: "menu"
        AppMenuItem { objectName: "first"; text: "Rename"; onTriggered: {} }
        AppMenuItem { objectName: "second"; text: "Delete"; onTriggered: {} }
    }
})qml",
                          QUrl(u"qrc:/AppPopupsTest.qml"_s));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    void TearDown() override {
        window.reset();
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::douban), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    QObject *popup(const char *name) { return window->findChild<QObject *>(QLatin1String(name)); }
    QQuickItem *item(const char *name) { return qml_screen::findVisibleItem(window->contentItem(), QLatin1String(name)); }
    void open(QObject *p) {
        QMetaObject::invokeMethod(p, "open");
        ASSERT_TRUE(waitUntil([&] { return p->property("opened").toBool(); }));
        qml_screen::settle(250);  // the scrim fades in
    }
    void close(QObject *p) {
        QMetaObject::invokeMethod(p, "close");
        ASSERT_TRUE(waitUntil([&] { return !p->property("visible").toBool(); }));
    }
    QImage picture() { return window->grabWindow(); }

    MessageCatcher messages;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace

// Under a dialog and beside a sheet's card the page is darker than without them, in a light
// palette and in Night (where the style's own dim turns the page grey); the dialog's body between
// its title and its buttons is the sheet colour, not the page showing through.
TEST_F(AppPopups, ScrimDarkensThePageAndTheDialogBodyIsOpaque) {
    for (AppColorSchemeId id : {AppColorSchemeId::xilan, AppColorSchemeId::night}) {
        SCOPED_TRACE(appColorSchemeIdName(id).toStdString());
        AppTheme::instance()->setPalette(AppPalette::forId(id), false);
        const QColor page = AppTheme::instance()->pageBackground();
        qml_screen::settle(50);
        ASSERT_EQ(picture().pixelColor(5, 5).rgb(), page.rgb());

        QObject *confirm = popup("confirm");
        open(confirm);
        QImage shot = picture();
        const QColor under = shot.pixelColor(5, 5);
        EXPECT_LT(luminanceOf(under), luminanceOf(page)) << under.name().toStdString();
        const QColor expected = AppPalette::forId(id).scrim().over(AppColor::fromQColor(page)).toQColor();
        EXPECT_TRUE(near(under, expected)) << under.name().toStdString() << " vs " << expected.name().toStdString();
        // Beside the text, halfway down the body: the sheet colour, not the page showing through.
        auto *body = qvariant_cast<QQuickItem *>(confirm->property("contentItem"));
        ASSERT_TRUE(body);
        const QPoint inBody = body->mapToScene(QPointF(body->width() - 4, body->height() / 2)).toPoint();
        EXPECT_TRUE(near(shot.pixelColor(inBody), AppTheme::instance()->sheetBackground()))
            << shot.pixelColor(inBody).name().toStdString();
        close(confirm);

        QObject *sheet = popup("sheet");
        open(sheet);
        EXPECT_LT(luminanceOf(picture().pixelColor(5, 5)), luminanceOf(page));
        close(sheet);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// A double click on the button that opens a sheet: its second click lands beside the card while
// the card still slides in, or once it is in (a slow double click, a loaded machine), and leaves
// the sheet open. A tap beside the card, once in, closes it.
TEST_F(AppPopups, TheSecondClickOfADoubleClickLeavesASheetOpen) {
    QObject *sheet = popup("sheet");
    QQuickItem *opener = item("opener");
    ASSERT_TRUE(opener);
    const QPoint at = qml_screen::restingCentre(opener);
    // Events with timestamps of their own: two presses this close make a double click.
    const auto send = [&](QEvent::Type type, int timestamp) {
        const bool press = type == QEvent::MouseButtonPress;
        qt_handleMouseEvent(window.get(), at, window->mapToGlobal(at), press ? Qt::LeftButton : Qt::NoButton,
                            Qt::LeftButton, type, Qt::NoModifier, timestamp);
    };
    for (const bool slideEnded : {false, true}) {
        SCOPED_TRACE(slideEnded ? "once the card is in" : "while the card slides in");
        const int t = QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
        send(QEvent::MouseButtonPress, t);
        send(QEvent::MouseButtonRelease, t + 1);
        ASSERT_TRUE(sheet->property("visible").toBool());
        if (slideEnded)
            ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
        else
            ASSERT_FALSE(sheet->property("opened").toBool());  // no frame has run the slide yet
        send(QEvent::MouseButtonPress, t + 2);
        send(QEvent::MouseButtonRelease, t + 3);
        QTest::lastMouseTimestamp = t + 3 + QTest::mouseDoubleClickInterval;
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
        EXPECT_TRUE(sheet->property("visible").toBool());
        if (!slideEnded) close(sheet);
    }
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, window->height() - 5));
    EXPECT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// The highlighted entry (hover or arrow keys) draws its text in the colour made for the highlight
// and reads at 4.5:1 in every scheme and in custom palettes with light text; the menu itself takes
// the palette's card colour and ink.
TEST_F(AppPopups, HighlightedMenuEntryReadsInEveryPalette) {
    QObject *menu = popup("menu");
    ASSERT_TRUE(menu);
    for (const AppPalette &palette : everyPalette()) {
        SCOPED_TRACE(nameOf(palette));
        AppTheme::instance()->setPalette(palette, false);
        open(menu);
        menu->setProperty("currentIndex", 0);
        QQuickItem *first = item("first");
        QQuickItem *second = item("second");
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(first->property("highlighted").toBool());
        const auto textOf = [](QQuickItem *entry) {
            return qvariant_cast<QQuickItem *>(entry->property("contentItem"))->property("color").value<QColor>();
        };
        const auto backgroundOf = [](QQuickItem *entry) {
            return qvariant_cast<QQuickItem *>(entry->property("background"))->property("color").value<QColor>();
        };
        const QColor text = textOf(first);
        const QColor fill = backgroundOf(first);
        // As drawn: the palette's colours made to read (a custom highlight far from the page gives way).
        const AppPalette shown = AppShownPalette::of(palette).palette;
        EXPECT_EQ(fill, shown.menuHighlight().toQColor());
        EXPECT_GE(contrastRatio(AppColor::fromQColor(text), AppColor::fromQColor(fill)), 4.5)
            << text.name().toStdString() << " on " << fill.name().toStdString();
        EXPECT_EQ(textOf(second), shown.ink.toQColor());
        EXPECT_EQ(qvariant_cast<QQuickItem *>(menu->property("background"))->property("color").value<QColor>(),
                  palette.cardBackground.toQColor());
        close(menu);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// A menu entry shows its text as typed: an "&" stays (no shortcut letter cut out of "Self-check &
// fix" or out of a name) and markup in a name stays text.
TEST_F(AppPopups, MenuEntriesShowAnAmpersandAndMarkupAsTyped) {
    QObject *menu = popup("menu");
    ASSERT_TRUE(menu);
    open(menu);
    QQuickItem *first = item("first");
    ASSERT_TRUE(first);
    const QString typed = u"Self-check & <b>fix</b>"_s;
    first->setProperty("text", typed);
    auto *label = qvariant_cast<QQuickItem *>(first->property("contentItem"));
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->inherits("QQuickText")) << label->metaObject()->className();
    EXPECT_EQ(label->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(label->property("text").toString(), typed);
    close(menu);
}
