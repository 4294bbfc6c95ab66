/*
 * Works out paddings, insets and card sizes for sheets from a window size and device insets. The
 * geometry sits in free functions on Qt's margin and size types, and the SystemUi methods wrap it
 * for QML, turning maps into margins and results back into maps. No state is kept between calls.
 */
#include "core/system_ui.h"

#include "core/layout_breakpoints.h"

#include <QtQml/QJSEngine>
#include <algorithm>

namespace system_ui {

namespace {

bool isNonZero(const QMarginsF &m) { return m.top() > 0 || m.bottom() > 0 || m.left() > 0 || m.right() > 0; }

}  // namespace

// List order is priority, and candidates are never merged: a first one with only a top of 24 wins
// over a second with a bottom of 48, and the result has no bottom inset.
QMarginsF resolveDeviceInsets(const QList<QMarginsF> &candidates) {
    for (const QMarginsF &candidate : candidates) {
        if (isNonZero(candidate)) return candidate;
    }
    return {};
}

QMarginsF fullscreenSheetContentPadding(const QSizeF &window, const QMarginsF &deviceInsets, double bottom) {
    const QMarginsF insets = layout_breakpoints::landscapeAwarePadding(window, deviceInsets);
    return {insets.left() + kContentSide, insets.top() + kContentTop, insets.right() + kContentSide,
            insets.bottom() + bottom};
}

bool sheetIsCard(double windowWidth, bool cardOnWideScreen) {
    return cardOnWideScreen && windowWidth >= kCardMinWindowWidth;
}

// A window 1000 by 20 gives 760 by 0; without the floor the height would be -12.
QSizeF cardMaxSize(const QSizeF &window) {
    return {std::min(window.width(), kCardMaxWidth), std::max(0.0, window.height() - kCardHeightMargin)};
}

}  // namespace system_ui

namespace {

// A key missing from the map reads as 0, so QML may pass a partial or empty map.
QMarginsF marginsOf(const QVariantMap &map) {
    return {map.value(QStringLiteral("left")).toDouble(), map.value(QStringLiteral("top")).toDouble(),
            map.value(QStringLiteral("right")).toDouble(), map.value(QStringLiteral("bottom")).toDouble()};
}

QVariantMap mapOf(const QMarginsF &m) {
    return {{QStringLiteral("left"), m.left()},
            {QStringLiteral("top"), m.top()},
            {QStringLiteral("right"), m.right()},
            {QStringLiteral("bottom"), m.bottom()}};
}

}  // namespace

SystemUi *SystemUi::create(QQmlEngine *, QJSEngine *) { return new SystemUi(); }

QVariantMap SystemUi::contentPadding(double width, double height, const QVariantMap &deviceInsets,
                                     double bottom) const {
    return mapOf(system_ui::fullscreenSheetContentPadding({width, height}, marginsOf(deviceInsets), bottom));
}

QVariantMap SystemUi::landscapeAwareInsets(double width, double height, const QVariantMap &deviceInsets) const {
    return mapOf(layout_breakpoints::landscapeAwarePadding({width, height}, marginsOf(deviceInsets)));
}
