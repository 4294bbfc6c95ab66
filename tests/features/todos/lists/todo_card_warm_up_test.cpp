#include "features/todos/lists/todo_card_warm_up.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubationController>
#include <QtQuick/QQuickWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {
// The window's incubator, stepped by the test.
class Slices final : public QQmlIncubationController {
public:
    using QQmlIncubationController::incubateFor;
};
}  // namespace

// The warm-up builds each part unseen by the window's incubator and drops it, logging nothing; a
// window closed while a part is still being built takes the warm-up and the part with it.
TEST(TodoCardWarmUp, BuildsEachPartUnseenAndDropsItWithTheWindow) {
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    for (const bool closedWhileBuilding : {false, true}) {
        SCOPED_TRACE(closedWhileBuilding ? "closed while building" : "left to finish");
        MessageCatcher messages;
        Slices slices;
        QQmlEngine engine;
        // The engine does not own the controller, so it is detached again at the end of each pass.
        engine.setIncubationController(&slices);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import Quillmere.Ui
Window {
    readonly property TodoCardWarmUp warmUp: TodoCardWarmUp {}
    width: 400; height: 300
    visible: true
})qml",
                          QUrl(QStringLiteral("qrc:/WarmUpTest.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        auto *warmUp = window->property("warmUp").value<TodoCardWarmUp *>();
        ASSERT_TRUE(warmUp);
        EXPECT_FALSE(warmUp->ready());
        if (closedWhileBuilding) {
            // Nothing calls incubateFor() here, so the object being built stays unfinished until
            // the window goes.
            ASSERT_TRUE(waitUntil([&] { return slices.incubatingObjectCount() > 0; }));
            window.reset();
            // processEvents() alone can leave deleteLater() requests pending, so they are
            // delivered explicitly before the log is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        } else {
            ASSERT_TRUE(waitUntil([&] {
                // Each poll allows about 2 ms of building, so the work spreads over several polls,
                // as over frames.
                slices.incubateFor(2);
                return warmUp->ready();
            }));
            EXPECT_EQ(slices.incubatingObjectCount(), 0);
        }
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
        window.reset();
        engine.setIncubationController(nullptr);
    }
    // The localization instance is shared, so later tests would otherwise see English.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
}
