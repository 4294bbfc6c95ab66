#include "data/local/tobbin_local_execution_store.h"

#include "core/app_error.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"

#include <QtCore/QJsonDocument>

namespace {

// A missing key and an explicit null both read as none, while a number or an object throws. An
// empty string still counts as a value.
std::optional<QString> optionalText(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) throw FormatError(QStringLiteral("tobbin.local.execution: \"%1\" is not text").arg(key));
    return v.toString();
}

}  // namespace

QJsonObject TobbinLocalExecutionState::toJson() const {
    QJsonObject o;
    if (cursorSessionId) o.insert(QStringLiteral("cursorSessionId"), *cursorSessionId);
    if (codexThreadId) o.insert(QStringLiteral("codexThreadId"), *codexThreadId);
    if (lastAgentProvider) o.insert(QStringLiteral("lastAgentProvider"), tobbinAgentProviderName(*lastAgentProvider));
    return o;
}

TobbinLocalExecutionState TobbinLocalExecutionState::fromJson(const QJsonObject &o) {
    TobbinLocalExecutionState s;
    s.cursorSessionId = optionalText(o, QStringLiteral("cursorSessionId"));
    s.codexThreadId = optionalText(o, QStringLiteral("codexThreadId"));
    if (const auto agent = optionalText(o, QStringLiteral("lastAgentProvider")))
        s.lastAgentProvider = tobbinAgentProviderFromName(*agent);
    return s;
}

// A null clock becomes the system clock, so readAll can ask for the time without a check.
TobbinLocalExecutionStore::TobbinLocalExecutionStore(std::shared_ptr<PreferenceStore> store,
                                                     std::shared_ptr<const Clock> clock)
    : m_store(std::move(store)), m_clock(clock ? std::move(clock) : Clock::system()) {}

namespace {

QHash<QString, TobbinLocalExecutionState> decodeAll(const QString &text) {
    QHash<QString, TobbinLocalExecutionState> out;
    // Broken text yields a null document, which is not an object either, so it ends in the same
    // error as a top-level array.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) throw FormatError(QStringLiteral("tobbin.local.execution: not a JSON object"));
    const QJsonObject all = doc.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it.value().isObject())
            throw FormatError(QStringLiteral("tobbin.local.execution: entry %1 is not an object").arg(it.key()));
        out.insert(it.key(), TobbinLocalExecutionState::fromJson(it.value().toObject()));
    }
    return out;
}

}  // namespace

QHash<QString, TobbinLocalExecutionState> TobbinLocalExecutionStore::readAll() const {
    if (!m_store) return {};
    const auto text = m_store->getString(kKey);
    try {
        // A value of another type is as unreadable as broken text.
        if (!text && m_store->containsKey(kKey)) throw FormatError(QStringLiteral("tobbin.local.execution: not text"));
        // Only an absent key gets here without text. Blank text also counts as empty, with no copy
        // set aside.
        if (!text || text->trimmed().isEmpty()) return {};
        return decodeAll(*text);
    } catch (const FormatError &) {
        keepUnreadableValueAside(*m_store, kKey, m_clock->nowUtc());
        return {};
    }
}

QCoro::Task<QHash<QString, TobbinLocalExecutionState>> TobbinLocalExecutionStore::loadAll() const {
    co_return readAll();
}

QCoro::Task<std::optional<TobbinLocalExecutionState>> TobbinLocalExecutionStore::loadFor(QString todoId) const {
    const auto all = readAll();
    const auto it = all.constFind(todoId);
    if (it == all.cend()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> TobbinLocalExecutionStore::saveFor(QString todoId, TobbinLocalExecutionState state) {
    if (!m_store) co_return;
    // Nothing suspends between this read and setString, so two saves on one thread cannot drop
    // each other's entries; a co_await in between would break that.
    auto all = readAll();
    all.insert(todoId, state);
    QJsonObject o;
    for (auto it = all.cbegin(); it != all.cend(); ++it) o.insert(it.key(), it->toJson());
    m_store->setString(kKey, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    co_await m_store->flush();
}
