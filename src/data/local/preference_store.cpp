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
#include <QtCore/QThreadPool>
#include <QtCore/QUuid>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QCoro/QCoroFuture>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace {
enum StoredType { kText = 0, kBool = 1, kInt = 2, kReal = 3, kTextList = 4 };

struct Op {
    QString key;
    std::optional<PreferenceStore::Value> value;  // nullopt removes (unless utf8Text is set)
    std::optional<QByteArray> utf8Text;           // a text handed over as UTF-8
};

sqlite3 *sqliteHandle(const QSqlDatabase &db) {
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3 *const *>(handle.constData())
               : nullptr;
}

// A row's value (a text or a blob) as its bytes, read through a blob handle straight into the
// result: a query's value would be assembled in SQLite's memory first and copied once more (for a
// todo list of 14 MB, a third of its read).
std::optional<QByteArray> readWhole(const QSqlDatabase &db, qint64 rowid) {
    sqlite3 *sqlite = sqliteHandle(db);
    sqlite3_blob *blob = nullptr;
    if (!sqlite || sqlite3_blob_open(sqlite, "main", "prefs", "value", rowid, 0, &blob) != SQLITE_OK) {
        if (blob) sqlite3_blob_close(blob);
        return std::nullopt;
    }
    std::optional<QByteArray> out(QByteArray(sqlite3_blob_bytes(blob), Qt::Uninitialized));
    if (sqlite3_blob_read(blob, out->data(), static_cast<int>(out->size()), 0) != SQLITE_OK) out.reset();
    sqlite3_blob_close(blob);
    return out;
}

// One text value straight from the file as UTF-8, on the calling thread's own connection.
std::optional<QByteArray> readTextFromFile(const QString &path, const QString &key) {
    const QString connection = QUuid::createUuid().toString();
    std::optional<QByteArray> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            // One read transaction: the row found is the row the handle reads, even if a save
            // replaces it in between.
            const bool inTransaction = db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "SELECT rowid, typeof(value) IN ('text', 'blob') FROM prefs WHERE key = ? AND type = 0"));
            q.bindValue(0, key);
            if (q.exec() && q.next()) {
                out = q.value(1).toBool() ? readWhole(db, q.value(0).toLongLong()) : std::nullopt;
                q.finish();
                // What the handle cannot read (a null, a row changed meanwhile) goes through a query.
                if (!out) {
                    q.prepare(QStringLiteral("SELECT CAST(value AS BLOB) FROM prefs WHERE key = ? AND type = 0"));
                    q.bindValue(0, key);
                    if (q.exec() && q.next()) out = q.value(0).toByteArray();
                }
            }
            if (q.lastError().isValid())
                qCWarning(lcStorage).noquote() << "Preference read failed:" << key << q.lastError().text();
            q.finish();
            if (inTransaction) db.commit();
            db.close();
        } else {
            qCWarning(lcStorage).noquote() << "Preference read cannot open" << path << db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return out;
}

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
    bool isFailing(const QString &key) const { return m_failing.contains(key); }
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

    // Runs on the caller's thread: opens the file, creates the table and reads every row but the
    // large texts, whose keys go to `onDisk`.
    void open(QHash<QString, Value> &values, QSet<QString> &onDisk) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(m_path);
            if (!db.open()) throw StateError(QStringLiteral("Cannot open preferences: ") + db.lastError().text());
            // Closed below before the writer opens its own, this is the file's last connection: its
            // close would bring the log an unclean exit left (a kill, a session's end) into the file
            // and sync it here, on the caller's (the UI) thread, before the window. The writer's does.
            if (sqlite3 *handle = sqliteHandle(db))
                sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            if (!q.exec(QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")))
                throw StateError(QStringLiteral("Cannot create preferences table: ") + q.lastError().text());
            // length() of a blob reads its size from the row header, so large texts stored as blobs
            // are skipped without reading them. Older files hold them as text, whose length() reads
            // all of it (tens of MB on a first start): texts are measured through the blob handle
            // below instead, which reads the header too.
            q.prepare(QStringLiteral(
                "SELECT key, type, rowid, "
                "CASE WHEN type = 0 AND typeof(value) = 'text' THEN NULL "
                "WHEN type = 0 AND typeof(value) = 'blob' AND length(value) > ? THEN NULL ELSE value END, "
                "CASE WHEN type = 0 AND typeof(value) = 'text' THEN 2 "
                "WHEN type = 0 AND typeof(value) = 'blob' AND length(value) > ? THEN 1 ELSE 0 END FROM prefs"));
            q.bindValue(0, static_cast<qlonglong>(kResidentTextBytes));
            q.bindValue(1, static_cast<qlonglong>(kResidentTextBytes));
            if (!q.exec()) throw StateError(QStringLiteral("Cannot read preferences: ") + q.lastError().text());
            QList<std::pair<QString, qint64>> texts;
            while (q.next()) {
                const QString key = q.value(0).toString();
                const int form = q.value(4).toInt();  // 1: a large blob, 2: a text to measure
                if (form == 1) {
                    onDisk.insert(key);
                    continue;
                }
                if (form == 2) {
                    texts.append({key, q.value(2).toLongLong()});
                    continue;
                }
                const QVariant v = q.value(3);
                switch (q.value(1).toInt()) {
                case kText: values.insert(key, v.toString()); break;
                case kBool: values.insert(key, v.toLongLong() != 0); break;
                case kInt: values.insert(key, static_cast<std::int64_t>(v.toLongLong())); break;
                case kReal: values.insert(key, v.toDouble()); break;
                case kTextList: values.insert(key, decodeList(v.toString())); break;
                default: break;  // written by a newer version: leave it alone
                }
            }
            q.finish();
            readTexts(db, texts, values, onDisk);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
        m_thread = std::thread([this] { run(); });
    }

    // Text values: small ones into `values`, large ones (over kResidentTextBytes of UTF-8) to
    // `onDisk` and, being the older form, to the blob conversion. A text that cannot be measured
    // stays on disk too: a synchronous getter reads it when asked.
    void readTexts(QSqlDatabase &db, const QList<std::pair<QString, qint64>> &texts, QHash<QString, Value> &values,
                   QSet<QString> &onDisk) {
        sqlite3 *sqlite = sqliteHandle(db);
        sqlite3_blob *blob = nullptr;
        for (const auto &[key, rowid] : texts) {
            const int opened = !sqlite ? SQLITE_MISUSE
                               : blob  ? sqlite3_blob_reopen(blob, rowid)
                                       : sqlite3_blob_open(sqlite, "main", "prefs", "value", rowid, 0, &blob);
            if (opened != SQLITE_OK) {
                if (blob) sqlite3_blob_close(std::exchange(blob, nullptr));
                onDisk.insert(key);
                continue;
            }
            const int bytes = sqlite3_blob_bytes(blob);
            if (bytes > kResidentTextBytes) {
                onDisk.insert(key);
                m_storedAsText.append(key);
                continue;
            }
            QByteArray utf8(bytes, Qt::Uninitialized);
            if (sqlite3_blob_read(blob, utf8.data(), bytes, 0) == SQLITE_OK)
                values.insert(key, QString::fromUtf8(utf8));
            else
                onDisk.insert(key);
        }
        if (blob) sqlite3_blob_close(blob);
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

    const QString &path() const { return m_path; }

    WriteNotifier notifier;

private:
    void run() {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        if (!db.open())
            qCWarning(lcStorage).noquote() << "Preference writer cannot open" << m_path << db.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        storeAsBlobs(db);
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

    // A large text stored as text is rewritten once as a blob of the same UTF-8 bytes, the form its
    // writes take. Only files written before large texts went in as blobs hold such values, until
    // the key is written again.
    void storeAsBlobs(QSqlDatabase &db) {
        QSqlQuery convert(db);
        convert.prepare(
            QStringLiteral("UPDATE prefs SET value = CAST(value AS BLOB) WHERE key = ? AND typeof(value) = 'text'"));
        for (const QString &key : std::as_const(m_storedAsText)) {
            convert.bindValue(0, key);
            if (!convert.exec())
                qCDebug(lcStorage).noquote() << "Preference kept as text:" << key << convert.lastError().text();
        }
        m_storedAsText.clear();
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
        // UTF-8 goes in as it is, stored as a blob of type text (see open()).
        QSqlQuery utf8(db);
        utf8.prepare(QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, 0, ?)"));
        for (qsizetype i = 0; i < static_cast<qsizetype>(batch.size()); ++i) {
            const Op &op = batch[i];
            if (last.value(op.key) != i) continue;
            bool ok;
            if (op.utf8Text) {
                utf8.bindValue(0, op.key);
                utf8.bindValue(1, *op.utf8Text);
                ok = utf8.exec();
            } else if (!op.value) {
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
    QStringList m_storedAsText;  // large texts open() found stored as text; the writer thread owns it once started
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
    store->m_writer->open(store->m_values, store->m_onDisk);
    PreferenceStore *raw = store.get();
    QObject::connect(&store->m_writer->notifier, &WriteNotifier::advanced, &store->m_writer->notifier,
                     [raw] { raw->dropWrittenTexts(); });
    return store;
}

QString PreferenceStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.sqlite");
}

const PreferenceStore::Value *PreferenceStore::resident(const QString &key) const {
    if (const auto it = m_values.constFind(key); it != m_values.constEnd()) return &*it;
    if (const auto it = m_pendingTexts.constFind(key); it != m_pendingTexts.constEnd()) {
        // Kept from now on: a caller of the synchronous getters reads it again and again.
        return &*m_values.insert(key, QString::fromUtf8(it->utf8));
    }
    if (m_onDisk.contains(key) && m_writer) {
        m_onDisk.remove(key);
        if (auto text = readTextFromFile(m_writer->path(), key))
            return &*m_values.insert(key, QString::fromUtf8(*text));
    }
    return nullptr;
}

template <typename T>
static std::optional<T> getAs(const PreferenceStore::Value *value) {
    if (!value) return std::nullopt;
    if (const T *v = std::get_if<T>(value)) return *v;
    return std::nullopt;
}

std::optional<QString> PreferenceStore::getString(const QString &key) const { return getAs<QString>(resident(key)); }
std::optional<bool> PreferenceStore::getBool(const QString &key) const { return getAs<bool>(resident(key)); }
std::optional<std::int64_t> PreferenceStore::getInt(const QString &key) const {
    return getAs<std::int64_t>(resident(key));
}
std::optional<double> PreferenceStore::getDouble(const QString &key) const { return getAs<double>(resident(key)); }
std::optional<QStringList> PreferenceStore::getStringList(const QString &key) const {
    return getAs<QStringList>(resident(key));
}

std::optional<PreferenceStore::Value> PreferenceStore::value(const QString &key) const {
    const Value *v = resident(key);
    if (!v) return std::nullopt;
    return *v;
}

bool PreferenceStore::containsKey(const QString &key) const {
    return m_values.contains(key) || m_pendingTexts.contains(key) || m_onDisk.contains(key);
}

QStringList PreferenceStore::keys() const {
    QSet<QString> all(m_onDisk);
    for (auto it = m_values.keyBegin(); it != m_values.keyEnd(); ++it) all.insert(*it);
    for (auto it = m_pendingTexts.keyBegin(); it != m_pendingTexts.keyEnd(); ++it) all.insert(*it);
    return QStringList(all.cbegin(), all.cend());
}

void PreferenceStore::forgetLarge(const QString &key) {
    m_pendingTexts.remove(key);
    m_onDisk.remove(key);
}

void PreferenceStore::setLargeText(const QString &key, const QByteArray &utf8) {
    m_values.remove(key);
    m_onDisk.remove(key);
    if (!m_writer) {
        m_pendingTexts.insert(key, PendingText{utf8, 0});
        return;
    }
    retryFailedWrites();
    const std::uint64_t generation = ++m_issued;
    m_pendingTexts.insert(key, PendingText{utf8, generation});
    m_writer->enqueue(Op{key, std::nullopt, utf8}, generation);
}

QCoro::Task<std::optional<QByteArray>> PreferenceStore::readLargeText(QString key) {
    if (const auto it = m_pendingTexts.constFind(key); it != m_pendingTexts.constEnd()) co_return it->utf8;
    if (const auto it = m_values.constFind(key); it != m_values.constEnd()) {
        if (const QString *text = std::get_if<QString>(&*it)) co_return text->toUtf8();
        co_return std::nullopt;
    }
    if (!m_onDisk.contains(key) || !m_writer) co_return std::nullopt;
    // Every write of this key has reached the file (else it would still be pending).
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    promise->start();
    QFuture<std::optional<QByteArray>> read = promise->future();
    QThreadPool::globalInstance()->start([promise, path = m_writer->path(), key] {
        promise->addResult(readTextFromFile(path, key));
        promise->finish();
    });
    co_return co_await read;
}

void PreferenceStore::dropWrittenTexts() {
    const std::uint64_t written = m_writer->notifier.written;
    for (auto it = m_pendingTexts.begin(); it != m_pendingTexts.end();) {
        if (it->generation <= written && !m_writer->notifier.isFailing(it.key())) {
            m_onDisk.insert(it.key());
            it = m_pendingTexts.erase(it);
        } else {
            ++it;
        }
    }
}

void PreferenceStore::put(const QString &key, Value value) {
    forgetLarge(key);
    m_values.insert(key, value);
    if (!m_writer) return;
    retryFailedWrites();
    m_writer->enqueue(Op{key, std::move(value)}, ++m_issued);
}

void PreferenceStore::remove(const QString &key) {
    m_values.remove(key);
    forgetLarge(key);
    if (!m_writer) return;
    retryFailedWrites();
    m_writer->enqueue(Op{key, std::nullopt}, ++m_issued);
}

void PreferenceStore::retryFailedWrites() {
    // A locked database is often free again by the next write: the keys it refused go along with it,
    // each with its current value.
    for (const QString &key : m_writer->notifier.takeRetries()) {
        if (auto pending = m_pendingTexts.find(key); pending != m_pendingTexts.end()) {
            pending->generation = ++m_issued;
            m_writer->enqueue(Op{key, std::nullopt, pending->utf8}, pending->generation);
            continue;
        }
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
