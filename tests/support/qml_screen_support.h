#pragma once

#include "application/state/settings_controller.h"
#include "core/app_theme.h"
#include "data/local/preference_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

// Helpers of the tests that load a screen in a window: find items by key, click them, and write
// the screenshot tour.
namespace qml_screen {

// The first item below `from` that matches, `from` included. List delegates, StackView pages and
// sheet contents are not QObject children of the window, so this walks the item tree.
template <typename Match>
QQuickItem *findItemWhere(QQuickItem *from, const Match &match) {
    if (!from) return nullptr;
    if (match(from)) return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItemWhere(child, match)) return found;
    }
    return nullptr;
}

inline QQuickItem *findItem(QQuickItem *from, const QString &name) {
    return findItemWhere(from, [&](QQuickItem *item) { return item->objectName() == name; });
}

// As findItem, skipping hidden items: closed popups and pages left behind keep theirs.
inline QQuickItem *findVisibleItem(QQuickItem *from, const QString &name) {
    return findItemWhere(from, [&](QQuickItem *item) { return item->objectName() == name && item->isVisible(); });
}

inline QQuickItem *findVisibleItemStartingWith(QQuickItem *from, const QString &prefix) {
    return findItemWhere(from,
                         [&](QQuickItem *item) { return item->objectName().startsWith(prefix) && item->isVisible(); });
}

// The popup (menu, dialog, sheet) an item sits in, or none: the popup object whose content sits in
// the popup item above it.
inline QObject *popupOf(QQuickItem *item) {
    QQuickItem *popupItem = item;
    while (popupItem && !popupItem->inherits("QQuickPopupItem")) popupItem = popupItem->parentItem();
    if (!popupItem || !popupItem->window()) return nullptr;
    if (QObject *owner = popupItem->parent(); owner && owner->inherits("QQuickPopup")) return owner;
    for (QObject *popup : popupItem->window()->findChildren<QObject *>()) {
        if (!popup->inherits("QQuickPopup")) continue;
        const auto *content = popup->property("contentItem").value<QQuickItem *>();
        if (content && content->parentItem() == popupItem) return popup;
    }
    return nullptr;
}

// The item's centre once a user could click it there: it is shown, the popup it sits in has
// finished opening, the centre lies inside its window, and it has stopped moving. A sheet still
// sliding in, a view still laying out or scrolling a field into sight moves it, and a click at its
// old place lands elsewhere (or outside the window) on a loaded machine.
inline QPoint restingCentre(QQuickItem *target) {
    const QPointer<QQuickItem> guard(target);
    const auto centre = [&] {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    };
    const auto reachable = [&](const QPoint at) {
        QQuickWindow *window = target->window();
        QObject *popup = popupOf(target);
        return window && target->isVisible() && (!popup || popup->property("opened").toBool()) &&
               QRect(QPoint(), window->size()).contains(at);
    };
    QPoint last = centre();
    // One that never gets there is clicked where it was last seen; the test's own checks tell.
    [[maybe_unused]] const bool rested = QTest::qWaitFor(
        [&] {
            QTest::qWait(50);
            if (!guard) return true;
            const QPoint now = centre();
            return std::exchange(last, now) == now && reachable(now);
        },
        15'000);
    return last;
}

// Clicks the item's centre once it is there to be clicked (see restingCentre).
inline void clickCentre(QQuickWindow *window, QQuickItem *target) {
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, restingCentre(target));
}

// As clickCentre, failing the test when the item was not found.
inline void click(QQuickWindow *window, QQuickItem *target) {
    ASSERT_TRUE(target);
    clickCentre(window, target);
}

// QTest::keyClicks takes widgets only.
inline void typeText(QQuickWindow *window, const QString &text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// The visible texts under `from` that do not show in full: elided, or taller or wider than the box
// they were given (a fixed-height row cuts them or lets them run into the next), each as
// "objectName (why)" or "text in parent type (why)". Icon glyphs are left out: they are drawn to a
// size, not a text scale.
inline QStringList cutTexts(QQuickItem *from) {
    QStringList out;
    const auto walk = [&](auto &self, QQuickItem *item) -> void {
        if (!item->isVisible() || item->opacity() == 0) return;
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
            const bool icon = item->property("font").value<QFont>().family() == AppTheme::instance()->iconFontFamily();
            const bool elided = item->property("truncated").toBool();
            const bool tooTall = item->property("contentHeight").toReal() > item->height() + 1;
            const bool tooWide = item->property("contentWidth").toReal() > item->width() + 1;
            if (!icon && (elided || tooTall || tooWide)) {
                // A control's own label (Qt names it "label") goes by the control's name; an unnamed
                // text by its text and the nearest named item it sits in, else the type it sits in.
                QQuickItem *named = item->parentItem();
                while (named && named->objectName().isEmpty()) named = named->parentItem();
                const QString where = named ? named->objectName()
                                            : QString::fromLatin1(item->parentItem()->metaObject()->className());
                const QString own = item->objectName() == QLatin1String("label") ? QString() : item->objectName();
                const QString name =
                    !own.isEmpty() ? own : item->property("text").toString().left(40) + QStringLiteral(" in ") + where;
                out.append(name +
                           (elided    ? QStringLiteral(" (elided)")
                            : tooTall ? QStringLiteral(" (taller than its box)")
                                      : QStringLiteral(" (wider than its box)")));
            }
        }
        for (QQuickItem *child : item->childItems()) self(self, child);
    };
    if (from) walk(walk, from);
    return out;
}

// Lets transitions and layouts finish before a picture is taken.
inline void settle(int ms = 400) {
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() > ms; });
}

// The folder of the screenshot tour (QUILLMERE_SCREENSHOT_DIR), made when needed; empty when the
// tour is off.
inline QString screenshotDir() {
    const QString dir = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

// Settles, then writes the window as `<dir>/<name>.png`.
inline bool shoot(QQuickWindow *window, const QString &dir, const QString &name, int settleMs = 400) {
    settle(settleMs);
    return window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// English texts and a settings controller on an in-memory store in the Xilan palette, which the
// screens draw with; with followPalette they also follow the controller's later palette changes.
inline std::unique_ptr<SettingsController> englishScreenSettings(bool followPalette = false) {
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    auto settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
    runTask(settings->ready().wait());
    settings->setColorSchemeId(AppColorSchemeId::xilan);
    AppTheme::instance()->setPalette(settings->palette(), false);
    if (followPalette) {
        SettingsController *raw = settings.get();
        QObject::connect(raw, &SettingsController::changed, raw,
                         [raw] { AppTheme::instance()->setPalette(raw->palette(), false); });
    }
    return settings;
}

}  // namespace qml_screen
