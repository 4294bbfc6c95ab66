#pragma once

#include "core/instant.h"
#include "core/optional_text.h"
#include "domain/tobbin/tobbin_execution.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>

class JsonObject;
class JsonWriter;

enum class TodoStatus : std::uint8_t { pending, inProgress, completed, archived };
enum class TodoPriority : std::uint8_t { urgent, high, medium, low };

QString todoStatusName(TodoStatus s);      // "completed"
QString todoPriorityName(TodoPriority p);  // "medium"
std::optional<TodoStatus> todoStatusFromName(QStringView name);
std::optional<TodoPriority> todoPriorityFromName(QStringView name);

inline const QString kDefaultCategoryId = QStringLiteral("todo_cat_work");
inline const QString kDefaultGroupId = QStringLiteral("group_default");

struct TodoSubtask {
    QString id;
    QString title;
    bool completed = false;

    TodoSubtask copyWith(std::optional<QString> newTitle = std::nullopt,
                         std::optional<bool> newCompleted = std::nullopt) const {
        return TodoSubtask{id, newTitle.value_or(title), newCompleted.value_or(completed)};
    }
    void writeJson(JsonWriter &w) const;
    QJsonObject toJson() const;
    static TodoSubtask fromJson(const JsonObject &o);
    static TodoSubtask fromJson(const QJsonObject &o);
    friend bool operator==(const TodoSubtask &, const TodoSubtask &) = default;
};

// A todo's subtasks, read as a list of TodoSubtask values. Most todos have a few subtasks with short
// texts, and a list of them cost a record, an allocation per id and a list buffer each: here the
// flags and texts sit in one block (one byte per character where a text fits Latin-1), shared
// between copies. A todo without subtasks holds a null pointer. Change it by assigning a new list.
class TodoSubtaskList {
    struct Block;

public:
    TodoSubtaskList() = default;
    TodoSubtaskList(const QList<TodoSubtask> &subtasks);  // NOLINT(google-explicit-constructor)
    TodoSubtaskList(std::initializer_list<TodoSubtask> subtasks) : TodoSubtaskList(QList<TodoSubtask>(subtasks)) {}
    TodoSubtaskList(const TodoSubtaskList &other) noexcept;
    TodoSubtaskList(TodoSubtaskList &&other) noexcept : d(std::exchange(other.d, nullptr)) {}
    TodoSubtaskList &operator=(const TodoSubtaskList &other) noexcept;
    TodoSubtaskList &operator=(TodoSubtaskList &&other) noexcept {
        std::swap(d, other.d);
        return *this;
    }
    ~TodoSubtaskList();

    // Walks the block: position by position, one value at a time.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TodoSubtask;
        using difference_type = std::ptrdiff_t;
        using reference = TodoSubtask;
        using pointer = void;
        struct Arrow {
            TodoSubtask value;
            const TodoSubtask *operator->() const { return &value; }
        };

        const_iterator() = default;
        TodoSubtask operator*() const;
        Arrow operator->() const { return Arrow{**this}; }
        const_iterator &operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_index == b.m_index; }

    private:
        friend class TodoSubtaskList;
        const_iterator(const Block *block, qsizetype index, qsizetype offset)
            : m_block(block), m_index(index), m_offset(offset) {}
        const Block *m_block = nullptr;
        qsizetype m_index = 0;
        qsizetype m_offset = 0;  // of the id's text in the block
    };
    using iterator = const_iterator;
    using value_type = TodoSubtask;

    qsizetype size() const;
    qsizetype count() const { return size(); }
    bool isEmpty() const { return !d; }
    TodoSubtask at(qsizetype i) const;
    TodoSubtask operator[](qsizetype i) const { return at(i); }
    TodoSubtask value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : TodoSubtask(); }
    TodoSubtask first() const { return at(0); }
    TodoSubtask constFirst() const { return at(0); }
    TodoSubtask last() const { return at(size() - 1); }
    TodoSubtask constLast() const { return at(size() - 1); }
    const_iterator begin() const;
    const_iterator end() const { return const_iterator(d, size(), 0); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    QList<TodoSubtask> toList() const;
    void append(const TodoSubtask &subtask);
    void clear() { *this = TodoSubtaskList(); }
    qsizetype completedCount() const;
    // The JSON array of the stored form.
    void writeJson(JsonWriter &w) const;

    friend bool operator==(const TodoSubtaskList &a, const TodoSubtaskList &b);

private:
    Block *d = nullptr;
};

struct TodoChanges;

// The supervisor's part of a todo. About one todo in a hundred sets any of it, so a todo keeps it out
// of line, shared between copies, and one that sets none of it holds no block at all.
struct TodoTobbinFields {
    std::optional<QString> tobbinExecutionStatus;
    std::optional<QString> tobbinExecutionSummary;
    std::optional<QString> tobbinExecutionReport;
    std::optional<Instant> tobbinExecutionStartedAt;
    std::optional<Instant> tobbinExecutionEndedAt;
    QList<TobbinExecutionRun> tobbinExecutionRuns;
    std::optional<QString> tobbinTargetWorkerId;
    std::optional<QString> tobbinTargetWorkerName;
    std::optional<QString> tobbinTargetDeviceId;
    std::optional<QString> tobbinTargetAgentProvider;
    std::optional<QString> tobbinTargetSystemPrompt;
    std::optional<Instant> tobbinQueuedAt;
    std::int64_t tobbinQueueOrder = 0;
    bool tobbinPaused = false;
    std::optional<Instant> tobbinInterruptRequestedAt;
    std::optional<QString> tobbinInterruptStage;
    std::optional<QString> tobbinInterruptResult;
    bool tobbinResumeAvailable = false;
    std::optional<Instant> tobbinSteerRequestedAt;
    std::optional<QString> tobbinSteerNote;

    friend bool operator==(const TodoTobbinFields &, const TodoTobbinFields &) = default;
};

// A todo's TodoTobbinFields: null while they are all unset, copied on the first write after a copy.
// Compares by value, so a null block equals an allocated one holding only unset fields.
class TodoTobbinBlock {
public:
    const TodoTobbinFields &get() const;
    TodoTobbinFields &edit();
    bool isNull() const { return !d; }
    // Back to null when every field is unset again.
    void dropIfUnset();
    friend bool operator==(const TodoTobbinBlock &a, const TodoTobbinBlock &b);

private:
    struct Data : QSharedData {
        TodoTobbinFields fields;
    };
    QSharedDataPointer<Data> d;
};

// One item of a user's list. A value type: change it through copyWith, which never touches
// `id` or `createdAt`.
struct Todo {
    // The small fields sit together, the optional ones take no room beside their value, and an
    // optional text is a pointer to a value todos share: a list of 50,000 todos holds each byte
    // 50,000 times. The times (9 bytes each, unaligned) and the small fields fill 72 bytes between
    // the word-sized fields.
    QString id;
    QString title;
    OptionalText note;
    QString categoryId = kDefaultCategoryId;
    QStringList categoryIds;
    std::int64_t sortOrder = 0;
    Instant createdAt;
    Instant updatedAt;
    OptionalInstant firstCompletedAt;
    OptionalInstant archivedAt;
    OptionalInstant deletedAt;
    OptionalInstant plannedDate;
    OptionalInstant reminderAt;
    TodoStatus status = TodoStatus::pending;
    TodoPriority priority = TodoPriority::medium;
    bool isTobbinTask = false;
    bool showNewBadge = false;
    int estimatedPomodoros = 1;
    OptionalText backgroundColorId;
    OptionalText groupId;
    TodoSubtaskList subtasks;

    // The supervisor's fields: read them through the accessors below, write them through
    // editTobbinFields(), which gives the todo a block of its own first.
    const TodoTobbinFields &tobbinFields() const { return m_tobbin.get(); }
    TodoTobbinFields &editTobbinFields() { return m_tobbin.edit(); }
    bool hasTobbinFields() const { return !m_tobbin.isNull(); }
    const std::optional<QString> &tobbinExecutionStatus() const { return tobbinFields().tobbinExecutionStatus; }
    const std::optional<QString> &tobbinExecutionSummary() const { return tobbinFields().tobbinExecutionSummary; }
    const std::optional<QString> &tobbinExecutionReport() const { return tobbinFields().tobbinExecutionReport; }
    const std::optional<Instant> &tobbinExecutionStartedAt() const { return tobbinFields().tobbinExecutionStartedAt; }
    const std::optional<Instant> &tobbinExecutionEndedAt() const { return tobbinFields().tobbinExecutionEndedAt; }
    const QList<TobbinExecutionRun> &tobbinExecutionRuns() const { return tobbinFields().tobbinExecutionRuns; }
    const std::optional<QString> &tobbinTargetWorkerId() const { return tobbinFields().tobbinTargetWorkerId; }
    const std::optional<QString> &tobbinTargetWorkerName() const { return tobbinFields().tobbinTargetWorkerName; }
    const std::optional<QString> &tobbinTargetDeviceId() const { return tobbinFields().tobbinTargetDeviceId; }
    const std::optional<QString> &tobbinTargetAgentProvider() const { return tobbinFields().tobbinTargetAgentProvider; }
    const std::optional<QString> &tobbinTargetSystemPrompt() const { return tobbinFields().tobbinTargetSystemPrompt; }
    const std::optional<Instant> &tobbinQueuedAt() const { return tobbinFields().tobbinQueuedAt; }
    std::int64_t tobbinQueueOrder() const { return tobbinFields().tobbinQueueOrder; }
    bool tobbinPaused() const { return tobbinFields().tobbinPaused; }
    const std::optional<Instant> &tobbinInterruptRequestedAt() const {
        return tobbinFields().tobbinInterruptRequestedAt;
    }
    const std::optional<QString> &tobbinInterruptStage() const { return tobbinFields().tobbinInterruptStage; }
    const std::optional<QString> &tobbinInterruptResult() const { return tobbinFields().tobbinInterruptResult; }
    bool tobbinResumeAvailable() const { return tobbinFields().tobbinResumeAvailable; }
    const std::optional<Instant> &tobbinSteerRequestedAt() const { return tobbinFields().tobbinSteerRequestedAt; }
    const std::optional<QString> &tobbinSteerNote() const { return tobbinFields().tobbinSteerNote; }

    Todo copyWith(const TodoChanges &c) const;

    // Stored form: every key present (unset values as null) except "groupId", written last and
    // only when the todo has a group.
    void writeJson(JsonWriter &w) const;
    QByteArray toJsonBytes() const;
    QJsonObject toJson() const;
    // Throws FormatError naming the key when a required key is missing or a value has the wrong
    // type, a status or priority name is unknown, or a time is not ISO-8601.
    static Todo fromJson(const JsonObject &o);
    static Todo fromJson(const QJsonObject &o);

    // Sync form: the stored form without "showNewBadge" and without empty values, except the
    // five keys whose absence means "the sender did not write it".
    QJsonObject toSyncPayload() const;
    static Todo fromSyncPayload(const QJsonObject &payload, const std::optional<Todo> &local);

    static QStringList normalizeCategoryIds(const QString &primary, const QStringList &further);
    QStringList membershipCategoryIds() const { return normalizeCategoryIds(categoryId, categoryIds); }
    bool belongsToCategory(const QString &listId) const;
    static bool sameCalendarDay(const Instant &a, const Instant &b);
    // sameCalendarDay(t.toLocal(), day) for many t: the day's bounds are found once, so each test
    // is a comparison instead of a calendar breakdown.
    class LocalDayTest {
    public:
        explicit LocalDayTest(const Instant &day);
        bool contains(const Instant &t) const;

    private:
        std::int64_t m_dayNumber = 0;
        // Outside [m_windowStart, m_windowEnd) no local time falls on the day; inside it, when the
        // zone's offset holds across the window, the day is [m_start, m_end).
        std::int64_t m_windowStart = 0, m_windowEnd = 0, m_start = 0, m_end = 0;
        bool m_offsetSteady = false;
    };
    bool isWithinNewBadgeWindow(const Instant &now) const;
    bool isWithinNewBadgeWindow() const;
    bool hasSubtasks() const { return !subtasks.isEmpty(); }
    qsizetype subtaskCount() const { return subtasks.size(); }
    qsizetype completedSubtaskCount() const;
    bool isDeleted() const { return deletedAt.has_value(); }

    friend bool operator==(const Todo &, const Todo &) = default;

private:
    TodoTobbinBlock m_tobbin;
};

// The arguments of Todo::copyWith, in field order; name only what changes:
//   todo.copyWith({.title = u"New"_s, .clearNote = true})
// A clear flag beats a value given for the same field, except that values given for
// `tobbinPaused` and `tobbinResumeAvailable` win over clearTobbinInterrupt.
struct TodoChanges {
    std::optional<QString> title;
    std::optional<QString> note;
    std::optional<int> estimatedPomodoros;
    std::optional<TodoStatus> status;
    std::optional<QString> categoryId;
    std::optional<QStringList> categoryIds;
    std::optional<TodoPriority> priority;
    std::optional<bool> isTobbinTask;
    std::optional<std::int64_t> sortOrder;
    std::optional<Instant> updatedAt;
    std::optional<Instant> firstCompletedAt;
    std::optional<Instant> archivedAt;
    std::optional<Instant> deletedAt;
    std::optional<QString> backgroundColorId;
    std::optional<Instant> plannedDate;
    std::optional<Instant> reminderAt;
    std::optional<bool> showNewBadge;
    std::optional<QString> groupId;
    std::optional<QString> tobbinExecutionStatus;
    std::optional<QString> tobbinExecutionSummary;
    std::optional<QString> tobbinExecutionReport;
    std::optional<Instant> tobbinExecutionStartedAt;
    std::optional<Instant> tobbinExecutionEndedAt;
    std::optional<QList<TobbinExecutionRun>> tobbinExecutionRuns;
    std::optional<QString> tobbinTargetWorkerId;
    std::optional<QString> tobbinTargetWorkerName;
    std::optional<QString> tobbinTargetDeviceId;
    std::optional<QString> tobbinTargetAgentProvider;
    std::optional<QString> tobbinTargetSystemPrompt;
    std::optional<Instant> tobbinQueuedAt;
    std::optional<std::int64_t> tobbinQueueOrder;
    std::optional<bool> tobbinPaused;
    std::optional<Instant> tobbinInterruptRequestedAt;
    std::optional<QString> tobbinInterruptStage;
    std::optional<QString> tobbinInterruptResult;
    std::optional<bool> tobbinResumeAvailable;
    std::optional<Instant> tobbinSteerRequestedAt;
    std::optional<QString> tobbinSteerNote;
    std::optional<QList<TodoSubtask>> subtasks;

    bool clearNote = false;
    bool clearArchivedAt = false;
    bool clearDeletedAt = false;
    bool clearBackgroundColorId = false;
    bool clearPlannedDate = false;
    bool clearReminderAt = false;
    bool clearGroupId = false;
    bool clearTobbinExecutionEndedAt = false;
    bool clearTobbinTarget = false;
    bool clearTobbinInterrupt = false;
    bool clearTobbinSteer = false;
};

// A whole list in the stored form (a JSON array of todos), and back. Reading fails on the
// first todo that cannot be read; callers that want leniency read element by element.
void writeTodoList(JsonWriter &w, const QList<Todo> &todos);
QByteArray encodeTodoList(const QList<Todo> &todos);
QList<Todo> decodeTodoList(const QByteArray &utf8);
