#pragma once

#include "data/remote/http_get_client.h"
#include "data/remote/remote_json_document.h"
#include "domain/todo/todo_library.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

class Clock;

// The todo library of one language: the published document when one of its addresses answers
// with professions, else the copy shipped with the application. Nothing is cached: every load
// asks the network again, and a downloaded document is never written to disk.
class TodoLibraryRemoteStore {
public:
    static constexpr std::chrono::seconds kTimeout{15};  // per address

    // `assetRoot` is where "assets/data/..." is read from; tests point it at a folder.
    explicit TodoLibraryRemoteStore(std::shared_ptr<HttpGetClient> client = std::make_shared<NetworkHttpGetClient>(),
                                    std::shared_ptr<Clock> clock = nullptr,
                                    QString assetRoot = remote_json_document::kResourceAssetRoot);

    // "en" for English, "zh" for every other language.
    static QString languageCodeFor(const QLocale &locale);
    // "assets/data/todo_library.<code>.json", the code normalised.
    static QString assetPathFor(QStringView languageCode);
    // The addresses tried in order: the language's document, and for "zh" also the older
    // unsuffixed one.
    static QList<QUrl> remoteUrlsFor(QStringView languageCode);
    // Throws FormatError when the body is not a JSON object.
    static QJsonObject parseResponseBody(const QString &body);

    // Remote failures pass silently to the next address and then to the shipped copy; English
    // falls back to the Chinese copy. Throws only when no shipped copy can be read.
    QCoro::Task<TodoLibraryDocument> load(QString languageCode) const;

private:
    QCoro::Task<std::optional<TodoLibraryDocument>> tryLoadRemote(QUrl url) const;
    TodoLibraryDocument loadBundled(const QString &languageCode) const;

    std::shared_ptr<HttpGetClient> m_client;
    std::shared_ptr<Clock> m_clock;
    QString m_assetRoot;
};
