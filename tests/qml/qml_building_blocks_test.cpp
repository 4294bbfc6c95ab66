/*
 * Builds QML components in a real engine and checks them from C++ through properties, text
 * documents, signals and drawn pixels. A test loads a window from text or from a page file, finds
 * objects by objectName, changes the shared theme, language, clock or launcher, and expects the
 * bindings to follow. Those shared objects outlive a test, so the fixtures set or restore them
 * around it, and created objects are destroyed before their engine. The last part grabs a whole
 * window under many palettes and measures the contrast of what was drawn.
 */
#include "core/app_theme.h"
#include "core/clock.h"
#include "core/material_icons.h"
#include "core/profile_avatar.h"
#include "core/todo_colors.h"
#include "core/url_launcher.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtGui/QImage>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickTextDocument>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace qml_building_blocks_test {

namespace {
// Keeps the addresses and reports success, so a test can press a link button without a browser
// being started.
class RecordingLauncher : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool openExternal(const QUrl &url) override {
        opened.append(url);
        return true;
    }
};

class QmlBuildingBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        // False applies the palette at once. Without it the theme blends towards the new colours,
        // and a check made right after would read the old ones.
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        AppTheme::instance()->setFontScale(1.0);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
        m_engine = std::make_unique<QQmlEngine>();
        // Lets the engine find the Quillmere modules in the program's resources.
        m_engine->addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override {
        // The objects hold bindings that belong to the engine, so they have to go before it.
        m_objects.clear();
        m_engine.reset();
        // Null drops the test's launcher and clock, which are shared by the whole process. The
        // palette and font scale are left as they are, because SetUp sets them for the next test.
        ExternalLinks::setLauncher(nullptr);
        ProfileAvatarDayNight::setDefaultClock(nullptr);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // Creates the QML text as a window (the root may be an Item, which is put into one).
    QObject *load(const QByteArray &qml) {
        QQmlComponent component(m_engine.get());
        // The URL gives the text a base for relative paths and a name in error messages; no such
        // file has to exist.
        component.setData(qml, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Test.qml"))));
        QObject *object = component.create();
        EXPECT_TRUE(object) << component.errorString().toStdString();
        if (!object) return nullptr;
        // The fixture owns the object and the caller gets a plain pointer, valid until TearDown
        // clears the list.
        m_objects.emplace_back(object);
        return object;
    }
    QObject *loadFile(const QString &path) {
        // Loaded from its real path, so names relative to the page resolve next to it.
        QQmlComponent component(m_engine.get(), QUrl::fromLocalFile(path));
        QObject *object = component.create();
        EXPECT_TRUE(object) << component.errorString().toStdString();
        if (!object) return nullptr;
        m_objects.emplace_back(object);
        return object;
    }
    template <typename T = QObject>
    static T *find(QObject *root, const char *name) {
        // A miss is recorded but does not stop the test, so callers assert on the pointer before
        // they use it. findChild follows QObject parents, which leaves out items whose only link
        // to the view is their visual parent.
        T *found = root->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // Declared before the engine and so destroyed after it, which keeps it listening for as long
    // as QML objects exist.
    MessageCatcher m_messages;
    QTemporaryDir m_dir;
    std::unique_ptr<QQmlEngine> m_engine;
    std::vector<std::unique_ptr<QObject>> m_objects;
};

// The body becomes a child of a visible 640 by 480 window, so load returns that window and a test
// has to look up its own component by name.
QByteArray wrap(const char *body) {
    return QByteArray(
               "import QtQuick\nimport QtQuick.Controls\nimport Quillmere.Ui\nimport Quillmere.Settings\n"
               "QuillmereWindow { width: 640; height: 480; visible: true\n") +
           body + "\n}\n";
}
}  // namespace

TEST_F(QmlBuildingBlocks, TestPageLoadsEveryComponentWithoutWarnings) {
    // The macro is a string literal, joined to the rest of the path when the test is compiled.
    QObject *page = loadFile(QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/qml/BuildingBlocksPage.qml"));
    ASSERT_TRUE(page);
    auto *window = qobject_cast<QQuickWindow *>(page);
    ASSERT_TRUE(window);
    QCoreApplication::processEvents();
    // Switching language and palette re-evaluates every binding without complaints.
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::night), false);
    AppTheme::instance()->setFontScale(1.25);
    QCoreApplication::processEvents();
    // The window's colour shows that the new palette reached a binding in the loaded page, not
    // just the theme object.
    EXPECT_EQ(window->color(), QColor(0x14, 0x14, 0x19));
    EXPECT_TRUE(m_messages.messages().isEmpty()) << m_messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(QmlBuildingBlocks, SettingsCardShowsTheTitleRowOnlyWithATitle) {
    QObject *root = load(wrap(R"(
        Column {
            width: 400
            SettingsSectionCard { objectName: "untitled"; width: 400; infoTip: "tip"; Text { objectName: "a"; text: "A" } }
            SettingsSectionCard { objectName: "titled"; width: 400; title: "Title"; Text { objectName: "b"; text: "B" } }
        })"));
    ASSERT_TRUE(root);
    QCoreApplication::processEvents();
    auto *untitled = find<QQuickItem>(root, "untitled");
    auto *titled = find<QQuickItem>(root, "titled");
    auto *a = find<QQuickItem>(root, "a");
    auto *b = find<QQuickItem>(root, "b");
    ASSERT_TRUE(untitled && titled && a && b);
    // An info tip alone does not bring up the title row; it takes a title.
    EXPECT_FALSE(untitled->findChild<QQuickItem *>(QStringLiteral("settingsCardTitleRow"))->isVisible());
    // With the row hidden the content starts right at the padding, so no gap is left where the
    // title would be.
    EXPECT_EQ(a->mapToItem(untitled, QPointF(0, 0)), QPointF(16, 16));
    // Card: 16 padding on each side and 14 below.
    EXPECT_DOUBLE_EQ(untitled->implicitHeight(), a->height() + 32 + 14);
    EXPECT_TRUE(titled->findChild<QQuickItem *>(QStringLiteral("settingsCardTitleRow"))->isVisible());
    // 16 is the padding, so the content has to start more than 10 below it to make room for the
    // title row.
    EXPECT_GT(b->mapToItem(titled, QPointF(0, 0)).y(), 16 + 10);
    EXPECT_TRUE(m_messages.messages().isEmpty()) << m_messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(QmlBuildingBlocks, AboutPageOpensTheSameAddressFromBothButtons) {
    auto launcher = std::make_shared<RecordingLauncher>();
    ExternalLinks::setLauncher(launcher);
    QObject *root = load(wrap(R"(
        AboutWebPage { objectName: "page"; anchors.fill: parent; title: "Terms"; address: "https://quillmere.app/en/terms-of-use/" })"));
    ASSERT_TRUE(root);
    QObject *action = find(root, "openInBrowserAction");
    QObject *button = find(root, "openInBrowserButton");
    ASSERT_TRUE(action && button);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("在浏览器中打开"));
    // Emits the signal directly, so the buttons need neither a shown window nor a position. The
    // handlers run before the call returns, and the launcher can be checked straight away.
    QMetaObject::invokeMethod(action, "clicked");
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_EQ(launcher->opened.size(), 2);
    EXPECT_EQ(launcher->opened[0], QUrl(QStringLiteral("https://quillmere.app/en/terms-of-use/")));
    EXPECT_EQ(launcher->opened[1], launcher->opened[0]);

    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    // No events are processed in between: setting the language has to update the binding before it
    // returns.
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Open in Browser"));
    EXPECT_TRUE(m_messages.messages().isEmpty()) << m_messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(QmlBuildingBlocks, MarkdownIsShownAsPlainTextBlocks) {
    // In a raw string the \n stays a backslash and an n, and QML turns it into the line break. The
    // first text is therefore just white space, which counts as no content.
    QObject *root = load(wrap(R"(
        Column {
            width: 500
            ReadableMarkdownText { objectName: "blank"; width: 500; text: "  \n " }
            ReadableMarkdownText {
                objectName: "doc"; width: 500
                text: "# Title\n<b>raw</b> see [label](https://x.example) and **bold**\n```\n<i>code</i>\n```"
            }
        })"));
    ASSERT_TRUE(root);
    QCoreApplication::processEvents();
    QObject *blank = find(root, "blank");
    QObject *doc = find(root, "doc");
    ASSERT_TRUE(blank && doc);
    auto *placeholder = blank->findChild<QQuickItem *>(QStringLiteral("markdownPlaceholder"));
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->property("text").toString(), QStringLiteral("（无内容）"));

    // Repeater delegates are not QObject children of the view: walk the item tree.
    auto *docItem = qobject_cast<QQuickItem *>(doc);
    auto *heading = qml_screen::findItem(docItem, QStringLiteral("markdownHeading"));
    auto *paragraph = qml_screen::findItem(docItem, QStringLiteral("markdownParagraph"));
    auto *code = qml_screen::findItem(docItem, QStringLiteral("markdownCode"));
    ASSERT_TRUE(heading && paragraph && code);
    // The placeholder exists in a text with content too, but hidden.
    EXPECT_FALSE(doc->findChild<QQuickItem *>(QStringLiteral("markdownPlaceholder"))->isVisible());
    EXPECT_EQ(heading->property("text").toString(), QStringLiteral("Title"));
    EXPECT_EQ(heading->property("color").value<QColor>(), AppTheme::instance()->headingInk());
    // Tags stay text, the link shows its label only, marks are taken out.
    EXPECT_EQ(paragraph->property("text").toString(), QStringLiteral("<b>raw</b> see label and bold"));
    EXPECT_EQ(paragraph->property("textFormat").toInt(), 0);  // TextEdit.PlainText
    // Measured in the document's own coordinates: the paragraph starts at least 10 below the
    // bottom of a heading that begins at the top.
    EXPECT_GE(paragraph->mapToItem(qobject_cast<QQuickItem *>(doc), QPointF(0, 0)).y(), heading->height() + 10);
    EXPECT_TRUE(m_messages.messages().isEmpty()) << m_messages.messages().join(QLatin1Char('\n')).toStdString();
}

// The marks are styled as the text lands (the formatter waits for all its properties), and the same
// text with other marks, or another palette, is styled again.
TEST_F(QmlBuildingBlocks, InlineMarksAreStyledWithTheirLineHeight) {
    QObject *root = load(wrap(R"(
        MarkdownInlineText { objectName: "inline"; width: 400; lineHeight: 1.5; source: "plain **bold** and `code`" })"));
    ASSERT_TRUE(root);
    QCoreApplication::processEvents();
    QObject *edit = find(root, "inline");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->property("text").toString(), QStringLiteral("plain bold and code"));
    QTextDocument *doc = edit->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    // Names the style of the four-character run that begins at start: "bold" for demibold,
    // otherwise its font families, and an empty string when no run has exactly that start and
    // length. The marks live in the layout's extra formats, which is why these are read and not
    // the characters' own formats.
    const auto styleAt = [&](int start) {
        for (const QTextLayout::FormatRange &r : doc->firstBlock().layout()->formats())
            if (r.start == start && r.length == 4)
                return r.format.fontWeight() == QFont::DemiBold ? QStringLiteral("bold")
                                                                : r.format.fontFamilies().toStringList().join(u',');
        return QString();
    };
    // In "plain bold and code" the word bold covers 6 to 9 and code 15 to 18, counted after the
    // marks are taken out.
    EXPECT_EQ(styleAt(6), QStringLiteral("bold"));
    EXPECT_EQ(styleAt(15), AppTheme::instance()->monospaceFamily());
    // A proportional height is a percentage, so a lineHeight of 1.5 is stored as 150.
    EXPECT_EQ(doc->firstBlock().blockFormat().lineHeight(), 150.0);
    EXPECT_EQ(doc->firstBlock().blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));

    // The marks change places but the plain text stays the same, so positions 6 and 15 still hold
    // and restyling cannot depend on the text having changed.
    edit->setProperty("source", QStringLiteral("plain `bold` and **code**"));
    EXPECT_EQ(styleAt(6), AppTheme::instance()->monospaceFamily());
    EXPECT_EQ(styleAt(15), QStringLiteral("bold"));
    // A new text has to get the height again, since block formats belong to the document's content
    // and not to the item.
    edit->setProperty("source", QStringLiteral("**other** text"));
    EXPECT_EQ(doc->firstBlock().blockFormat().lineHeight(), 150.0);
    EXPECT_TRUE(m_messages.messages().isEmpty()) << m_messages.messages().join(QLatin1Char('\n')).toStdString();
}

// Every paragraph of a text takes the line height, as the text lands and when either changes, and
// the text wraps at the width it shows at.
TEST_F(QmlBuildingBlocks, EveryParagraphTakesTheLineHeightAndWrapsAtItsWidth) {
    // The first two texts have four paragraphs, one of them blank, and the third has two. A line
    // break in the source starts a new block in the document.
    QObject *root = load(wrap(R"(
        Column {
            MarkdownInlineText { objectName: "marked"; width: 160; lineHeight: 1.5
                source: "first **line** that runs long enough to wrap\nsecond line\n\nfourth after a blank" }
            MarkdownInlineText { objectName: "code"; width: 160; marks: false; lineHeight: 1.45
                source: "code\n  indented\n\nlast line of the code that runs long enough to wrap" }
            MarkdownInlineText { objectName: "single"; width: 160; source: "a\nb" }
        })"));
    ASSERT_TRUE(root);
    QCoreApplication::processEvents();
    // Gives null when the object is missing. lineHeights uses the result unchecked, so the loop
    // below asserts on it first.
    const auto documentOf = [&](const char *name) {
        QObject *edit = find(root, name);
        return edit ? edit->property("textDocument").value<QQuickTextDocument *>()->textDocument() : nullptr;
    };
    // Each block's line height, or 0 for a block without one.
    const auto lineHeights = [&](const char *name) {
        // A block with no proportional height is entered as 0, which tells "not set" apart from
        // 100 percent.
        QList<qreal> heights;
        for (QTextBlock b = documentOf(name)->begin(); b.isValid(); b = b.next())
            heights.append(b.blockFormat().lineHeightType() == QTextBlockFormat::ProportionalHeight
                               ? b.blockFormat().lineHeight()
                               : 0.0);
        return heights;
    };
    const struct {
        const char *name;
        QList<qreal> heights;
    } cases[] = {
        {"marked", {150.0, 150.0, 150.0, 150.0}},
        {"code", {145.0, 145.0, 145.0, 145.0}},
        {"single", {0.0, 0.0}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(documentOf(c.name)) << c.name;
        EXPECT_EQ(lineHeights(c.name), c.heights) << c.name;
        auto *edit = find<QQuickItem>(root, c.name);
        QTextDocument *doc = documentOf(c.name);
        // The document must be laid out at the item's width. If it kept another width, its height,
        // and with it the item's implicit height, would belong to different line breaks.
        EXPECT_EQ(doc->textWidth(), 160.0) << c.name;
        EXPECT_EQ(edit->implicitHeight(), doc->size().height()) << c.name;
        EXPECT_LE(doc->idealWidth(), 160.0) << c.name;
    }
    // More than one line in a single block proves that the long paragraphs did wrap at 160; the
    // width checks alone would also pass for short text.
    EXPECT_GT(documentOf("marked")->firstBlock().layout()->lineCount(), 1);
    EXPECT_GT(documentOf("code")->lastBlock().layout()->lineCount(), 1);

    QObject *marked = find(root, "marked");
    // Changing the height alone has to reach the blocks already there: 1.7 gives 170 in all four.
    marked->setProperty("lineHeight", 1.7);
    EXPECT_EQ(lineHeights("marked"), (QList<qreal>{170.0, 170.0, 170.0, 170.0}));
    // Three new paragraphs, so three entries; the height set before is kept for the new text.
    marked->setProperty("source", QStringLiteral("one\n**two**\nthree"));
    EXPECT_EQ(lineHeights("marked"), (QList<qreal>{170.0, 170.0, 170.0}));
    EXPECT_TRUE(m_messages.messages().isEmpty()) << m_messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(QmlBuildingBlocks, AvatarsDrawTheirIconsAndTheDefaultFollowsTheClock) {
    // Set before loading, so the avatars are created under this clock. Noon is daytime, so the
    // default avatar has to show the sun, while the moon chosen by its id keeps the night glyph at
    // the same hour.
    ProfileAvatarDayNight::setDefaultClock(std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 6, 1, 12)));
    QObject *root = load(wrap(R"(
        Row {
            ProfileAvatar { objectName: "brand"; avatarId: "brand" }
            ProfileAvatar { objectName: "sun"; avatarId: "sun" }
            ProfileAvatar { objectName: "moon"; avatarId: "moon"; diameter: 38; iconSize: 20 }
            ProfileAvatar { objectName: "unknown"; avatarId: "Sun" }
        })"));
    ASSERT_TRUE(root);
    auto glyphOf = [&](const char *name) {
        QObject *avatar = find(root, name);
        return avatar ? avatar->findChild<QObject *>(QStringLiteral("avatarIcon"))->property("text").toString()
                      : QString();
    };
    EXPECT_EQ(glyphOf("brand"), MaterialIcons::glyph(u"wb_sunny"));
    EXPECT_EQ(glyphOf("sun"), glyphOf("brand"));
    EXPECT_EQ(glyphOf("moon"), MaterialIcons::glyph(u"nightlight_round"));
    EXPECT_EQ(glyphOf("unknown"), glyphOf("brand"));
    // With no iconSize given the avatar uses 22; the moon's 20 has to be handed on to the icon
    // inside.
    EXPECT_EQ(find(root, "brand")->property("iconSize").toReal(), 22.0);
    EXPECT_EQ(find(root, "moon")->findChild<QObject *>(QStringLiteral("avatarIcon"))->property("size").toReal(), 20.0);
    EXPECT_TRUE(m_messages.messages().isEmpty()) << m_messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(QmlBuildingBlocks, FoxBadgeIsA12PixelImageWithPaddingThatTakesTaps) {
    QObject *root = load(wrap(R"(
        TobbinTaskFoxBadge { objectName: "fox"; tooltip: "View report"; semanticLabel: "View report" })"));
    ASSERT_TRUE(root);
    auto *fox = find<QQuickItem>(root, "fox");
    ASSERT_TRUE(fox);
    EXPECT_EQ(fox->property("size").toReal(), 12.0);
    // 20 is the 12 of the image plus 4 of padding on either side, so the point (1, 1) used below
    // lies in the padding.
    EXPECT_EQ(fox->implicitWidth(), 20.0);
    // The signal is named as text because it is looked up at run time on the item's own type.
    QSignalSpy taps(fox, SIGNAL(tapped()));
    auto *window = qobject_cast<QQuickWindow *>(root);
    window->show();
    // A click sent before the window is exposed may not reach the item.
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    // A corner of the padding, outside the image, still counts.
    const QPointF corner = fox->mapToScene(QPointF(1, 1));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, corner.toPoint());
    EXPECT_EQ(taps.count(), 1);
    EXPECT_TRUE(m_messages.messages().isEmpty()) << m_messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(QmlBuildingBlocks, BindingsFollowLanguageFontAndPaletteChanges) {
    QObject *root = load(wrap(R"(
        Column {
            Text { objectName: "picked"; text: L10n.pick("中", "en"); font: Fonts.font(10, Font.DemiBold) }
            Text { objectName: "looked"; text: L10n.tWith("homeTobbinList", { name: "<b>Pip</b>" }); font.pixelSize: Fonts.px(12) }
            Text { objectName: "error"; text: L10n.errorText("groupNotFound", "x"); color: AppTheme.warning }
            TobbinTaskFoxBadge { objectName: "fox"; tooltip: "<b>Pip</b>" }
        })"));
    ASSERT_TRUE(root);
    QObject *picked = find(root, "picked");
    QObject *looked = find(root, "looked");
    QObject *error = find(root, "error");
    ASSERT_TRUE(picked && looked && error);
    EXPECT_EQ(picked->property("text").toString(), QStringLiteral("中"));
    // The name goes into the text as it stands, tags included; nothing is escaped on the way.
    EXPECT_EQ(looked->property("text").toString(), QStringLiteral("<b>Pip</b>的待办"));
    EXPECT_EQ(error->property("text").toString(), QStringLiteral("分组不存在。"));
    EXPECT_EQ(picked->property("font").value<QFont>().pixelSize(), 10);

    // Nothing is loaded again from here on. The same three objects have to take up language, scale
    // and palette through their bindings.
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    AppTheme::instance()->setFontScale(1.5);
    AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::night), false);
    EXPECT_EQ(picked->property("text").toString(), QStringLiteral("en"));
    EXPECT_EQ(looked->property("text").toString(), QStringLiteral("<b>Pip</b> Todos"));
    EXPECT_EQ(error->property("text").toString(), QStringLiteral("The group does not exist."));
    // 10 times the scale of 1.5 gives 15; the 12 of the second text becomes 18 in the same way.
    EXPECT_EQ(picked->property("font").value<QFont>().pixelSize(), 15);
    // The theme's demibold: the weight of the face that draws it.
    EXPECT_EQ(picked->property("font").value<QFont>().weight(),
              AppTheme::instance()->font(10, QFont::DemiBold).weight());
    EXPECT_EQ(looked->property("font").value<QFont>().pixelSize(), 18);
    EXPECT_EQ(error->property("color").value<QColor>(), QColor(0xE0, 0xB1, 0x5A));

    // Names from the user in a tooltip stay text.
    QObject *fox = find(root, "fox");
    ASSERT_TRUE(fox);
    QObject *tip = nullptr;
    // The tooltip's C++ class is not in the public headers, so it is recognised by its class name
    // among the badge's direct children.
    for (QObject *child : fox->children()) {
        if (child->inherits("QQuickToolTip")) tip = child;
    }
    ASSERT_TRUE(tip);
    auto *content = tip->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->property("textFormat").toInt(), 0);  // Text.PlainText
    EXPECT_EQ(content->property("text").toString(), QStringLiteral("<b>Pip</b>"));
    AppTheme::instance()->setFontScale(1.0);
    EXPECT_TRUE(m_messages.messages().isEmpty()) << m_messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(QmlBuildingBlocks, ThemeAnimatesPaletteChangesOver200Ms) {
    AppTheme *theme = AppTheme::instance();
    const AppPalette from = AppPalette::forId(AppColorSchemeId::douban);
    const AppPalette to = AppPalette::forId(AppColorSchemeId::night);
    // Applied at once and before the spy is attached, so the starting palette is not counted among
    // the changes.
    theme->setPalette(from, false);
    QSignalSpy changes(theme, &AppTheme::paletteChanged);
    theme->setPalette(to);
    // Right after the call the colours are still the old ones while the target is already the new
    // palette; code that needs the final colours has to ask for the target.
    EXPECT_EQ(theme->palette(), from);
    EXPECT_EQ(theme->targetPalette(), to);
    ASSERT_TRUE(waitUntil([&] { return theme->palette() == to; }, 2000));
    // A jump would signal once, so more than one change shows that there were steps in between.
    EXPECT_GT(changes.count(), 1);
    EXPECT_TRUE(theme->isDark());
    EXPECT_EQ(theme->cardColor(), QColor(0x27, 0x27, 0x2B));

    theme->setFontSpec(AppFontSpec{QStringLiteral("Noto Sans CJK SC"), {QStringLiteral("DejaVu Sans")}});
    // The scale is snapped to a step: 1.23 becomes 1.25. The title size of 20 below is then 16
    // times 1.25.
    theme->setFontScale(1.23);
    EXPECT_EQ(theme->fontScale(), 1.25);
    EXPECT_EQ(theme->titleMedium().pixelSize(), 20);
    EXPECT_EQ(theme->titleMedium().families(),
              (QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")}));
    // The theme is shared and SetUp sets no font, so the test's families would carry over into
    // later tests if they were not cleared here.
    theme->setFontSpec({});
    theme->setFontScale(1.0);
    EXPECT_EQ(theme->bodyMedium().pixelSize(), 14);
    // The seeds are passed as JSON text, and the colours come back as a map keyed by role name.
    const QVariantMap preview =
        theme->paletteColors(QStringLiteral("custom"), QString::fromUtf8(AppPaletteSeeds::defaults().toJsonText()));
    EXPECT_EQ(preview.value(QStringLiteral("schemeId")).toString(), QStringLiteral("custom"));
    EXPECT_EQ(preview.value(QStringLiteral("highlight")).value<QColor>(), QColor(0x12, 0x3B, 0x2B));
}

// Saves the test page in a light and a dark preset for a look by eye. Runs only when asked:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='QmlBuildingBlocks.Screenshots'
TEST_F(QmlBuildingBlocks, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    auto *window = qobject_cast<QQuickWindow *>(
        loadFile(QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/qml/BuildingBlocksPage.qml")));
    ASSERT_TRUE(window);
    // There is nothing to grab until the window has been exposed.
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    // The localizations are held by address, to be passed on by reference when their shot is due.
    const std::tuple<AppColorSchemeId, const AppLocalizations *, const char *> shots[] = {
        {AppColorSchemeId::xilan, &AppLocalizations::chinese(), "building-blocks-xilan"},
        {AppColorSchemeId::night, &AppLocalizations::english(), "building-blocks-night"},
    };
    for (const auto &[scheme, texts, file] : shots) {
        // Applied at once, so the picture cannot catch the palette halfway through its blend.
        AppTheme::instance()->setPalette(AppPalette::forId(scheme), false);
        LocalizationState::instance()->setLocalizations(*texts);
        // Show the fox badge's tooltip, to see the tooltip colours too.
        for (QObject *child : window->findChild<QObject *>(QStringLiteral("foxBadge"))->children()) {
            if (child->inherits("QQuickToolTip")) QMetaObject::invokeMethod(child, "open");
        }
        EXPECT_TRUE(qml_screen::shoot(window, dir, QLatin1String(file), 300));
    }
    EXPECT_TRUE(m_messages.messages().isEmpty()) << m_messages.messages().join(QLatin1Char('\n')).toStdString();
}

}  // namespace qml_building_blocks_test

// The real pixels: the shared buttons, a banner's link, a tonal button, a drop-down's current entry,
// a todo card's ring on an importance shade and the message bar, drawn in every scheme and in
// custom palettes, each text's strongest pixel against the colour beside it. With
// QUILLMERE_SCREENSHOT_DIR set each look is written as contrast-<scheme>.png.
namespace contrast_pixels_qml_test {
using namespace Qt::StringLiterals;

// The name labels failures and becomes part of the screenshot's file name, so it has to be
// distinct and fit for a path.
struct Look {
    std::string name;
    AppPalette palette;
};

std::vector<Look> looks() {
    std::vector<Look> out;
    for (AppColorSchemeId id : allAppColorSchemeIds())
        out.push_back({appColorSchemeIdName(id).toStdString(), AppPalette::forId(id)});
    // The seeds are written as plain RGB, and the OR adds full opacity: 0x3E2723 becomes
    // 0xFF3E2723.
    const auto seeds = [](std::uint32_t page, std::uint32_t ink, std::uint32_t accent, std::uint32_t highlight) {
        return AppPalette::fromSeeds({AppColor::fromArgb32(0xFF000000u | page), AppColor::fromArgb32(0xFF000000u | ink),
                                      AppColor::fromArgb32(0xFF000000u | accent),
                                      AppColor::fromArgb32(0xFF000000u | highlight)});
    };
    out.push_back({"pink-on-dark-brown", seeds(0x3E2723, 0xD7CCC8, 0xAD1457, 0xC2185B)});
    // 0xD0D0D0 on 0xFAFAFA comes to about 1.5:1, far below the 4.5:1 asked of texts, so this look
    // tests whether the drawn colours are moved away from weak seeds.
    out.push_back({"light-ink-on-light", seeds(0xFAFAFA, 0xD0D0D0, 0xFFD54F, 0xFFE082)});
    return out;
}

double contrastOf(const QColor &a, const QColor &b) {
    return contrastRatio(AppColor::fromQColor(a), AppColor::fromQColor(b));
}

// The pixel of `area` (scene coordinates) that stands out most from `background`.
QColor strongestPixel(const QImage &shot, const QRectF &area, const QColor &background, qreal dpr) {
    // Starts at a contrast of 1:1, the lowest there is. If nothing is drawn in the area, or it
    // lies off the picture, the background itself comes back and the caller's check fails.
    QColor best = background;
    // Scene units become picture pixels: at a ratio of 2, a box at (10, 20) of 100 by 40 covers
    // 200 by 80 pixels from (20, 40). Rounding goes outward to keep edge pixels, and the
    // intersection keeps pixelColor within the picture.
    const QRect px = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect().intersected(shot.rect());
    // bottom and right of a QRect are inclusive, hence the <=. An empty rectangle has them below
    // top and left, so the loops do not run.
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (contrastOf(c, background) > contrastOf(best, background)) best = c;
        }
    return best;
}

class ContrastPixels : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        // The layout serves the sampling: the banner link's parent is the coloured rectangle, the
        // second drop-down entry is the current one, and the bar's long duration keeps it up until
        // the picture is taken.
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Settings
import Quillmere.Todos.Lists
QuillmereWindow {
    width: 640; height: 560
    visible: true
    Column {
        x: 20; y: 20
        spacing: 16
        AppFilledButton { objectName: "filled"; text: "Save Todo"; onClicked: {} }
        AppOutlinedButton { objectName: "outlined"; text: "Later"; onClicked: {} }
        AppTextButton { objectName: "textButton"; text: "Open the list"; onClicked: {} }
        IconTextButton { objectName: "tonal"; tonal: true; iconName: "download"; text: "Import Data"; onClicked: {} }
        Rectangle {
            width: 300; height: 56
            color: AppTheme.highlightSoft
            AppTextButton { objectName: "bannerLink"; anchors.centerIn: parent; text: "Set it up"; onClicked: {} }
        }
        SettingsComboBox { objectName: "dropDown"; width: 240; model: ["Daily", "Weekly", "Monthly"]; currentIndex: 1 }
    }
    TodoCard {
        objectName: "card"
        x: 340; y: 20; width: 280; height: 72
        todoId: "t1"; title: "Water the plants"; metaListName: "Home"
    }
    AppSnackBar { id: bar; objectName: "bar"; duration: 600000 }
    function showBar() { bar.showWithAction("Moved to Home", "Undo", function() {}) }
})qml",
                          QUrl(u"qrc:/ContrastPixelsTest.qml"_s));
        // The cast gives null when loading fails or the root is no window. A fatal failure in
        // SetUp keeps the test body from running.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    void TearDown() override {
        // The window goes first, so the resets below do not set off its bindings. The palette has
        // to be put back because the test leaves the last look in the shared theme.
        window.reset();
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::douban), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // Finds visible items only, so an item that is hidden at that moment is not found.
    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(window->contentItem(), name); }
    static QRectF sceneRect(QQuickItem *it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); }

    // The background's colour near its top left corner, clear of the text and of a rounded end; the
    // text's strongest pixel against it.
    void expectReads(const QImage &shot, const std::string &what, QQuickItem *background, QQuickItem *text,
                     double least) {
        // Returns from this helper alone: a missing item is reported and the remaining texts of
        // the look are still checked.
        ASSERT_TRUE(background && text) << what;
        const QRectF box = sceneRect(background);
        // In scene units, 16 in from the left and 6 down from the top. A background lower than
        // that, or with text reaching this point, would give a wrong reference colour.
        const QPointF inside(box.left() + 16, box.top() + 6);
        const qreal dpr = window->effectiveDevicePixelRatio();
        const QColor bg = shot.pixelColor((inside * dpr).toPoint());
        const QColor fg = strongestPixel(shot, sceneRect(text), bg, dpr);
        EXPECT_GE(contrastOf(fg, bg), least) << what << ": " << fg.name().toStdString() << " on " << bg.name().toStdString();
    }
    QQuickItem *contentOf(QQuickItem *control) { return qvariant_cast<QQuickItem *>(control->property("contentItem")); }
    QQuickItem *backgroundOf(QQuickItem *control) { return qvariant_cast<QQuickItem *>(control->property("background")); }

    MessageCatcher messages;
    QQmlEngine engine;
    // Declared last and so destroyed before the engine, even when TearDown has not cleared it.
    std::unique_ptr<QQuickWindow> window;
};


// Text at 4.5:1, the ring (an icon's stroke) at 3:1, sampled off the screen in every look. Glyphs
// are smoothed at their edges, so a text's strongest pixel is its colour or close to it.
TEST_F(ContrastPixels, EveryTextReadsOnWhatItIsDrawnOnInEveryLook) {
    // Looked up by findChild because the bar has not been shown yet, and item() passes over what
    // is not visible.
    QObject *bar = window->findChild<QObject *>(u"bar"_s);
    ASSERT_TRUE(bar);
    for (const Look &look : looks()) {
        SCOPED_TRACE(look.name);
        // Applied at once; a blend still under way would put colours of two looks into the
        // picture.
        AppTheme::instance()->setPalette(look.palette, false);
        // A todo's deepest importance shade of its list's colour.
        item(u"card"_s)->setProperty("cardColor", QColor(TodoBackgroundColorId::variantColor(
                                                         AppTheme::instance()->accent(), 5, look.palette.isDark())));
        QMetaObject::invokeMethod(window.get(), "showBar");
        QObject *drop = item(u"dropDown"_s);
        ASSERT_TRUE(drop);
        QObject *popup = qvariant_cast<QObject *>(drop->property("popup"));
        QMetaObject::invokeMethod(popup, "open");
        // opened turns true when the popup's opening transition has ended, so the list is not
        // sampled while it is still fading in.
        ASSERT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }));
        qml_screen::settle(150);
        // One picture serves all checks of a look. Item positions are read afterwards, so nothing
        // may move between here and the last check.
        const QImage shot = window->grabWindow();
        if (const QString dir = qml_screen::screenshotDir(); !dir.isEmpty())
            shot.save(dir + u"/contrast-"_s + QString::fromStdString(look.name) + u".png"_s);

        for (const char *name : {"filled", "outlined", "textButton", "tonal", "bannerLink"}) {
            QQuickItem *control = item(QString::fromLatin1(name));
            ASSERT_TRUE(control) << name;
            // The banner link is judged against the rectangle it sits on; the other buttons
            // against their own background item.
            expectReads(shot, name, std::string(name) == "bannerLink" ? control->parentItem() : backgroundOf(control),
                        contentOf(control), 4.5);
        }
        // The drop-down's current entry (the second) in its list.
        QQuickItem *list = qvariant_cast<QQuickItem *>(popup->property("contentItem"));
        ASSERT_TRUE(list);
        QQuickItem *current = nullptr;
        // A list view creates delegates as needed, and itemAtIndex gives null for one that does
        // not exist. Index 1 is "Weekly", matching the currentIndex set in the QML.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, current), Q_ARG(int, 1));
        ASSERT_TRUE(current);
        expectReads(shot, "drop-down's current entry", current, contentOf(current), 4.5);
        // The card's title and its completion ring on the importance shade.
        QQuickItem *card = item(u"card"_s);
        expectReads(shot, "card title", item(u"todo-card-surface"_s), qml_screen::findItem(card, u"todo-title"_s), 4.5);
        QQuickItem *complete = qml_screen::findItem(card, u"todo-complete-t1"_s);
        ASSERT_TRUE(complete);
        expectReads(shot, "completion ring", item(u"todo-card-surface"_s), complete, 3.0);
        // The message bar stands off the page; its text and action read on it.
        QQuickItem *barItem = qobject_cast<QQuickItem *>(bar);
        const qreal dpr = window->effectiveDevicePixelRatio();
        // A point 4 in from the left and bottom edges, outside the column, which starts at 20.
        const QColor page = shot.pixelColor(QPoint(4, int(window->height() - 4)) * dpr);
        const QRectF barBox = sceneRect(barItem);
        // Near the left end and halfway down, so that rounded corners do not get into the sample.
        const QColor barColour = shot.pixelColor((QPointF(barBox.left() + 8, barBox.center().y()) * dpr).toPoint());
        EXPECT_GE(contrastOf(barColour, page), 3.0) << "message bar " << barColour.name().toStdString() << " on page "
                                                    << page.name().toStdString();
        expectReads(shot, "message bar action", barItem, item(u"snackbar-action"_s), 4.5);
        QMetaObject::invokeMethod(popup, "close");
        // Waits until the popup is gone, so that in the next look opened starts from false and
        // cannot be true from this one.
        ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }));
    }
    // Checked once after the loop, so a warning from any of the looks fails the test, though
    // without naming the look.
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

}  // namespace contrast_pixels_qml_test
