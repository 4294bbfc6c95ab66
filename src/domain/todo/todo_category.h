#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <cstdint>
#include <optional>

class Clock;
class JsonArray;
class JsonObject;
class JsonWriter;

// How the todos inside a group are ordered on the list screen. Stored by its value name.
enum class TodoGroupSortMode { importance, updatedAt };

QString todoGroupSortModeName(TodoGroupSortMode mode);

// One group inside a list. Built-in groups use fixed ids; the user's own groups get
// "group_" and the creation time in microseconds.
struct TodoListGroup {
    static inline const QString kDefaultId = QStringLiteral("group_default");
    static inline const QString kCompletedId = QStringLiteral("group_completed");
    // The built-in names stay Chinese in both languages: the screens show stored names as they are.
    static inline const QString kDefaultName = QStringLiteral("默认分组");
    static inline const QString kCompletedName = QStringLiteral("已完成");
    static constexpr int kNameMaxLength = 40;

    QString id;
    QString name;
    std::int64_t sortOrder = 0;
    bool collapsed = false;
    TodoGroupSortMode sortMode = TodoGroupSortMode::importance;

    static TodoListGroup builtInDefault();
    static TodoListGroup builtInCompleted();

    bool isDefault() const { return id == kDefaultId; }
    bool isCompleted() const { return id == kCompletedId; }
    bool isSystem() const { return isDefault() || isCompleted(); }
    bool isCustom() const { return !isSystem(); }

    // The id never changes through a copy.
    TodoListGroup copyWith(std::optional<QString> name = std::nullopt,
                           std::optional<std::int64_t> sortOrder = std::nullopt,
                           std::optional<bool> collapsed = std::nullopt,
                           std::optional<TodoGroupSortMode> sortMode = std::nullopt) const;

    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    // Throws FormatError naming the key when "id", "name" or "sortMode" is neither text nor null,
    // or "sortOrder" is neither an integer nor null.
    static TodoListGroup fromJson(const JsonObject &o);
    static TodoListGroup fromJson(const QJsonObject &o);

    // Both built-in groups present (the completed one last), the others stably sorted by their
    // order and renumbered 0..n-1. A later group with a repeated id replaces the earlier one in place.
    static QList<TodoListGroup> ensureDefaults(const QList<TodoListGroup> &groups);
    // The trimmed name when it has 1 to 40 UTF-16 code units, else none.
    static std::optional<QString> normalizeName(const QString &text);
    static QString generateId(const Clock &clock);
    static QString generateId();

    friend bool operator==(const TodoListGroup &, const TodoListGroup &) = default;
};

// Queries over a list's groups; callers pass the list's effectiveGroups().
namespace TodoListGroupListX {
std::optional<TodoListGroup> groupById(const QList<TodoListGroup> &groups, const QString &id);
QList<TodoListGroup> activeGroups(const QList<TodoListGroup> &groups);
TodoListGroup completedGroup(const QList<TodoListGroup> &groups);
// The group a todo with this groupId is shown in; never "group_completed".
QString resolveActiveGroupId(const QList<TodoListGroup> &groups, const std::optional<QString> &groupId);
}  // namespace TodoListGroupListX

// One user list. Validates nothing: the settings controller enforces the limits of every edit.
struct TodoCategory {
    static inline const QString kPendingIdPrefix = QStringLiteral("pending_todo_cat:");
    static inline const QString kLegacyIdPrefix = QStringLiteral("legacy_");

    QString id;
    QString name;
    QString note;
    QString iconId = QStringLiteral("list_alt");
    std::optional<QString> backgroundColorId;
    std::optional<QString> passwordHash;
    bool isCollapsed = false;
    QList<TodoListGroup> groups;  // as read or set; may lack the built-in groups

    QList<TodoListGroup> effectiveGroups() const { return TodoListGroup::ensureDefaults(groups); }
    bool isPrivate() const { return passwordHash && !passwordHash->isEmpty(); }

    // Arguments not given keep their value; clearPasswordHash beats a given passwordHash.
    // The colour cannot be cleared here: build a new record for that.
    struct Changes {
        std::optional<QString> id = std::nullopt;
        std::optional<QString> name = std::nullopt;
        std::optional<QString> note = std::nullopt;
        std::optional<QString> iconId = std::nullopt;
        std::optional<QString> backgroundColorId = std::nullopt;
        std::optional<QString> passwordHash = std::nullopt;
        bool clearPasswordHash = false;
        std::optional<bool> isCollapsed = std::nullopt;
        std::optional<QList<TodoListGroup>> groups = std::nullopt;
    };
    TodoCategory copyWith(const Changes &c) const;

    // Keys in order: id, name, note, icon, backgroundColorId and passwordHash only when set,
    // collapsed, groups (the effective groups, so both built-ins are always written).
    void writeJson(JsonWriter &w) const;
    QByteArray toJsonBytes() const;
    QJsonObject toJson() const;
    // Throws FormatError when "name" is missing or not text, or when "id", "note", "icon",
    // "iconId", "backgroundColorId" or "passwordHash" is present with a value that is neither
    // text nor null (also for a bad group inside "groups").
    static TodoCategory fromJson(const JsonObject &o);
    static TodoCategory fromJson(const QJsonObject &o);

    static QString generateId(const Clock &clock);
    static QString generateId();
    static QString legacyIdForName(const QString &name) { return kLegacyIdPrefix + name.trimmed(); }
    static bool isPendingId(const QString &id) { return id.startsWith(kPendingIdPrefix); }

    friend bool operator==(const TodoCategory &, const TodoCategory &) = default;
};

// The stored form of the settings' lists: a JSON array of list objects, in order.
QByteArray encodeTodoCategoryList(const QList<TodoCategory> &lists);
// Reads every element that is an object and that the list reader accepts; the others are skipped.
QList<TodoCategory> readTodoCategoryListLenient(const JsonArray &array);
