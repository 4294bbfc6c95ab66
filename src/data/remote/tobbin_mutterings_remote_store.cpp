#include "data/remote/tobbin_mutterings_remote_store.h"

#include "core/app_constants.h"
#include "core/app_error.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

namespace {
// Assets are compiled into the application's resources under the QML module's prefix.
const QString kResourceRoot = QStringLiteral(":/Quillmere/");

TobbinMutteringsDocument readAsset(const QString &path) {
    QFile file(kResourceRoot + path);
    if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("Cannot read %1").arg(path));
    return TobbinMutteringsDocument::fromJson(TobbinMutteringsRemoteStore::parseResponseBody(QString::fromUtf8(file.readAll())));
}
}  // namespace

TobbinMutteringsRemoteStore::TobbinMutteringsRemoteStore(std::shared_ptr<HttpGetClient> client) : m_client(std::move(client)) {}

QString TobbinMutteringsRemoteStore::normalizeLanguageCode(QStringView code) {
    return code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? QStringLiteral("en") : QStringLiteral("zh");
}

QString TobbinMutteringsRemoteStore::languageCodeFor(const QLocale &locale) {
    return normalizeLanguageCode(QLocale::languageToCode(locale.language()));
}

QString TobbinMutteringsRemoteStore::assetPathFor(QStringView code) {
    return QStringLiteral("assets/data/tobbin_mutterings.") + normalizeLanguageCode(code) + QStringLiteral(".json");
}

TobbinMutteringsDocument TobbinMutteringsRemoteStore::loadBundled(QStringView languageCode) const {
    const QString code = normalizeLanguageCode(languageCode);
    try {
        return readAsset(assetPathFor(code));
    } catch (const QuillmereException &) {
        if (code == QLatin1String("zh")) throw;
    }
    return readAsset(assetPathFor(u"zh"));
}

QCoro::Task<std::optional<TobbinMutteringsDocument>> TobbinMutteringsRemoteStore::tryLoadRemote(QString languageCode) const {
    const QString code = normalizeLanguageCode(languageCode);
    // The shipped phrases stay in use whatever goes wrong here, so failures pass without a word.
    try {
        const HttpGetReply reply = co_await m_client->get(QUrl(AppConstants::tobbinMutteringsUrlFor(code)), kTimeout);
        if (reply.status != 200) co_return std::nullopt;
        const std::optional<QString> body = reply.text();
        if (!body) co_return std::nullopt;
        TobbinMutteringsDocument document = TobbinMutteringsDocument::fromJson(parseResponseBody(*body));
        if (document.isEmpty()) co_return std::nullopt;
        co_return document;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

QJsonObject TobbinMutteringsRemoteStore::parseResponseBody(const QString &body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) throw FormatError(QStringLiteral("Not JSON: %1").arg(error.errorString()));
    if (!doc.isObject()) throw FormatError(QStringLiteral("The document is not a JSON object."));
    return doc.object();
}
