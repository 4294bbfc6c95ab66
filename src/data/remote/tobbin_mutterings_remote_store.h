#pragma once

#include "data/remote/http_get_client.h"
#include "domain/tobbin/tobbin_mutterings.h"

#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

// The idle phrases: the copy shipped as an asset, always there, and the copy on the document
// server, which replaces it when it arrives with phrases. Nothing is cached on disk.
class TobbinMutteringsRemoteStore {
public:
    static constexpr std::chrono::seconds kTimeout{8};

    explicit TobbinMutteringsRemoteStore(
        std::shared_ptr<HttpGetClient> client = std::make_shared<NetworkHttpGetClient>());

    // "en" for "en" in any case, "zh" for everything else.
    static QString normalizeLanguageCode(QStringView code);
    static QString languageCodeFor(const QLocale &locale);
    // "assets/data/tobbin_mutterings.<code>.json", the code normalised.
    static QString assetPathFor(QStringView code);

    // The shipped phrases; English falls back to Chinese. Throws only when the Chinese asset
    // cannot be read.
    TobbinMutteringsDocument loadBundled(QStringView languageCode) const;
    // The server's phrases, or none for any failure (silently) and for a document without phrases.
    QCoro::Task<std::optional<TobbinMutteringsDocument>> tryLoadRemote(QString languageCode) const;
    // Throws FormatError when the body is not a JSON object.
    static QJsonObject parseResponseBody(const QString &body);

private:
    std::shared_ptr<HttpGetClient> m_client;
};
