#pragma once

#include <QtCore/QList>
#include <QtCore/QMarginsF>
#include <QtCore/QObject>
#include <QtCore/QSizeF>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What every full-window sheet and the window itself use for the device insets (notches, system
// bars): a desktop window has none, so they come in as zero, but the rules stay the same.
namespace system_ui {
inline constexpr double kCardMinWindowWidth = 720;
inline constexpr double kCardMaxWidth = 760;
inline constexpr double kCardHeightMargin = 32;
inline constexpr double kCardRadius = 28;
inline constexpr int kSlideMs = 250;
inline constexpr double kContentSide = 20;
inline constexpr double kContentTop = 12;
inline constexpr double kContentBottom = 12;

// The first candidate with a positive top, bottom, left or right; zero when none has one.
QMarginsF resolveDeviceInsets(const QList<QMarginsF> &candidates);
// Device insets (made landscape-aware) plus 20 at the sides, 12 at the top and `bottom` below.
QMarginsF fullscreenSheetContentPadding(const QSizeF &window, const QMarginsF &deviceInsets,
                                        double bottom = kContentBottom);
// A sheet that asks for it is a centred card on a window at least 720 wide.
bool sheetIsCard(double windowWidth, bool cardOnWideScreen);
// The card's largest size: at most 760 wide and the window's height minus 32.
QSizeF cardMaxSize(const QSizeF &window);
}  // namespace system_ui

// The same rules for QML.
class SystemUi : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int slideMs READ slideMs CONSTANT)
    Q_PROPERTY(double cardRadius READ cardRadius CONSTANT)

public:
    static SystemUi *create(QQmlEngine *, QJSEngine *);
    int slideMs() const { return system_ui::kSlideMs; }
    double cardRadius() const { return system_ui::kCardRadius; }

    // {left, top, right, bottom}.
    Q_INVOKABLE QVariantMap contentPadding(double width, double height, const QVariantMap &deviceInsets,
                                           double bottom = system_ui::kContentBottom) const;
    Q_INVOKABLE QVariantMap landscapeAwareInsets(double width, double height, const QVariantMap &deviceInsets) const;
    Q_INVOKABLE bool sheetIsCard(double windowWidth, bool cardOnWideScreen) const {
        return system_ui::sheetIsCard(windowWidth, cardOnWideScreen);
    }
    Q_INVOKABLE QSizeF cardMaxSize(double width, double height) const {
        return system_ui::cardMaxSize({width, height});
    }
};
