/*
 * Drives the guest merge dialog through real key presses and mouse clicks in a small QML window,
 * and checks which answer comes back to the code that asked. The fixture creates the prompt before
 * the window loads, then waits until the window is exposed and the prompt reports a presenter.
 * Each question runs as a coroutine that suspends in the prompt and stores its result when the
 * dialog resolves it, so the tests poll for both dialog changes and answers.
 */
#include "app/guest_merge_prompt.h"
#include "l10n/app_localizations.h"
#include "support/qml_screen_support.h"
#include "support/test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The window's dialog over the prompt the switcher asks through (the one the app made, not one of
// QML's own).
class GuestMergeDialogView : public ::testing::Test {
protected:
    void SetUp() override {
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import Quillmere.Ui
import Quillmere
QuillmereWindow {
    width: 640; height: 520
    visible: true
    GuestMergeDialog {}
})qml",
                          QUrl(u"qrc:/GuestMergeDialogTest.qml"_s));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed() && prompt.presenterReady(); }))
            << messages.messages().join(u'\n').toStdString();
    }

    // Asks as the switcher does; the answer lands in `answer` once given.
    void ask() {
        answer = std::make_shared<std::optional<std::optional<bool>>>();
        // The lambda captures nothing because its temporary is gone once this statement ends,
        // while the coroutine may still be suspended. Its parameters live in the coroutine frame,
        // and the shared pointer keeps the result slot alive.
        [](GuestMergePrompt &p, std::shared_ptr<std::optional<std::optional<bool>>> out) -> QCoro::Task<> {
            *out = co_await p.ask(2, AppLocalizations::english());
        }(prompt, answer);
        ASSERT_TRUE(waitUntil([&] { return item(u"guest-merge-text"_s) != nullptr; }));
    }
    QQuickItem *item(const QString &name) { return qml_screen::findVisibleItem(window->contentItem(), name); }
    // Gives an empty string while the item is missing or hidden, so polling conditions can call it
    // during transitions.
    QString shown(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    void click(const QString &name) {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        // The dialog grows into place as it opens: click where the button comes to rest.
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, qml_screen::restingCentre(target));
    }
    bool answered() const { return answer->has_value(); }

    MessageCatcher messages;
    GuestMergePrompt prompt{nullptr};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    // The outer optional is empty until the coroutine finishes. The inner one is the decision:
    // nullopt for undecided, false for discard, true for merge.
    std::shared_ptr<std::optional<std::optional<bool>>> answer = std::make_shared<std::optional<std::optional<bool>>>();
};

}  // namespace

TEST_F(GuestMergeDialogView, EscapeDecidesNothingAndDiscardAsksOnceMore) {
    // Esc closes the question undecided.
    ask();
    EXPECT_TRUE(shown(u"guest-merge-text"_s).startsWith(u"2 todos were created on this device"_s));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return answered(); }));
    EXPECT_EQ(**answer, std::nullopt);
    EXPECT_FALSE(prompt.isOpen());
    // The next ask() waits for this same text to be visible, so the closing dialog must be gone
    // first or its old text would satisfy that wait.
    ASSERT_TRUE(waitUntil([&] { return !item(u"guest-merge-text"_s); }));

    // Discard turns into a confirmation; Cancel goes back to the question; Esc there decides nothing too.
    ask();
    EXPECT_EQ(shown(u"guest-merge-plain"_s), u"Discard"_s);
    click(u"guest-merge-plain"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"guest-merge-text"_s).contains(u"removed for good"_s); }));
    EXPECT_EQ(shown(u"guest-merge-plain"_s), u"Cancel"_s);
    EXPECT_EQ(shown(u"guest-merge-filled"_s), u"Discard"_s);
    // The first Discard only changes the dialog's step; the coroutine is still suspended.
    EXPECT_FALSE(answered());
    click(u"guest-merge-plain"_s);
    // Both steps reuse the same two buttons, so the filled button's label, Merge or Discard, tells
    // which step is showing.
    ASSERT_TRUE(waitUntil([&] { return shown(u"guest-merge-filled"_s) == u"Merge"_s; }));
    click(u"guest-merge-plain"_s);
    ASSERT_TRUE(waitUntil([&] { return prompt.confirmingDiscard(); }));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return answered(); }));
    EXPECT_EQ(**answer, std::nullopt);

    // Confirmed, it discards.
    ask();
    click(u"guest-merge-plain"_s);
    ASSERT_TRUE(waitUntil([&] { return prompt.confirmingDiscard(); }));
    click(u"guest-merge-filled"_s);
    ASSERT_TRUE(waitUntil([&] { return answered(); }));
    // An engaged optional holding false, which is distinct from the nullopt that Esc gives.
    EXPECT_EQ(**answer, std::optional<bool>(false));

    ask();
    click(u"guest-merge-filled"_s);
    ASSERT_TRUE(waitUntil([&] { return answered(); }));
    EXPECT_EQ(**answer, std::optional<bool>(true));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}
