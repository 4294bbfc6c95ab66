/*
 * Gathers the system's language codes into one list, general locale first and configured languages
 * after it. For the C locale both helpers give an empty string; the loop skips such codes, but the
 * first three entries are added unchecked, so a reader of the list must tolerate empty ones.
 */
#include "data/platform/device_preferred_languages.h"

#include <QtCore/QLocale>

namespace {
QString languageCode(const QLocale &locale) {
    return locale.language() == QLocale::C ? QString() : QLocale::languageToCode(locale.language());
}

QString languageTag(const QLocale &locale) {
    QStringList parts;
    const QString language = languageCode(locale);
    if (language.isEmpty()) return QString();
    parts << language;
    // An unspecified script or territory adds no part, so no doubled hyphen appears.
    if (locale.script() != QLocale::AnyScript) parts << QLocale::scriptToCode(locale.script());
    if (locale.territory() != QLocale::AnyTerritory) parts << QLocale::territoryToCode(locale.territory());
    return parts.join(QLatin1Char('-'));
}
}  // namespace

QCoro::Task<QStringList> DevicePreferredLanguages::read() const { co_return readSystem(); }

QStringList DevicePreferredLanguages::readSystem() {
    const QLocale system = QLocale::system();
    QStringList out;
    out << system.name() << languageTag(system) << languageCode(system);
    // QLocale maps deprecated codes ("iw") to current ones ("he") when it parses a tag.
    for (const QString &tag : system.uiLanguages()) {
        const QString code = languageCode(QLocale(tag));
        if (!code.isEmpty()) out << code;
    }
    return out;
}
