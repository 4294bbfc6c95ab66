// One sync pass and its merge-back into the controllers.
#include "app/quillmere_app_state.h"

#include "app/signal_or_timeout.h"
#include "application/state/account_controller.h"
#include "application/state/cold_archive_controller.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "application/state/todo_user_template_controller.h"
#include "core/app_error.h"
#include "core/log_categories.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/sync/cloudbase_client.h"
#include "data/sync/sync_engine.h"
#include "data/sync/sync_error_mapper.h"
#include "domain/sync/sync_record.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/tobbin/tobbin_worker_presence.h"
#include "domain/todo/todo_categories_document.h"
#include "domain/todo/todo_sync_payload.h"
#include "domain/todo/todo_user_template.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QSet>
#include <QCoro/QCoroFuture>

namespace {

const QString kTodoType = QStringLiteral("todo");
const QString kDefaultRecordId = QStringLiteral("default");

// The engine of one pass writes through this store, which drops every write once the signed-in
// user is no longer the pass's user: a pass that outlives its account leaves the next account's
// stored sync state alone. Reads and the store's own guarantees pass straight through.
class PassUserGuardedStore final : public LocalSyncStore {
public:
    PassUserGuardedStore(std::shared_ptr<LocalSyncStore> inner, std::function<bool()> stillOwner)
        : m_inner(std::move(inner)), m_stillOwner(std::move(stillOwner)) {}

    QCoro::Task<QList<SyncOperation>> readOutbox() override { return m_inner->readOutbox(); }
    QCoro::Task<> saveOutbox(QList<SyncOperation> operations) override {
        return m_stillOwner() ? m_inner->saveOutbox(std::move(operations)) : nothing();
    }
    QCoro::Task<> updateOutbox(OutboxEdit edit) override {
        return m_stillOwner() ? m_inner->updateOutbox(std::move(edit)) : nothing();
    }
    QCoro::Task<QList<SyncRecord>> readRecords() override { return m_inner->readRecords(); }
    QCoro::Task<> saveRecord(SyncRecord record) override {
        return m_stillOwner() ? m_inner->saveRecord(std::move(record)) : nothing();
    }
    QCoro::Task<> updateRecords(RecordsEdit edit) override {
        return m_stillOwner() ? m_inner->updateRecords(std::move(edit)) : nothing();
    }
    QCoro::Task<std::optional<Instant>> readCursor() override { return m_inner->readCursor(); }
    QCoro::Task<> saveCursor(Instant cursor) override {
        return m_stillOwner() ? m_inner->saveCursor(cursor) : nothing();
    }
    QCoro::Task<> replaceSnapshot(std::optional<Instant> cursor, QList<SyncOperation> outbox,
                                  QList<SyncRecord> records) override {
        return m_stillOwner() ? m_inner->replaceSnapshot(cursor, std::move(outbox), std::move(records)) : nothing();
    }
    QCoro::Task<bool> takeRequeueRequest() override { return m_inner->takeRequeueRequest(); }

private:
    static QCoro::Task<> nothing() { co_return; }

    std::shared_ptr<LocalSyncStore> m_inner;
    std::function<bool()> m_stillOwner;
};

QString describeRemoved(const QList<Todo> &todos) {
    QStringList parts;
    for (const Todo &t : todos) parts.append(t.title + QLatin1Char('#') + t.id);
    return parts.join(QStringLiteral("、"));
}

// Keeps the elements of `payload[key]` that `read` accepts alone, so one malformed list, worker or
// template does not cost the whole document. Each dropped element gets a debug line.
QJsonObject withReadableElements(QJsonObject payload, const QString &key,
                                 const std::function<void(const QJsonObject &)> &read) {
    const QJsonValue value = payload.value(key);
    if (!value.isArray()) return payload;
    QJsonArray kept;
    const QJsonArray elements = value.toArray();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        QJsonObject single = payload;
        single.insert(key, QJsonArray{elements[i]});
        try {
            read(single);
            kept.append(elements[i]);
        } catch (const std::exception &e) {
            qCDebug(lcSync).noquote() << QStringLiteral("Sync: skipped element %1 of \"%2\": %3")
                                             .arg(i)
                                             .arg(key, sync_error_mapper::errorText(e));
        }
    }
    payload.insert(key, kept);
    return payload;
}

QJsonObject readableLists(const QJsonObject &payload) {
    return withReadableElements(payload, QStringLiteral("categories"),
                                [](const QJsonObject &o) { TodoCategoriesDocument::fromJson(o); });
}

QJsonObject readableTemplates(const QJsonObject &payload) {
    return withReadableElements(payload, QStringLiteral("templates"),
                                [](const QJsonObject &o) { TodoUserTemplatesDocument::fromJson(o); });
}

}  // namespace

std::shared_ptr<LocalSyncStore> QuillmereAppState::guardedStoreFor(const QString &userId) {
    return std::make_shared<PassUserGuardedStore>(
        m_syncStore, [self = QPointer(this), userId] { return self && !self->userChangedSince(userId); });
}

bool QuillmereAppState::userChangedSince(const QString &userId) const {
    return m_disposed || m_account->syncUserId() != userId;
}

QCoro::Task<> QuillmereAppState::synchronizeNow(SyncPassOptions options) {
    if (m_syncHold && !options.ignoreHold) co_return;
    if (!m_syncEngine || !m_syncStore || !canUseSync() || m_disposed) co_return;
    if (m_syncing) {
        m_syncAgain = true;
        co_return;
    }
    m_syncing = true;
    m_syncAgain = false;
    ++m_passesStarted;
    QPointer self(this);
    const QString userId = *m_account->syncUserId();
    std::exception_ptr failure;
    try {
        co_await runSyncPass(userId, options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // A failure of a pass whose account has gone is not the new account's error.
    if (failure && !userChangedSince(userId)) {
        const QString message = sync_error_mapper::errorText(failure);
        const auto code = sync_error_mapper::syncQuotaErrorCode(failure);
        m_account->setLastSyncError(code ? appErrorCodeName(*code) : message);
        const bool credentials = message.contains(QStringLiteral("MISSING_CREDENTIALS")) ||
                                 CloudBaseClient::isAccessTokenExpiredError(failure);
        if (options.allowCredentialRetry && credentials) {
            co_await m_services.timers->delay(kCredentialRetryDelay);
            if (!self) co_return;
            m_syncing = false;
            SyncPassOptions retry = options;
            retry.allowCredentialRetry = false;
            retry.markUser = options.markUser.value_or(userId);
            // The retry runs its own end step; running ours after it would clear the busy flag of
            // a follow-up pass the retry may have started. A caller who asked for failures hears
            // the retry's, or this pass's when the retry could not run: never a silent success.
            const quint64 before = m_passesStarted;
            co_await synchronizeNow(retry);
            if (self && options.rethrowErrors && m_passesStarted == before) std::rethrow_exception(failure);
            co_return;
        }
    }
    m_syncing = false;
    emit syncPassEnded();
    if (m_syncAgain) {
        m_syncAgain = false;
        if (!m_syncHold)
            start(synchronizeNow(SyncPassOptions{.markUser = options.markUser.value_or(userId)}), "follow-up sync");
    }
    if (failure && options.rethrowErrors) std::rethrow_exception(failure);
}

QCoro::Task<> QuillmereAppState::runSyncPass(QString userId, SyncPassOptions options) {
    QPointer self(this);
    const auto mainEngine = m_syncEngine;
    co_await takeRequeueRequest();
    if (!self || userChangedSince(userId)) co_return;

    // 1. Push and pull through an engine whose writes stop when the account changes.
    SyncEngine engine(guardedStoreFor(userId), m_syncGateway, m_services.clock);
    co_await engine.synchronize(userId, options.pushOutbox, options.resetCursor);
    if (!self || userChangedSince(userId)) co_return;

    // The merge tells this device's edits from the records by the todos as they stand now: read
    // before the stored list is in (a pass can start first), every todo would count as an edit made
    // meanwhile and go up again.
    while (self && !m_todosRestored && !m_disposed) {
        QFuture<void> restored =
            signalOrTimeout(this, &QuillmereAppState::todosRestoredChanged, std::chrono::milliseconds(1000));
        co_await restored;
    }
    if (!self || m_disposed || userChangedSince(userId)) co_return;

    // 2.–4. Rebuild the todos from the stored records.
    const QList<SyncRecord> records = co_await m_syncStore->readRecords();
    if (!self || userChangedSince(userId)) co_return;
    QHash<QString, Todo> previous;
    const ChunkedTodos previousList = m_todos->todos();
    for (const Todo &t : previousList) previous.insert(t.id, t);
    QList<Todo> rebuilt;
    QSet<QString> rebuiltIds;
    QStringList repushIds;
    QSet<QString> recordIds;
    static const QStringList kDeviceKeptKeys{QStringLiteral("backgroundColorId"), QStringLiteral("plannedDate"),
                                             QStringLiteral("reminderAt")};
    for (const SyncRecord &record : records) {
        if (record.entityType != kTodoType) continue;
        recordIds.insert(record.recordId);
        if (record.isDeleted()) continue;
        try {
            const auto local = previous.constFind(record.recordId);
            Todo todo = todoFromSyncPayload(record.payload,
                                            local == previous.cend() ? std::nullopt : std::optional<Todo>(*local));
            const bool lacksKeptValue = (!record.payload.contains(kDeviceKeptKeys[0]) && todo.backgroundColorId) ||
                                        (!record.payload.contains(kDeviceKeptKeys[1]) && todo.plannedDate) ||
                                        (!record.payload.contains(kDeviceKeptKeys[2]) && todo.reminderAt);
            if (lacksKeptValue) repushIds.append(todo.id);
            rebuiltIds.insert(todo.id);
            rebuilt.append(std::move(todo));
        } catch (const std::exception &e) {
            // One unreadable record must not stop every later pass: it is left out of this one.
            qCDebug(lcSync).noquote() << QStringLiteral("Sync: skipped todo record %1: %2")
                                             .arg(record.recordId, sync_error_mapper::errorText(e));
        }
    }

    // 5.–12. Leave out what lies in the local cold archive; keep what only this device has.
    co_await ensureColdArchiveOwner();
    if (!self || userChangedSince(userId)) co_return;
    // Ids only: the archived todos themselves (tens of thousands) are not needed here.
    auto archiveRead = m_coldArchive->loadArchivedIds();
    const QSet<QString> archived = co_await archiveRead;
    if (!self || userChangedSince(userId)) co_return;
    QList<Todo> kept;
    bool queuedArchivedDelete = false;
    for (const Todo &todo : rebuilt) {
        if (!archived.contains(todo.id)) {
            kept.append(todo);
            continue;
        }
        co_await mainEngine->queueDelete(todo.id);
        if (!self) co_return;
        queuedArchivedDelete = true;
    }
    if (queuedArchivedDelete) scheduleDebouncedSync();
    if (userChangedSince(userId)) co_return;

    QList<Todo> localOnly, remotelyDeleted, locallyArchived;
    for (const Todo &todo : previousList) {
        if (archived.contains(todo.id)) {
            locallyArchived.append(todo);
        } else if (!recordIds.contains(todo.id)) {
            localOnly.append(todo);
        } else if (!rebuiltIds.contains(todo.id)) {
            remotelyDeleted.append(todo);
        }
    }
    if (!remotelyDeleted.isEmpty())
        qCDebug(lcSync).noquote() << QStringLiteral("Tobbin 同步：%1 条本地待办因云端已删除而移出列表（%2）")
                                         .arg(remotelyDeleted.size())
                                         .arg(describeRemoved(remotelyDeleted));
    if (!locallyArchived.isEmpty())
        qCDebug(lcSync).noquote() << QStringLiteral("Tobbin 同步：%1 条本地待办因在本机冷归档而移出列表（%2）")
                                         .arg(locallyArchived.size())
                                         .arg(describeRemoved(locallyArchived));

    QList<Todo> merged = kept;
    QSet<QString> mergedIds;
    for (const Todo &t : kept) mergedIds.insert(t.id);
    for (const Todo &t : localOnly) {
        if (!mergedIds.contains(t.id)) {
            merged.append(t);
            mergedIds.insert(t.id);
        }
    }

    // Edits made while the pass awaited are not in the records it read: they win over the
    // rebuilt copies and are marked again for the next save. So do edits from before the pass that
    // are still on their way to the outbox (a save encoding the whole list, a flush between its
    // queueings), and edits newer than the copy read that reached the records only after the read
    // (made just before it, queued while the pass awaited the archive): put back to the records'
    // copies, they would be lost, and a finished run would be claimed and run again. An owed edit
    // older than the copy read gives way to it, as it does on the server and every other device:
    // kept here, it would stay for good, since the server refuses it and the next pull starts later.
    QStringList editedDuringPass;
    QHash<QString, qsizetype> mergedIndex;
    for (qsizetype i = 0; i < merged.size(); ++i) mergedIndex.insert(merged[i].id, i);
    for (const Todo &current : m_todos->todos()) {
        const auto before = previous.constFind(current.id);
        const bool unchanged = before != previous.cend() && *before == current;
        const auto at = mergedIndex.constFind(current.id);
        const bool keptLocal = at != mergedIndex.cend() && !merged[*at].updatedAt.isAfter(current.updatedAt) &&
                               (m_todos->owesOutbox(current.id) || current.updatedAt.isAfter(merged[*at].updatedAt));
        if (unchanged && !keptLocal) continue;
        editedDuringPass.append(current.id);
        if (at != mergedIndex.cend()) {
            merged[*at] = current;
        } else {
            mergedIndex.insert(current.id, merged.size());
            merged.append(current);
        }
    }

    // 13. Apply.
    m_applyingRemote = true;
    m_todos->restore(merged);
    m_applyingRemote = false;
    // A peer's todos may still name their lists the old way.
    migrateTodoCategoryReferences();

    // 14.–16.
    if (m_dispatch) {
        co_await m_dispatch->notifyResultsFromSync(merged, previous);
        if (!self) co_return;
    }
    start(runColdArchiveSweep(), "archive sweep");
    QStringList repush = repushIds;
    for (const Todo &t : localOnly) repush.append(t.id);
    repush.append(editedDuringPass);
    if (!repush.isEmpty()) {
        m_todos->markDirty(repush);
        co_await persistTodos();
        if (!self || userChangedSince(userId)) co_return;
    }

    // 17. Presence.
    QList<TobbinWorkerPresenceRecord> presence;
    for (const SyncRecord &record : records) {
        if (record.entityType != QLatin1String("tobbin_worker") || record.isDeleted()) continue;
        try {
            presence.append(TobbinWorkerPresenceRecord::fromJson(record.payload.toQt()));
        } catch (const std::exception &e) {
            qCDebug(lcSync).noquote() << QStringLiteral("Sync: skipped presence record %1: %2")
                                             .arg(record.recordId, sync_error_mapper::errorText(e));
        }
    }
    m_workers->updateTobbinWorkerPresenceRecords(presence, m_services.clock->now());

    // 18. Documents.
    co_await applySyncedDocuments(records);
    if (!self || userChangedSince(userId)) co_return;

    // 19.–21.
    const auto quota = engine.lastQuotaError();
    m_account->setLastSyncError(quota ? std::optional<QString>(appErrorCodeName(*quota)) : std::nullopt);
    std::optional<QString> rejectedTitle;
    if (const auto &rejected = engine.lastRejectedRecord(); rejected && rejected->entityType == kTodoType) {
        if (const auto todo = m_todos->todoById(rejected->recordId)) rejectedTitle = todo->title;
    }
    m_account->setLastRejectedRecordTitle(rejectedTitle);
    co_await takeRequeueRequest();
    if (!self) co_return;
    if (m_dispatch) m_dispatch->claimQueuedTasks();
}

QCoro::Task<> QuillmereAppState::applySyncedDocuments(QList<SyncRecord> records) {
    QPointer self(this);
    std::optional<SyncRecord> lists, workers, templates;
    for (const SyncRecord &r : records) {
        if (r.isDeleted() || r.recordId != kDefaultRecordId) continue;
        if (r.entityType == QLatin1String("todo_categories")) lists = r;
        if (r.entityType == QLatin1String("tobbin_workers")) workers = r;
        if (r.entityType == QLatin1String("todo_user_templates")) templates = r;
    }
    if (lists) try {
            const QJsonObject payload = readableLists(lists->payload.toQt());
            const TodoCategoriesDocument document = TodoCategoriesDocument::fromJson(payload);
            if (!document.categories.isEmpty()) {
                const QList<TodoCategory> local = m_lists->categories();
                QList<TodoCategory> result = document.categoriesPreservingLocalIcons(local);
                result = document.categoriesPreservingLocalBackgroundColors(result, local);
                result = document.categoriesPreservingLocalPasswords(result, local);
                result = document.categoriesPreservingLocalCollapsed(result, local);
                result = document.categoriesPreservingLocalGroups(result, local);
                m_lists->applySyncedCategories(result);
                m_lists->applySyncedPinnedListId(document.pinnedListId, document.hasPinnedListId);
                if (document.didPreserveLocalIcons(result) || document.didPreserveLocalBackgroundColors(result) ||
                    document.didPreserveLocalPasswords(result) || document.didPreserveLocalCollapsed(result) ||
                    document.didPreserveLocalGroups(result)) {
                    co_await queueCategoriesSync();
                    if (!self) co_return;
                }
            }
        } catch (const FormatError &e) {
            qCDebug(lcSync).noquote() << QStringLiteral("Sync: skipped the lists document: ") + e.message();
        }
    if (workers) {
        const TobbinWorkersDocument document = TobbinWorkersDocument::fromJson(workers->payload.toQt());
        if (!document.workers.isEmpty())
            m_workers->replaceTobbinWorkers(
                TobbinWorkersDocument::mergeRemotePreservingLocalPaths(m_workers->tobbinWorkers(), document.workers));
    }
    if (templates) {
        std::optional<QList<TodoUserTemplate>> remote;
        try {
            const QJsonObject payload = readableTemplates(templates->payload.toQt());
            remote = TodoUserTemplatesDocument::fromJson(payload).templates;
        } catch (const FormatError &e) {
            qCDebug(lcSync).noquote() << QStringLiteral("Sync: skipped the templates document: ") + e.message();
        }
        if (remote) co_await m_templates->replaceTemplates(*remote);
    }
}
