/*
 * Judges an error by its text alone: one marker found anywhere in it is enough.
 */
#include "platform/desktop_execution/tobbin_launch_failure.h"

#include <QtCore/QStringList>

bool isMacAutomationLaunchFailure(const QString &errorText) {
    static const QStringList markers = {QStringLiteral("-1743"),          QStringLiteral("-1744"),
                                        QStringLiteral("not authorized"), QStringLiteral("未获授权"),
                                        QStringLiteral("自动化"),         QStringLiteral("automation")};
    // Only the text is lower-cased here, so a marker containing capitals would never match.
    const QString lower = errorText.toLower();
    for (const QString &marker : markers) {
        if (lower.contains(marker)) return true;
    }
    return false;
}
