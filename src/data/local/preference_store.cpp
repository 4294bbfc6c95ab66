#include "data/local/preference_store.h"

#include "core/json/json_writer.h"
#include "core/app_error.h"
#include "core/log_categories.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QUuid>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QCoro/QCoroFuture>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
enum StoredType { kText = 0, kBool = 1, kInt = 2, kReal = 3, kTextList = 4 };

struct Op {
    QString key;
    std::optional<PreferenceStore::Value> value;  // nullopt removes
};

QString encodeList(const QStringList &list) {
    QJsonArray a;
    for (const auto &s : list) a.append(s);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QStringList decodeList(const QString &text) {
    QStringList out;
    for (const auto &v : QJsonDocument::fromJson(text.toUtf8()).array()) out.append(v.toString());
    return out;
}
}  // namespace

// Relays "written up to generation N" from the writer thread to the owner's thread and wakes the
// flushes waiting for it. (Awaiting the signal itself with qCoro is unsafe: QCoro 0.8 can run a
// second queued emission on an awaiter that is already gone.) It also keeps the keys whose newest
// write did not reach the disk, so a flush cannot report a save that a restart would lose.
class WriteNotifier : public QObject {
    Q_OBJECT
public:
    std::uint64_t written = 0;

    // Resolves with whether every key is on disk once `generation` has been written.
    QFuture<bool> waitFor(std::uint64_t generation) {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> future = promise->future();
        if (written >= generation) {
            settle(*promise);
        } else {
            m_waiters.push_back({generation, std::move(promise)});
        }
        return future;
    }

    void advanceTo(std::uint64_t generation, const QStringList &stored, const QStringList &failed) {
        for (const QString &key : stored) {
            m_failing.remove(key);
            m_retryDue.remove(key);
        }
        for (const QString &key : failed) {
            m_failing.insert(key);
            m_retryDue.insert(key);
        }
        written = std::max(written, generation);
        wake([&](std::uint64_t target) { return target <= written; });
        emit advanced();
    }

    QStringList failingKeys() const { return QStringList(m_failing.cbegin(), m_failing.cend()); }
    // Failed keys not written again since their failure was reported.
    QStringList takeRetries() {
        QStringList keys(m_retryDue.cbegin(), m_retryDue.cend());
        m_retryDue.clear();
        return keys;
    }

    // The writer is gone: nothing will be written any more.
    void releaseAll() {
        wake([](std::uint64_t) { return true; });
    }

signals:
    void advanced();

private:
    void settle(QPromise<bool> &promise) const {
        promise.addResult(m_failing.isEmpty());
        promise.finish();
    }

    template <typename Pred>
    void wake(Pred due) {
        for (auto it = m_waiters.begin(); it != m_waiters.end();) {
            if (due(it->first)) {
                settle(*it->second);
                it = m_waiters.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::vector<std::pair<std::uint64_t, std::shared_ptr<QPromise<bool>>>> m_waiters;
    QSet<QString> m_failing;
    QSet<QString> m_retryDue;
};

class PreferenceStore::Writer {
public:
    explicit Writer(QString path) : m_path(std::move(path)), m_connection(QUuid::createUuid().toString()) {}

    ~Writer() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable()) m_thread.join();
        QSqlDatabase::removeDatabase(m_connection);
        notifier.releaseAll();
    }

    // Runs on the caller's thread: opens the file, creates the table and reads every row.
    void open(QHash<QString, Value> &values) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(m_path);
            if (!db.open()) throw StateError(QStringLiteral("Cannot open preferences: ") + db.lastError().text());
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            if (!q.exec(QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")))
                throw StateError(QStringLiteral("Cannot create preferences table: ") + q.lastError().text());
            if (!q.exec(QStringLiteral("SELECT key, type, value FROM prefs")))
                throw StateError(QStringLiteral("Cannot read preferences: ") + q.lastError().text());
            while (q.next()) {
                const QString key = q.value(0).toString();
                const QVariant v = q.value(2);
                switch (q.value(1).toInt()) {
                case kText: values.insert(key, v.toString()); break;
                case kBool: values.insert(key, v.toLongLong() != 0); break;
                case kInt: values.insert(key, static_cast<std::int64_t>(v.toLongLong())); break;
                case kReal: values.insert(key, v.toDouble()); break;
                case kTextList: values.insert(key, decodeList(v.toString())); break;
                default: break;  // written by a newer version: leave it alone
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
        m_thread = std::thread([this] { run(); });
    }

    void enqueue(Op op, std::uint64_t generation) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(op));
            m_queuedGeneration = generation;
        }
        m_cv.notify_one();
    }

    void waitIdle() {
        std::unique_lock lock(m_mutex);
        m_idleCv.wait(lock, [&] { return m_queue.empty() && !m_busy; });
    }

    WriteNotifier notifier;

private:
    void run() {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        if (!db.open())
            qCWarning(lcStorage).noquote() << "Preference writer cannot open" << m_path << db.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        while (true) {
            std::deque<Op> batch;
            std::uint64_t generation = 0;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty() && m_stop) break;
                batch.swap(m_queue);
                generation = m_queuedGeneration;
                m_busy = true;
            }
            QStringList stored, failed;
            writeBatch(db, batch, stored, failed);
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            m_idleCv.notify_all();
            QPointer<WriteNotifier> target(&notifier);
            QMetaObject::invokeMethod(
                &notifier,
                [target, generation, stored, failed] {
                    if (target) target->advanceTo(generation, stored, failed);
                },
                Qt::QueuedConnection);
        }
        db.close();
    }

    void writeBatch(QSqlDatabase &db, std::deque<Op> &batch, QStringList &stored, QStringList &failed) {
        // Only the newest value of each key in the batch matters.
        QHash<QString, qsizetype> last;
        for (qsizetype i = 0; i < static_cast<qsizetype>(batch.size()); ++i) last.insert(batch[i].key, i);
        db.transaction();
        QSqlQuery upsert(db);
        upsert.prepare(QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)"));
        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
        for (qsizetype i = 0; i < static_cast<qsizetype>(batch.size()); ++i) {
            const Op &op = batch[i];
            if (last.value(op.key) != i) continue;
            bool ok;
            if (!op.value) {
                del.bindValue(0, op.key);
                ok = del.exec();
            } else {
                upsert.bindValue(0, op.key);
                std::visit(
                    [&](const auto &v) {
                        using T = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<T, QString>) {
                            upsert.bindValue(1, kText);
                            upsert.bindValue(2, v);
                        } else if constexpr (std::is_same_v<T, bool>) {
                            upsert.bindValue(1, kBool);
                            upsert.bindValue(2, v ? 1 : 0);
                        } else if constexpr (std::is_same_v<T, std::int64_t>) {
                            upsert.bindValue(1, kInt);
                            upsert.bindValue(2, static_cast<qlonglong>(v));
                        } else if constexpr (std::is_same_v<T, double>) {
                            upsert.bindValue(1, kReal);
                            upsert.bindValue(2, v);
                        } else {
                            upsert.bindValue(1, kTextList);
                            upsert.bindValue(2, encodeList(v));
                        }
                    },
                    *op.value);
                ok = upsert.exec();
            }
            if (!ok) qCWarning(lcStorage).noquote() << "Preference write failed:" << op.key << db.lastError().text();
            (ok ? stored : failed).append(op.key);
        }
        if (!db.commit()) {
            qCWarning(lcStorage).noquote() << "Preference commit failed:" << db.lastError().text();
            db.rollback();
            failed += stored;
            stored.clear();
        }
    }

    QString m_path;
    QString m_connection;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_idleCv;
    std::deque<Op> m_queue;
    std::uint64_t m_queuedGeneration = 0;
    bool m_busy = false;
    bool m_stop = false;
};

PreferenceStore::~PreferenceStore() = default;  // the writer drains its queue before it stops

std::shared_ptr<PreferenceStore> PreferenceStore::inMemory() {
    return std::shared_ptr<PreferenceStore>(new PreferenceStore());
}

std::shared_ptr<PreferenceStore> PreferenceStore::openSqlite(const QString &path) {
    std::shared_ptr<PreferenceStore> store(new PreferenceStore());
    QDir().mkpath(QFileInfo(path).absolutePath());
    store->m_writer = std::make_unique<Writer>(path);
    store->m_writer->open(store->m_values);
    return store;
}

QString PreferenceStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.sqlite");
}

template <typename T>
static std::optional<T> getAs(const QHash<QString, PreferenceStore::Value> &values, const QString &key) {
    const auto it = values.constFind(key);
    if (it == values.constEnd()) return std::nullopt;
    if (const T *v = std::get_if<T>(&*it)) return *v;
    return std::nullopt;
}

std::optional<QString> PreferenceStore::getString(const QString &key) const { return getAs<QString>(m_values, key); }
std::optional<bool> PreferenceStore::getBool(const QString &key) const { return getAs<bool>(m_values, key); }
std::optional<std::int64_t> PreferenceStore::getInt(const QString &key) const {
    return getAs<std::int64_t>(m_values, key);
}
std::optional<double> PreferenceStore::getDouble(const QString &key) const { return getAs<double>(m_values, key); }
std::optional<QStringList> PreferenceStore::getStringList(const QString &key) const {
    return getAs<QStringList>(m_values, key);
}

std::optional<PreferenceStore::Value> PreferenceStore::value(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    return *it;
}

void PreferenceStore::put(const QString &key, Value value) {
    m_values.insert(key, value);
    if (!m_writer) return;
    retryFailedWrites();
    m_writer->enqueue(Op{key, std::move(value)}, ++m_issued);
}

void PreferenceStore::remove(const QString &key) {
    m_values.remove(key);
    if (!m_writer) return;
    retryFailedWrites();
    m_writer->enqueue(Op{key, std::nullopt}, ++m_issued);
}

void PreferenceStore::retryFailedWrites() {
    // A locked database is often free again by the next write: the keys it refused go along with it,
    // each with its current value.
    for (const QString &key : m_writer->notifier.takeRetries()) {
        const auto it = m_values.constFind(key);
        m_writer->enqueue(Op{key, it == m_values.cend() ? std::nullopt : std::optional<Value>(*it)}, ++m_issued);
    }
}

QCoro::Task<> PreferenceStore::flush() {
    if (!m_writer) co_return;
    const std::uint64_t target = m_issued;
    QFuture<bool> written = m_writer->notifier.waitFor(target);
    const bool onDisk = co_await written;
    if (!onDisk)
        throw StateError(QStringLiteral("Preferences could not be saved: ") +
                         m_writer->notifier.failingKeys().join(QStringLiteral(", ")));
}

void PreferenceStore::flushBlocking() {
    if (m_writer) m_writer->waitIdle();
}

#include "preference_store.moc"
