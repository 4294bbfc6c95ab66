#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <optional>
#include <vector>

// The base of the list models over controller records with stable text ids, kept in step with a
// controller by diffing.
//
// Most controllers announce a change with one signal and hand out their whole list; applyRows()
// compares that list with the rows on screen by id and reports only the difference: removed
// ranges, inserted ranges, moves, and dataChanged for rows whose record differs. A view therefore
// keeps its delegates, its scroll position and its selection through an edit, and one edit of
// 10,000 rows costs one dataChanged, never a reset. The todo controller names the todo it
// changed (followRows): its models change that one row and diff only when many todos changed.
//
// A later record with an id already seen is dropped: ids are unique in every controller list,
// and a model cannot hold two rows with one identity.
class ListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    // Whether the incoming rows may repeat an id. A model whose rows are distinct records of one
    // controller list says Unique: no set of tens of thousands of ids is built to drop repeats.
    enum class IncomingIds { MayRepeat, Unique };

    // `rows` is the derived model's storage; `idOf(row)` its id, `same(a, b)` whether two
    // records with one id show alike.
    template <typename Row, typename IdOf, typename Same>
    void applyRows(QList<Row> &rows, const QList<Row> &incoming, IdOf idOf, Same same,
                   IncomingIds ids = IncomingIds::MayRepeat) {
        const auto withoutRepeatedIds = [ids](const QList<Row> &list, IdOf idOf) {
            return ids == IncomingIds::Unique ? list : ListModelBase::withoutRepeatedIds(list, idOf);
        };
        if (sameIdsInOrder(rows, incoming, idOf)) {
            // The common case of an edit: no set to build, one pass.
            for (qsizetype i = 0; i < rows.size(); ++i) replaceIfDifferent(rows, i, incoming.at(i), same);
            return;
        }
        const int before = static_cast<int>(rows.size());
        // All in or all out (a search's first key, a query cleared): one run, no set of the rows
        // on screen to build.
        if (rows.isEmpty() || incoming.isEmpty()) {
            const QList<Row> next = withoutRepeatedIds(incoming, idOf);
            if (before > 0) {
                beginRemoveRows({}, 0, before - 1);
                rows.clear();
                endRemoveRows();
            }
            if (!next.isEmpty()) {
                beginInsertRows({}, 0, static_cast<int>(next.size()) - 1);
                rows = next;
                endInsertRows();
            }
            if (rows.size() != before) emit countChanged();
            return;
        }
        // The next most common: a few rows in or out (a todo completed crosses the list as one
        // removal and one insertion), found without building a set of every id.
        if (const std::optional<QList<Edit>> edits = shortEditScript(rows, incoming, idOf);
            edits && applyEdits(rows, incoming, *edits, idOf)) {
            for (qsizetype i = 0; i < rows.size(); ++i) replaceIfDifferent(rows, i, incoming.at(i), same);
            if (rows.size() != before) emit countChanged();
            return;
        }
        // Fewer or more of the same rows in the same order (a search's next key, narrowing or
        // widening): one pass in step finds the runs, without a set of the rows on screen.
        QList<Row> next = incoming.size() < rows.size() ? incoming : withoutRepeatedIds(incoming, idOf);
        if (applySubsequence(rows, next, idOf)) {
            for (qsizetype i = 0; i < rows.size(); ++i) replaceIfDifferent(rows, i, next.at(i), same);
            if (rows.size() != before) emit countChanged();
            return;
        }
        if (incoming.size() < rows.size()) next = withoutRepeatedIds(incoming, idOf);
        QSet<QString> nextIds;
        nextIds.reserve(next.size());
        for (const Row &row : next) nextIds.insert(idOf(row));
        QSet<QString> present;
        present.reserve(rows.size());
        for (const Row &row : rows) present.insert(idOf(row));
        // Each run of rows removed or inserted moves every row behind it: with runs scattered all
        // over (a search narrowed from 9,000 rows to 800) that grows with the square of the rows,
        // and one reset, after which the view builds only the rows it shows, costs far less.
        if (runsOutside(rows, nextIds, idOf) + runsOutside(next, present, idOf) > kMaxRuns) {
            beginResetModel();
            rows = next;
            endResetModel();
            if (rows.size() != before) emit countChanged();
            return;
        }
        removeRowsNotIn(rows, nextIds, idOf);
        present.clear();
        for (const Row &row : rows) present.insert(idOf(row));

        for (qsizetype i = 0; i < next.size(); ++i) {
            const QString &id = idOf(next.at(i));
            if (i >= rows.size() || idOf(rows.at(i)) != id) {
                if (!present.contains(id)) {
                    i = insertRun(rows, next, i, present, idOf) - 1;
                    continue;
                }
                moveHere(rows, id, i, idOf);
            }
            replaceIfDifferent(rows, i, next.at(i), same);
        }
        if (rows.size() != before) emit countChanged();
    }

    // Takes `incoming` by place: each row that shows another record changes in place, and the rows
    // beyond the shorter list go or come at the end. For a whole new set of rows (a search's next
    // query): a view keeps the delegates it shows and has them show the new rows, rather than
    // dropping them and building others, which costs several times as much.
    template <typename Row, typename Same>
    void replaceRowsByPlace(QList<Row> &rows, const QList<Row> &incoming, Same same) {
        const qsizetype before = rows.size(), common = std::min(before, incoming.size());
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < common; ++i) {
            if (same(rows.at(i), incoming.at(i))) continue;
            rows[i] = incoming.at(i);
            if (first < 0) first = i;
            last = i;
        }
        if (first >= 0) emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)));
        if (incoming.size() < before) {
            beginRemoveRows({}, static_cast<int>(common), static_cast<int>(before) - 1);
            rows.resize(common);
            endRemoveRows();
        } else if (incoming.size() > before) {
            beginInsertRows({}, static_cast<int>(before), static_cast<int>(incoming.size()) - 1);
            rows.append(incoming.mid(before));
            endInsertRows();
        }
        if (rows.size() != before) emit countChanged();
    }

    // Listens to `next`'s `changed()` instead of the held source's; false when `next` is held already.
    template <typename Source, typename Refresh>
    bool follow(QPointer<Source> &held, Source *next, QMetaObject::Connection &connection, Refresh refresh) {
        if (next == held) return false;
        disconnect(connection);
        held = next;
        if (next) connection = connect(next, &Source::changed, this, refresh);
        return true;
    }

    // Listens to a todo controller's row signals instead of the held one's: `onRow(id)` after one
    // todo was inserted, updated or removed, `onReset()` after many changed at once. False when
    // `next` is held already.
    template <typename Source, typename OnRow, typename OnReset>
    bool followRows(QPointer<Source> &held, Source *next, QList<QMetaObject::Connection> &connections, OnRow onRow,
                    OnReset onReset) {
        if (next == held) return false;
        for (const QMetaObject::Connection &connection : std::as_const(connections)) disconnect(connection);
        connections.clear();
        held = next;
        if (next)
            connections = {connect(next, &Source::todoInserted, this, onRow),
                           connect(next, &Source::todoUpdated, this, onRow),
                           connect(next, &Source::todoRemoved, this, onRow),
                           connect(next, &Source::todosReset, this, onReset)};
        return true;
    }

    // Takes `incoming` in one reset: for a model's first rows, read once a view already holds it
    // empty. After a reset a list view builds at once only the rows in sight, and those of its
    // cache margin in later frames; rows inserted within that margin it builds all at once.
    template <typename Row, typename IdOf>
    void resetRows(QList<Row> &rows, const QList<Row> &incoming, IdOf idOf,
                   IncomingIds ids = IncomingIds::MayRepeat) {
        const qsizetype before = rows.size();
        beginResetModel();
        rows = ids == IncomingIds::Unique ? incoming : withoutRepeatedIds(incoming, idOf);
        endResetModel();
        if (rows.size() != before) emit countChanged();
    }

    template <typename Row, typename IdOf>
    static int rowOfId(const QList<Row> &rows, const QString &id, IdOf idOf) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (idOf(rows.at(i)) == id) return static_cast<int>(i);
        return -1;
    }

private:
    // One step of an edit script: remove `rows[at]` or insert `incoming[at]` (indexes before the script).
    struct Edit {
        bool insert;
        qsizetype at;
    };
    static constexpr int kShortScript = 8;
    static constexpr qsizetype kMaxRuns = 64;

    // The runs of consecutive rows whose ids are not in `ids`.
    template <typename Row, typename IdOf>
    static qsizetype runsOutside(const QList<Row> &rows, const QSet<QString> &ids, IdOf idOf) {
        qsizetype runs = 0;
        bool inRun = false;
        for (const Row &row : rows) {
            const bool outside = !ids.contains(idOf(row));
            if (outside && !inRun) ++runs;
            inRun = outside;
        }
        return runs;
    }

    // The shortest script of removals and insertions (by id) that turns `rows` into `incoming`,
    // in order, when it takes at most kShortScript steps (Myers' greedy algorithm: linear for a
    // short script); none when it takes more.
    template <typename Row, typename IdOf>
    static std::optional<QList<Edit>> shortEditScript(const QList<Row> &rows, const QList<Row> &incoming, IdOf idOf) {
        const qsizetype n = rows.size(), m = incoming.size(), offset = kShortScript + 1;
        std::vector<qsizetype> v(2 * offset + 1, 0);
        std::vector<std::vector<qsizetype>> trace;
        for (qsizetype d = 0; d <= kShortScript; ++d) {
            trace.push_back(v);
            for (qsizetype k = -d; k <= d; k += 2) {
                qsizetype x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                             : v[offset + k - 1] + 1;
                qsizetype y = x - k;
                while (x < n && y < m && sameId(idOf(rows.at(x)), idOf(incoming.at(y)))) ++x, ++y;
                v[offset + k] = x;
                if (x >= n && y >= m) return backtrack(trace, n, m, offset);
            }
        }
        return std::nullopt;
    }

    static QList<Edit> backtrack(const std::vector<std::vector<qsizetype>> &trace, qsizetype x, qsizetype y,
                                 qsizetype offset) {
        QList<Edit> edits;
        for (qsizetype d = qsizetype(trace.size()) - 1; d > 0; --d) {
            const std::vector<qsizetype> &v = trace[d];
            const qsizetype k = x - y;
            const qsizetype previousK = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? k + 1 : k - 1;
            const qsizetype previousX = v[offset + previousK], previousY = previousX - previousK;
            // The step from the previous round's end: down inserts, right removes (then a run of matches).
            edits.prepend(previousK == k + 1 ? Edit{true, previousY} : Edit{false, previousX});
            x = previousX;
            y = previousY;
        }
        return edits;
    }

    // Carries out the script in runs, one signal pair per run. False, with nothing changed, when
    // the script would move a row (the same id out and in) or bring in an id twice: the set-based
    // path reports those.
    template <typename Row, typename IdOf>
    bool applyEdits(QList<Row> &rows, const QList<Row> &incoming, const QList<Edit> &edits, IdOf idOf) {
        for (const Edit &in : edits) {
            if (!in.insert) continue;
            const QString &id = idOf(incoming.at(in.at));
            for (const Edit &out : edits)
                if (!out.insert && idOf(rows.at(out.at)) == id) return false;
            for (qsizetype j = 0; j < incoming.size(); ++j)
                if (j != in.at && idOf(incoming.at(j)) == id) return false;
        }
        qsizetype shift = 0;
        for (qsizetype e = 0; e < edits.size();) {
            qsizetype end = e + 1;
            while (end < edits.size() && edits.at(end).insert == edits.at(e).insert &&
                   edits.at(end).at == edits.at(end - 1).at + 1)
                ++end;
            const qsizetype count = end - e;
            if (edits.at(e).insert) {
                const qsizetype to = edits.at(e).at;
                beginInsertRows({}, static_cast<int>(to), static_cast<int>(to + count - 1));
                for (qsizetype k = 0; k < count; ++k) rows.insert(to + k, incoming.at(to + k));
                endInsertRows();
                shift += count;
            } else {
                const qsizetype from = edits.at(e).at + shift;
                beginRemoveRows({}, static_cast<int>(from), static_cast<int>(from + count - 1));
                rows.remove(from, count);
                endRemoveRows();
                shift -= count;
            }
            e = end;
        }
        return true;
    }

    // When `next` (ids unique) is `rows` less some rows, or `rows` is `next` less some, turns
    // `rows` into `next`: one removal or insertion a run, or a reset past kMaxRuns runs as below.
    // False, with nothing changed, when neither holds.
    template <typename Row, typename IdOf>
    bool applySubsequence(QList<Row> &rows, const QList<Row> &next, IdOf idOf) {
        const bool narrowed = next.size() < rows.size();
        const QList<Row> &longer = narrowed ? rows : next;
        const QList<Row> &shorter = narrowed ? next : rows;
        // The runs of `longer` that `shorter` leaves out, as [first, end); past kMaxRuns only counted.
        QList<std::pair<qsizetype, qsizetype>> runs;
        qsizetype runCount = 0, matched = 0;
        bool inRun = false;
        for (qsizetype i = 0; i < longer.size(); ++i) {
            if (matched < shorter.size() && sameId(idOf(longer.at(i)), idOf(shorter.at(matched)))) {
                ++matched;
                inRun = false;
                continue;
            }
            if (inRun) {
                if (runCount <= kMaxRuns) ++runs.last().second;
                continue;
            }
            inRun = true;
            if (++runCount <= kMaxRuns) runs.append({i, i + 1});
        }
        if (matched != shorter.size()) return false;
        if (runCount > kMaxRuns) {
            beginResetModel();
            rows = next;
            endResetModel();
            return true;
        }
        if (narrowed) {
            for (qsizetype r = runs.size() - 1; r >= 0; --r) {
                const auto [first, end] = runs.at(r);
                beginRemoveRows({}, static_cast<int>(first), static_cast<int>(end - 1));
                rows.remove(first, end - first);
                endRemoveRows();
            }
        } else {
            for (const auto &[first, end] : std::as_const(runs)) {
                beginInsertRows({}, static_cast<int>(first), static_cast<int>(end - 1));
                for (qsizetype k = first; k < end; ++k) rows.insert(k, next.at(k));
                endInsertRows();
            }
        }
        return true;
    }

    // Rows read from one list again share their ids' text: equal without comparing it.
    static bool sameId(const QString &a, const QString &b) {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }

    template <typename Row, typename IdOf>
    static bool sameIdsInOrder(const QList<Row> &rows, const QList<Row> &incoming, IdOf idOf) {
        if (rows.size() != incoming.size()) return false;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (!sameId(idOf(rows.at(i)), idOf(incoming.at(i)))) return false;
        return true;
    }

    template <typename Row, typename Same>
    void replaceIfDifferent(QList<Row> &rows, qsizetype i, const Row &row, Same same) {
        if (same(rows.at(i), row)) return;
        rows[i] = row;
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }

    template <typename Row, typename IdOf>
    static QList<Row> withoutRepeatedIds(const QList<Row> &rows, IdOf idOf) {
        QSet<QString> seen;
        seen.reserve(rows.size());
        QList<Row> out = rows;  // shares the data until a repeat is dropped
        for (qsizetype i = 0; i < out.size();) {
            const QString &id = idOf(out.at(i));
            if (seen.contains(id)) {
                out.removeAt(i);
            } else {
                seen.insert(id);
                ++i;
            }
        }
        return out;
    }

    template <typename Row, typename IdOf>
    void removeRowsNotIn(QList<Row> &rows, const QSet<QString> &keep, IdOf idOf) {
        for (qsizetype last = rows.size() - 1; last >= 0;) {
            if (keep.contains(idOf(rows.at(last)))) {
                --last;
                continue;
            }
            qsizetype first = last;
            while (first > 0 && !keep.contains(idOf(rows.at(first - 1)))) --first;
            beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
            rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }
    }

    // Inserts the run of new rows that starts at `from` with one insert; answers where it ends.
    template <typename Row, typename IdOf>
    qsizetype insertRun(QList<Row> &rows, const QList<Row> &next, qsizetype from, const QSet<QString> &present,
                        IdOf idOf) {
        qsizetype end = from + 1;
        while (end < next.size() && !present.contains(idOf(next.at(end)))) ++end;
        beginInsertRows({}, static_cast<int>(from), static_cast<int>(end - 1));
        for (qsizetype k = from; k < end; ++k) rows.insert(k, next.at(k));
        endInsertRows();
        return end;
    }

    // The row with `id` sits after `to`: every row before `to` already matches.
    template <typename Row, typename IdOf>
    void moveHere(QList<Row> &rows, const QString &id, qsizetype to, IdOf idOf) {
        qsizetype from = to + 1;
        while (idOf(rows.at(from)) != id) ++from;
        beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(to));
        rows.move(from, to);
        endMoveRows();
    }
};
