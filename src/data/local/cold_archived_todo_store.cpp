#include "data/local/cold_archived_todo_store.h"

#include <string_view>

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/log_categories.h"
#include "data/local/serial_background_queue.h"
#include "core/atomic_file.h"
#include "core/app_error.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QCoro/QCoroFuture>

namespace {

// Time keys of a stored todo and of its runs. A text there that is not a time is a format fault
// of the file (read as empty), unlike a missing or mistyped key (passed to the caller).
constexpr std::string_view kTodoTimeKeys[] = {"createdAt",
                                              "updatedAt",
                                              "firstCompletedAt",
                                              "archivedAt",
                                              "deletedAt",
                                              "plannedDate",
                                              "reminderAt",
                                              "tobbinExecutionStartedAt",
                                              "tobbinExecutionEndedAt",
                                              "tobbinQueuedAt",
                                              "tobbinInterruptRequestedAt",
                                              "tobbinSteerRequestedAt"};

// Only text can fail this test: a missing value or one of another type gives false, which makes
// load() rethrow instead of returning an empty list.
bool isUnparseableTimeText(const std::optional<JsonValue> &v) {
    return v && v->isString() && !Instant::tryParse(v->toString());
}

bool holdsUnparseableTime(const JsonObject &todo) {
    for (const auto key : kTodoTimeKeys)
        if (isUnparseableTimeText(todo.value(key))) return true;
    if (const auto runs = todo.value("tobbinExecutionRuns"); runs && runs->isArray()) {
        for (const JsonValue run : runs->toArray())
            if (run.isObject() && isUnparseableTimeText(run.toObject().value("finishedAt"))) return true;
    }
    return false;
}

// Walks an archive's text without decoding it: each top-level member but "todos" goes to
// onMember(key, value text), each element of "todos" to onTodo(element text); either returns false to
// stop. False when the text is not shaped like that. It checks only the shape; with `toEnd` it goes
// on past "todos" to the closing brace and allows nothing but blanks after it.
template <class OnMember, class OnTodo>
bool walkArchive(std::string_view text, bool toEnd, OnMember onMember, OnTodo onTodo) {
    // The one cursor of the walk, shared by the lambdas below. Each of them leaves it just past
    // what it skipped, and the slices are cut from the positions before and after.
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto skipBlanks = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t')) ++i;
    };
    const auto skipString = [&] {  // at the opening quote
        for (++i; i < n; ++i) {
            // The character after a backslash is skipped unseen, so an escaped quote does not end
            // the string: in "a\"b" the scan passes the middle quote and stops at the last one.
            if (text[i] == '\\') {
                ++i;
            } else if (text[i] == '"') {
                ++i;
                return true;
            }
        }
        return false;
    };
    const auto skipValue = [&] {
        skipBlanks();
        if (i >= n) return false;
        if (text[i] == '"') return skipString();
        // A number, true, false or null runs up to the next comma or closing bracket, so its slice
        // may end in blanks. Reaching the end of the text is a failure, because the enclosing
        // object would still be open.
        if (text[i] != '{' && text[i] != '[') {
            while (i < n && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
            return i < n;
        }
        // Nesting is counted without telling braces from square brackets: {"a":[1]} goes 1, 2, 1,
        // 0 and ends at the last brace. Strings are skipped whole, or a bracket inside a title
        // would upset the count.
        int depth = 0;
        while (i < n) {
            const char c = text[i];
            if (c == '"') {
                if (!skipString()) return false;
                continue;
            }
            ++i;
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == 0) return true;
        }
        return false;
    };

    skipBlanks();
    if (i >= n || text[i] != '{') return false;
    ++i;
    bool sawTodos = false;
    while (true) {
        skipBlanks();
        if (i < n && text[i] == ',') {
            ++i;
            skipBlanks();
        }
        if (sawTodos && i < n && text[i] == '}') {
            ++i;
            skipBlanks();
            return i == n;
        }
        if (i >= n || text[i] != '"') return false;  // also the end without a "todos" key
        const std::size_t keyStart = i + 1;
        if (!skipString()) return false;
        const std::string_view key = text.substr(keyStart, i - 1 - keyStart);
        skipBlanks();
        if (i >= n || text[i] != ':') return false;
        ++i;
        skipBlanks();
        if (key != "todos") {
            const std::size_t valueStart = i;
            if (!skipValue()) return false;
            if (!onMember(key, text.substr(valueStart, i - valueStart))) return false;
            continue;
        }
        if (i >= n || text[i] != '[') return false;
        ++i;
        while (true) {
            skipBlanks();
            if (i < n && text[i] == ',') {
                ++i;
                skipBlanks();
            }
            if (i >= n) return false;
            if (text[i] == ']') break;
            const std::size_t elementStart = i;
            if (!skipValue()) return false;
            if (!onTodo(text.substr(elementStart, i - elementStart))) return false;
        }
        ++i;
        // Without toEnd the walk is over at the end of the list, so whatever follows it is neither
        // visited nor checked.
        if (!toEnd) return true;
        sawTodos = true;
    }
}

// Counts the objects in the top-level "todos" list by scanning the text, without decoding anything;
// none when the text is not shaped like that. It does not check the JSON: the full read does.
std::optional<int> countTodoObjects(std::string_view text) {
    int count = 0;
    const bool shaped = walkArchive(
        text, false, [](std::string_view, std::string_view) { return true; },
        [&](std::string_view todo) {
            // Elements that are not objects are left out of the count, as load() leaves them out
            // of its list.
            if (todo.front() == '{') ++count;
            return true;
        });
    return shaped ? std::optional<int>(count) : std::nullopt;
}

// fromRawData() borrows the bytes instead of copying them, so the mapped text must stay in place
// for as long as the document is in use.
std::shared_ptr<JsonDocument> parseSlice(std::string_view slice) {
    return JsonDocument::parse(QByteArray::fromRawData(slice.data(), static_cast<qsizetype>(slice.size())));
}

// Each archived todo in turn, read as the full read reads it but one at a time, so that the todos
// never sit in memory together; `onTodo` returns false to stop. False when the text is anything but
// a well-formed archive whose every todo (up to a stop) reads: the full read decides then.
template <class OnTodo>
bool readEachTodo(std::string_view text, OnTodo onTodo) {
    // The callbacks return false both for a fault and for a wanted stop, and walkArchive() reports
    // the two alike. These flags tell them apart afterwards.
    bool readable = true;
    bool stopped = false;
    const bool shaped = walkArchive(
        text, true,
        [&](std::string_view, std::string_view value) {
            try {
                parseSlice(value);
            } catch (...) {
                readable = false;
            }
            return readable;
        },
        [&](std::string_view element) {
            try {
                const auto doc = parseSlice(element);
                if (doc->root().isObject() && !onTodo(Todo::fromJson(doc->root().toObject()))) stopped = true;
            } catch (...) {
                readable = false;
            }
            return readable && !stopped;
        });
    // A stop counts as success although the walk returned false, and the text after that point
    // stays unchecked.
    return stopped || (shaped && readable);
}

// The archive file mapped for reading; `read` gets its text and answers for an empty file or
// none when the file cannot be mapped.
template <class Result, class Read>
std::optional<Result> readMapped(const QString &path, Read read) {
    // No file means an empty archive and gives an empty Result. A file of zero bytes gives none
    // instead, since it holds no JSON object.
    if (!QFileInfo::exists(path)) return Result{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return std::nullopt;
    // Mapped, not read: only the pages being walked are resident.
    const uchar *bytes = file.map(0, file.size());
    if (!bytes) return std::nullopt;
    // The mapping ends when the QFile goes out of scope on return, so the result of read must not
    // point into the text.
    return read(std::string_view(reinterpret_cast<const char *>(bytes), file.size()));
}

}  // namespace

// What the jobs work on. Each job captures the shared pointer to it, so this state lives until the
// last job has let go of it, independent of the store object.
struct ColdArchivedTodoStore::Shared {
    QString baseDirectory;
    // Files found unreadable that could not be renamed aside: never overwritten. Touched only by
    // jobs on the queue's one thread.
    QSet<QString> unreadableInPlace;

    QString directory() const { return baseDirectory + QStringLiteral("/cold_archive/v1"); }

    QString pathFor(const QString &ownerId) const {
        return directory() + QLatin1Char('/') + sanitizeOwnerId(ownerId) + QStringLiteral(".json");
    }

    // The variant for callers that need the folder to exist. It throws StateError when the folder
    // cannot be made, which write() passes on and load() catches.
    QString ensurePathFor(const QString &ownerId) const {
        const QString dir = directory();
        if (!QDir().mkpath(dir)) throw StateError(QStringLiteral("Cannot create the cold-archive folder %1").arg(dir));
        return pathFor(ownerId);
    }

    // Renames an unreadable file beside itself so no later save can overwrite it.
    bool setAside(const QString &path, const QString &reason) {
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString target = path + QStringLiteral(".unreadable-") + stamp;
        // The stamp is exact to the second only, so names can collide. The second file of the same
        // second gets "-2" after the stamp, the next "-3", and so on until a name is free.
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
        if (QFile::rename(path, target)) {
            unreadableInPlace.remove(path);
            qCWarning(lcStorage).noquote() << "Cold archive file could not be read (" + reason + "); kept as" << target;
            return true;
        }
        // From here on the mapped readers give none for this path, and write() tries the rename
        // again before it writes anything.
        unreadableInPlace.insert(path);
        qCWarning(lcStorage).noquote() << "Cold archive file could not be read (" + reason +
                                              ") nor moved aside; it will not be overwritten:"
                                       << path;
        return false;
    }

    std::optional<int> count(const QString &ownerId) const {
        const QString path = pathFor(ownerId);
        if (unreadableInPlace.contains(path)) return std::nullopt;
        if (!QFileInfo::exists(path)) return 0;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        if (file.size() == 0) return std::nullopt;
        // Mapped, not read: the count costs no memory beyond the pages it touches.
        const uchar *bytes = file.map(0, file.size());
        if (!bytes) return std::nullopt;
        return countTodoObjects(std::string_view(reinterpret_cast<const char *>(bytes), file.size()));
    }

    std::optional<QSet<QString>> ids(const QString &ownerId) const {
        const QString path = pathFor(ownerId);
        if (unreadableInPlace.contains(path)) return std::nullopt;
        return readMapped<QSet<QString>>(path, [](std::string_view text) -> std::optional<QSet<QString>> {
            QSet<QString> ids;
            // The comma expression makes the callback return true whatever insert() reports, so a
            // repeated id does not stop the walk. Repeats fold into one entry, and the set can be
            // smaller than the count.
            if (!readEachTodo(text, [&](const Todo &t) { return ids.insert(t.id), true; })) return std::nullopt;
            return ids;
        });
    }
    std::optional<QList<ArchivedTodoRow>> rows(const QString &ownerId) const {
        const QString path = pathFor(ownerId);
        if (unreadableInPlace.contains(path)) return std::nullopt;
        return readMapped<QList<ArchivedTodoRow>>(
            path, [](std::string_view text) -> std::optional<QList<ArchivedTodoRow>> {
                QList<ArchivedTodoRow> rows;
                if (!readEachTodo(text, [&](const Todo &t) { return rows.append(ArchivedTodoRow::of(t)), true; }))
                    return std::nullopt;
                return rows;
            });
    }
    std::optional<Todo> find(const QString &ownerId, const QString &todoId) const {
        const QString path = pathFor(ownerId);
        if (unreadableInPlace.contains(path)) return std::nullopt;
        const auto found = readMapped<std::optional<Todo>>(path, [&](std::string_view text) {
            std::optional<Todo> hit;
            const bool read = readEachTodo(text, [&](const Todo &t) {
                if (t.id == todoId) hit = t;
                return !hit;
            });
            return read ? std::optional<std::optional<Todo>>(hit) : std::nullopt;
        });
        return found ? *found : std::nullopt;
    }
    QList<Todo> load(const QString &ownerId) {
        QString path;
        try {
            path = ensurePathFor(ownerId);
        } catch (const StateError &) {
            path = pathFor(ownerId);  // a folder that cannot be made holds no file to read
        }
        if (!QFileInfo::exists(path)) return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            setAside(path, file.errorString());
            return {};
        }
        const QByteArray bytes = file.readAll();
        // readAll() returns whatever it got before an error, so without this test a partial read
        // would be judged as if it were the whole file.
        if (file.error() != QFileDevice::NoError) {
            const QString error = file.errorString();
            // Closed before the rename, because some platforms refuse to rename an open file. The
            // error text is taken first for the same call.
            file.close();
            setAside(path, error);
            return {};
        }
        file.close();

        std::shared_ptr<JsonDocument> doc;
        try {
            doc = JsonDocument::parse(bytes);
        } catch (const FormatError &e) {
            setAside(path, e.message());
            return {};
        }
        const JsonValue root = doc->root();
        if (!root.isObject()) {
            setAside(path, QStringLiteral("not a JSON object"));
            return {};
        }
        const auto todosValue = root.toObject().value("todos");
        if (!todosValue || !todosValue->isArray()) {
            setAside(path, QStringLiteral("\"todos\" is not a list"));
            return {};
        }
        const JsonArray array = todosValue->toArray();
        QList<Todo> todos;
        todos.reserve(array.size());
        for (const JsonValue element : array) {
            if (!element.isObject()) continue;
            const JsonObject object = element.toObject();
            try {
                todos.append(Todo::fromJson(object));
            } catch (const FormatError &e) {
                setAside(path, e.message());
                if (holdsUnparseableTime(object)) return {};
                throw;
            }
        }
        return todos;
    }

    // Replaces the owner's whole file with the given list; nothing is merged with what was there.
    // A path marked unreadable must be cleared first, or the write throws StateError.
    void write(const QString &ownerId, const Instant &updatedAt, const QList<Todo> &todos) {
        const QString path = ensurePathFor(ownerId);
        if (unreadableInPlace.contains(path)) {
            // The marked file has since disappeared, so there is nothing left to protect and the
            // mark is dropped.
            if (!QFileInfo::exists(path)) {
                unreadableInPlace.remove(path);
            } else if (!setAside(path, QStringLiteral("found unreadable earlier"))) {
                throw StateError(
                    QStringLiteral("The unreadable cold-archive file %1 cannot be moved aside; not overwriting it")
                        .arg(path));
            }
        }
        const QByteArray bytes = encodeFile(ownerId, updatedAt, todos);
        writeFileAtomically(path, bytes);
    }
};

ArchivedTodoRow ArchivedTodoRow::of(const Todo &todo) {
    return {todo.id, todo.title, todo.categoryId, todo.archivedAt ? *todo.archivedAt : todo.updatedAt};
}

ColdArchivedTodoStore::ColdArchivedTodoStore() : ColdArchivedTodoStore(defaultBaseDirectory()) {}

// Trailing slashes are cut so that joined paths have single separators: "/data//" becomes "/data",
// while a lone "/" is left as it is. The clock is taken as given and must not be null, because
// save() and remove() call it.
ColdArchivedTodoStore::ColdArchivedTodoStore(QString baseDirectory, std::shared_ptr<Clock> clock)
    : m_shared(std::make_shared<Shared>()),
      m_clock(std::move(clock)),
      m_queue(std::make_unique<SerialBackgroundQueue>()) {
    while (baseDirectory.size() > 1 && baseDirectory.endsWith(QLatin1Char('/'))) baseDirectory.chop(1);
    m_shared->baseDirectory = baseDirectory;
}

ColdArchivedTodoStore::~ColdArchivedTodoStore() = default;

QString ColdArchivedTodoStore::defaultBaseDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Makes an owner id usable as a file name. A blank id becomes "guest"; otherwise each UTF-16 unit
// outside ASCII letters, digits, dot, underscore and hyphen turns into an underscore, so "a/b"
// gives "a_b" and the length stays that of the trimmed id.
QString ColdArchivedTodoStore::sanitizeOwnerId(const QString &ownerId) {
    const QString trimmed = ownerId.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("guest");
    QString out(trimmed.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u'.' || c == u'_' || c == u'-';
        out[i] = keep ? QChar(c) : QLatin1Char('_');
    }
    // Neighbours are looked up in the trimmed id, not in the output being changed. In "a..b" both
    // dots therefore see each other and the result is "a__b"; looking in the output, the second
    // dot would find an underscore on its left and survive. The single dot in "a.b" stays.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const bool dotRun =
            trimmed[i] == QLatin1Char('.') && ((i > 0 && trimmed[i - 1] == QLatin1Char('.')) ||
                                               (i + 1 < trimmed.size() && trimmed[i + 1] == QLatin1Char('.')));
        if (dotRun) out[i] = QLatin1Char('_');
    }
    if (out.endsWith(QLatin1Char('.'))) out[out.size() - 1] = QLatin1Char('_');  // "a." + ".json" has a ".."
    return out;
}

QString ColdArchivedTodoStore::directoryPath() const {
    const QString dir = m_shared->directory();
    // The folder is created as a side effect of asking for its path. A failure is ignored here,
    // unlike in ensurePathFor().
    QDir().mkpath(dir);
    return dir;
}

QString ColdArchivedTodoStore::filePathFor(const QString &ownerId) const {
    directoryPath();
    return m_shared->pathFor(ownerId);
}

QByteArray ColdArchivedTodoStore::encodeFile(const QString &ownerId, const Instant &updatedAt,
                                             const QList<Todo> &todos) {
    QByteArray out;
    // An estimate that saves regrowing the buffer; a longer text still fits, as the array grows
    // when needed.
    out.reserve(todos.size() * 1400 + 128);
    JsonWriter w(out, JsonWriter::Style::Indented);
    w.beginObject();
    w.field("version", 1);
    w.field("ownerId", ownerId);
    w.field("updatedAt", updatedAt.toUtc());
    w.key("todos");
    writeTodoList(w, todos);
    w.endObject();
    return out;
}

QCoro::Task<QList<Todo>> ColdArchivedTodoStore::load(const QString &ownerId) {
    // The job holds its own copies of the id and the shared state, so it does not depend on the
    // caller's string. The other operations follow the same pattern of submit, wait and take.
    auto job = m_queue->submit([shared = m_shared, ownerId] { return shared->load(ownerId); });
    co_await job.done;
    co_return job.take();
}

QCoro::Task<std::optional<int>> ColdArchivedTodoStore::count(const QString &ownerId) {
    auto job = m_queue->submit([shared = m_shared, ownerId] { return shared->count(ownerId); });
    co_await job.done;
    co_return job.take();
}

QCoro::Task<std::optional<QSet<QString>>> ColdArchivedTodoStore::ids(const QString &ownerId) {
    auto job = m_queue->submit([shared = m_shared, ownerId] { return shared->ids(ownerId); });
    co_await job.done;
    co_return job.take();
}

QCoro::Task<std::optional<QList<ArchivedTodoRow>>> ColdArchivedTodoStore::rows(const QString &ownerId) {
    auto job = m_queue->submit([shared = m_shared, ownerId] { return shared->rows(ownerId); });
    co_await job.done;
    co_return job.take();
}

QCoro::Task<std::optional<Todo>> ColdArchivedTodoStore::find(const QString &ownerId, const QString &todoId) {
    auto job = m_queue->submit([shared = m_shared, ownerId, todoId] { return shared->find(ownerId, todoId); });
    co_await job.done;
    co_return job.take();
}

QCoro::Task<> ColdArchivedTodoStore::save(const QString &ownerId, const QList<Todo> &todos) {
    // The time is taken at the call, not when the job gets its turn, so a wait in the queue does
    // not shift the stored "updatedAt".
    const Instant now = m_clock->nowUtc();
    auto job = m_queue->submit([shared = m_shared, ownerId, todos, now] { shared->write(ownerId, now, todos); });
    co_await job.done;
    // There is no value to fetch. The call lets a failure in write() reach whoever awaits the
    // save.
    job.take();
}

QCoro::Task<> ColdArchivedTodoStore::remove(const QString &ownerId, const QString &todoId) {
    const Instant now = m_clock->nowUtc();
    // Reading, filtering and writing form one job, so no other job of this queue can change the
    // file between the read and the write.
    auto job = m_queue->submit([shared = m_shared, ownerId, todoId, now] {
        const QList<Todo> todos = shared->load(ownerId);
        QList<Todo> kept;
        kept.reserve(todos.size());
        for (const Todo &t : todos)
            if (t.id != todoId) kept.append(t);
        if (kept.size() != todos.size()) shared->write(ownerId, now, kept);
    });
    co_await job.done;
    job.take();
}

void ColdArchivedTodoStore::waitForIdle() { m_queue->waitForIdle(); }
