/*
 * Maps languages to the two document codes and turns text into JSON objects. File reading ends in
 * the same parser as text, so both reject the same content alike.
 */
#include "data/remote/remote_json_document.h"

#include "core/app_error.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

namespace remote_json_document {
QString normalizeLanguageCode(QStringView code) {
    // The whole code is compared, so "EN" gives "en" but "en-US" gives "zh".
    return code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? QStringLiteral("en") : QStringLiteral("zh");
}

QString languageCodeFor(const QLocale &locale) {
    // QLocale already maps deprecated codes (iw, in, ...) to their replacements.
    return normalizeLanguageCode(QLocale::languageToCode(locale.language()));
}

QJsonObject parseObject(const QString &text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(QStringLiteral("Not JSON: %1").arg(error.errorString()));
    // Valid JSON such as [] passes the parse check and is stopped here.
    if (!doc.isObject()) throw FormatError(QStringLiteral("The document is not a JSON object."));
    return doc.object();
}

QJsonObject readObjectFile(const QString &root, const QString &path) {
    // Plain concatenation: root must bring its own trailing slash.
    QFile file(root + path);
    if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("Cannot read %1").arg(path));
    return parseObject(QString::fromUtf8(file.readAll()));
}
}  // namespace remote_json_document
