/*
 * Reads the idle phrases from the bundled asset or from the document server, passing both through
 * the same JSON object parser. The two loads are independent: the bundled one throws when its last
 * resort fails, while the remote one answers with none. Both normalise the language code first, so
 * just "en" or "zh" goes into the asset path and the server address.
 */
#include "data/remote/tobbin_mutterings_remote_store.h"

#include "core/app_constants.h"
#include "core/app_error.h"
#include "data/remote/remote_json_document.h"

namespace {
TobbinMutteringsDocument readAsset(const QString &path) {
    return TobbinMutteringsDocument::fromJson(
        remote_json_document::readObjectFile(remote_json_document::kResourceAssetRoot, path));
}
}  // namespace

TobbinMutteringsRemoteStore::TobbinMutteringsRemoteStore(std::shared_ptr<HttpGetClient> client)
    : m_client(std::move(client)) {}

QString TobbinMutteringsRemoteStore::normalizeLanguageCode(QStringView code) {
    return remote_json_document::normalizeLanguageCode(code);
}

QString TobbinMutteringsRemoteStore::languageCodeFor(const QLocale &locale) {
    return remote_json_document::languageCodeFor(locale);
}

QString TobbinMutteringsRemoteStore::assetPathFor(QStringView code) {
    return QStringLiteral("assets/data/tobbin_mutterings.") + normalizeLanguageCode(code) + QStringLiteral(".json");
}

TobbinMutteringsDocument TobbinMutteringsRemoteStore::loadBundled(QStringView languageCode) const {
    const QString code = normalizeLanguageCode(languageCode);
    try {
        return readAsset(assetPathFor(code));
    } catch (const QuillmereException &) {
        // The code is normalised, so a failure is either "en", which goes on to the Chinese read
        // below, or "zh", which has nothing left to try and is rethrown.
        if (code == QLatin1String("zh")) throw;
    }
    return readAsset(assetPathFor(u"zh"));
}

QCoro::Task<std::optional<TobbinMutteringsDocument>> TobbinMutteringsRemoteStore::tryLoadRemote(
    QString languageCode) const {
    const QString code = normalizeLanguageCode(languageCode);
    // The shipped phrases stay in use whatever goes wrong here, so failures pass without a word.
    try {
        const HttpGetReply reply = co_await m_client->get(QUrl(AppConstants::tobbinMutteringsUrlFor(code)), kTimeout);
        if (reply.status != 200) co_return std::nullopt;
        const std::optional<QString> body = reply.text();
        if (!body) co_return std::nullopt;
        // A body that is not a JSON object throws here; the catch below swallows it and control
        // falls through to the final none.
        TobbinMutteringsDocument document = TobbinMutteringsDocument::fromJson(parseResponseBody(*body));
        if (document.isEmpty()) co_return std::nullopt;
        co_return document;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

QJsonObject TobbinMutteringsRemoteStore::parseResponseBody(const QString &body) {
    return remote_json_document::parseObject(body);
}
