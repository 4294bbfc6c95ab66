#include "data/local/account_local_workspace.h"

#include "core/app_error.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"

#include <QtCore/QJsonArray>

namespace {

template <typename T, typename Read>
QList<T> readArray(const JsonObject &o, std::string_view key, Read read) {
    QList<T> out;
    const auto value = o.value(key);
    // A missing key or a value that is not an array reads as an empty list, so a workspace without
    // that member still loads.
    if (!value || !value->isArray()) return out;
    // Elements go through expectObject with the array's key, so a wrong element is not silently
    // skipped here.
    for (const JsonValue element : value->toArray()) out.append(read(json::expectObject(element, key)));
    return out;
}

void writeObjects(JsonWriter &w, std::string_view key, const QList<QJsonObject> &objects) {
    w.key(key);
    w.beginArray();
    for (const QJsonObject &o : objects) w.value(QJsonValue(o));
    w.endArray();
}

QSet<QString> operationKeys(const QList<SyncOperation> &operations) {
    QSet<QString> keys;
    for (const SyncOperation &op : operations) keys.insert(op.record.key());
    return keys;
}

QString idOf(const QJsonObject &o) { return o.value(QStringLiteral("id")).toString(); }

// The objects of `guest` whose id (a missing one counts as "") is not among `account`'s, in order.
QList<QJsonObject> missingById(const QList<QJsonObject> &account, const QList<QJsonObject> &guest) {
    QSet<QString> taken;
    for (const QJsonObject &o : account) taken.insert(idOf(o));
    QList<QJsonObject> out;
    for (const QJsonObject &o : guest) {
        if (taken.contains(idOf(o))) continue;
        // Recording each accepted id also drops repeats within the guest's own list. With account
        // ids {a} and guest ids a, b, b, the result is the first b. Of several guest objects
        // without an id, at most one is kept.
        taken.insert(idOf(o));
        out.append(o);
    }
    return out;
}

}  // namespace

QByteArray AccountLocalWorkspace::toJsonBytes() const {
    QByteArray out;
    JsonWriter w(out);
    w.beginObject();
    w.key("todos");
    writeTodoList(w, todos);
    w.key("records");
    w.beginArray();
    for (const SyncRecord &r : records) r.writeJson(w);
    w.endArray();
    w.key("outbox");
    w.beginArray();
    for (const SyncOperation &op : outbox) op.writeJson(w);
    w.endArray();
    w.field("cursor", cursor);
    writeObjects(w, "categories", categories);
    writeObjects(w, "tobbinWorkers", tobbinWorkers);
    writeObjects(w, "todoUserTemplates", templates);
    w.endObject();
    return out;
}

QJsonObject AccountLocalWorkspace::toJson() const {
    // Parses the bytes written above, so both forms share one list of members.
    return JsonDocument::parse(toJsonBytes())->root().toObject().toQt();
}

AccountLocalWorkspace AccountLocalWorkspace::fromJson(const JsonObject &o) {
    AccountLocalWorkspace w;
    w.todos = readArray<Todo>(o, "todos", [](const JsonObject &e) { return Todo::fromJson(e); });
    w.records = readArray<SyncRecord>(o, "records", [](const JsonObject &e) { return SyncRecord::fromJson(e); });
    w.outbox = readArray<SyncOperation>(o, "outbox", [](const JsonObject &e) { return SyncOperation::fromJson(e); });
    // A missing or null cursor leaves the workspace's cursor at its default. A value of another
    // kind than text is reported as a failure rather than treated as absent, and text must parse
    // as an instant.
    if (const auto cursor = o.value("cursor"); cursor && !cursor->isNull()) {
        if (!cursor->isString()) json::fail("cursor", "text", cursor);
        w.cursor = json::parseInstant(*cursor, "cursor");
    }
    w.categories = readArray<QJsonObject>(o, "categories", [](const JsonObject &e) { return e.toQt(); });
    w.tobbinWorkers = readArray<QJsonObject>(o, "tobbinWorkers", [](const JsonObject &e) { return e.toQt(); });
    w.templates = readArray<QJsonObject>(o, "todoUserTemplates", [](const JsonObject &e) { return e.toQt(); });
    return w;
}

AccountLocalWorkspace AccountLocalWorkspace::fromJson(const QJsonObject &o) {
    const auto document = JsonDocument::fromQt(o);
    return fromJson(document->root().toObject());
}

AccountLocalWorkspace AccountLocalWorkspace::fromJsonBytes(const QByteArray &utf8) {
    const auto document = JsonDocument::parse(utf8);
    return fromJson(json::expectObject(document->root(), "workspace"));
}

QString accountWorkspaceSwitchKindText(AccountWorkspaceSwitchKind kind) {
    // Indexed by the enum's numeric value, so the order here must match the enum's declaration,
    // and a new kind needs its name at the same position.
    static const char *const names[] = {"none", "bindCurrent", "logoutToGuest", "loginFromGuest", "switchAccount"};
    return QStringLiteral("AccountWorkspaceSwitchKind.") + QLatin1String(names[static_cast<int>(kind)]);
}

AccountWorkspaceSwitchKind classifyAccountWorkspaceSwitch(bool signInKnown, const std::optional<QString> &owner,
                                                          const std::optional<QString> &userId) {
    using Kind = AccountWorkspaceSwitchKind;
    // The order of the tests matters, since each relies on those before it. Until the sign-in
    // state is known, a missing userId does not mean signed out, so nothing may be switched.
    if (!signInKnown) return Kind::none;
    if (!owner) return Kind::bindCurrent;
    // A missing user stands for the guest, so guest data with nobody signed in needs no switch.
    // Past this line, owner "u1" without a user is a logout, the guest owner with user "u1" is a
    // login, and owner "u1" with user "u2" is a switch.
    if (*owner == userId.value_or(kGuestWorkspaceOwner)) return Kind::none;
    if (!userId) return Kind::logoutToGuest;
    if (*owner == kGuestWorkspaceOwner) return Kind::loginFromGuest;
    return Kind::switchAccount;
}

QList<SyncOperation> appendOperationsByKey(const QList<SyncOperation> &base, const QList<SyncOperation> &extra) {
    QList<SyncOperation> out = base;
    // Holds the keys of base alone. An operation in base wins over one in extra with the same key,
    // and the order within both lists is kept.
    const QSet<QString> taken = operationKeys(base);
    for (const SyncOperation &op : extra) {
        if (!taken.contains(op.record.key())) out.append(op);
    }
    return out;
}

AccountWorkspaceMerge mergeGuestIntoAccount(const AccountLocalWorkspace &account, const AccountLocalWorkspace &guest) {
    AccountWorkspaceMerge merge;
    // Starting from the account's copy means that records and cursor stay the account's; the
    // guest's are not carried over.
    merge.workspace = account;
    QSet<QString> accountIds;
    for (const Todo &t : account.todos) accountIds.insert(t.id);
    for (const Todo &t : guest.todos) {
        if (accountIds.contains(t.id)) continue;
        merge.workspace.todos.append(t);
        merge.addedTodoIds.append(t.id);
        if (!t.isDeleted()) ++merge.liveAddedTodoCount;
    }
    // Every list of the guest's, not only those its todos use: an empty list is the guest's too.
    merge.addedLists = missingById(account.categories, guest.categories);
    merge.addedWorkers = missingById(account.tobbinWorkers, guest.tobbinWorkers);
    merge.addedTemplates = missingById(account.templates, guest.templates);
    merge.workspace.categories += merge.addedLists;
    merge.workspace.tobbinWorkers += merge.addedWorkers;
    merge.workspace.templates += merge.addedTemplates;
    merge.workspace.outbox = appendOperationsByKey(account.outbox, guest.outbox);
    // Counts only what was really appended: 3 account operations and 2 from the guest, one of them
    // with a key already taken, give 4 - 3 = 1.
    merge.addedOperationCount = static_cast<int>(merge.workspace.outbox.size() - account.outbox.size());
    return merge;
}

bool needsGuestMergePrompt(const AccountLocalWorkspace &account, const AccountLocalWorkspace &guest) {
    // Any queued guest operation is enough for a prompt, even when its key is already in the
    // account's outbox; the merge is computed only when the guest's outbox is empty.
    return !guest.outbox.isEmpty() || mergeGuestIntoAccount(account, guest).offersAnything();
}

QList<Todo> unionRemoteAndLocalOnly(const QList<Todo> &local, const QList<Todo> &remote) {
    QList<Todo> out = remote;
    QSet<QString> ids;
    for (const Todo &t : remote) ids.insert(t.id);
    for (const Todo &t : local) {
        if (!ids.contains(t.id)) out.append(t);
    }
    return out;
}
