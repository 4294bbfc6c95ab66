#include "data/local/preference_store.h"

#include "core/json/json_writer.h"
#include "core/app_error.h"
#include "core/log_categories.h"
#include "data/local/damaged_preference_file.h"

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
#include <atomic>
#include <cerrno>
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

// SQLite found the file damaged: the store moves it aside and starts over (see the header).
class DamagedFileError : public StateError {
public:
    using StateError::StateError;
};

int nativeCode(const QSqlError &error) { return error.nativeErrorCode().toInt(); }

// Throws the failure `what` ran into: DamagedFileError when SQLite says the file is damaged.
[[noreturn]] void throwReadFailure(const QString &what, const QSqlError &error) {
    const QString message = what + error.text();
    if (isDamagedFileCode(nativeCode(error))) throw DamagedFileError(message);
    throw StateError(message);
}

// Why a write was refused, from SQLite's code and, under an I/O error, the system's.
struct WriteRefusal {
    bool damaged = false;
    PreferenceSaveFailure failure = PreferenceSaveFailure::diskError;
};

WriteRefusal refusalOf(int code, int systemError) {
    if (isDamagedFileCode(code)) return {true};
    switch (systemError) {
    case ENOSPC:
    case EFBIG:  // a size limit on files: the same to the user
#ifdef EDQUOT
    case EDQUOT:
#endif
        return {false, PreferenceSaveFailure::noSpace};
    case EACCES:
    case EPERM:
    case EROFS: return {false, PreferenceSaveFailure::notWritable};
    default: break;
    }
    switch (code & 0xff) {
    case SQLITE_FULL: return {false, PreferenceSaveFailure::noSpace};
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH: return {false, PreferenceSaveFailure::notWritable};
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {false, PreferenceSaveFailure::inUse};
    default: return {false, PreferenceSaveFailure::diskError};
    }
}

sqlite3 *sqliteHandle(const QSqlDatabase &db) {
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3 *const *>(handle.constData())
               : nullptr;
}

// A row's value (a text or a blob) as its bytes, read through a blob handle straight into the
// result: a query's value would be assembled in SQLite's memory first and copied once more (for a
// todo list of 14 MB, a third of its read).
// Answers SQLite's code (SQLITE_OK once `out` holds the bytes).
int readWhole(const QSqlDatabase &db, qint64 rowid, std::optional<QByteArray> &out) {
    sqlite3 *sqlite = sqliteHandle(db);
    if (!sqlite) return SQLITE_MISUSE;
    sqlite3_blob *blob = nullptr;
    int code = sqlite3_blob_open(sqlite, "main", "prefs", "value", rowid, 0, &blob);
    if (code == SQLITE_OK) {
        out.emplace(sqlite3_blob_bytes(blob), Qt::Uninitialized);
        code = sqlite3_blob_read(blob, out->data(), static_cast<int>(out->size()), 0);
        if (code != SQLITE_OK) out.reset();
    }
    if (blob) sqlite3_blob_close(blob);
    return code;
}

// A text read straight from the file: none when the key holds none, or when the read failed (and
// then whether it failed on a damaged file).
struct FileText {
    std::optional<QByteArray> utf8;
    bool damaged = false;
    // The key's row was not found: for a key the file is known to hold, its index is damaged.
    bool missing = false;
};

// One text value straight from the file as UTF-8, on the calling thread's own connection.
FileText readTextFromFile(const QString &path, const QString &key) {
    const QString connection = QUuid::createUuid().toString();
    std::optional<QByteArray> out;
    bool damaged = false;
    bool found = false;
    bool failed = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            // Only the writer brings the log into the file: a reader that happens to close the
            // file's last connection (before the writer has opened its own) would do it here, and
            // into a damaged file too.
            if (sqlite3 *handle = sqliteHandle(db))
                sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            // One read transaction: the row found is the row the handle reads, even if a save
            // replaces it in between.
            const bool inTransaction = db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "SELECT rowid, typeof(value) IN ('text', 'blob') FROM prefs WHERE key = ? AND type = 0"));
            q.bindValue(0, key);
            if (q.exec() && q.next()) {
                found = true;
                if (q.value(1).toBool()) damaged = isDamagedFileCode(readWhole(db, q.value(0).toLongLong(), out));
                q.finish();
                // What the handle cannot read (a null, a row changed meanwhile) goes through a query.
                if (!out && !damaged) {
                    q.prepare(QStringLiteral("SELECT CAST(value AS BLOB) FROM prefs WHERE key = ? AND type = 0"));
                    q.bindValue(0, key);
                    if (q.exec() && q.next()) out = q.value(0).toByteArray();
                }
            }
            if (q.lastError().isValid()) {
                failed = true;
                damaged = damaged || isDamagedFileCode(nativeCode(q.lastError()));
                qCWarning(lcStorage).noquote() << "Preference read failed:" << key << q.lastError().text();
            }
            if (damaged) qCWarning(lcStorage).noquote() << "Preference file is damaged: reading" << key << "failed";
            q.finish();
            if (inTransaction) db.commit();
            db.close();
        } else {
            failed = true;
            qCWarning(lcStorage).noquote() << "Preference read cannot open" << path << db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return {damaged ? std::nullopt : std::move(out), damaged, !found && !failed};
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

// What a writer reports of one batch.
struct BatchReport {
    int epoch = 0;
    std::uint64_t generation = 0;
    QStringList stored, failed;
    std::optional<WriteRefusal> refusal;  // why the first failed write failed
};

}  // namespace

// Relays "written up to generation N" from the writer thread to the owner's thread and wakes the
// flushes waiting for it. (Awaiting the signal itself with qCoro is unsafe: QCoro 0.8 can run a
// second queued emission on an awaiter that is already gone.) It also keeps the keys whose newest
// write did not reach the disk, so a flush cannot report a save that a restart would lose, and why.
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

    void take(const BatchReport &report) {
        // A writer of a file the store has left behind (a damaged one): what it did counts no more.
        if (report.epoch != m_epoch) return;
        for (const QString &key : report.stored) {
            m_failing.remove(key);
            m_retryDue.remove(key);
        }
        for (const QString &key : report.failed) {
            m_failing.insert(key);
            m_retryDue.insert(key);
        }
        if (report.refusal && report.refusal->damaged) {
            // The flushes wait for the new file the store starts over in, not for this refusal.
            m_damaged = true;
            emit advanced();
            return;
        }
        if (report.refusal) m_failure = report.refusal->failure;
        written = std::max(written, report.generation);
        wake([&](std::uint64_t target) { return target <= written; });
        emit advanced();
    }

    // A new file is to take every value the store holds: nothing is failing in it yet.
    void startFile(int epoch) {
        m_epoch = epoch;
        m_failing.clear();
        m_retryDue.clear();
        m_failure.reset();
        m_damaged = false;
    }

    QStringList failingKeys() const { return QStringList(m_failing.cbegin(), m_failing.cend()); }
    bool isFailing(const QString &key) const { return m_failing.contains(key); }
    std::optional<PreferenceSaveFailure> failure() const {
        if (m_failing.isEmpty()) return std::nullopt;
        return m_failure.value_or(PreferenceSaveFailure::diskError);
    }
    // A write found the file damaged.
    bool damaged() const { return m_damaged; }
    // Failed keys not written again since their failure was reported.
    QStringList takeRetries() {
        QStringList keys(m_retryDue.cbegin(), m_retryDue.cend());
        m_retryDue.clear();
        return keys;
    }

    // No writer is left: nothing will be written any more.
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
    std::optional<PreferenceSaveFailure> m_failure;
    bool m_damaged = false;
    int m_epoch = 0;
};

class PreferenceStore::Writer {
public:
    Writer(QString path, WriteNotifier *notifier, int epoch)
        : m_path(std::move(path)), m_connection(QUuid::createUuid().toString()), m_notifier(notifier), m_epoch(epoch) {}

    ~Writer() {
        stop(false);
        QSqlDatabase::removeDatabase(m_connection);
    }

    // Stops without writing what is still queued: the file is damaged and is to be kept as it is.
    void abandon() {
        m_abandoned = true;
        stop(true);
    }

    // Runs on the caller's thread: opens the file, creates the table and reads every row but the
    // large texts, whose keys go to `onDisk`. Throws StateError, DamagedFileError for a damaged
    // file; nothing is written to a file that already holds the table before it is read.
    void open(QHash<QString, Value> &values, QSet<QString> &onDisk) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(m_path);
            if (!db.open()) throwReadFailure(QStringLiteral("Cannot open preferences: "), db.lastError());
            // Closed below before the writer opens its own, this is the file's last connection: its
            // close would bring the log an unclean exit left (a kill, a session's end) into the file
            // and sync it here, on the caller's (the UI) thread, before the window. The writer's does.
            // Nor may a damaged file take its log in: it is kept as it was found.
            if (sqlite3 *handle = sqliteHandle(db))
                sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'")))
                throwReadFailure(QStringLiteral("Cannot read preferences: "), q.lastError());
            const bool exists = q.next();
            if (q.lastError().isValid()) throwReadFailure(QStringLiteral("Cannot read preferences: "), q.lastError());
            q.finish();
            if (!exists) {
                q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
                if (!q.exec(QStringLiteral(
                        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")))
                    throwReadFailure(QStringLiteral("Cannot create preferences table: "), q.lastError());
            } else {
                readRows(db, values, onDisk);
                q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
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

private:
    void stop(bool dropQueued) {
        {
            std::lock_guard lock(m_mutex);
            if (dropQueued) m_queue.clear();
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    void readRows(QSqlDatabase &db, QHash<QString, Value> &values, QSet<QString> &onDisk) {
        QSqlQuery q(db);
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
        if (!q.exec()) throwReadFailure(QStringLiteral("Cannot read preferences: "), q.lastError());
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
        // A row that does not read ends the rows early: the rest would look deleted.
        if (q.lastError().isValid()) throwReadFailure(QStringLiteral("Cannot read preferences: "), q.lastError());
        q.finish();
        readTexts(db, texts, values, onDisk);
    }

    // Text values: small ones into `values`, large ones (over kResidentTextBytes of UTF-8) to
    // `onDisk` and, being the older form, to the blob conversion. A text that cannot be measured
    // stays on disk too: a synchronous getter reads it when asked.
    void readTexts(QSqlDatabase &db, const QList<std::pair<QString, qint64>> &texts, QHash<QString, Value> &values,
                   QSet<QString> &onDisk) {
        sqlite3 *sqlite = sqliteHandle(db);
        sqlite3_blob *blob = nullptr;
        const auto damaged = [&](int code, const QString &key) {
            if (!isDamagedFileCode(code)) return;
            if (blob) sqlite3_blob_close(blob);
            throw DamagedFileError(QStringLiteral("Cannot read preference ") + key);
        };
        for (const auto &[key, rowid] : texts) {
            const int opened = !sqlite ? SQLITE_MISUSE
                               : blob  ? sqlite3_blob_reopen(blob, rowid)
                                       : sqlite3_blob_open(sqlite, "main", "prefs", "value", rowid, 0, &blob);
            if (opened != SQLITE_OK) {
                damaged(opened, key);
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
            const int read = sqlite3_blob_read(blob, utf8.data(), bytes, 0);
            damaged(read, key);
            if (read == SQLITE_OK)
                values.insert(key, QString::fromUtf8(utf8));
            else
                onDisk.insert(key);
        }
        if (blob) sqlite3_blob_close(blob);
    }

    void run() {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        if (!db.open())
            qCWarning(lcStorage).noquote() << "Preference writer cannot open" << m_path << db.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        storeAsBlobs(db);
        while (true) {
            std::deque<Op> batch;
            BatchReport report{m_epoch};
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty() && m_stop) break;
                batch.swap(m_queue);
                report.generation = m_queuedGeneration;
                m_busy = true;
            }
            writeBatch(db, batch, report);
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            m_idleCv.notify_all();
            QMetaObject::invokeMethod(
                m_notifier,
                [target = m_notifier, report = std::move(report)] {
                    if (target) target->take(report);
                },
                Qt::QueuedConnection);
        }
        // The last connection's close brings the log into the file: not into a damaged one.
        if (sqlite3 *handle = sqliteHandle(db); handle && m_abandoned)
            sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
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

    void writeBatch(QSqlDatabase &db, std::deque<Op> &batch, BatchReport &report) {
        QStringList &stored = report.stored;
        QStringList &failed = report.failed;
        // Only the newest value of each key in the batch matters.
        QHash<QString, qsizetype> last;
        for (qsizetype i = 0; i < static_cast<qsizetype>(batch.size()); ++i) last.insert(batch[i].key, i);
        // Once a write found the file damaged, nothing more is written to it.
        const auto refuseAll = [&] {
            for (auto it = last.keyBegin(); it != last.keyEnd(); ++it) failed.append(*it);
            stored.clear();
            report.refusal = WriteRefusal{true};
        };
        if (m_damaged) return refuseAll();
        // Why the write just refused was refused, taken before anything else talks to SQLite.
        const auto noteRefusal = [&] {
            sqlite3 *handle = sqliteHandle(db);
            const WriteRefusal refusal =
                handle ? refusalOf(sqlite3_extended_errcode(handle), sqlite3_system_errno(handle)) : WriteRefusal{};
            if (!report.refusal) report.refusal = refusal;
            m_damaged = m_damaged || refusal.damaged;
        };
        db.transaction();
        QSqlQuery upsert(db);
        upsert.prepare(QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)"));
        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
        // UTF-8 goes in as it is, stored as a blob of type text (see open()).
        QSqlQuery utf8(db);
        utf8.prepare(QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, 0, ?)"));
        for (qsizetype i = 0; i < static_cast<qsizetype>(batch.size()) && !m_damaged; ++i) {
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
            if (!ok) {
                noteRefusal();
                qCWarning(lcStorage).noquote() << "Preference write failed:" << op.key << db.lastError().text();
            }
            (ok ? stored : failed).append(op.key);
        }
        if (m_damaged) {
            db.rollback();
            return refuseAll();
        }
        if (!db.commit()) {
            noteRefusal();
            qCWarning(lcStorage).noquote() << "Preference commit failed:" << db.lastError().text();
            db.rollback();
            if (m_damaged) return refuseAll();
            failed += stored;
            stored.clear();
        }
    }

    QString m_path;
    QString m_connection;
    QPointer<WriteNotifier> m_notifier;
    int m_epoch = 0;
    QStringList m_storedAsText;  // large texts open() found stored as text; the writer thread owns it once started
    bool m_damaged = false;      // the writer thread's
    std::atomic<bool> m_abandoned = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_idleCv;
    std::deque<Op> m_queue;
    std::uint64_t m_queuedGeneration = 0;
    bool m_busy = false;
    bool m_stop = false;
};

namespace {
constexpr int kFirstRetryMs = 1000;
constexpr int kLongestRetryMs = 60 * 1000;
constexpr int kMostNewFiles = 3;

QByteArray readWholeFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

PreferenceStore::PreferenceStore()
    : m_notifier(std::make_unique<WriteNotifier>()), m_events(std::make_unique<PreferenceFileEvents>()) {
    m_retryTimer.setSingleShot(true);
    QObject::connect(&m_retryTimer, &QTimer::timeout, &m_retryTimer, [this] { retryFailedWritesNow(); });
    QObject::connect(m_notifier.get(), &WriteNotifier::advanced, m_notifier.get(), [this] { afterWrites(); });
}

PreferenceStore::~PreferenceStore() {
    m_writer.reset();  // it drains its queue before it stops
    m_notifier->releaseAll();
}

std::shared_ptr<PreferenceStore> PreferenceStore::inMemory() {
    return std::shared_ptr<PreferenceStore>(new PreferenceStore());
}

std::shared_ptr<PreferenceStore> PreferenceStore::openSqlite(const QString &path) {
    std::shared_ptr<PreferenceStore> store(new PreferenceStore());
    QDir().mkpath(QFileInfo(path).absolutePath());
    store->m_path = path;
    try {
        store->startWriter();
    } catch (const DamagedFileError &e) {
        qCWarning(lcStorage).noquote() << "Preference file is damaged:" << e.message();
        store->m_values.clear();
        store->m_onDisk.clear();
        store->startOverFromDamagedFile(true);
    }
    return store;
}

void PreferenceStore::startWriter() {
    auto writer = std::make_unique<Writer>(m_path, m_notifier.get(), m_epoch);
    writer->open(m_values, m_onDisk);
    m_writer = std::move(writer);
}

void PreferenceStore::recoverFromDamage() {
    if (!m_writer) return;
    // Nothing more reaches the damaged file.
    m_writer->abandon();
    m_writer.reset();
    startOverFromDamagedFile(false);
}

void PreferenceStore::startOverFromDamagedFile(bool everything) {
    const QList<SalvagedPreferenceRow> rows =
        salvagePreferenceRows(readWholeFile(m_path), readWholeFile(m_path + QStringLiteral("-wal")));
    const std::optional<QString> aside = setDamagedFileAside(m_path);
    for (const SalvagedPreferenceRow &row : rows)
        if (everything || m_onDisk.contains(row.key)) takeSalvagedRow(row);
    m_onDisk.clear();  // what did not read is gone
    m_recovery = PreferenceRecovery{aside.value_or(m_path), int(m_values.size() + m_pendingTexts.size()), !aside};
    m_notifier->startFile(++m_epoch);
    m_retryTimer.stop();
    m_retryDelayMs = 0;
    // A new file found damaged again and again is a disk that does not keep what it is given.
    if (aside && m_epoch <= kMostNewFiles) {
        try {
            startWriter();
        } catch (const StateError &e) {
            qCWarning(lcStorage).noquote() << "No new preference file could be made:" << e.message();
        }
    }
    if (m_writer) {
        // The new file takes everything the store holds.
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            m_writer->enqueue(Op{it.key(), *it}, ++m_issued);
        for (auto it = m_pendingTexts.begin(); it != m_pendingTexts.end(); ++it) {
            it->generation = ++m_issued;
            m_writer->enqueue(Op{it.key(), std::nullopt, it->utf8}, it->generation);
        }
    } else {
        m_recovery->inMemoryOnly = true;
        m_notifier->releaseAll();
    }
    qCWarning(lcStorage).noquote() << "Preferences started over from a damaged file with" << m_recovery->valuesKept
                                   << "values; the file is kept as" << m_recovery->damagedCopy;
    if (m_reportedFailure) {
        m_reportedFailure.reset();
        emit m_events->savingChanged();
    }
    emit m_events->recovered();
}

void PreferenceStore::takeSalvagedRow(const SalvagedPreferenceRow &row) {
    const auto *bytes = std::get_if<QByteArray>(&row.value);
    const auto *integer = std::get_if<std::int64_t>(&row.value);
    const auto *real = std::get_if<double>(&row.value);
    switch (row.type) {
    case kText:
        if (!bytes) return;
        if (bytes->size() > kResidentTextBytes)
            m_pendingTexts.insert(row.key, PendingText{*bytes, 0});
        else
            m_values.insert(row.key, QString::fromUtf8(*bytes));
        return;
    case kBool:
        if (!integer) return;
        m_values.insert(row.key, *integer != 0);
        return;
    case kInt:
        if (!integer) return;
        m_values.insert(row.key, *integer);
        return;
    case kReal:
        if (!real && !integer) return;
        m_values.insert(row.key, real ? *real : double(*integer));
        return;
    case kTextList:
        if (!bytes) return;
        m_values.insert(row.key, decodeList(QString::fromUtf8(*bytes)));
        return;
    default: return;  // a type of a newer version
    }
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
        FileText read = readTextFromFile(m_path, key);
        // Every write of the key is on disk (else it would still be in memory): a row not found
        // is a damaged index.
        if (read.damaged || read.missing) {
            // A read is no change to the store's values, but its file is to be left: the store
            // starts over, holding what could be read of this value too (the file alone had it).
            const_cast<PreferenceStore *>(this)->recoverFromDamage();
            return resident(key);
        }
        m_onDisk.remove(key);
        if (read.utf8) return &*m_values.insert(key, QString::fromUtf8(*read.utf8));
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

bool PreferenceStore::heldText(const QString &key, std::optional<QByteArray> &text) const {
    if (const auto it = m_pendingTexts.constFind(key); it != m_pendingTexts.constEnd()) {
        text = it->utf8;
        return true;
    }
    if (const auto it = m_values.constFind(key); it != m_values.constEnd()) {
        if (const QString *value = std::get_if<QString>(&*it)) text = value->toUtf8();
        return true;
    }
    return false;
}

QCoro::Task<std::optional<QByteArray>> PreferenceStore::readLargeText(QString key) {
    std::optional<QByteArray> held;
    if (heldText(key, held)) co_return held;
    if (!m_onDisk.contains(key) || !m_writer) co_return std::nullopt;
    // Every write of this key has reached the file (else it would still be pending).
    auto promise = std::make_shared<QPromise<FileText>>();
    promise->start();
    QFuture<FileText> read = promise->future();
    QThreadPool::globalInstance()->start([promise, path = m_path, key] {
        promise->addResult(readTextFromFile(path, key));
        promise->finish();
    });
    const QPointer<WriteNotifier> alive(m_notifier.get());
    const int epoch = m_epoch;
    const std::uint64_t issued = m_issued;
    FileText text = co_await read;
    if (!text.damaged && !text.missing) co_return std::move(text.utf8);
    // A row not found is a damaged index, unless a write (a removal) came in between.
    if (!alive || (!text.damaged && m_issued != issued)) co_return std::nullopt;
    // The store starts over from what could be read (unless it did so already meanwhile), this
    // value included when it reads.
    if (m_epoch == epoch) recoverFromDamage();
    heldText(key, held);
    co_return held;
}

void PreferenceStore::afterWrites() {
    if (m_writer) dropWrittenTexts();
    if (m_notifier->damaged()) {
        // Not within the writer's report: the store's writer goes.
        QMetaObject::invokeMethod(
            m_notifier.get(),
            [this] {
                if (m_notifier->damaged()) recoverFromDamage();
            },
            Qt::QueuedConnection);
        return;
    }
    const std::optional<PreferenceSaveFailure> failure = m_notifier->failure();
    if (!failure) {
        m_retryTimer.stop();
        m_retryDelayMs = 0;
    } else if (!m_retryTimer.isActive()) {
        // Until space is back (or the lock gone) the refused values are written again, less often
        // the longer it takes.
        m_retryDelayMs = m_retryDelayMs ? std::min(m_retryDelayMs * 2, kLongestRetryMs) : kFirstRetryMs;
        m_retryTimer.start(m_retryDelayMs);
    }
    if (failure != m_reportedFailure) {
        m_reportedFailure = failure;
        emit m_events->savingChanged();
    }
}

void PreferenceStore::dropWrittenTexts() {
    const std::uint64_t written = m_notifier->written;
    for (auto it = m_pendingTexts.begin(); it != m_pendingTexts.end();) {
        if (it->generation <= written && !m_notifier->isFailing(it.key())) {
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
    for (const QString &key : m_notifier->takeRetries()) {
        if (auto pending = m_pendingTexts.find(key); pending != m_pendingTexts.end()) {
            pending->generation = ++m_issued;
            m_writer->enqueue(Op{key, std::nullopt, pending->utf8}, pending->generation);
            continue;
        }
        const auto it = m_values.constFind(key);
        m_writer->enqueue(Op{key, it == m_values.cend() ? std::nullopt : std::optional<Value>(*it)}, ++m_issued);
    }
}

void PreferenceStore::retryFailedWritesNow() {
    if (m_writer) retryFailedWrites();
}

std::optional<PreferenceSaveFailure> PreferenceStore::saveFailure() const { return m_notifier->failure(); }

QCoro::Task<> PreferenceStore::flush() {
    if (!m_writer) co_return;
    const std::uint64_t target = m_issued;
    QFuture<bool> written = m_notifier->waitFor(target);
    const bool onDisk = co_await written;
    if (!onDisk)
        throw StateError(QStringLiteral("Preferences could not be saved: ") +
                         m_notifier->failingKeys().join(QStringLiteral(", ")));
}

void PreferenceStore::flushBlocking() {
    if (!m_writer) return;
    m_writer->waitIdle();
    // The writer's reports are still on their way to this thread: taken now, what was refused is
    // tried once more before the end.
    QCoreApplication::sendPostedEvents(m_notifier.get(), QEvent::MetaCall);
    if (!m_writer || m_notifier->failingKeys().isEmpty()) return;
    retryFailedWrites();
    m_writer->waitIdle();
}

#include "preference_store.moc"
