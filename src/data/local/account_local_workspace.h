#pragma once

#include "core/instant.h"
#include "domain/sync/sync_record.h"
#include "domain/todo/todo.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <optional>

class JsonObject;

// One owner's local data set: everything that belongs to a signed-in account (or the guest) and
// has to be put away when another owner's data is loaded.
struct AccountLocalWorkspace {
    QList<Todo> todos;  // tombstones included
    QList<SyncRecord> records;
    QList<SyncOperation> outbox;
    std::optional<Instant> cursor;
    QList<QJsonObject> categories;     // TodoCategory::toJson forms
    QList<QJsonObject> tobbinWorkers;  // TobbinWorker::toSyncJson forms plus "workspacePath"
    // TodoUserTemplate::toJson forms. A template belongs to the workspace it was made in, like its
    // todos; workspaces written before they were kept here read as having none.
    QList<QJsonObject> templates;

    bool isEmpty() const {
        return todos.isEmpty() && records.isEmpty() && outbox.isEmpty() && !cursor && categories.isEmpty() &&
               tobbinWorkers.isEmpty() && templates.isEmpty();
    }

    // {"todos","records","outbox","cursor" (ISO text or null),"categories","tobbinWorkers",
    // "todoUserTemplates"}, in that order.
    QByteArray toJsonBytes() const;
    QJsonObject toJson() const;
    // A key whose value is not an array reads as an empty list; a missing or null cursor as none.
    // Throws FormatError for an element that is not an object or that its reader refuses, and for
    // a cursor that is not an ISO time.
    static AccountLocalWorkspace fromJson(const JsonObject &o);
    static AccountLocalWorkspace fromJson(const QJsonObject &o);
    // Throws FormatError for text that is not a JSON object of that form.
    static AccountLocalWorkspace fromJsonBytes(const QByteArray &utf8);

    friend bool operator==(const AccountLocalWorkspace &, const AccountLocalWorkspace &) = default;
};

enum class AccountWorkspaceSwitchKind { none, bindCurrent, logoutToGuest, loginFromGuest, switchAccount };

// "AccountWorkspaceSwitchKind." followed by the value's name.
QString accountWorkspaceSwitchKindText(AccountWorkspaceSwitchKind kind);

inline const QString kGuestWorkspaceOwner = QStringLiteral("__guest__");

// What a change of the signed-in user means for the loaded workspace. `signInKnown` is false until
// the start-up check of a stored session has settled; nothing switches before.
AccountWorkspaceSwitchKind classifyAccountWorkspaceSwitch(bool signInKnown, const std::optional<QString> &owner,
                                                          const std::optional<QString> &userId);

// The account's workspace with everything of the guest's own added: its todos, its lists (used or
// empty), its workers, its templates and its pending operations, each only where the account has
// none of that id (or, for operations, of that record). The guest's records and cursor stay behind.
struct AccountWorkspaceMerge {
    AccountLocalWorkspace workspace;
    QStringList addedTodoIds;    // in the guest's order
    int liveAddedTodoCount = 0;  // the added todos that are not deleted: what the prompt counts
    QList<QJsonObject> addedLists, addedWorkers, addedTemplates;
    int addedOperationCount = 0;

    // Something of the guest's would be lost by discarding. Deleted guest todos alone are nothing.
    bool offersAnything() const {
        return liveAddedTodoCount > 0 || !addedLists.isEmpty() || !addedWorkers.isEmpty() ||
               !addedTemplates.isEmpty() || addedOperationCount > 0;
    }
};

AccountWorkspaceMerge mergeGuestIntoAccount(const AccountLocalWorkspace &account, const AccountLocalWorkspace &guest);

// True when the guest has pending operations, or live todos, lists, workers or templates the
// account lacks.
bool needsGuestMergePrompt(const AccountLocalWorkspace &account, const AccountLocalWorkspace &guest);

// The operations of `extra` whose record key is in no operation of `base`, appended to `base`.
QList<SyncOperation> appendOperationsByKey(const QList<SyncOperation> &base, const QList<SyncOperation> &extra);

// The remote todos in order, then the local todos whose id is not among them.
QList<Todo> unionRemoteAndLocalOnly(const QList<Todo> &local, const QList<Todo> &remote);
