/*
 * Sends simulated key presses to two shared dialogs and checks what the keys do. The fixture
 * builds one QML window holding a ConfirmDialog and an AppDialog form; handlers in that QML count
 * saves and cancels and collect answers in window properties, which the tests read back. A test
 * opens a dialog, waits until it is fully open, sends keys to the window and compares the running
 * totals. Keys need a focused window and an open dialog, so those waits come first.
 */
#include "core/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

// The shared dialog frames answer the keyboard one way: Esc cancels, Enter accepts (or presses the
// focused button), the first field has the focus once open.
namespace {

// A fresh fixture is made for each test, so the counters start at 0 and the answers empty.
// LocalizationState and AppTheme are reached through instance() and keep their state between
// tests.
class AppDialogKeys : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        AppTheme::instance()->setPalette(AppPalette::forId(AppColorSchemeId::xilan), false);
        // Lets the engine look for modules such as Quillmere.Ui in the compiled-in resources.
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Quillmere.Ui
QuillmereWindow {
    width: 640; height: 520
    visible: true
    property int saves: 0
    property int cancels: 0
    property var answers: []
    ConfirmDialog {
        objectName: "confirm"
        text: "Delete <b>it</b>?"
        confirmText: "Delete"
        confirmObjectName: "confirm-yes"
        onAnswered: yes => answers = answers.concat([yes])
    }
    AppDialog {
        id: form
        objectName: "form"
        acceptButton: save
        firstField: name
        Column {
            width: parent.width
            TextField { id: name; objectName: "name"; width: parent.width }
            TextArea { objectName: "note"; width: parent.width }
        }
        footer: DialogButtonBox {
            AppTextButton { objectName: "cancel"; text: "Cancel"; onClicked: { cancels++; form.close() } }
            AppFilledButton { id: save; objectName: "save"; text: "Save"; enabled: name.text !== ""; onClicked: saves++ }
        }
    }
})qml",
                          QUrl(u"qrc:/AppDialogKeysTest.qml"_s));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        // A QML error leaves the window null. The ASSERT then prints that error and, being fatal
        // in SetUp, keeps the test body from running without a window.
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        window->requestActivate();
        // Activation is only a request to the window system, so wait until it has taken effect; a
        // focus check made earlier could fail.
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window.get(); }));
    }
    void TearDown() override {
        // The window goes before the language changes, so the switch re-evaluates no bindings in
        // it.
        window.reset();
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }

    // A Qt Quick Controls popup is a QObject but not an item, so it is looked up among the
    // window's child objects. The result is null when no object has that name.
    QObject *popup(const char *name) { return window->findChild<QObject *>(QLatin1String(name)); }
    QQuickItem *item(const char *name) { return qml_screen::findItem(window->contentItem(), QLatin1String(name)); }
    // Waits for opened, which turns true only once an enter transition has ended; visible is
    // already true while it runs. A failed ASSERT leaves this helper, not the calling test.
    void open(QObject *dialog) {
        QMetaObject::invokeMethod(dialog, "open");
        ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    }
    // visible stays true during an exit transition, so false means the dialog is really gone. The
    // bool lets the caller assert on it and stop its own test.
    bool closes(QObject *dialog) {
        return waitUntil([&] { return !dialog->property("visible").toBool(); });
    }
    QVariantList answers() { return window->property("answers").toList(); }
    QQuickItem *focused() { return window->activeFocusItem(); }

    // Member order matters: the window is destroyed before the engine that made it, and the
    // catcher outlives both.
    MessageCatcher messages;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace

TEST_F(AppDialogKeys, ConfirmDialogAnswersTrueOnEnterAndFalseOnEscape) {
    QObject *confirm = popup("confirm");
    ASSERT_TRUE(confirm);
    open(confirm);
    // Nothing to type in: the dialog itself holds the focus, so keys reach it.
    ASSERT_TRUE(focused());
    EXPECT_TRUE(item("confirm-yes")->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(closes(confirm));
    EXPECT_EQ(answers(), QVariantList{true});

    open(confirm);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(closes(confirm));
    // Answers add up over the test: true from Enter, then false from Esc. The extra parentheses
    // keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(answers(), (QVariantList{true, false}));

    // The keypad's Enter is Enter too; a closed dialog hears nothing.
    open(confirm);
    QTest::keyClick(window.get(), Qt::Key_Enter);
    ASSERT_TRUE(closes(confirm));
    // Had the closed dialog taken this key, the list below would hold a fourth answer.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(answers(), (QVariantList{true, false, true}));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

TEST_F(AppDialogKeys, FormFocusesItsFirstFieldAndEnterPressesOnlyAPressableButton) {
    QObject *form = popup("form");
    ASSERT_TRUE(form);
    open(form);
    EXPECT_EQ(focused(), item("name"));
    // Save is off while the name is empty: Enter does nothing.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(window->property("saves").toInt(), 0);
    qml_screen::typeText(window.get(), u"ab"_s);
    EXPECT_EQ(item("name")->property("text").toString(), u"ab"_s);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(window->property("saves").toInt(), 1);
    EXPECT_TRUE(form->property("visible").toBool());  // Save decides whether it closes

    // A multi-line field keeps Enter for a new line; Ctrl+Enter accepts from there.
    item("note")->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(item("note")->property("text").toString(), u"\n"_s);
    // The name still holds "ab", so Save is enabled here, and a count that stays at 1 shows that
    // Enter went into the text.
    EXPECT_EQ(window->property("saves").toInt(), 1);
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window->property("saves").toInt(), 2);

    // Enter on a focused button presses that button, not the accept button.
    item("cancel")->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(closes(form));
    EXPECT_EQ(window->property("cancels").toInt(), 1);
    EXPECT_EQ(window->property("saves").toInt(), 2);

    // Esc from inside the field cancels; reopened, the first field has the focus again.
    open(form);
    EXPECT_EQ(focused(), item("name"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(closes(form));
    EXPECT_EQ(window->property("saves").toInt(), 2);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

