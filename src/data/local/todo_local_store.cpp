#include "data/local/todo_local_store.h"

#include "data/local/preference_store.h"
#include "data/local/serial_background_queue.h"
#include <QCoro/QCoroFuture>
#include "domain/errors/app_error.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>

const QString TodoLocalStore::kPreferenceKey = QStringLiteral("todos.v1");
const QString TodoLocalStore::kUnreadablePrefix = QStringLiteral("todos.v1.unreadable.");

namespace {

std::optional<PreferenceStore::Value> valueOf(const PreferenceStore &store, const QString &key) {
    if (auto v = store.getString(key)) return *v;
    if (auto v = store.getBool(key)) return *v;
    if (auto v = store.getInt(key)) return *v;
    if (auto v = store.getDouble(key)) return *v;
    if (auto v = store.getStringList(key)) return *v;
    return std::nullopt;
}

// Copies an unreadable value to a key of its own, keeping its type, unless an earlier copy already
// holds the same value (a restart before the next save reads the same text again).
void keepAside(PreferenceStore &store, const PreferenceStore::Value &value, const QString &reason) {
    QString existingCopy;
    for (const QString &key : store.keys()) {
        if (key.startsWith(TodoLocalStore::kUnreadablePrefix) && valueOf(store, key) == value) {
            existingCopy = key;
            break;
        }
    }
    QString key = existingCopy;
    if (key.isEmpty()) {
        const QString stem = TodoLocalStore::kUnreadablePrefix + QString::number(QDateTime::currentMSecsSinceEpoch());
        key = stem;
        for (int n = 2; store.containsKey(key); ++n) key = stem + QLatin1Char('-') + QString::number(n);
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>) store.setString(key, v);
                else if constexpr (std::is_same_v<T, bool>) store.setBool(key, v);
                else if constexpr (std::is_same_v<T, std::int64_t>) store.setInt(key, v);
                else if constexpr (std::is_same_v<T, double>) store.setDouble(key, v);
                else store.setStringList(key, v);
            },
            value);
    }
    qDebug().noquote() << "Stored todo list could not be read (" + reason + "); it is kept under" << key;
}

}  // namespace

TodoLocalStore::TodoLocalStore(std::shared_ptr<PreferenceStore> preferences)
    : m_preferences(std::move(preferences)), m_decoder(std::make_shared<SerialBackgroundQueue>()) {}

QCoro::Task<QList<Todo>> TodoLocalStore::load() {
    const std::optional<PreferenceStore::Value> stored = valueOf(*m_preferences, kPreferenceKey);
    if (!stored) co_return QList<Todo>{};
    const QString *text = std::get_if<QString>(&*stored);
    if (!text) {
        keepAside(*m_preferences, *stored, QStringLiteral("not text"));
        throw FormatError(QStringLiteral("\"%1\" does not hold text").arg(kPreferenceKey));
    }
    const QByteArray utf8 = text->toUtf8();
    // Held locally: the caller may drop the store while the decoding runs.
    const auto preferences = m_preferences;
    const auto decoder = m_decoder;
    try {
        auto job = decoder->submit([utf8] { return decodeTodoList(utf8); });
        co_await job.done;
        co_return job.take();
    } catch (const FormatError &e) {
        keepAside(*preferences, *stored, e.message());
        throw;
    }
}

QCoro::Task<> TodoLocalStore::save(const QList<Todo> &todos) {
    m_preferences->setString(kPreferenceKey, QString::fromUtf8(encodeTodoList(todos)));
    co_await m_preferences->flush();
}
