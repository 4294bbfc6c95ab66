#include "domain/todo/todo.h"
#include "domain/todo/todo_sync_payload.h"

#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/app_error.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <QtCore/QVarLengthArray>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {
const QString kTodoStatusNames[] = {QStringLiteral("pending"), QStringLiteral("inProgress"), QStringLiteral("completed"),
                                QStringLiteral("archived")};
const QString kPriorityNames[] = {QStringLiteral("urgent"), QStringLiteral("high"), QStringLiteral("medium"),
                                  QStringLiteral("low")};
constexpr std::int64_t kNewBadgeWindowMicros = 60LL * 1000 * 1000;
}  // namespace

QString todoStatusName(TodoStatus s) { return kTodoStatusNames[static_cast<int>(s)]; }
QString todoPriorityName(TodoPriority p) { return kPriorityNames[static_cast<int>(p)]; }

std::optional<TodoStatus> todoStatusFromName(QStringView name) {
    for (int i = 0; i < 4; ++i)
        if (name == kTodoStatusNames[i]) return static_cast<TodoStatus>(i);
    return std::nullopt;
}

std::optional<TodoPriority> todoPriorityFromName(QStringView name) {
    for (int i = 0; i < 4; ++i)
        if (name == kPriorityNames[i]) return static_cast<TodoPriority>(i);
    return std::nullopt;
}

// ---- subtask ---------------------------------------------------------------------------------------

void TodoSubtask::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("id", id);
    w.field("title", title);
    w.field("completed", completed);
    w.endObject();
}

QJsonObject TodoSubtask::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("completed"), completed}};
}

// The id and title are required, while a missing "completed" reads as not done.
TodoSubtask TodoSubtask::fromJson(const JsonObject &o) {
    return TodoSubtask{json::requireString(o, "id"), json::requireString(o, "title"),
                       json::optionalBool(o, "completed").value_or(false)};
}

TodoSubtask TodoSubtask::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

// ---- subtask block ---------------------------------------------------------------------------------

// The header, then per subtask its lengths, then per subtask one flag byte, then the texts (id,
// title, id, title, ...): a Latin-1 text one byte per character, any other UTF-16 at an even
// offset. Ids made together share a long prefix ("<time>_0", "<time>_1"): an id after the first
// keeps only what follows the part it shares with the first id, when both are Latin-1. Lengths
// take 16 bits each unless one does not fit. Unused bytes are zero and the shared part is always
// the longest, so equal lists make equal blocks.
struct TodoSubtaskList::Block {
    // Starts at one for the list that builds the block. Each copy of that list adds one, and the
    // list whose destructor brings it to zero frees the memory.
    QAtomicInt ref{1};
    // Shares 32 bits with `wide`, which is why the constructor refuses more than 2^31 - 1
    // subtasks.
    quint32 count : 31 = 0;
    quint32 wide : 1 = 0;  // lengths of 32 bits
    quint32 bytes = 0;     // the whole block, header included

    struct Lengths {
        quint32 shared, id, title;  // `shared`: the id's first characters, those of the first id
        quint32 storedId() const { return id - shared; }
    };
    // "Plain": printable ASCII without quotes or backslashes, written to JSON as it is held.
    enum Flag : quint8 { kCompleted = 1, kIdLatin1 = 2, kTitleLatin1 = 4, kIdPlain = 8, kTitlePlain = 16 };

    // Three numbers per subtask: 12 bytes when wide, otherwise 6.
    static qsizetype lengthsSize(bool wide) { return wide ? 3 * sizeof(quint32) : 3 * sizeof(quint16); }
    Lengths lengths(qsizetype i) const {
        const char *p = reinterpret_cast<const char *>(this + 1) + i * lengthsSize(wide);
        if (wide) {
            quint32 v[3];
            // Copied out rather than read through a cast pointer, so the records need no alignment
            // or typed objects in the raw memory.
            std::memcpy(v, p, sizeof v);
            return {v[0], v[1], v[2]};
        }
        quint16 v[3];
        std::memcpy(v, p, sizeof v);
        return {v[0], v[1], v[2]};
    }
    const quint8 *flags() const {
        // The flag bytes come after all the length records, not after each one: two narrow
        // subtasks have 12 bytes of lengths, then 2 flags.
        return reinterpret_cast<const quint8 *>(this + 1) + qsizetype(count) * lengthsSize(wide);
    }
    // Even, so a UTF-16 text's place follows from the lengths before it.
    static qsizetype firstTextOffset(qsizetype count, bool wide) {
        // Adding one and clearing the lowest bit rounds up to an even number. With a 12-byte
        // header, one narrow subtask takes 12 + 6 + 1 = 19 bytes, so its texts start at 20.
        return (qsizetype(sizeof(Block)) + count * (lengthsSize(wide) + 1) + 1) & ~qsizetype(1);
    }
    qsizetype firstTextOffset() const { return firstTextOffset(count, wide); }
    const char *at(qsizetype offset) const { return reinterpret_cast<const char *>(this) + offset; }
    // The id of the subtask whose stored text starts at `offset`, in Latin-1 (`latin1` set) with
    // its shared part put back; `out` is only written when there is one.
    const char *latin1Id(const Lengths &lengths, qsizetype offset, QVarLengthArray<char, 64> &out) const {
        // Without a shared part the characters can be used where they lie. Otherwise the result
        // points into `out` and lasts only until that buffer is next changed.
        if (!lengths.shared) return at(offset);
        out.resize(lengths.id);
        // The first id has no shared part and, being Latin-1 whenever another id shares with it,
        // starts exactly at the first text offset. For ids "170_0" and "170_1" this copies "170_"
        // from there, and the next line adds the stored "1".
        std::memcpy(out.data(), at(firstTextOffset()), lengths.shared);
        std::memcpy(out.data() + lengths.shared, at(offset), lengths.storedId());
        return out.constData();
    }
};

namespace {

// Whether the text fits Latin-1 (1) and is plain besides (2).
int textKind(QStringView s) {
    unsigned wide = 0, escaped = 0;
    for (const QChar ch : s) {
        const unsigned c = ch.unicode();
        wide |= unsigned(c > 0xff);
        // From 0x80 on, a Latin-1 byte is not the character's UTF-8 form, so such a text can be
        // packed but not copied into JSON as it is: "e" gives 3, "é" gives 1 and "€", which is
        // beyond Latin-1, gives 0.
        escaped |= unsigned(c < 0x20) | unsigned(c >= 0x80) | unsigned(c == '"') | unsigned(c == '\\');
    }
    return wide ? 0 : escaped ? 1 : 3;
}

// Where a text of `length` characters starts at or after `offset`, and the offset after it.
qsizetype textStart(qsizetype offset, bool latin1) { return latin1 ? offset : (offset + 1) & ~qsizetype(1); }
// Lengths count characters while offsets count bytes: a UTF-16 text of 3 characters placed after
// offset 27 starts at 28 and ends at 34.
qsizetype textEnd(qsizetype start, quint32 length, bool latin1) { return start + (latin1 ? 1 : 2) * qsizetype(length); }

QString readText(const char *p, quint32 length, bool latin1) {
    // Both branches make a string that owns its characters, so the result can outlive the block.
    if (latin1) return QString::fromLatin1(p, qsizetype(length));
    return QString(reinterpret_cast<const QChar *>(p), qsizetype(length));
}

// Plain ASCII goes out as it is held; other Latin-1 text is widened into `buffer` to be escaped.
void writeText(JsonWriter &w, const char *p, quint32 length, bool latin1, bool plain,
               QVarLengthArray<char16_t, 128> &buffer) {
    if (plain) {
        w.asciiValue(std::string_view(p, length));
    } else if (!latin1) {
        // Read in place as 16-bit units, which relies on UTF-16 texts starting at even offsets.
        w.value(QStringView(reinterpret_cast<const char16_t *>(p), qsizetype(length)));
    } else {
        buffer.resize(length);
        // The cast keeps bytes from 0x80 up positive; where char is signed, 0xE9 would otherwise
        // widen to 0xFFE9 instead of 0x00E9.
        for (quint32 i = 0; i < length; ++i) buffer[i] = static_cast<unsigned char>(p[i]);
        w.value(QStringView(buffer.constData(), buffer.size()));
    }
}

}  // namespace

// Works in two passes: the first classifies and measures every text, the second writes into a
// block allocated once at the exact size. Both must step through the texts in the same order and
// with the same padding, or the second would write outside the measured space. An empty list
// returns before anything is allocated.
TodoSubtaskList::TodoSubtaskList(const QList<TodoSubtask> &subtasks) {
    if (subtasks.isEmpty()) return;
    const qsizetype n = subtasks.size();
    if (n > (std::numeric_limits<quint32>::max() >> 1)) throw std::length_error("too many subtasks");
    QVarLengthArray<quint8, 16> flags(n);
    QVarLengthArray<Block::Lengths, 16> lengths(n);
    bool wide = false;
    qsizetype textBytes = 0;  // from the first text on, whose offset is even
    for (qsizetype i = 0; i < n; ++i) {
        const TodoSubtask &s = subtasks.at(i);
        if (s.id.size() > std::numeric_limits<quint32>::max() || s.title.size() > std::numeric_limits<quint32>::max())
            throw std::length_error("subtask text too long");
        const int idKind = textKind(s.id), titleKind = textKind(s.title);
        const bool idLatin1 = idKind & 1, titleLatin1 = titleKind & 1;
        flags[i] = (s.completed ? Block::kCompleted : 0) | (idLatin1 ? Block::kIdLatin1 : 0) |
                   (titleLatin1 ? Block::kTitleLatin1 : 0) | (idKind & 2 ? Block::kIdPlain : 0) |
                   (titleKind & 2 ? Block::kTitlePlain : 0);
        quint32 shared = 0;
        // Each id is compared with the first one, not with its neighbour, so any id can be rebuilt
        // without decoding those between. flags[0] is already set, as the first subtask went
        // through this loop before.
        if (i > 0 && idLatin1 && (flags[0] & Block::kIdLatin1)) {
            const QString &first = subtasks.at(0).id;
            const qsizetype most = std::min(first.size(), s.id.size());
            while (shared < most && first.at(shared) == s.id.at(shared)) ++shared;
        }
        lengths[i] = {shared, quint32(s.id.size()), quint32(s.title.size())};
        // Judged by the full id length, not the stored remainder, because the full length is what
        // the record keeps. One long text makes the records of all subtasks wide.
        wide = wide || std::max(s.id.size(), s.title.size()) > std::numeric_limits<quint16>::max();
        // Padding is counted where it falls: a one-character Latin-1 id ends at 1, so a
        // one-character UTF-16 title starts at 2 and ends at 4.
        textBytes = textEnd(textStart(textBytes, idLatin1), lengths[i].storedId(), idLatin1);
        textBytes = textEnd(textStart(textBytes, titleLatin1), lengths[i].title, titleLatin1);
    }
    const qsizetype first = Block::firstTextOffset(n, wide);
    const qsizetype end = first + textBytes;
    // The block records its own size in 32 bits, and operator== depends on that number.
    if (end > std::numeric_limits<quint32>::max()) throw std::length_error("subtask texts too long");
    // Zeroed memory matters here: the padding before UTF-16 texts is never written below, yet
    // operator== compares it with everything else.
    void *memory = std::calloc(1, size_t(end));
    if (!memory) throw std::bad_alloc();
    d = new (memory) Block;
    d->count = quint32(n);
    d->wide = wide;
    d->bytes = quint32(end);
    char *base = static_cast<char *>(memory);
    char *lengthBytes = reinterpret_cast<char *>(d + 1);
    auto *flagBytes = reinterpret_cast<quint8 *>(lengthBytes + n * Block::lengthsSize(wide));
    qsizetype offset = first;
    // Appends one text at the running offset. It has to be called for the id and then the title of
    // each subtask in turn, since no text's position is recorded anywhere.
    auto put = [&](QStringView text, bool latin1) {
        offset = textStart(offset, latin1);
        if (latin1) {
            for (qsizetype i = 0; i < text.size(); ++i) base[offset + i] = char(text.at(i).unicode());
        } else {
            std::memcpy(base + offset, text.utf16(), size_t(text.size()) * 2);
        }
        offset += (latin1 ? 1 : 2) * text.size();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const TodoSubtask &s = subtasks.at(i);
        const Block::Lengths &l = lengths[i];
        char *at = lengthBytes + i * Block::lengthsSize(wide);
        if (wide) {
            const quint32 v[3] = {l.shared, l.id, l.title};
            std::memcpy(at, v, sizeof v);
        } else {
            // The narrowing loses nothing: `wide` is false only when every id and title fits 16
            // bits, and the shared part is never longer than its id.
            const quint16 v[3] = {quint16(l.shared), quint16(l.id), quint16(l.title)};
            std::memcpy(at, v, sizeof v);
        }
        flagBytes[i] = flags[i];
        // Only the part after the shared prefix is stored; an id equal to the first one stores no
        // characters at all.
        put(QStringView(s.id).mid(l.shared), flags[i] & Block::kIdLatin1);
        put(s.title, flags[i] & Block::kTitleLatin1);
    }
}

TodoSubtaskList::TodoSubtaskList(const TodoSubtaskList &other) noexcept : d(other.d) {
    // The copy uses the same block. That works because a block is not changed once built; append()
    // builds a new one.
    if (d) d->ref.ref();
}

TodoSubtaskList &TodoSubtaskList::operator=(const TodoSubtaskList &other) noexcept {
    // The new reference is taken before the old one is given up, so assigning a list to itself
    // cannot free its block. The old block is released when `copy`, holding it after the swap,
    // goes out of scope.
    TodoSubtaskList copy(other);
    std::swap(d, copy.d);
    return *this;
}

TodoSubtaskList::~TodoSubtaskList() {
    // deref() returns false when the count has reached zero, which makes this the last owner.
    if (d && !d->ref.deref()) {
        d->~Block();
        std::free(d);
    }
}

qsizetype TodoSubtaskList::size() const { return d ? qsizetype(d->count) : 0; }

TodoSubtaskList::const_iterator TodoSubtaskList::begin() const {
    // An empty list has no block to point into, so its begin is its end.
    return d ? const_iterator(d, 0, d->firstTextOffset()) : end();
}

// Decodes the current subtask into a new value. m_offset is where the preceding text ended, before
// padding, so each text's start still has to be worked out from its encoding.
TodoSubtask TodoSubtaskList::const_iterator::operator*() const {
    const Block::Lengths lengths = m_block->lengths(m_index);
    const quint8 flags = m_block->flags()[m_index];
    const bool idLatin1 = flags & Block::kIdLatin1, titleLatin1 = flags & Block::kTitleLatin1;
    const qsizetype idStart = textStart(m_offset, idLatin1);
    const qsizetype titleStart = textStart(textEnd(idStart, lengths.storedId(), idLatin1), titleLatin1);
    // Scratch room for putting an id back together; ids of up to 64 characters need no heap
    // allocation.
    QVarLengthArray<char, 64> id;
    return TodoSubtask{idLatin1 ? QString::fromLatin1(m_block->latin1Id(lengths, idStart, id), lengths.id)
                                : readText(m_block->at(idStart), lengths.id, false),
                       readText(m_block->at(titleStart), lengths.title, titleLatin1), bool(flags & Block::kCompleted)};
}

// Moves past both texts by the same steps as the reading above. It uses the stored length of the
// id: stepping by the full length would overshoot by the shared part.
TodoSubtaskList::const_iterator &TodoSubtaskList::const_iterator::operator++() {
    const Block::Lengths lengths = m_block->lengths(m_index);
    const quint8 flags = m_block->flags()[m_index];
    const bool idLatin1 = flags & Block::kIdLatin1, titleLatin1 = flags & Block::kTitleLatin1;
    m_offset = textEnd(textStart(m_offset, idLatin1), lengths.storedId(), idLatin1);
    m_offset = textEnd(textStart(m_offset, titleLatin1), lengths.title, titleLatin1);
    ++m_index;
    return *this;
}

// Takes time in proportion to the index, as text positions are found by walking from the start. To
// visit many subtasks, use the iterators rather than calling this in a loop.
TodoSubtask TodoSubtaskList::at(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < size());
    auto it = begin();
    for (; i > 0; --i) ++it;
    return *it;
}

QList<TodoSubtask> TodoSubtaskList::toList() const {
    QList<TodoSubtask> out;
    out.reserve(size());
    for (auto it = begin(); it != end(); ++it) out.append(*it);
    return out;
}

void TodoSubtaskList::append(const TodoSubtask &subtask) {
    QList<TodoSubtask> all = toList();
    all.append(subtask);
    *this = TodoSubtaskList(all);
}

qsizetype TodoSubtaskList::completedCount() const {
    qsizetype n = 0;
    // The flag's value is 1, so the masked byte can be added as it is; another value would make
    // the sum wrong.
    for (qsizetype i = 0; i < size(); ++i) n += d->flags()[i] & Block::kCompleted;
    return n;
}

// Writes straight from the block without making a QString per text. A list without a block gives
// an empty array. The two buffers are declared outside the loop so that subtasks reuse their
// memory.
void TodoSubtaskList::writeJson(JsonWriter &w) const {
    w.beginArray();
    if (d) {
        QVarLengthArray<char16_t, 128> buffer;
        QVarLengthArray<char, 64> id;
        qsizetype offset = d->firstTextOffset();
        for (quint32 i = 0; i < d->count; ++i) {
            const Block::Lengths lengths = d->lengths(i);
            const quint8 flags = d->flags()[i];
            const bool idLatin1 = flags & Block::kIdLatin1, titleLatin1 = flags & Block::kTitleLatin1;
            w.beginObject();
            offset = textStart(offset, idLatin1);
            w.key("id");
            // The length passed is that of the full id, since latin1Id() has put the shared part
            // back; the plain flag was also taken over the full id.
            writeText(w, idLatin1 ? d->latin1Id(lengths, offset, id) : d->at(offset), lengths.id, idLatin1,
                      flags & Block::kIdPlain, buffer);
            offset = textStart(textEnd(offset, lengths.storedId(), idLatin1), titleLatin1);
            w.key("title");
            writeText(w, d->at(offset), lengths.title, titleLatin1, flags & Block::kTitlePlain, buffer);
            offset = textEnd(offset, lengths.title, titleLatin1);
            w.field("completed", bool(flags & Block::kCompleted));
            w.endObject();
        }
    }
    w.endArray();
}

bool operator==(const TodoSubtaskList &a, const TodoSubtaskList &b) {
    // Copies that still share a block need no comparison.
    if (a.d == b.d) return true;
    // Equal lists always have equal sizes and widths, so a difference here settles it, and it also
    // makes the byte comparison below cover the same length in both.
    if (!a.d || !b.d || a.d->bytes != b.d->bytes || a.d->count != b.d->count || a.d->wide != b.d->wide) return false;
    constexpr qsizetype kHeader = sizeof(TodoSubtaskList::Block);
    // Leaves out the header, because the reference count in it may differ between equal lists.
    return std::memcmp(a.d->at(kHeader), b.d->at(kHeader), a.d->bytes - kHeader) == 0;
}

// ---- supervisor block ------------------------------------------------------------------------------

const TodoTobbinFields &TodoTobbinBlock::get() const {
    static const TodoTobbinFields kUnset;
    return d ? d->fields : kUnset;
}

// Creates the block on first use, so call it only to write. A caller that may leave every field at
// its default should follow with dropIfUnset(), as copyWith() does.
TodoTobbinFields &TodoTobbinBlock::edit() {
    if (!d) d.reset(new Data);
    return d->fields;
}

// Gives the memory back once every field is at its default. Values and equality are unaffected,
// since get() then returns the same defaults.
void TodoTobbinBlock::dropIfUnset() {
    if (d && d->fields == TodoTobbinFields()) d.reset();
}

bool operator==(const TodoTobbinBlock &a, const TodoTobbinBlock &b) {
    // The same block is equal without looking at its fields. Otherwise values decide, so a missing
    // block equals one that holds only defaults.
    return a.d.constData() == b.d.constData() || a.get() == b.get();
}

// ---- copy ------------------------------------------------------------------------------------------

namespace {
// Whether the changes can touch the supervisor's fields, so that a todo without them is not given
// a block only to find it unset.
bool touchesTobbinFields(const TodoChanges &c) {
    return c.tobbinExecutionStatus || c.tobbinExecutionSummary || c.tobbinExecutionReport ||
           c.tobbinExecutionStartedAt || c.tobbinExecutionEndedAt || c.tobbinExecutionRuns || c.tobbinTargetWorkerId ||
           c.tobbinTargetWorkerName || c.tobbinTargetDeviceId || c.tobbinTargetAgentProvider ||
           c.tobbinTargetSystemPrompt || c.tobbinQueuedAt || c.tobbinQueueOrder || c.tobbinPaused ||
           c.tobbinInterruptRequestedAt || c.tobbinInterruptStage || c.tobbinInterruptResult ||
           c.tobbinResumeAvailable || c.tobbinSteerRequestedAt || c.tobbinSteerNote || c.clearTobbinExecutionEndedAt ||
           c.clearTobbinTarget || c.clearTobbinInterrupt || c.clearTobbinSteer;
}
}  // namespace

// Starts from a full copy, applies the given values and then the clear flags, so a clear wins over
// a value given with it, except for the two supervisor fields noted below. A change left absent
// means "keep", which is why emptying a field takes a flag of its own.
Todo Todo::copyWith(const TodoChanges &c) const {
    Todo t = *this;
    auto take = [](auto &field, const auto &given) {
        if (given) field = *given;
    };
    take(t.title, c.title);
    if (c.note) t.note = *c.note;
    take(t.estimatedPomodoros, c.estimatedPomodoros);
    take(t.status, c.status);
    take(t.categoryId, c.categoryId);
    take(t.categoryIds, c.categoryIds);
    take(t.priority, c.priority);
    take(t.isTobbinTask, c.isTobbinTask);
    take(t.sortOrder, c.sortOrder);
    take(t.updatedAt, c.updatedAt);
    // The field is itself optional, so the test is what keeps an absent change from erasing it. No
    // flag here clears it: a first completion can be replaced but not removed.
    if (c.firstCompletedAt) t.firstCompletedAt = c.firstCompletedAt;
    if (c.archivedAt) t.archivedAt = c.archivedAt;
    if (c.deletedAt) t.deletedAt = c.deletedAt;
    if (c.backgroundColorId) t.backgroundColorId = c.backgroundColorId;
    if (c.plannedDate) t.plannedDate = c.plannedDate;
    if (c.reminderAt) t.reminderAt = c.reminderAt;
    take(t.showNewBadge, c.showNewBadge);
    if (c.groupId) t.groupId = c.groupId;
    take(t.subtasks, c.subtasks);

    if (c.clearNote) t.note.reset();
    if (c.clearArchivedAt) t.archivedAt.reset();
    if (c.clearDeletedAt) t.deletedAt.reset();
    if (c.clearBackgroundColorId) t.backgroundColorId.reset();
    if (c.clearPlannedDate) t.plannedDate.reset();
    if (c.clearReminderAt) t.reminderAt.reset();
    if (c.clearGroupId) t.groupId.reset();
    if (touchesTobbinFields(c)) {
        // Reached only when some supervisor change is given, because asking for the editable
        // fields creates a block.
        TodoTobbinFields &tobbin = t.editTobbinFields();
        if (c.tobbinExecutionStatus) tobbin.tobbinExecutionStatus = c.tobbinExecutionStatus;
        if (c.tobbinExecutionSummary) tobbin.tobbinExecutionSummary = c.tobbinExecutionSummary;
        if (c.tobbinExecutionReport) tobbin.tobbinExecutionReport = c.tobbinExecutionReport;
        if (c.tobbinExecutionStartedAt) tobbin.tobbinExecutionStartedAt = c.tobbinExecutionStartedAt;
        if (c.tobbinExecutionEndedAt) tobbin.tobbinExecutionEndedAt = c.tobbinExecutionEndedAt;
        take(tobbin.tobbinExecutionRuns, c.tobbinExecutionRuns);
        if (c.tobbinTargetWorkerId) tobbin.tobbinTargetWorkerId = c.tobbinTargetWorkerId;
        if (c.tobbinTargetWorkerName) tobbin.tobbinTargetWorkerName = c.tobbinTargetWorkerName;
        if (c.tobbinTargetDeviceId) tobbin.tobbinTargetDeviceId = c.tobbinTargetDeviceId;
        if (c.tobbinTargetAgentProvider) tobbin.tobbinTargetAgentProvider = c.tobbinTargetAgentProvider;
        if (c.tobbinTargetSystemPrompt) tobbin.tobbinTargetSystemPrompt = c.tobbinTargetSystemPrompt;
        if (c.tobbinQueuedAt) tobbin.tobbinQueuedAt = c.tobbinQueuedAt;
        take(tobbin.tobbinQueueOrder, c.tobbinQueueOrder);
        if (c.tobbinInterruptRequestedAt) tobbin.tobbinInterruptRequestedAt = c.tobbinInterruptRequestedAt;
        if (c.tobbinInterruptStage) tobbin.tobbinInterruptStage = c.tobbinInterruptStage;
        if (c.tobbinInterruptResult) tobbin.tobbinInterruptResult = c.tobbinInterruptResult;
        if (c.tobbinSteerRequestedAt) tobbin.tobbinSteerRequestedAt = c.tobbinSteerRequestedAt;
        if (c.tobbinSteerNote) tobbin.tobbinSteerNote = c.tobbinSteerNote;
        if (c.clearTobbinExecutionEndedAt) tobbin.tobbinExecutionEndedAt.reset();
        // The five target fields are dropped together, so none of the former worker's details
        // remains beside an empty id.
        if (c.clearTobbinTarget) {
            tobbin.tobbinTargetWorkerId.reset();
            tobbin.tobbinTargetWorkerName.reset();
            tobbin.tobbinTargetDeviceId.reset();
            tobbin.tobbinTargetAgentProvider.reset();
            tobbin.tobbinTargetSystemPrompt.reset();
        }
        if (c.clearTobbinInterrupt) {
            tobbin.tobbinInterruptRequestedAt.reset();
            tobbin.tobbinInterruptStage.reset();
            tobbin.tobbinInterruptResult.reset();
            tobbin.tobbinPaused = false;
            tobbin.tobbinResumeAvailable = false;
        }
        // Values given for these two win over clearTobbinInterrupt.
        take(tobbin.tobbinPaused, c.tobbinPaused);
        take(tobbin.tobbinResumeAvailable, c.tobbinResumeAvailable);
        if (c.clearTobbinSteer) {
            tobbin.tobbinSteerRequestedAt.reset();
            tobbin.tobbinSteerNote.reset();
        }
        // The clears may have removed the last value, or the changes may have been defaults to
        // begin with; either way the block is no longer needed.
        t.m_tobbin.dropIfUnset();
    }
    return t;
}

// ---- membership and small queries -------------------------------------------------------------------

QStringList Todo::normalizeCategoryIds(const QString &primary, const QStringList &further) {
    // The result is never empty and starts with the primary list. Primary " work " with further
    // ids "home", "work" and "" gives "work", "home": ids are trimmed, blanks and repeats are
    // dropped, and the order is otherwise kept.
    QStringList out;
    out.reserve(further.size() + 1);
    QString first = primary.trimmed();
    if (first.isEmpty()) first = kDefaultCategoryId;
    out.append(first);
    for (const QString &id : further) {
        const QString t = id.trimmed();
        if (!t.isEmpty() && !out.contains(t)) out.append(t);
    }
    return out;
}

bool Todo::belongsToCategory(const QString &listId) const {
    const QString t = listId.trimmed();
    // A blank id belongs to no list; it does not stand for the default list as a blank primary id
    // does.
    if (t.isEmpty()) return false;
    return membershipCategoryIds().contains(t);
}

bool Todo::sameCalendarDay(const Instant &a, const Instant &b) {
    // Compares the dates as each time holds them, without converting either, so bring both to one
    // zone first when local days are meant.
    const auto fa = a.fields();
    const auto fb = b.fields();
    return fa.year == fb.year && fa.month == fb.month && fa.day == fb.day;
}

namespace {
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
// Larger than any zone's offset from UTC, so a time this far outside a day's UTC span never falls
// on it locally.
constexpr std::int64_t kOffsetMargin = 26LL * 3600 * 1'000'000;
}  // namespace

// Prepares one day so that many times can be tested against it, mostly with integer comparisons.
// The date is taken from the day's own fields, without conversion to local time.
Todo::LocalDayTest::LocalDayTest(const Instant &day) {
    const Instant::Fields f = day.fields();
    m_dayNumber = civil::daysFromCivil(f.year, f.month, f.day);
    const std::int64_t utcStart = m_dayNumber * kMicrosPerDay;
    // The window is the UTC day widened by 26 hours on each side, 76 hours in all. A time outside
    // it is rejected without knowing the zone's offset.
    m_windowStart = utcStart - kOffsetMargin;
    m_windowEnd = utcStart + kMicrosPerDay + kOffsetMargin;
    // The zone cache takes an offset as steady over a UTC day when it is the same at both ends; the
    // same test over every UTC day the window touches tells whether one offset holds across it.
    const int offset = local_zone::offsetSecondsAtUtc(m_windowStart / 1'000'000);
    m_offsetSteady = true;
    // Two days each way are needed: the 26-hour margins reach 2 hours into the second day before
    // and the second day after. The first and last second of each UTC day are checked, and the
    // loop stops at the first difference.
    for (std::int64_t d = m_dayNumber - 2; d <= m_dayNumber + 2 && m_offsetSteady; ++d)
        m_offsetSteady = local_zone::offsetSecondsAtUtc(d * 86'400) == offset &&
                         local_zone::offsetSecondsAtUtc(d * 86'400 + 86'399) == offset;
    // Local midnight in UTC is the date's UTC midnight minus the offset: at +8 hours the day
    // begins at 16:00 UTC the day before. These bounds assume a day of exactly 24 hours, so
    // contains() uses them only when the offset is steady.
    m_start = utcStart - std::int64_t(offset) * 1'000'000;
    m_end = m_start + kMicrosPerDay;
}

bool Todo::LocalDayTest::contains(const Instant &t) const {
    const std::int64_t micros = t.microsSinceEpoch();
    if (micros < m_windowStart || micros >= m_windowEnd) return false;
    // The end is excluded, so midnight belongs to the day it begins.
    if (m_offsetSteady) return micros >= m_start && micros < m_end;
    const Instant::Fields f = t.toLocal().fields();  // a transition near the day
    return civil::daysFromCivil(f.year, f.month, f.day) == m_dayNumber;
}

bool Todo::isWithinNewBadgeWindow(const Instant &now) const {
    // The distance counts in both directions and includes the limit: an update stamped up to 60
    // seconds ahead of `now` is within the window too. Both sides are microseconds since the
    // epoch, so their zones do not matter.
    return std::llabs(now.microsSinceEpoch() - updatedAt.microsSinceEpoch()) <= kNewBadgeWindowMicros;
}

bool Todo::isWithinNewBadgeWindow() const { return isWithinNewBadgeWindow(Clock::system()->now()); }

qsizetype Todo::completedSubtaskCount() const { return subtasks.completedCount(); }

// ---- stored form -----------------------------------------------------------------------------------

namespace {

void writeTobbinMembers(JsonWriter &w, const TodoTobbinFields &tobbin) {
    w.field("tobbinExecutionStatus", tobbin.tobbinExecutionStatus);
    w.field("tobbinExecutionSummary", tobbin.tobbinExecutionSummary);
    w.field("tobbinExecutionReport", tobbin.tobbinExecutionReport);
    w.field("tobbinExecutionStartedAt", tobbin.tobbinExecutionStartedAt);
    w.field("tobbinExecutionEndedAt", tobbin.tobbinExecutionEndedAt);
    w.key("tobbinExecutionRuns");
    w.beginArray();
    for (const auto &run : tobbin.tobbinExecutionRuns) run.writeJson(w);
    w.endArray();
    w.field("tobbinTargetWorkerId", tobbin.tobbinTargetWorkerId);
    w.field("tobbinTargetWorkerName", tobbin.tobbinTargetWorkerName);
    w.field("tobbinTargetDeviceId", tobbin.tobbinTargetDeviceId);
    w.field("tobbinTargetAgentProvider", tobbin.tobbinTargetAgentProvider);
    w.field("tobbinTargetSystemPrompt", tobbin.tobbinTargetSystemPrompt);
    w.field("tobbinQueuedAt", tobbin.tobbinQueuedAt);
    w.field("tobbinQueueOrder", tobbin.tobbinQueueOrder);
    w.field("tobbinPaused", tobbin.tobbinPaused);
    w.field("tobbinInterruptRequestedAt", tobbin.tobbinInterruptRequestedAt);
    w.field("tobbinInterruptStage", tobbin.tobbinInterruptStage);
    w.field("tobbinInterruptResult", tobbin.tobbinInterruptResult);
    w.field("tobbinResumeAvailable", tobbin.tobbinResumeAvailable);
    w.field("tobbinSteerRequestedAt", tobbin.tobbinSteerRequestedAt);
    w.field("tobbinSteerNote", tobbin.tobbinSteerNote);
}

// What a todo without supervisor fields writes for them, the same for every such todo: one copy
// instead of some twenty keys and nulls a todo.
const std::string &noTobbinMembers() {
    // Built once, at the first call, by writing a set of defaults with the ordinary writer.
    static const std::string members = [] {
        QByteArray out;
        JsonWriter w(out);
        w.beginObject();
        writeTobbinMembers(w, TodoTobbinFields{});
        w.endObject();
        // Cuts off the surrounding braces, leaving bare members that writeJson() can set between
        // its own.
        return out.sliced(1, out.size() - 2).toStdString();
    }();
    return members;
}

}  // namespace

void Todo::writeJson(JsonWriter &w) const {
    w.beginObject();
    w.field("id", id);
    w.field("title", title);
    w.field("note", note);
    w.field("estimatedPomodoros", estimatedPomodoros);
    w.key("status");
    w.value(kTodoStatusNames[static_cast<int>(status)]);
    w.field("categoryId", categoryId);
    w.key("categoryIds");
    w.beginArray();
    if (categoryIds.isEmpty()) {
        // Most todos are in one list: no list of ids to build for them.
        const QStringView primary = QStringView(categoryId).trimmed();
        w.value(primary.isEmpty() ? QStringView(kDefaultCategoryId) : primary);
    } else {
        for (const QString &c : membershipCategoryIds()) w.value(c);
    }
    w.endArray();
    w.key("priority");
    w.value(kPriorityNames[static_cast<int>(priority)]);
    w.field("isTobbinTask", isTobbinTask);
    w.field("sortOrder", sortOrder);
    w.field("createdAt", createdAt);
    w.field("updatedAt", updatedAt);
    w.field("firstCompletedAt", firstCompletedAt);
    w.field("archivedAt", archivedAt);
    w.field("deletedAt", deletedAt);
    w.field("backgroundColorId", backgroundColorId);
    w.field("plannedDate", plannedDate);
    w.field("reminderAt", reminderAt);
    // The ready text was written without layout, so it is used only when this writer is compact;
    // otherwise the members are written one by one.
    if (!hasTobbinFields() && w.compact())
        w.rawMembers(noTobbinMembers());
    else
        writeTobbinMembers(w, tobbinFields());
    w.key("subtasks");
    subtasks.writeJson(w);
    w.field("showNewBadge", showNewBadge);
    if (groupId) w.field("groupId", *groupId);
    w.endObject();
}

QByteArray Todo::toJsonBytes() const {
    QByteArray out;
    out.reserve(1024);
    JsonWriter w(out);
    writeJson(w);
    return out;
}

// Goes through the written bytes, so the object has the same members and values as the stored
// text.
QJsonObject Todo::toJson() const { return QJsonDocument::fromJson(toJsonBytes()).object(); }

Todo Todo::fromJson(const JsonObject &o) {
    Todo t;
    t.id = json::requireString(o, "id");
    t.title = json::requireString(o, "title");
    t.note = json::optionalString(o, "note");
    t.estimatedPomodoros = static_cast<int>(json::requireInteger(o, "estimatedPomodoros"));
    {
        const auto v = o.value("status");
        // The code after this dereferences `v`, so it depends on json::fail() not returning.
        if (!v || !v->isString()) json::fail("status", "text naming a TodoStatus", v);
        const auto s = todoStatusFromName(v->toString());
        // Shows at most 64 characters of the unknown name, so a very long value cannot swell the
        // message.
        if (!s) throw FormatError(QStringLiteral("\"status\" names no TodoStatus: \"%1\"").arg(v->toString().left(64)));
        t.status = *s;
    }
    // The key "category" is read only when "categoryId" gives no text, and the default applies
    // when neither does.
    if (auto primary = json::optionalString(o, "categoryId")) {
        t.categoryId = *primary;
    } else if (auto legacy = json::optionalString(o, "category")) {
        t.categoryId = *legacy;
    } else {
        t.categoryId = kDefaultCategoryId;
    }
    if (const auto ids = json::optionalArray(o, "categoryIds")) {
        for (const JsonValue v : *ids) {
            if (!v.isString()) continue;
            const QString s = v.toString().trimmed();
            if (!s.isEmpty()) t.categoryIds.append(s);
        }
    }
    {
        const auto v = o.value("priority");
        if (!v || !v->isString()) json::fail("priority", "text naming a TodoPriority", v);
        const auto p = todoPriorityFromName(v->toString());
        if (!p)
            throw FormatError(QStringLiteral("\"priority\" names no TodoPriority: \"%1\"").arg(v->toString().left(64)));
        t.priority = *p;
    }
    t.isTobbinTask = json::requireBool(o, "isTobbinTask");
    t.sortOrder = json::requireInteger(o, "sortOrder");
    t.createdAt = json::requireInstant(o, "createdAt");
    t.updatedAt = json::requireInstant(o, "updatedAt");
    t.firstCompletedAt = json::optionalInstant(o, "firstCompletedAt");
    t.archivedAt = json::optionalInstant(o, "archivedAt");
    t.deletedAt = json::optionalInstant(o, "deletedAt");
    t.backgroundColorId = json::optionalString(o, "backgroundColorId");
    t.plannedDate = json::optionalInstant(o, "plannedDate");
    t.reminderAt = json::optionalInstant(o, "reminderAt");
    TodoTobbinFields tobbin;
    tobbin.tobbinExecutionStatus = json::optionalString(o, "tobbinExecutionStatus");
    tobbin.tobbinExecutionSummary = json::optionalString(o, "tobbinExecutionSummary");
    tobbin.tobbinExecutionReport = json::optionalString(o, "tobbinExecutionReport");
    tobbin.tobbinExecutionStartedAt = json::optionalInstant(o, "tobbinExecutionStartedAt");
    tobbin.tobbinExecutionEndedAt = json::optionalInstant(o, "tobbinExecutionEndedAt");
    if (const auto runs = json::optionalArray(o, "tobbinExecutionRuns")) {
        tobbin.tobbinExecutionRuns.reserve(runs->size());
        for (const JsonValue v : *runs)
            tobbin.tobbinExecutionRuns.append(
                TobbinExecutionRun::fromJson(json::expectObject(v, "tobbinExecutionRuns[]")));
    }
    tobbin.tobbinTargetWorkerId = json::optionalString(o, "tobbinTargetWorkerId");
    tobbin.tobbinTargetWorkerName = json::optionalString(o, "tobbinTargetWorkerName");
    tobbin.tobbinTargetDeviceId = json::optionalString(o, "tobbinTargetDeviceId");
    tobbin.tobbinTargetAgentProvider = json::optionalString(o, "tobbinTargetAgentProvider");
    tobbin.tobbinTargetSystemPrompt = json::optionalString(o, "tobbinTargetSystemPrompt");
    tobbin.tobbinQueuedAt = json::optionalInstant(o, "tobbinQueuedAt");
    tobbin.tobbinQueueOrder = json::optionalInteger(o, "tobbinQueueOrder").value_or(0);
    tobbin.tobbinPaused = json::optionalBool(o, "tobbinPaused").value_or(false);
    tobbin.tobbinInterruptRequestedAt = json::optionalInstant(o, "tobbinInterruptRequestedAt");
    tobbin.tobbinInterruptStage = json::optionalString(o, "tobbinInterruptStage");
    tobbin.tobbinInterruptResult = json::optionalString(o, "tobbinInterruptResult");
    tobbin.tobbinResumeAvailable = json::optionalBool(o, "tobbinResumeAvailable").value_or(false);
    tobbin.tobbinSteerRequestedAt = json::optionalInstant(o, "tobbinSteerRequestedAt");
    tobbin.tobbinSteerNote = json::optionalString(o, "tobbinSteerNote");
    if (!(tobbin == TodoTobbinFields())) t.editTobbinFields() = std::move(tobbin);
    if (const auto subs = json::optionalArray(o, "subtasks")) {
        QList<TodoSubtask> read;
        read.reserve(subs->size());
        for (const JsonValue v : *subs) read.append(TodoSubtask::fromJson(json::expectObject(v, "subtasks[]")));
        // Packed in one go from the finished list; appending each subtask to the packed form would
        // rebuild the block every time.
        t.subtasks = read;
    }
    t.showNewBadge = json::optionalBool(o, "showNewBadge").value_or(true);
    if (const auto g = json::optionalString(o, "groupId")) {
        // A blank group id means no group, the same as a missing one.
        const QString trimmed = g->trimmed();
        if (!trimmed.isEmpty()) t.groupId = trimmed;
    }
    return t;
}

Todo Todo::fromJson(const QJsonObject &o) {
    const auto doc = JsonDocument::fromQt(o);
    return fromJson(doc->root().toObject());
}

// ---- sync form -------------------------------------------------------------------------------------

namespace {
const QString kOptionalSyncKeys[] = {QStringLiteral("backgroundColorId"), QStringLiteral("plannedDate"),
                                     QStringLiteral("reminderAt"), QStringLiteral("categoryIds"),
                                     QStringLiteral("groupId")};

bool isOptionalSyncKey(const QString &key) {
    for (const auto &k : kOptionalSyncKeys)
        if (k == key) return true;
    return false;
}
}  // namespace

// Copies the members of the stored form, leaving out the badge and most empty ones. Without a
// note, "note" is dropped; without a planned date, "plannedDate" goes out as null. False, zero and
// empty text are not counted as empty here and are sent.
OrderedJsonObject todoSyncPayload(const Todo &todo) {
    const auto doc = JsonDocument::parse(todo.toJsonBytes());
    return OrderedJsonObject::written([&](JsonWriter &w) {
        w.beginObject();
        doc->root().toObject().forEach([&](const QString &key, const JsonValue &v) {
            // Whether the badge shows is decided on the receiving side, so it is not sent.
            if (key == QLatin1String("showNewBadge")) return;
            const bool empty =
                v.isNull() || (v.isArray() && v.toArray().isEmpty()) || (v.isObject() && v.toObject().size() == 0);
            if (empty && !isOptionalSyncKey(key)) return;
            w.key(key);
            w.value(v);
        });
        // writeJson() omits an absent group altogether, so the loop above never meets the key and
        // the null that clears it has to be added here.
        if (!todo.groupId) w.nullField("groupId");
        w.endObject();
    });
}

QJsonObject Todo::toSyncPayload() const { return todoSyncPayload(*this).toQt(); }

Todo Todo::fromSyncPayload(const QJsonObject &payload, const std::optional<Todo> &local) {
    return todoFromSyncPayload(OrderedJsonObject(payload), local);
}

Todo todoFromSyncPayload(const OrderedJsonObject &payload, const std::optional<Todo> &local) {
    const auto doc = JsonDocument::parse(payload.text());
    const JsonObject members = json::expectObject(doc->root(), "payload");
    const Todo pulled = Todo::fromJson(members);
    const bool newer = !local || pulled.updatedAt.microsSinceEpoch() > local->updatedAt.microsSinceEpoch();
    const bool badge = newer ? true : local->showNewBadge;
    if (!local) {
        Todo t = pulled;
        t.showNewBadge = badge;
        return t;
    }
    // Asks for the key, not a value: "reminderAt": null is present and clears the reminder, while
    // a payload without the key leaves the local reminder alone.
    auto absent = [&](const char *key) { return !members.contains(key); };
    const bool keepColor = absent("backgroundColorId") && local->backgroundColorId.has_value();
    const bool keepPlanned = absent("plannedDate") && local->plannedDate.has_value();
    const bool keepReminder = absent("reminderAt") && local->reminderAt.has_value();
    const bool keepCategories = absent("categoryIds") && !local->categoryIds.isEmpty();
    const bool keepGroup = absent("groupId") && local->groupId.has_value();
    if (!keepColor && !keepPlanned && !keepReminder && !keepCategories && !keepGroup && badge == pulled.showNewBadge)
        return pulled;
    Todo t = pulled;
    if (keepColor) t.backgroundColorId = local->backgroundColorId;
    if (keepPlanned) t.plannedDate = local->plannedDate;
    if (keepReminder) t.reminderAt = local->reminderAt;
    if (keepCategories) t.categoryIds = local->categoryIds;
    if (keepGroup) t.groupId = local->groupId;
    t.showNewBadge = badge;
    return t;
}

// ---- lists -----------------------------------------------------------------------------------------

void writeTodoList(JsonWriter &w, const QList<Todo> &todos) {
    w.beginArray();
    for (const Todo &t : todos) t.writeJson(w);
    w.endArray();
}

QByteArray encodeTodoList(const QList<Todo> &todos) {
    // Generous: untouched pages cost nothing, while a regrowth would copy everything written so far.
    return encodeJsonArray(todos, 3072);
}

namespace {

// Texts that repeat across a list's todos (list, group and colour ids, statuses, worker names and
// agents, run summaries, and the notes of todos made from one template), and equal
// lists of list ids, end up sharing one buffer each. A decoded text is its own allocation, and with 10,000 todos the repeats
// are a third of the list's memory. Titles and ids are unique and are left alone.
class RepeatedTexts {
public:
    void share(Todo &t) {
        share(t.note);
        share(t.categoryId);
        for (QString &id : t.categoryIds) share(id);
        shareList(t.categoryIds);
        share(t.backgroundColorId);
        share(t.groupId);
        if (!t.hasTobbinFields()) return;
        TodoTobbinFields &tobbin = t.editTobbinFields();
        share(tobbin.tobbinExecutionStatus);
        share(tobbin.tobbinExecutionSummary);
        share(tobbin.tobbinTargetWorkerId);
        share(tobbin.tobbinTargetWorkerName);
        share(tobbin.tobbinTargetDeviceId);
        share(tobbin.tobbinTargetAgentProvider);
        share(tobbin.tobbinTargetSystemPrompt);
        share(tobbin.tobbinInterruptStage);
        share(tobbin.tobbinInterruptResult);
        for (TobbinExecutionRun &run : tobbin.tobbinExecutionRuns) {
            share(run.status);
            share(run.summary);
            share(run.agentProvider);
        }
    }

private:
    // The value becomes the first equal one seen, whose buffer it then shares.
    template <class T>
    static void shareIn(QSet<T> &seen, T &value) {
        if (value.isEmpty()) return;
        const auto known = seen.constFind(value);
        if (known != seen.cend()) {
            // The two are equal, so only the buffer behind the value changes and its own copy can
            // be freed.
            value = *known;
        } else {
            seen.insert(value);
        }
    }
    void share(QString &text) { shareIn(m_texts, text); }
    void share(std::optional<QString> &text) {
        if (text) share(*text);
    }
    // Todos share the value itself, not only its text.
    void share(OptionalText &text) {
        if (!text || text->isEmpty()) return;
        const auto known = m_optionalTexts.constFind(*text);
        if (known != m_optionalTexts.cend()) {
            text = known->value;
        } else {
            m_optionalTexts.insert(*text, {text});
        }
    }
    // Todos of the same lists hold equal id lists: one list buffer serves them all.
    void shareList(QStringList &list) { shareIn(m_lists, list); }

    QSet<QString> m_texts;
    struct Shared {  // not the bare value: its comparisons would join those of the table's iterators
        OptionalText value;
    };
    QHash<QString, Shared> m_optionalTexts;
    QSet<QStringList> m_lists;
};

}  // namespace

QList<Todo> decodeTodoList(const QByteArray &utf8) {
    QList<Todo> out;
    // A todo written by this version holds all its keys, so none is shorter than an empty one: room
    // for this many is room for all, and the list of 50,000 is not moved while it grows (a text
    // with fewer keys, from an earlier version, only lets it grow).
    static const qsizetype kLeastBytes = Todo().toJsonBytes().size();
    out.reserve(utf8.size() / kLeastBytes + 1);
    RepeatedTexts repeated;
    // One todo's parse at a time: the parse of the whole list touched a node table as large as the text.
    const bool list = JsonDocument::forEachArrayElement(utf8, [&](const JsonValue &v) {
        Todo todo = Todo::fromJson(json::expectObject(v, "todo"));
        repeated.share(todo);
        out.append(std::move(todo));
    });
    if (!list) {
        // Reached only when the text was not read as a list. If this parse succeeds, the text is
        // sound JSON of another type, and the error below names that type.
        const auto doc = JsonDocument::parse(utf8);  // names the syntax fault, if that is what it is
        throw FormatError(
            QStringLiteral("A todo list must be a JSON list, found %1").arg(QLatin1String(doc->root().typeName())));
    }
    return out;
}
