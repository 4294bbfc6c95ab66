#include "data/remote/todo_library_remote_store.h"

#include "core/app_constants.h"
#include "core/app_error.h"
#include "core/clock.h"

// A null clock is replaced by the system clock, as tryLoadRemote uses it unchecked.
TodoLibraryRemoteStore::TodoLibraryRemoteStore(std::shared_ptr<HttpGetClient> client, std::shared_ptr<Clock> clock,
                                               QString assetRoot)
    : m_client(std::move(client)),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_assetRoot(std::move(assetRoot)) {}

QString TodoLibraryRemoteStore::languageCodeFor(const QLocale &locale) {
    return remote_json_document::languageCodeFor(locale);
}

QString TodoLibraryRemoteStore::assetPathFor(QStringView languageCode) {
    return QStringLiteral("assets/data/todo_library.") + remote_json_document::normalizeLanguageCode(languageCode) +
           QStringLiteral(".json");
}

QList<QUrl> TodoLibraryRemoteStore::remoteUrlsFor(QStringView languageCode) {
    const QString code = remote_json_document::normalizeLanguageCode(languageCode);
    const QUrl document(AppConstants::publicTodoLibraryUrlFor(code));
    if (code == QLatin1String("en")) return {document};
    // Resolving a relative name replaces the last path segment, so the unsuffixed document is
    // looked for in the same directory.
    return {document, document.resolved(QUrl(QStringLiteral("todo_library.json")))};
}

QJsonObject TodoLibraryRemoteStore::parseResponseBody(const QString &body) {
    return remote_json_document::parseObject(body);
}

QCoro::Task<TodoLibraryDocument> TodoLibraryRemoteStore::load(QString languageCode) const {
    const QString code = remote_json_document::normalizeLanguageCode(languageCode);
    // Addresses are awaited one after another: at 15 s each, "zh" can wait about 30 s before the
    // shipped copy is used, "en" about 15 s.
    for (const QUrl &url : remoteUrlsFor(code)) {
        if (std::optional<TodoLibraryDocument> document = co_await tryLoadRemote(url)) co_return std::move(*document);
    }
    co_return loadBundled(code);
}

QCoro::Task<std::optional<TodoLibraryDocument>> TodoLibraryRemoteStore::tryLoadRemote(QUrl url) const {
    // The shipped copy stands in for any failure here, so none is reported.
    try {
        // Taken before the request so that the whole wait is measured: an answer after more than
        // 15,000,000 microseconds is dropped even when complete, one at exactly that is kept.
        const Instant asked = m_clock->nowUtc();
        const HttpGetReply reply = co_await m_client->get(url, kTimeout);
        // The limit is this store's rule, whatever the client does about it.
        if (asked.microsTo(m_clock->nowUtc()) > std::chrono::microseconds(kTimeout).count()) co_return std::nullopt;
        if (reply.status != 200) co_return std::nullopt;
        const std::optional<QString> body = reply.text();
        if (!body) co_return std::nullopt;
        TodoLibraryDocument document = TodoLibraryDocument::fromJson(parseResponseBody(*body));
        if (document.professions.isEmpty()) co_return std::nullopt;
        co_return document;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

TodoLibraryDocument TodoLibraryRemoteStore::loadBundled(const QString &languageCode) const {
    const auto read = [this](QStringView code) {
        return TodoLibraryDocument::fromJson(remote_json_document::readObjectFile(m_assetRoot, assetPathFor(code)));
    };
    try {
        return read(languageCode);
    } catch (const QuillmereException &) {
        // The comparison relies on the normalised code that load passes; a failed "zh" read has no
        // further fallback.
        if (languageCode == QLatin1String("zh")) throw;
    }
    return read(u"zh");
}
