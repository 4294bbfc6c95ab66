#pragma once

#include "domain/todo/todo_category.h"
#include "core/instant.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <optional>

class JsonObject;
class JsonWriter;

// The synced form of all of a user's lists (entity "todo_categories", record "default").
//
// Installations of different ages share it, and an older writer's list may lack the icon, the
// colour, the passcode hash, the collapsed flag or the groups. The reader remembers which of these
// keys each list carried, so the keep-local merges can keep this device's value where the remote
// copy said nothing, and the preservation tests tell whether the merged lists must go up again.
struct TodoCategoriesDocument {
    QList<TodoCategory> categories;
    std::optional<Instant> updatedAt;  // UTC
    std::optional<QString> pinnedListId;
    // What the read JSON carried; never written. A document built for upload leaves these empty.
    bool hasPinnedListId = false;
    QSet<QString> listIdsWithIcon;
    QSet<QString> listIdsWithBackgroundColor;
    QSet<QString> listIdsWithPasswordHash;
    QSet<QString> listIdsWithCollapsed;
    QSet<QString> listIdsWithGroups;

    // Keys: "categories", "pinnedListId" ("" when none; always written), "updatedAt" (UTC, only when set).
    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    // A "categories" value that is not an array gives the empty document. Lists whose trimmed name
    // is empty are skipped with their keys. Throws FormatError when a list has no text name
    // (every writer writes one) or a value of the wrong type.
    static TodoCategoriesDocument fromJson(const JsonObject &o);
    static TodoCategoriesDocument fromJson(const QJsonObject &o);

    // The keep-local merges, applied in this order by the sync pass; the first starts from the
    // document's lists, each later one from the previous result.
    QList<TodoCategory> categoriesPreservingLocalIcons(const QList<TodoCategory> &localLists) const;
    QList<TodoCategory> categoriesPreservingLocalBackgroundColors(const QList<TodoCategory> &lists,
                                                                  const QList<TodoCategory> &localLists) const;
    QList<TodoCategory> categoriesPreservingLocalPasswords(const QList<TodoCategory> &lists,
                                                           const QList<TodoCategory> &localLists) const;
    QList<TodoCategory> categoriesPreservingLocalCollapsed(const QList<TodoCategory> &lists,
                                                           const QList<TodoCategory> &localLists) const;
    QList<TodoCategory> categoriesPreservingLocalGroups(const QList<TodoCategory> &lists,
                                                        const QList<TodoCategory> &localLists) const;

    // True when the merged lists differ from the document's lists in that field (false when the
    // counts differ).
    bool didPreserveLocalIcons(const QList<TodoCategory> &merged) const;
    bool didPreserveLocalBackgroundColors(const QList<TodoCategory> &merged) const;
    bool didPreserveLocalPasswords(const QList<TodoCategory> &merged) const;
    bool didPreserveLocalCollapsed(const QList<TodoCategory> &merged) const;
    bool didPreserveLocalGroups(const QList<TodoCategory> &merged) const;

    // Equal after ensureDefaults: same length and, in order, the same id, name, order, collapsed
    // flag and sort mode. The settings controller compares lists with it too.
    static bool groupsEqual(const QList<TodoListGroup> &a, const QList<TodoListGroup> &b);
    // True when no list of the document has a non-blank name, i.e. the document holds no lists.
    static bool shouldSeedFromLocal(const TodoCategoriesDocument &document);
};
