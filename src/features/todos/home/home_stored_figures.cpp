/*
 * Counts the home page's figures into a compact JSON text and answers from that text at a later
 * start. The writing side takes its inputs from nextStartInputs and passes them to describe; the
 * reading side goes through read, which rebuilds the object, and figuresFor, which checks that the
 * stored counts still apply. The recently updated count is worked out afresh from stored times,
 * because it shrinks as the clock moves on. One object can be held for the whole process through
 * keep and queried through keptFiguresFor.
 */
#include "features/todos/home/home_stored_figures.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <algorithm>

namespace {

// A missing or unreadable version reads as 0 and fails the comparison in read, so raising this
// number makes texts written earlier be ignored.
constexpr int kVersion = 1;

QJsonArray progressJson(const TodoProgress &p) { return {p.done, p.total}; }

// A value that is no array becomes an empty one and fails the size check. [2,5] gives done 2 and
// total 5; [2] or ["2",5] gives none.
std::optional<TodoProgress> progressOf(const QJsonValue &v) {
    const QJsonArray a = v.toArray();
    if (a.size() != 2 || !a[0].isDouble() || !a[1].isDouble()) return std::nullopt;
    return TodoProgress{a[0].toInt(), a[1].toInt()};
}

// A QSet has no fixed iteration order, so sorting makes equal sets produce the same text.
QJsonArray idsJson(const QSet<QString> &ids) {
    QStringList sorted(ids.cbegin(), ids.cend());
    sorted.sort();
    return QJsonArray::fromStringList(sorted);
}

QSet<QString> idsOf(const QJsonValue &v) {
    QSet<QString> out;
    for (const QJsonValue &id : v.toArray()) out.insert(id.toString());
    return out;
}

std::optional<HomeStoredFigures> &kept() {
    static std::optional<HomeStoredFigures> stored;
    return stored;
}

}  // namespace

HomeCountInputs HomeStoredFigures::nextStartInputs(const ListsController *lists, const SettingsController *settings) {
    HomeCountInputs inputs = HomeCountInputs::of(lists, settings);
    // The locked set is rebuilt from every private list, so one unlocked in this run still counts
    // as locked.
    inputs.lockedListIds.clear();
    if (lists)
        for (const TodoCategory &list : lists->categories())
            if (list.isPrivate()) inputs.lockedListIds.insert(list.id);
    return inputs;
}

QByteArray HomeStoredFigures::describe(const ChunkedTodos &todos, const HomeCountInputs &inputs, const Instant &now) {
    const int window = inputs.recentlyUpdatedWindowMinutes;
    const HomeFigures f = HomeFigures::compute(todos, inputs.namedListIds, inputs.lockedListIds, now, window);
    // The open todos that count as recently updated now (HomeFigureTally's rule): of them, those
    // still within the window at a later start.
    const std::int64_t cutoff = now.microsSinceEpoch() - std::int64_t(window) * 60'000'000;
    QList<std::int64_t> recent;
    for (const Todo &t : todos) {
        if (t.isDeleted() || (t.status != TodoStatus::pending && t.status != TodoStatus::inProgress)) continue;
        if (!inputs.lockedListIds.isEmpty() && TodoController::belongsToAnyOf(t, inputs.lockedListIds)) continue;
        const std::int64_t since = std::max(t.createdAt.microsSinceEpoch(), t.updatedAt.microsSinceEpoch());
        if (since >= cutoff) recent.append(since);
    }
    std::sort(recent.begin(), recent.end());
    QJsonArray recentJson;
    // JSON numbers are read back as doubles, which are exact up to 2^53 (about 9.0e15);
    // present-day microsecond counts are near 1.8e15, so they survive the round trip.
    for (const std::int64_t since : recent) recentJson.append(double(since));
    QJsonObject lists;
    const QHash<QString, TodoProgress> progress = TodoController::progressByListOf(todos);
    for (auto it = progress.cbegin(); it != progress.cend(); ++it) lists.insert(it.key(), progressJson(it.value()));
    const QJsonObject o{
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("countedAt"), double(now.microsSinceEpoch())},
        {QStringLiteral("window"), window},
        {QStringLiteral("named"), idsJson(inputs.namedListIds)},
        {QStringLiteral("locked"), idsJson(inputs.lockedListIds)},
        {QStringLiteral("tobbin"), progressJson(f.tobbin)},
        {QStringLiteral("today"), progressJson(f.today)},
        {QStringLiteral("important"), progressJson(f.important)},
        {QStringLiteral("other"), progressJson(f.other)},
        {QStringLiteral("review"), f.reviewCount},
        {QStringLiteral("queued"), f.queuedCount},
        {QStringLiteral("waiting"), f.waitingCount},
        {QStringLiteral("running"), f.runningTitle ? QJsonValue(*f.runningTitle) : QJsonValue()},
        {QStringLiteral("live"), f.hasLiveTodo},
        {QStringLiteral("recent"), recentJson},
        {QStringLiteral("lists"), lists},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Text that does not parse yields an empty object and stops at the version check. The four
// progress pairs are mandatory; the other fields fall back to zero, false or empty.
std::optional<HomeStoredFigures> HomeStoredFigures::read(const QByteArray &text) {
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    if (o.value(QStringLiteral("version")).toInt() != kVersion) return std::nullopt;
    HomeStoredFigures s;
    const auto progress = [&](const char *key, TodoProgress &into) {
        const std::optional<TodoProgress> p = progressOf(o.value(QLatin1String(key)));
        if (p) into = *p;
        return p.has_value();
    };
    if (!progress("tobbin", s.m_figures.tobbin) || !progress("today", s.m_figures.today) ||
        !progress("important", s.m_figures.important) || !progress("other", s.m_figures.other))
        return std::nullopt;
    s.m_countedAt = std::int64_t(o.value(QStringLiteral("countedAt")).toDouble());
    s.m_windowMinutes = o.value(QStringLiteral("window")).toInt();
    s.m_namedListIds = idsOf(o.value(QStringLiteral("named")));
    s.m_lockedListIds = idsOf(o.value(QStringLiteral("locked")));
    s.m_figures.reviewCount = o.value(QStringLiteral("review")).toInt();
    s.m_figures.queuedCount = o.value(QStringLiteral("queued")).toInt();
    s.m_figures.waitingCount = o.value(QStringLiteral("waiting")).toInt();
    if (const QJsonValue running = o.value(QStringLiteral("running")); running.isString())
        s.m_figures.runningTitle = running.toString();
    s.m_figures.hasLiveTodo = o.value(QStringLiteral("live")).toBool();
    for (const QJsonValue &since : o.value(QStringLiteral("recent")).toArray())
        s.m_recentSince.append(std::int64_t(since.toDouble()));
    // figuresFor does a binary search here, so the order is established again and not taken from
    // the text.
    std::sort(s.m_recentSince.begin(), s.m_recentSince.end());
    const QJsonObject lists = o.value(QStringLiteral("lists")).toObject();
    // A malformed entry drops that list alone, not the whole description.
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it)
        if (const std::optional<TodoProgress> p = progressOf(it.value())) s.m_progressByList.insert(it.key(), *p);
    return s;
}

std::optional<HomeFigures> HomeStoredFigures::figuresFor(const HomeCountInputs &inputs, const Instant &now) const {
    if (inputs.recentlyUpdatedWindowMinutes != m_windowMinutes || inputs.namedListIds != m_namedListIds ||
        inputs.lockedListIds != m_lockedListIds || now.microsSinceEpoch() < m_countedAt ||
        !Todo::LocalDayTest(Instant::fromMicrosUtc(m_countedAt)).contains(now))
        return std::nullopt;
    HomeFigures f = m_figures;
    // The window is widened before multiplying: from 36 minutes on, the product no longer fits a
    // 32-bit int.
    const std::int64_t cutoff = now.microsSinceEpoch() - std::int64_t(m_windowMinutes) * 60'000'000;
    // The first time at or after the cutoff starts the counted tail, matching the inclusive test
    // in describe. With times 100, 200, 300 and cutoff 200, the answer is 2.
    f.recentlyUpdatedOpen =
        int(m_recentSince.cend() - std::lower_bound(m_recentSince.cbegin(), m_recentSince.cend(), cutoff));
    return f;
}

// Passing an empty optional clears the slot, after which keptFiguresFor gives none.
void HomeStoredFigures::keep(std::optional<HomeStoredFigures> stored) { kept() = std::move(stored); }

std::optional<HomeFigures> HomeStoredFigures::keptFiguresFor(const HomeCountInputs &inputs, const Instant &now) {
    return kept() ? kept()->figuresFor(inputs, now) : std::nullopt;
}
