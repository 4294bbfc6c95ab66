/*
 * Holds the rules for a user's lists and the groups inside them: their JSON form, default values,
 * new ids and lookups. Reading is lenient about most group fields but insists on a list's name.
 * Groups are stored as read; ensureDefaults is what brings them into normal form, with the default
 * group present, the completed group last and order numbers without gaps. Both record types build
 * their Qt objects by writing JSON and parsing it again, so a field added to writeJson shows up
 * there as well.
 */
#include "domain/todo/todo_category.h"

#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/todo_list_icons.h"
#include "core/app_error.h"

#include <QtCore/QHash>

namespace {
const QString kSortModeNames[] = {QStringLiteral("importance"), QStringLiteral("updatedAt")};

template <typename Record>
QJsonObject toQtObject(const Record &r) {
    QByteArray bytes;
    JsonWriter w(bytes);
    r.writeJson(w);
    return JsonDocument::parse(bytes)->root().toObject().toQt();
}
}  // namespace

QString todoGroupSortModeName(TodoGroupSortMode mode) { return kSortModeNames[static_cast<int>(mode)]; }

// ---- group -------------------------------------------------------------------------------------------

TodoListGroup TodoListGroup::builtInDefault() {
    // The order numbers 0 here and 1 in the completed group are the ones ensureDefaults gives the
    // pair when it starts from an empty list.
    return TodoListGroup{kDefaultId, kDefaultName, 0, false, TodoGroupSortMode::importance};
}

TodoListGroup TodoListGroup::builtInCompleted() {
    return TodoListGroup{kCompletedId, kCompletedName, 1, false, TodoGroupSortMode::importance};
}

// The id is always carried over. A new name is taken as given, so callers pass it through
// normalizeName first if they need it trimmed and bounded.
TodoListGroup TodoListGroup::copyWith(std::optional<QString> newName, std::optional<std::int64_t> newOrder,
                                      std::optional<bool> newCollapsed,
                                      std::optional<TodoGroupSortMode> newMode) const {
    return TodoListGroup{id, newName.value_or(name), newOrder.value_or(sortOrder), newCollapsed.value_or(collapsed),
                         newMode.value_or(sortMode)};
}

void TodoListGroup::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("id", id);
    w.field("name", name);
    w.field("sortOrder", sortOrder);
    w.field("collapsed", collapsed);
    w.key("sortMode");
    w.value(todoGroupSortModeName(sortMode));
    w.endObject();
}

QJsonObject TodoListGroup::toJson() const { return toQtObject(*this); }

TodoListGroup TodoListGroup::fromJson(const JsonObject &o) {
    TodoListGroup g;
    g.id = json::optionalString(o, "id").value_or(QString()).trimmed();
    // A group without a usable id becomes the default group. ensureDefaults later folds several of
    // these into one.
    if (g.id.isEmpty()) g.id = kDefaultId;
    g.name = json::optionalString(o, "name").value_or(QString()).trimmed();
    // Needs the final id from above: a nameless group gets the completed group's name only if it
    // has that group's id, and the default name otherwise.
    if (g.name.isEmpty()) g.name = g.id == kCompletedId ? kCompletedName : kDefaultName;
    g.sortOrder = json::optionalInteger(o, "sortOrder").value_or(0);
    const auto collapsed = o.value("collapsed");
    // A value that is not a boolean reads as false and does not fail.
    g.collapsed = collapsed && collapsed->isBool() && collapsed->toBool();
    const auto mode = json::optionalString(o, "sortMode");
    // A missing or unknown mode name falls back to importance.
    g.sortMode = mode == kSortModeNames[1] ? TodoGroupSortMode::updatedAt : TodoGroupSortMode::importance;
    return g;
}

TodoListGroup TodoListGroup::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

// Traced example: A with order 5, the completed group with order 0 and B with order 2. The default
// group is added with order 0, the sort gives default, B, A, which become 0, 1, 2, and the
// completed group follows as 3. Running it on its own result changes nothing.
QList<TodoListGroup> TodoListGroup::ensureDefaults(const QList<TodoListGroup> &groups) {
    QList<TodoListGroup> indexed;
    indexed.reserve(groups.size() + 2);
    QHash<QString, qsizetype> position;
    for (const TodoListGroup &g : groups) {
        const auto it = position.constFind(g.id);
        if (it != position.constEnd()) {
            // For the ids x, y, x the result holds the third group's values first, then y.
            indexed[*it] = g;  // the last one wins, at the first one's place
        } else {
            position.insert(g.id, indexed.size());
            indexed.append(g);
        }
    }
    // Added at the end, so after the stable sort it follows other groups whose order is also 0.
    if (!position.contains(kDefaultId)) indexed.append(builtInDefault());
    std::optional<TodoListGroup> completed;
    // A stored completed group keeps its own name, collapsed flag and sort mode; only its order
    // number is replaced below.
    if (const auto it = position.constFind(kCompletedId); it != position.constEnd())
        completed = indexed[*it];
    else
        completed = builtInCompleted();

    QList<TodoListGroup> out;
    out.reserve(indexed.size() + 1);
    for (const TodoListGroup &g : indexed)
        if (g.id != kCompletedId) out.append(g);
    // Stability matters: groups with the same order number keep the order they came in.
    std::stable_sort(out.begin(), out.end(),
                     [](const TodoListGroup &a, const TodoListGroup &b) { return a.sortOrder < b.sortOrder; });
    for (qsizetype i = 0; i < out.size(); ++i) out[i].sortOrder = i;
    // One past the last active group, whatever number was stored.
    completed->sortOrder = out.size();
    out.append(*completed);
    return out;
}

std::optional<QString> TodoListGroup::normalizeName(const QString &text) {
    const QString t = text.trimmed();
    // The length is measured after trimming, in UTF-16 units as QString counts them, and a name of
    // exactly kNameMaxLength passes.
    if (t.isEmpty() || t.size() > kNameMaxLength) return std::nullopt;
    return t;
}

// A clock reading of 1700000000000000 microseconds gives "group_1700000000000000". Passing the
// clock in lets a caller fix the result.
QString TodoListGroup::generateId(const Clock &clock) {
    return QStringLiteral("group_") + QString::number(clock.nowUtc().microsSinceEpoch());
}

QString TodoListGroup::generateId() { return generateId(*Clock::system()); }

// ---- group queries -----------------------------------------------------------------------------------

namespace TodoListGroupListX {

std::optional<TodoListGroup> groupById(const QList<TodoListGroup> &groups, const QString &id) {
    for (const TodoListGroup &g : groups)
        if (g.id == id) return g;
    return std::nullopt;
}

QList<TodoListGroup> activeGroups(const QList<TodoListGroup> &groups) {
    QList<TodoListGroup> out;
    for (const TodoListGroup &g : groups)
        if (g.id != TodoListGroup::kCompletedId) out.append(g);
    return out;
}

TodoListGroup completedGroup(const QList<TodoListGroup> &groups) {
    // When the list lacks the group, the built-in one is returned but not added to the list.
    return groupById(groups, TodoListGroup::kCompletedId).value_or(TodoListGroup::builtInCompleted());
}

// Blank ids, unknown ids and the completed group's id all lead to the default group, which is
// returned without checking that groups contains it.
QString resolveActiveGroupId(const QList<TodoListGroup> &groups, const std::optional<QString> &groupId) {
    const QString id = groupId.value_or(QString()).trimmed();
    if (!id.isEmpty() && id != TodoListGroup::kCompletedId && groupById(groups, id)) return id;
    return TodoListGroup::kDefaultId;
}

}  // namespace TodoListGroupListX

// ---- list --------------------------------------------------------------------------------------------

TodoCategory TodoCategory::copyWith(const Changes &c) const {
    TodoCategory t = *this;
    if (c.id) t.id = *c.id;
    if (c.name) t.name = *c.name;
    if (c.note) t.note = *c.note;
    if (c.iconId) t.iconId = *c.iconId;
    // An unset value means "no change", so a colour can be replaced through this method but not
    // removed.
    if (c.backgroundColorId) t.backgroundColorId = c.backgroundColorId;
    if (c.passwordHash) t.passwordHash = c.passwordHash;
    // Comes after the assignment, so the clear flag wins over a hash given in the same call.
    if (c.clearPasswordHash) t.passwordHash.reset();
    if (c.isCollapsed) t.isCollapsed = *c.isCollapsed;
    if (c.groups) t.groups = *c.groups;
    return t;
}

void TodoCategory::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("id", id);
    w.field("name", name);
    w.field("note", note);
    // Only "icon" is written; the older "iconId" is understood on reading alone.
    w.field("icon", TodoListIcons::normalize(iconId));
    if (backgroundColorId) w.field("backgroundColorId", *backgroundColorId);
    if (passwordHash) w.field("passwordHash", *passwordHash);
    w.field("collapsed", isCollapsed);
    w.key("groups");
    w.beginArray();
    // Writes the effective groups, not the raw field, and the key is there even if the array is
    // empty.
    for (const TodoListGroup &g : effectiveGroups()) g.writeJson(w);
    w.endArray();
    w.endObject();
}

QByteArray TodoCategory::toJsonBytes() const {
    QByteArray bytes;
    JsonWriter w(bytes);
    writeJson(w);
    return bytes;
}

QJsonObject TodoCategory::toJson() const { return toQtObject(*this); }

TodoCategory TodoCategory::fromJson(const JsonObject &o) {
    TodoCategory c;
    // Read first because a list without an id derives one from its name.
    c.name = json::requireString(o, "name");
    // Type checks first, so a bad legacy key fails even when the newer one is present.
    const auto id = json::optionalString(o, "id");
    const auto note = json::optionalString(o, "note");
    const auto icon = json::optionalString(o, "icon");
    const auto legacyIcon = json::optionalString(o, "iconId");
    c.id = id ? *id : legacyIdForName(c.name);
    c.note = note.value_or(QString());
    // The presence of "icon" decides, not its value: "iconId" is used only when "icon" is absent.
    c.iconId = TodoListIcons::normalize(o.contains("icon") ? icon : legacyIcon);
    c.backgroundColorId = json::optionalString(o, "backgroundColorId");
    c.passwordHash = json::optionalString(o, "passwordHash");
    const auto collapsed = o.value("collapsed");
    c.isCollapsed = collapsed && collapsed->isBool() && collapsed->toBool();
    if (const auto groups = o.value("groups"); groups && groups->isArray()) {
        // Elements that are not objects are skipped, and the groups are kept as read, without
        // ensureDefaults.
        for (const JsonValue g : groups->toArray())
            if (g.isObject()) c.groups.append(TodoListGroup::fromJson(g.toObject()));
    }
    return c;
}

TodoCategory TodoCategory::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

QString TodoCategory::generateId(const Clock &clock) { return QString::number(clock.nowUtc().microsSinceEpoch()); }

QString TodoCategory::generateId() { return generateId(*Clock::system()); }

QByteArray encodeTodoCategoryList(const QList<TodoCategory> &lists) { return encodeJsonArray(lists); }

QList<TodoCategory> readTodoCategoryListLenient(const JsonArray &array) {
    QList<TodoCategory> out;
    for (const JsonValue v : array) {
        if (!v.isObject()) continue;
        // The try sits inside the loop so that a failure drops one element. Only FormatError is
        // caught; other exceptions reach the caller.
        try {
            out.append(TodoCategory::fromJson(v.toObject()));
        } catch (const FormatError &) {
            // One unreadable list must not cost the others.
        }
    }
    return out;
}
