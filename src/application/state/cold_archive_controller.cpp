#include "application/state/cold_archive_controller.h"

#include "application/state/moved_signal.h"

#include "core/app_error.h"
#include "core/log_categories.h"
#include "data/local/cold_archived_todo_store.h"

#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QCoro/QCoroFuture>
#include <algorithm>
#include <vector>

// One operation's place in the chain: it waits for the previous operation and releases the next
// when it ends, however it ends.
class ColdArchiveController::Turn {
public:
    explicit Turn(QFuture<void> &tail) : m_previous(tail) {
        m_promise.start();
        tail = m_promise.future();
    }
    ~Turn() { m_promise.finish(); }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    QFuture<void> previous() const { return m_previous; }

private:
    QFuture<void> m_previous;
    QPromise<void> m_promise;
};

ColdArchiveController::ColdArchiveController(std::unique_ptr<ColdArchivedTodoStore> store, QObject *parent)
    : QObject(parent),
      m_store(store ? std::move(store) : std::make_unique<ColdArchivedTodoStore>()),
      m_tail(QtFuture::makeReadyFuture()) {
    m_told = {archivedCount(), isFull(), isLoading()};
    connect(this, &ColdArchiveController::changed, this, &ColdArchiveController::signalMovedProperties);
}

ColdArchiveController::~ColdArchiveController() = default;

QList<ArchivedTodoRow> ColdArchiveController::archivedRows() const {
    if (!m_loaded) return m_rows;
    QList<ArchivedTodoRow> rows;
    rows.reserve(m_todos.size());
    for (const Todo &t : m_todos) rows.append(ArchivedTodoRow::of(t));
    return rows;
}

QSet<QString> ColdArchiveController::archivedIds() const {
    QSet<QString> ids;
    ids.reserve(m_todos.size());
    for (const Todo &t : m_todos) ids.insert(t.id);
    return ids;
}

void ColdArchiveController::signalMovedProperties() {
    signalIfMoved(this, m_told.archivedCount, archivedCount(), &ColdArchiveController::archivedCountChanged);
    signalIfMoved(this, m_told.full, isFull(), &ColdArchiveController::fullChanged);
    signalIfMoved(this, m_told.loading, isLoading(), &ColdArchiveController::loadingChanged);
}

void ColdArchiveController::sortByArchiveTime(QList<Todo> &todos) {
    // Sorts keys, not records: moving 20000 whole todos around costs far more than one copy each.
    struct Key {
        std::int64_t time;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(todos.size());
    bool sorted = true;
    for (qsizetype i = 0; i < todos.size(); ++i) {
        const Todo &t = todos.at(i);
        keys.push_back(Key{(t.archivedAt ? *t.archivedAt : t.updatedAt).microsSinceEpoch(), i});
        if (i > 0 && keys[i].time > keys[i - 1].time) sorted = false;
    }
    if (sorted) return;
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return a.time > b.time; });
    QList<Todo> out;
    out.reserve(todos.size());
    for (const Key &k : keys) out.append(std::move(todos[k.index]));
    todos = std::move(out);
}

QCoro::Task<> ColdArchiveController::switchOwner(QString ownerId) {
    // The controller can go (a root torn down) while this waits its turn or the count.
    const QPointer<ColdArchiveController> self(this);
    Turn turn(m_tail);
    QFuture<void> previous = turn.previous();
    co_await previous;
    if (!self) co_return;

    QString owner = ownerId.trimmed();
    if (owner.isEmpty()) owner = kGuestOwner;
    if (m_ownerId == owner && !m_loading) co_return;
    if (m_ownerId != owner) {  // never show one owner's archive under another
        m_todos.clear();
        m_loaded = false;
        m_rows.clear();
        m_rowsLoaded = false;
        m_count = 0;
    }
    m_ownerId = owner;
    m_loading = true;
    emit changed();

    std::optional<int> counted;
    try {
        auto count = m_store->count(owner);
        counted = co_await count;
    } catch (...) {
        if (!self) co_return;
        unbind();
        throw;
    }
    if (!self) co_return;
    m_loading = false;
    if (counted) {
        m_count = *counted;
        emit changed();
        co_return;
    }
    // A file the count cannot make out: the full read decides (and sets it aside when it must).
    co_await ensureLoaded(true);
}

QCoro::Task<> ColdArchiveController::ensureLoaded(bool notify) {
    if (m_loaded || !m_ownerId) co_return;
    const QPointer<ColdArchiveController> self(this);
    const QString owner = *m_ownerId;
    if (notify) {
        m_loading = true;
        emit changed();
    }
    QList<Todo> loaded;
    try {
        auto load = m_store->load(owner);
        loaded = co_await load;
    } catch (...) {
        if (!self) co_return;
        // Unbound, so nothing can be written into this owner's file from a list that is not its own;
        // the next switch reads it again.
        unbind();
        throw;
    }
    if (!self) co_return;
    sortByArchiveTime(loaded);
    m_todos = std::move(loaded);
    m_loaded = true;
    m_rows.clear();  // the todos answer for them now
    m_rowsLoaded = false;
    m_loading = false;
    if (notify) emit changed();
}

void ColdArchiveController::unbind() {
    m_ownerId.reset();
    m_todos.clear();
    m_loaded = false;
    m_rows.clear();
    m_rowsLoaded = false;
    m_count = 0;
    m_loading = false;
    emit changed();
}

QCoro::Task<> ColdArchiveController::loadTodos() {
    Turn turn(m_tail);
    QFuture<void> previous = turn.previous();
    co_await previous;
    co_await ensureLoaded(true);
}

QCoro::Task<QSet<QString>> ColdArchiveController::loadArchivedIds() {
    Turn turn(m_tail);
    QFuture<void> previous = turn.previous();
    co_await previous;
    if (!m_loaded && m_ownerId) {
        std::optional<QSet<QString>> ids;
        try {
            auto read = m_store->ids(*m_ownerId);
            ids = co_await read;
        } catch (...) {
            ids.reset();  // the full read below settles it and reports it
        }
        if (ids) co_return *ids;
    }
    co_await ensureLoaded(true);
    co_return archivedIds();
}

// A screen's request: nothing awaits it, so a failure ends as a debug line, and a controller gone
// before the turn came reads nothing.
void ColdArchiveController::startLoad(QCoro::Task<> (ColdArchiveController::*load)()) {
    [](QPointer<ColdArchiveController> self, QCoro::Task<> (ColdArchiveController::*load)()) -> QCoro::Task<> {
        try {
            if (self) co_await (self.data()->*load)();
        } catch (...) {
            qCDebug(lcStorage) << "Cold archive could not be read";
        }
    }(this, load);
}

void ColdArchiveController::requestTodos() { startLoad(&ColdArchiveController::loadTodos); }

QCoro::Task<> ColdArchiveController::loadRows() {
    Turn turn(m_tail);
    QFuture<void> previous = turn.previous();
    co_await previous;
    if (m_loaded || m_rowsLoaded || !m_ownerId) co_return;
    const QString owner = *m_ownerId;
    m_loading = true;
    emit changed();
    std::optional<QList<ArchivedTodoRow>> rows;
    try {
        auto read = m_store->rows(owner);
        rows = co_await read;
    } catch (...) {
        rows.reset();  // the full read below settles it and reports it
    }
    if (!rows) {
        co_await ensureLoaded(true);
        co_return;
    }
    // Newest archive time first, ties in file order, as sortByArchiveTime orders the todos.
    std::stable_sort(rows->begin(), rows->end(), [](const ArchivedTodoRow &a, const ArchivedTodoRow &b) {
        return a.archivedAt.microsSinceEpoch() > b.archivedAt.microsSinceEpoch();
    });
    m_rows = std::move(*rows);
    m_rowsLoaded = true;
    m_loading = false;
    emit changed();
}

void ColdArchiveController::requestRows() { startLoad(&ColdArchiveController::loadRows); }

QCoro::Task<std::optional<Todo>> ColdArchiveController::findTodo(QString todoId) {
    Turn turn(m_tail);
    QFuture<void> previous = turn.previous();
    co_await previous;
    if (!m_ownerId) co_return std::nullopt;
    if (!m_loaded) {
        std::optional<Todo> found;
        bool settled = true;
        try {
            auto read = m_store->find(*m_ownerId, todoId);
            found = co_await read;
        } catch (...) {
            settled = false;
        }
        if (settled) co_return found;
        co_await ensureLoaded(true);
    }
    for (const Todo &t : std::as_const(m_todos))
        if (t.id == todoId) co_return t;
    co_return std::nullopt;
}

QCoro::Task<> ColdArchiveController::upsertAll(QList<Todo> todos) {
    Turn turn(m_tail);
    QFuture<void> previous = turn.previous();
    co_await previous;
    if (todos.isEmpty()) co_return;
    // The caller drops the todos from the live list once this succeeds: with no owner bound (a failed
    // load) they would be lost.
    if (!m_ownerId) throw StateError(QStringLiteral("The cold archive has no owner bound."));
    co_await ensureLoaded(false);  // the change below tells of both

    QHash<QString, qsizetype> slot;
    QList<Todo> merged;
    merged.reserve(m_todos.size() + todos.size());
    auto put = [&](const Todo &t) {
        const auto it = slot.constFind(t.id);
        if (it != slot.cend()) {
            merged[*it] = t;
        } else {
            slot.insert(t.id, merged.size());
            merged.append(t);
        }
    };
    for (const Todo &t : std::as_const(m_todos)) put(t);
    for (const Todo &t : std::as_const(todos)) put(t);
    sortByArchiveTime(merged);
    m_todos = merged;
    emit changed();
    auto save = m_store->save(*m_ownerId, merged);
    co_await save;
}

QCoro::Task<std::optional<Todo>> ColdArchiveController::removeOne(QString todoId) {
    Turn turn(m_tail);
    QFuture<void> previous = turn.previous();
    co_await previous;
    if (!m_ownerId) co_return std::nullopt;
    if (!m_loaded && m_rowsLoaded) {
        // Only the rows are in memory: the one todo comes from the file, the others stay there.
        std::optional<Todo> found;
        try {
            auto read = m_store->find(*m_ownerId, todoId);
            found = co_await read;
        } catch (...) {
            found.reset();  // the full read below settles it
        }
        if (found) {
            m_rows.removeIf([&](const ArchivedTodoRow &row) { return row.id == todoId; });
            emit changed();
            auto remove = m_store->remove(*m_ownerId, todoId);
            co_await remove;
            co_return found;
        }
    }
    co_await ensureLoaded(false);
    const auto it = std::find_if(m_todos.cbegin(), m_todos.cend(), [&](const Todo &t) { return t.id == todoId; });
    if (it == m_todos.cend()) co_return std::nullopt;
    Todo removed = *it;
    m_todos.removeAt(it - m_todos.cbegin());
    emit changed();
    auto remove = m_store->remove(*m_ownerId, todoId);
    co_await remove;
    co_return removed;
}

QCoro::Task<> ColdArchiveController::deleteLocal(QString todoId) {
    auto removal = removeOne(std::move(todoId));
    co_await removal;
}

QCoro::Task<std::optional<Todo>> ColdArchiveController::takeForRestore(QString todoId) {
    auto removal = removeOne(std::move(todoId));
    co_return co_await removal;
}
