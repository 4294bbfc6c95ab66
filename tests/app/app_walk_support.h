#pragma once

#include "app/qml_engine_setup.h"
#include "support/test_support.h"

#include <QtCore/QHash>
#include <QtCore/QMetaMethod>
#include <QtCore/QStringList>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// The app's window as the walks open it, and what they watch: every warning and error Qt logs
// (QML's among them), and the buttons and menu items in view that do nothing when pressed.
namespace app_walk {

// The app's window, loaded into `engine` (readied as the app readies its own) over the root set as
// QuillmereAppState's instance, once it shows; null, with the failure recorded, when it does not
// load or show.
inline QQuickWindow *showMainWindow(QQmlApplicationEngine &engine) {
    prepareQmlEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")));
    const QList<QObject *> roots = engine.rootObjects();
    auto *window = roots.size() == 1 ? qobject_cast<QQuickWindow *>(roots.first()) : nullptr;
    if (!window) {
        ADD_FAILURE() << "the main window did not load";
        return nullptr;
    }
    if (!waitUntil([&] { return window->isExposed(); })) {
        ADD_FAILURE() << "the main window did not show";
        return nullptr;
    }
    return window;
}

// The window takes the keyboard, as a click on it gives it; false when it never does.
inline bool activate(QQuickWindow *window) {
    window->requestActivate();
    return waitUntil([&] { return QGuiApplication::focusWindow() == window; });
}

// The signals through which a button or menu item does something.
inline constexpr const char *kActionSignals[] = {"clicked()",     "pressed()", "released()", "pressAndHold()",
                                                 "doubleClicked()", "toggled()", "triggered()"};

// QObject::receivers is protected; a member pointer named through a subclass reaches it. It counts
// QML handlers (onClicked, Connections) as well as C++ connections.
struct SignalPeek : QObject {
    static int receiversOf(const QObject *object, const char *signature) {
        if (object->metaObject()->indexOfSignal(signature) < 0) return -1;
        const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signature;
        return (object->*(&SignalPeek::receivers))(code.constData());
    }
};

// Counts per action signal of the controls as Qt builds them, before any handler: a menu item in a
// menu is connected to its menu from the start, and a handler adds one to that.
class InertControls {
public:
    explicit InertControls(QQmlEngine &engine) {
        m_button = baselineOf(engine, "import QtQuick.Controls\nButton {}", false);
        m_menuItem = baselineOf(engine, "import QtQuick.Controls\nMenu { MenuItem {} }", true);
        m_lonelyMenuItem = baselineOf(engine, "import QtQuick.Controls\nMenuItem {}", false);
    }

    // The visible buttons and menu items under `root` with neither an action nor a connection
    // beyond Qt's own, each as "type 'objectName or text'".
    QStringList listUnder(QQuickItem *root) const {
        QStringList out;
        collect(root, out);
        return out;
    }

    // Neither an action nor a connection beyond Qt's own, whether in view or not.
    bool isInert(QQuickItem *control) const {
        if (control->property("action").value<QObject *>()) return false;
        const bool isMenuItem = control->inherits("QQuickMenuItem");
        if (isMenuItem && control->property("subMenu").value<QObject *>()) return false;
        // One of an exclusive set (the tabs of a tab bar): being chosen is what it does, and its
        // container follows the choice.
        if (control->property("checkable").toBool() && control->property("autoExclusive").toBool()) return false;
        const Counts &base = !isMenuItem                                       ? m_button
                             : control->property("menu").value<QObject *>() ? m_menuItem
                                                                              : m_lonelyMenuItem;
        const Counts now = countsOf(control);
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (it.value() > base.value(it.key(), 0)) return false;
        return true;
    }

private:
    using Counts = QHash<QByteArray, int>;

    static Counts countsOf(const QObject *control) {
        Counts counts;
        for (const char *signature : kActionSignals) counts.insert(signature, SignalPeek::receiversOf(control, signature));
        return counts;
    }
    static Counts baselineOf(QQmlEngine &engine, const char *qml, bool firstMenuItem) {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/WalkBaseline.qml")));
        std::unique_ptr<QObject> made(component.create());
        if (!made) return {};
        QObject *control = made.get();
        if (firstMenuItem) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(made.get(), "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 0));
            control = item;
        }
        return control ? countsOf(control) : Counts{};
    }

    void collect(QQuickItem *item, QStringList &out) const {
        if (!item || !item->isVisible()) return;
        if (item->inherits("QQuickAbstractButton") && isInert(item)) {
            QString name = item->objectName();
            if (name.isEmpty()) name = item->property("text").toString();
            if (name.isEmpty()) name = QStringLiteral("(unnamed, in ") + item->parentItem()->objectName() + u')';
            out.append(QString::fromLatin1(item->metaObject()->className()) + QStringLiteral(" '") + name + u'\'');
        }
        for (QQuickItem *child : item->childItems()) collect(child, out);
    }

    Counts m_button;
    Counts m_menuItem;
    Counts m_lonelyMenuItem;
};

// Every warning and error logged while it lives, each after the label of the step that was
// running.
class LoggedProblems {
public:
    void setStep(const QString &step) {
        takeNew();
        m_step = step;
    }
    QStringList all() {
        takeNew();
        return m_problems;
    }
    int count() { return static_cast<int>(all().size()); }

private:
    void takeNew() {
        const QStringList &seen = m_catcher.messages();
        for (qsizetype i = m_taken; i < seen.size(); ++i) m_problems.append(m_step + QStringLiteral(": ") + seen[i]);
        m_taken = seen.size();
    }
    MessageCatcher m_catcher;
    qsizetype m_taken = 0;
    QString m_step = QStringLiteral("start");
    QStringList m_problems;
};

// The popups (menus, dialogs, sheets) the window shows now.
inline QList<QObject *> openPopups(QObject *window) {
    QList<QObject *> out;
    for (QObject *o : window->findChildren<QObject *>())
        if (o->inherits("QQuickPopup") && o->property("visible").toBool()) out.append(o);
    return out;
}

// Closes what is open; a popup that opens another on closing gets a few rounds.
inline void closePopups(QObject *window) {
    for (int round = 0; round < 5; ++round) {
        const QList<QObject *> open = openPopups(window);
        if (open.isEmpty()) return;
        for (QObject *popup : open) QMetaObject::invokeMethod(popup, "close");
        waitUntil([&] { return openPopups(window).isEmpty(); }, 2000);
    }
}

// Texts in view that lie over one another: each pair as "first / second". Rows slide under bars and
// popups lie over pages by design, so texts are compared only with texts that move with them; a
// path view (the wheels) is left out, its items pass over one another. By default what scrolls (in
// a Flickable) or sits in a popup is left out and the fixed bars and headers remain, where one text
// running into another is a layout that did not grow with its text. `withinScrolling` also compares
// the texts of one scrolling view, or of one popup, with each other: two texts of one card or row
// that meet.
inline QStringList overlappingTexts(QQuickItem *from, const QString &iconFamily, bool withinScrolling = false) {
    struct Placed {
        QString name;
        QRectF rect;
        const QQuickItem *group;
    };
    QList<Placed> placed;
    const auto walk = [&](auto &self, QQuickItem *item, const QQuickItem *group) -> void {
        if (!item->isVisible() || item->opacity() == 0) return;
        if (item->inherits("QQuickPathView")) return;
        const bool popup = item->parentItem() && item->parentItem()->inherits("QQuickOverlay");
        if (item->inherits("QQuickFlickable") || popup) {
            if (!withinScrolling) return;
            group = item;
        }
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty() &&
            item->property("font").value<QFont>().family() != iconFamily) {
            // An elided text draws inside its width (that it is cut is the cut-text check's to say).
            const qreal contentWidth = item->property("contentWidth").toReal();
            const QRectF box(0, 0, item->property("truncated").toBool() ? std::min(contentWidth, item->width()) : contentWidth,
                             item->property("contentHeight").toReal());
            QQuickItem *named = item;
            while (named && (named->objectName().isEmpty() || named->objectName() == QLatin1String("label")))
                named = named->parentItem();
            placed.append({item->property("text").toString().left(30) + (named ? QStringLiteral(" in ") + named->objectName() : QString()),
                           item->mapRectToScene(box), group});
        }
        for (QQuickItem *child : item->childItems()) self(self, child, group);
    };
    walk(walk, from, from);
    QStringList out;
    for (qsizetype i = 0; i < placed.size(); ++i)
        for (qsizetype j = i + 1; j < placed.size(); ++j) {
            if (placed[i].group != placed[j].group) continue;
            const QRectF both = placed[i].rect.intersected(placed[j].rect);
            if (both.width() > 2 && both.height() > 2) out.append(placed[i].name + QStringLiteral(" / ") + placed[j].name);
        }
    return out;
}

// Where a user's text holding markup or "&" shows as anything but typed, each as "what 'text'": a
// text item that reads markup (any format but plain) and a control that draws its label with Qt's
// own label, which reads markup and takes an "&" for a shortcut letter (any control's text with an
// "&", a fixed one too: "Self-check & fix").
inline QStringList namesNotShownPlain(QQuickItem *from, const QStringList &names) {
    QStringList out;
    const auto holdsName = [&](const QString &text) {
        for (const QString &name : names)
            if (text.contains(name)) return true;
        return false;
    };
    const auto walk = [&](auto &self, QQuickItem *item) -> void {
        if (!item || !item->isVisible() || item->opacity() == 0) return;
        const QString text = item->property("text").toString();
        const bool named = holdsName(text);
        if (named || text.contains(u'&')) {
            if (named && (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) &&
                item->property("textFormat").toInt() != Qt::PlainText)
                out.append(QString::fromLatin1(item->metaObject()->className()) + QStringLiteral(" '") + text + u'\'');
            if (item->inherits("QQuickAbstractButton")) {
                const auto *content = item->property("contentItem").value<QQuickItem *>();
                if (content && content->inherits("QQuickIconLabel"))
                    out.append(QString::fromLatin1(item->metaObject()->className()) + QStringLiteral(" '") + text +
                               QStringLiteral("' (Qt's own label)"));
            }
        }
        for (QQuickItem *child : item->childItems()) self(self, child);
    };
    walk(walk, from);
    return out;
}

}  // namespace app_walk
