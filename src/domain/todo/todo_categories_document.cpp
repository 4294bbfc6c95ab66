/*
 * Reads and writes a user's lists as JSON, and fills in fields the remote copy left out from this
 * device's lists. Reading notes, field by field, the ids of the lists whose JSON had the key. Each
 * keep-local merge hands its set of ids and a small copying function to one shared template, which
 * touches only lists outside that set. The preservation tests then compare the merged lists with
 * the document's own by position, so whatever runs between must keep their number and order.
 */
#include "domain/todo/todo_categories_document.h"

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"

namespace {

// The pointer refers into localLists, so it is valid only while that list is alive and unchanged.
// Null means this device has no list of that id.
const TodoCategory *findLocal(const QList<TodoCategory> &localLists, const QString &id) {
    for (const TodoCategory &c : localLists)
        if (c.id == id) return &c;
    return nullptr;
}

// Keeps the local value of one field for every list whose remote JSON lacked it: take(list, local)
// copies the field from the local list of the same id, unless the local value is none.
template <typename Take>
QList<TodoCategory> keepLocal(const TodoCategoriesDocument &doc, const QSet<QString> &carried,
                              const QList<TodoCategory> &lists, const QList<TodoCategory> &localLists, Take take) {
    // Every id in the set comes from a list that was also appended to the document, so equal sizes
    // mean no list lacked the key: with three lists and three ids there is nothing to fill in.
    if (carried.size() == doc.categories.size()) return lists;
    // Work goes on in a copy, so the caller's lists stay as they were and can still be compared.
    QList<TodoCategory> out = lists;
    for (TodoCategory &list : out) {
        if (carried.contains(list.id)) continue;
        // A list that exists only in the remote copy has no local value to take and stays as read.
        if (const TodoCategory *local = findLocal(localLists, list.id)) take(list, *local);
    }
    return out;
}

// Pairs lists by index, not by id: differs gets the merged list first and the document's list at
// the same position second.
template <typename Differs>
bool anyDiffers(const QList<TodoCategory> &documentLists, const QList<TodoCategory> &merged, Differs differs) {
    // Without this test the loop could index past the end of the shorter document list.
    if (documentLists.size() != merged.size()) return false;
    for (qsizetype i = 0; i < merged.size(); ++i)
        if (differs(merged[i], documentLists[i])) return true;
    return false;
}

}  // namespace

void TodoCategoriesDocument::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.key("categories");
    w.beginArray();
    for (const TodoCategory &c : categories) c.writeJson(w);
    w.endArray();
    // An empty text stands for no pinned list, so a reader can tell "nothing pinned" from a writer
    // that did not know the key.
    w.field("pinnedListId", pinnedListId.value_or(QString()));
    if (updatedAt) w.field("updatedAt", updatedAt->toUtc());
    w.endObject();
}

QJsonObject TodoCategoriesDocument::toJson() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w);
    // Going through the written bytes keeps writeJson the only place that decides keys and their
    // form.
    return JsonDocument::parse(bytes)->root().toObject().toQt();
}

TodoCategoriesDocument TodoCategoriesDocument::fromJson(const JsonObject &o) {
    TodoCategoriesDocument doc;
    const auto categories = o.value("categories");
    // This returns before the time and the pinned list are read, so those stay unset too, and
    // hasPinnedListId stays false.
    if (!categories || !categories->isArray()) return doc;

    if (const auto updated = o.value("updatedAt"); updated && updated->isString()) {
        // A time that cannot be parsed is ignored and leaves updatedAt unset; it does not fail the
        // read.
        if (const auto t = Instant::tryParse(updated->toString())) doc.updatedAt = t->toUtc();
    }
    const auto pinned = o.value("pinnedListId");
    // Records that the key was there, whatever its value: "pinnedListId": "" gives true here while
    // pinnedListId itself stays unset.
    doc.hasPinnedListId = pinned.has_value();
    if (pinned && pinned->isString()) {
        const QString t = pinned->toString().trimmed();
        if (!t.isEmpty()) doc.pinnedListId = t;
    }
    for (const JsonValue v : categories->toArray()) {
        if (!v.isObject()) continue;
        const JsonObject item = v.toObject();
        // An exception from here is not caught, so one unreadable list fails the whole document,
        // unlike in readTodoCategoryListLenient.
        TodoCategory list = TodoCategory::fromJson(item);
        // Must come before the inserts below, so that the id sets name only lists that end up in
        // categories.
        if (list.name.trimmed().isEmpty()) continue;
        // Either spelling of the icon key counts. The id is taken from the parsed list, not from
        // the item, because a list stored without one gets an id derived from its name.
        if (item.contains("icon") || item.contains("iconId")) doc.listIdsWithIcon.insert(list.id);
        if (item.contains("backgroundColorId")) doc.listIdsWithBackgroundColor.insert(list.id);
        if (item.contains("passwordHash")) doc.listIdsWithPasswordHash.insert(list.id);
        if (item.contains("collapsed")) doc.listIdsWithCollapsed.insert(list.id);
        if (item.contains("groups")) doc.listIdsWithGroups.insert(list.id);
        doc.categories.append(std::move(list));
    }
    return doc;
}

TodoCategoriesDocument TodoCategoriesDocument::fromJson(const QJsonObject &o) {
    // The local variable keeps the converted document alive while the other overload reads from
    // its root.
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

QList<TodoCategory> TodoCategoriesDocument::categoriesPreservingLocalIcons(
    const QList<TodoCategory> &localLists) const {
    // A local list always has an icon, so a list that exists locally always takes it.
    return keepLocal(*this, listIdsWithIcon, categories, localLists,
                     [](TodoCategory &list, const TodoCategory &local) { list.iconId = local.iconId; });
}

QList<TodoCategory> TodoCategoriesDocument::categoriesPreservingLocalBackgroundColors(
    const QList<TodoCategory> &lists, const QList<TodoCategory> &localLists) const {
    return keepLocal(*this, listIdsWithBackgroundColor, lists, localLists,
                     [](TodoCategory &list, const TodoCategory &local) {
                         // A local list without a colour leaves the incoming value alone instead
                         // of erasing it.
                         if (local.backgroundColorId) list.backgroundColorId = local.backgroundColorId;
                     });
}

QList<TodoCategory> TodoCategoriesDocument::categoriesPreservingLocalPasswords(
    const QList<TodoCategory> &lists, const QList<TodoCategory> &localLists) const {
    return keepLocal(*this, listIdsWithPasswordHash, lists, localLists,
                     [](TodoCategory &list, const TodoCategory &local) {
                         if (local.passwordHash) list.passwordHash = local.passwordHash;
                     });
}

QList<TodoCategory> TodoCategoriesDocument::categoriesPreservingLocalCollapsed(
    const QList<TodoCategory> &lists, const QList<TodoCategory> &localLists) const {
    return keepLocal(*this, listIdsWithCollapsed, lists, localLists,
                     [](TodoCategory &list, const TodoCategory &local) { list.isCollapsed = local.isCollapsed; });
}

QList<TodoCategory> TodoCategoriesDocument::categoriesPreservingLocalGroups(
    const QList<TodoCategory> &lists, const QList<TodoCategory> &localLists) const {
    // The local groups replace the incoming ones as a whole, even when the local list of groups is
    // empty; single groups are not merged.
    return keepLocal(*this, listIdsWithGroups, lists, localLists,
                     [](TodoCategory &list, const TodoCategory &local) { list.groups = local.groups; });
}

bool TodoCategoriesDocument::didPreserveLocalIcons(const QList<TodoCategory> &merged) const {
    return anyDiffers(categories, merged,
                      [](const TodoCategory &a, const TodoCategory &b) { return a.iconId != b.iconId; });
}

bool TodoCategoriesDocument::didPreserveLocalBackgroundColors(const QList<TodoCategory> &merged) const {
    return anyDiffers(categories, merged, [](const TodoCategory &a, const TodoCategory &b) {
        return a.backgroundColorId != b.backgroundColorId;
    });
}

bool TodoCategoriesDocument::didPreserveLocalPasswords(const QList<TodoCategory> &merged) const {
    return anyDiffers(categories, merged,
                      [](const TodoCategory &a, const TodoCategory &b) { return a.passwordHash != b.passwordHash; });
}

bool TodoCategoriesDocument::didPreserveLocalCollapsed(const QList<TodoCategory> &merged) const {
    return anyDiffers(categories, merged,
                      [](const TodoCategory &a, const TodoCategory &b) { return a.isCollapsed != b.isCollapsed; });
}

// Compares normal forms, so groups that differ only in gaps between their order numbers do not
// count as a difference.
bool TodoCategoriesDocument::didPreserveLocalGroups(const QList<TodoCategory> &merged) const {
    return anyDiffers(categories, merged,
                      [](const TodoCategory &a, const TodoCategory &b) { return !groupsEqual(a.groups, b.groups); });
}

// An empty list equals one holding just the two built-in groups, since ensureDefaults turns both
// into the same pair.
bool TodoCategoriesDocument::groupsEqual(const QList<TodoListGroup> &a, const QList<TodoListGroup> &b) {
    // Every field of a group takes part, so plain equality of the normal forms is the rule.
    return TodoListGroup::ensureDefaults(a) == TodoListGroup::ensureDefaults(b);
}

bool TodoCategoriesDocument::shouldSeedFromLocal(const TodoCategoriesDocument &document) {
    // all_of is true for an empty range, so a document without lists gives true. Documents from
    // fromJson hold no blank names, which leaves emptiness as the only case for them.
    return std::all_of(document.categories.begin(), document.categories.end(),
                       [](const TodoCategory &c) { return c.name.trimmed().isEmpty(); });
}
