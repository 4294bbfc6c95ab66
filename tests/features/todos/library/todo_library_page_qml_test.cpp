/*
 * Runs the real library page in a QML window and checks it through clicks and visible items. The
 * fixture prepares the shared theme, language and default preferences, and load() then builds a
 * window whose fake screen services answer the page's editor requests and note them in window
 * properties. Tests set up templates and appearance first, load, wait for an item to show, click,
 * and read the result from those properties, the template controller or the preference store.
 * Messages logged along the way are collected, and expectNoWarnings() turns them into a failure.
 */
#include "application/state/todo_user_template_controller.h"
#include "core/app_theme.h"
#include "core/app_typography.h"
#include "data/local/preference_store.h"
#include "data/local/todo_library_preference_store.h"
#include "features/todos/library/todo_library_page_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtCore/QRegularExpression>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace todo_library_page_qml_test {

namespace {

// The library page in a window with a StackView, on a real template controller and the library
// copies shipped in the resources (the network is unreachable here). The screen services
// record what the editor was asked; a library item is saved when `answer` says so.
class TodoLibraryPageQml : public ::testing::Test {
protected:
    void SetUp() override {
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        // The QML in load() hands the page no preferences, so the in-memory store reaches the
        // model through this static default.
        TodoLibraryPageModel::setDefaultPreferences(preferences);
        // The templates must be loaded before a page opens, because the initial tab depends on how
        // many are held at that moment.
        runTask(templates.load());
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override {
        // The window goes first, so no live page is left to react while the preferences, palette
        // and language are put back.
        window.reset();
        TodoLibraryPageModel::setDefaultPreferences(nullptr);
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // Builds a fresh window of the given width and replaces the previous one, so it can be called
    // repeatedly in a test. Returns null after recording a failure if the QML does not compile or
    // create a window; callers therefore wrap it in ASSERT_TRUE.
    QQuickWindow *load(int width = 900) {
        window.reset();
        QQmlComponent component(&engine);
        // Only the width is substituted into the text. Both handlers call editorClosed while the
        // request is still being handled, so the page gets its answer at once. addedItem holds the
        // icon id, a slash and the title, and the add test splits it there.
        component.setData(QStringLiteral(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
import Quillmere.Todos.Library
import Quillmere.Testing
QuillmereWindow {
    id: root
    required property TodoUserTemplateController templates
    property bool answer: true
    property string addedItem
    property string addedTemplate
    width: %1; height: 720
    visible: true
    // The window's editor: a library item is saved when `answer` says so, a template never.
    FakeScreenServices {
        id: services
        onLibraryEditorRequested: (title, subtaskTitles, tags, iconId) => {
            root.addedItem = iconId + "/" + title
            services.editorClosed(root.answer ? "saved" : "")
        }
        onTemplateEditorRequested: (title, subtaskTitles) => {
            root.addedTemplate = title
            services.editorClosed("")
        }
    }
    StackView {
        objectName: "stack"
        anchors.fill: parent
        initialItem: TodoLibraryPage {
            templates: root.templates
            services: services
        }
    }
})qml")
                              .arg(width)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/TodoLibraryPageTest.qml")));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        // templates is a required property, so it has to be supplied during creation rather than
        // set afterwards. The caller owns the created object, and the unique_ptr takes it over.
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("templates"), QVariant::fromValue(&templates)}})));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        // Clicks and screenshots need a window that is really on screen.
        if (window) waitUntil([&] { return window->isExposed(); });
        return window.get();
    }
    // Only a shown item counts: both tabs stay loaded.
    QQuickItem *item(const QString &name) {
        QQuickItem *found = qml_screen::findItem(window->contentItem(), name);
        return found && found->isVisible() ? found : nullptr;
    }
    void click(QQuickItem *target) { qml_screen::click(window.get(), target); }
    // True only when the library has delivered at least one item and its tab is the visible one.
    bool libraryShown() { return item(QStringLiteral("todo-library-item-0")) != nullptr; }
    void expectNoWarnings() {
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    }

    // Declared first, so it is constructed before the engine and window and destroyed after them.
    MessageCatcher messages;
    std::shared_ptr<PreferenceStore> preferences = PreferenceStore::inMemory();
    TodoUserTemplateController templates{preferences};
    QQmlEngine engine;
    // Declared last, so even without TearDown it would be destroyed before the engine and the
    // templates its QML refers to.
    std::unique_ptr<QQuickWindow> window;
};

Todo todoTitled(const QString &title) {
    Todo todo;
    todo.id = title;
    todo.title = title;
    return todo;
}

}  // namespace

// At the largest text the profession rail widens with it: no profession's word is split over two
// lines ("产品经理" as one line, "Software Engineer" as at most two).
TEST_F(TodoLibraryPageQml, TheRailKeepsEachProfessionsWordsWholeAtTheLargestText) {
    // Set before load(), so the page is laid out at this scale from the start.
    AppTheme::instance()->setFontScale(AppTypography::maxFontScale);
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        LocalizationState::instance()->setLocalizations(chinese ? AppLocalizations::chinese()
                                                                : AppLocalizations::english());
        ASSERT_TRUE(load());
        ASSERT_TRUE(waitUntil([&] { return libraryShown(); }));
        QStringList split;
        // Walks the rail by index and ends at the first number with no visible entry.
        for (int i = 0; QQuickItem *entry = item(QStringLiteral("todo-library-profession-%1").arg(i)); ++i) {
            auto *text = entry->property("contentItem").value<QQuickItem *>();
            ASSERT_TRUE(text);
            const QString title = text->property("text").toString();
            // Wrapping only between words gives at most one line per word, so more lines than
            // words means that a word was broken. "Software Engineer" has two words and fails at
            // three lines; "产品经理" has no space, counts as one word and fails at two.
            if (text->property("lineCount").toInt() > title.split(u' ', Qt::SkipEmptyParts).size())
                split.append(title);
        }
        EXPECT_TRUE(split.isEmpty()) << split.join(u", ").toStdString();
        // Pictures are a by-product, taken only when a screenshot folder is configured; the check
        // above does not depend on them.
        if (const QString dir = qml_screen::screenshotDir(); !dir.isEmpty())
            qml_screen::shoot(window.get(), dir, chinese ? "library-largest-text-zh" : "library-largest-text-en");
    }
    // The scale lives in the shared theme object, so it would otherwise carry over into later
    // tests.
    AppTheme::instance()->setFontScale(1.0);
    expectNoWarnings();
}

// Both shipped libraries load; an add goes to the host, and a saved one is remembered.
TEST_F(TodoLibraryPageQml, AddsThroughTheHostAndRemembersTheProfession) {
    ASSERT_TRUE(load());
    ASSERT_TRUE(waitUntil([&] { return libraryShown(); }, 20000));
    // Selecting the third profession first means the add below comes from a profession other than
    // the one at the top of the rail.
    click(item(QStringLiteral("todo-library-profession-2")));
    click(item(QStringLiteral("todo-library-item-add-0")));
    ASSERT_TRUE(waitUntil([&] { return !window->property("addedItem").toString().isEmpty(); }));
    // The editor is given the profession's icon for the lists it proposes.
    EXPECT_FALSE(window->property("addedItem").toString().section(u'/', 0, 0).isEmpty());
    // The window's answer property is true by default, so the editor closes with "saved" and the
    // profession's id gets stored. The check asks only that some id is there, not which one, so it
    // does not depend on the content of the shipped library.
    EXPECT_TRUE(waitUntil([&] { return TodoLibraryPreferenceStore(preferences).loadLastProfessionId().has_value(); }));

    // The Chinese library loads when the language changes.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    // The page stays open across the switch, so English names may still be showing at first. The
    // test waits until the first title contains a Chinese character, and the null check covers
    // moments when no entry is visible.
    ASSERT_TRUE(waitUntil(
        [&] {
            QQuickItem *first = item(QStringLiteral("todo-library-profession-0"));
            return first && first->property("title").toString().contains(
                                QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
        },
        20000));
    expectNoWarnings();
}

TEST_F(TodoLibraryPageQml, TemplatesTabListsDeletesAndAddsTemplates) {
    QList<Todo> todos;
    for (const char *title : {"Weekly review", "Pack for the trip", "Call the bank", "Water the plants"})
        todos << todoTitled(QString::fromUtf8(title));
    // Added before load(), since templates that arrive later do not move the tab.
    runTask(templates.addFromTodos(todos));
    ASSERT_TRUE(load());
    // Four templates: the page opens on them.
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-library-templates-list")) != nullptr; }));
    const QString firstId = templates.templates().first().id;
    // A click on the row itself requests an add, while the delete button has its own object name.
    // The host closes the template editor with an empty result, which stands for not saved.
    click(item(QStringLiteral("todo-library-template-") + firstId));
    EXPECT_EQ(window->property("addedTemplate").toString(), templates.templates().first().title);

    for (const TodoUserTemplate &t : templates.templates()) {
        click(item(QStringLiteral("todo-library-template-delete-") + t.id));
    }
    EXPECT_TRUE(waitUntil([&] { return templates.count() == 0; }));
    // Once the last template is gone the tab must show its empty notice, which is looked up as a
    // visible item and not merely as an existing one.
    EXPECT_TRUE(waitUntil([&] { return item(QStringLiteral("todo-library-templates-empty")) != nullptr; }));
    expectNoWarnings();
}

// Writes both tabs as PNGs:
//   QUILLMERE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24"
//   build/tests/quillmere_tests --gtest_filter='TodoLibraryPageQml.Screenshots'
TEST_F(TodoLibraryPageQml, Screenshots) {
    const QString dir = qml_screen::screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "set QUILLMERE_SCREENSHOT_DIR to save screenshots";
    // Two templates give the templates tab something to show but stay below the four that would
    // make the page open there, so libraryShown() can succeed below.
    runTask(templates.addFromTodos(
        {todoTitled(QStringLiteral("Weekly review")), todoTitled(QStringLiteral("周末大扫除"))}));
    // Each entry gives a color scheme, a language, a window width and a base file name. The four
    // entries yield eight pictures, for example "library-xilan-en-library" and
    // "library-xilan-en-templates".
    const std::tuple<AppColorSchemeId, const AppLocalizations *, int, const char *> shots[] = {
        {AppColorSchemeId::xilan, &AppLocalizations::english(), 900, "library-xilan-en"},
        {AppColorSchemeId::xilan, &AppLocalizations::chinese(), 900, "library-xilan-zh"},
        {AppColorSchemeId::night, &AppLocalizations::chinese(), 380, "library-night-zh-narrow"},
        {AppColorSchemeId::night, &AppLocalizations::english(), 900, "library-night-en"},
    };
    for (const auto &[scheme, texts, width, name] : shots) {
        AppTheme::instance()->setPalette(AppPalette::forId(scheme), false);
        LocalizationState::instance()->setLocalizations(*texts);
        // Loaded anew for each entry, after palette and language are set, so the page starts on
        // the library tab again instead of the templates tab clicked in the previous round.
        ASSERT_TRUE(load(width));
        ASSERT_TRUE(waitUntil([&] { return libraryShown(); }, 20000));
        EXPECT_TRUE(qml_screen::shoot(window.get(), dir, QLatin1String(name) + QStringLiteral("-library")));
        click(item(QStringLiteral("todo-library-tab-templates")));
        EXPECT_TRUE(qml_screen::shoot(window.get(), dir, QLatin1String(name) + QStringLiteral("-templates")));
    }
    expectNoWarnings();
}

}  // namespace todo_library_page_qml_test
