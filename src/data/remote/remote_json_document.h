#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringView>

// What the downloadable documents with a shipped copy (the todo library, the idle phrases) have
// in common: one document per language, "en" or "zh", and JSON object bodies.
namespace remote_json_document {
// Assets are compiled into the application's resources under the QML module's prefix.
inline const QString kResourceAssetRoot = QStringLiteral(":/Quillmere/");

// "en" for "en" in any case, "zh" for everything else.
QString normalizeLanguageCode(QStringView code);
QString languageCodeFor(const QLocale &locale);

// Throws FormatError when the text is not a JSON object.
QJsonObject parseObject(const QString &text);
// The UTF-8 file at root + path as a JSON object. Throws StateError when it cannot be read and
// FormatError when it is not a JSON object.
QJsonObject readObjectFile(const QString &root, const QString &path);
}  // namespace remote_json_document
