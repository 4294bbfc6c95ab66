#include "data/local/todo_local_store.h"

#include "core/clock.h"
#include "core/json/json_writer.h"
#include "core/log_categories.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "data/local/serial_background_queue.h"
#include "core/app_error.h"

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QCoro/QCoroFuture>

const QString TodoLocalStore::kPreferenceKey = QStringLiteral("todos.v1");
const QString TodoLocalStore::kUnreadablePrefix = unreadableValuePrefix(TodoLocalStore::kPreferenceKey);
const QString TodoLocalStore::kDescriptionKey = QStringLiteral("todos.v1.description");

namespace {

// Keeps the text the decode failed on: by the time the background decode fails, "todos.v1" may
// already hold a newer list, so the copy is of the value as it was read.
void keepAside(PreferenceStore &store, const PreferenceStore::Value &value, const QString &reason) {
    const auto key = keepValueAside(store, TodoLocalStore::kPreferenceKey, value, Clock::system()->nowUtc());
    qCWarning(lcStorage).noquote() << "Stored todo list could not be read (" + reason + "); it is kept under"
                                   << key.value_or(QString());
}

std::optional<QFuture<void>> &loadHold() {
    static std::optional<QFuture<void>> hold;
    return hold;
}

std::optional<QFuture<void>> &saveHold() {
    static std::optional<QFuture<void>> hold;
    return hold;
}

}  // namespace

// Save generations: which saves were started and which have reached the preference store.
class TodoLocalStore::Saves {
public:
    std::uint64_t issued = 0;
    std::uint64_t applied = 0;
    // The list just loaded, until the next save: the start-up saves the restored list again, and
    // that save need not write. Held no longer than that, since while it is shared the caller's
    // next change to its list copies the whole list.
    std::optional<ChunkedTodos> held;

    void markApplied(std::uint64_t generation) {
        applied = std::max(applied, generation);
        for (auto it = m_waiters.begin(); it != m_waiters.end();) {
            if (it->first <= applied) {
                it->second->finish();
                it = m_waiters.erase(it);
            } else {
                ++it;
            }
        }
    }

    QFuture<void> whenApplied(std::uint64_t generation) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> future = promise->future();
        if (applied >= generation) {
            promise->finish();
        } else {
            m_waiters.push_back({generation, std::move(promise)});
        }
        return future;
    }

private:
    std::vector<std::pair<std::uint64_t, std::shared_ptr<QPromise<void>>>> m_waiters;
};

TodoLocalStore::TodoLocalStore(std::shared_ptr<PreferenceStore> preferences)
    : m_preferences(std::move(preferences)),
      m_saves(std::make_shared<Saves>()),
      m_worker(std::make_shared<SerialBackgroundQueue>()) {}

TodoLocalStore::~TodoLocalStore() = default;

// The coroutines hold their own references: the caller may drop the store while one runs.
QCoro::Task<ChunkedTodos> TodoLocalStore::load(std::function<void(const ChunkedTodos &)> decoded, Describe describe) {
    const auto preferences = m_preferences;
    const auto saves = m_saves;
    const auto worker = m_worker;
    if (std::optional<QFuture<void>> hold = loadHold()) co_await *hold;
    if (saves->applied < saves->issued) {
        QFuture<void> pending = saves->whenApplied(saves->issued);
        co_await pending;
    }
    // Read as UTF-8 off the UI thread; the text does not stay in memory beside the decoded todos.
    auto read = preferences->readLargeText(kPreferenceKey);
    const std::optional<QByteArray> text = co_await read;
    if (!text) {
        const std::optional<PreferenceStore::Value> stored = preferences->value(kPreferenceKey);
        if (!stored) co_return ChunkedTodos{};
        keepAside(*preferences, *stored, QStringLiteral("not text"));
        throw FormatError(QStringLiteral("\"%1\" does not hold text").arg(kPreferenceKey));
    }
    const QByteArray captured = *text;
    const std::uint64_t issuedAtRead = saves->issued;
    if (preferences->containsKey(kDescriptionKey)) describe = {};
    try {
        auto job = worker->submit([captured, decoded = std::move(decoded), describe = std::move(describe)] {
            ChunkedTodos todos(decodeTodoList(captured));
            if (decoded) decoded(todos);
            return std::pair{todos, describe ? describe(todos) : QByteArray()};
        });
        co_await job.done;
        auto [todos, description] = job.take();
        if (saves->issued == issuedAtRead) {
            saves->held = todos;
            // Beside the very text it was made from: no save has replaced it since.
            if (!description.isEmpty()) preferences->setString(kDescriptionKey, QString::fromUtf8(description));
        }
        co_return todos;
    } catch (const FormatError &e) {
        keepAside(*preferences, QString::fromUtf8(captured), e.message());
        preferences->remove(kDescriptionKey);  // what the next start shows is what it can read
        throw;
    }
}

QCoro::Task<> TodoLocalStore::save(ChunkedTodos todos, Describe describe) {
    const auto preferences = m_preferences;
    const auto saves = m_saves;
    if (std::optional<QFuture<void>> hold = saveHold()) co_await *hold;
    // The very list just loaded, saved again by the start-up: 10,000 todos are 20 MB of text to
    // encode and write for nothing.
    const bool justLoaded = !todos.isEmpty() && saves->held && todos.isSharedWith(*saves->held);
    saves->held.reset();
    if (justLoaded) {
        if (saves->applied < saves->issued) {
            QFuture<void> pending = saves->whenApplied(saves->issued);
            co_await pending;
        }
        co_await preferences->flush();
        co_return;
    }
    const std::uint64_t generation = ++saves->issued;
    auto job = m_worker->submit([todos, describe = std::move(describe)] {
        QByteArray text = encodeJsonArray(todos, 3072);
        return std::pair{std::move(text), describe ? describe(todos) : QByteArray()};
    });
    co_await job.done;
    QByteArray text, description;
    try {
        std::tie(text, description) = job.take();
    } catch (...) {
        saves->markApplied(generation);  // nothing to hand over; loads must not wait for it
        throw;
    }
    if (generation > saves->applied) {
        // The writes reach the disk in order and a crash loses only the newest of them, so the
        // file never pairs a description with a list it was not made from.
        preferences->remove(kDescriptionKey);
        preferences->setLargeText(kPreferenceKey, text);
        if (!description.isEmpty()) preferences->setString(kDescriptionKey, QString::fromUtf8(description));
    }
    saves->markApplied(generation);
    co_await preferences->flush();
}

std::optional<QByteArray> TodoLocalStore::storedDescription() const {
    const std::optional<QString> text = m_preferences->getString(kDescriptionKey);
    if (!text) return std::nullopt;
    return text->toUtf8();
}

void TodoLocalStore::holdLoadsForTesting(std::optional<QFuture<void>> until) { loadHold() = std::move(until); }
void TodoLocalStore::holdSavesForTesting(std::optional<QFuture<void>> until) { saveHold() = std::move(until); }
