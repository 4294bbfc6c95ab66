#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>

// The base of the list models over controller records with stable text ids, kept in step with a
// controller by diffing.
//
// The controllers announce a change with one signal and hand out their whole list; applyRows()
// compares that list with the rows on screen by id and reports only the difference: removed
// ranges, inserted ranges, moves, and dataChanged for rows whose record differs. A view therefore
// keeps its delegates, its scroll position and its selection through an edit, and one edit of
// 10,000 rows costs one dataChanged, never a reset.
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
    // `rows` is the derived model's storage; `idOf(row)` its id, `same(a, b)` whether two
    // records with one id show alike.
    template <typename Row, typename IdOf, typename Same>
    void applyRows(QList<Row> &rows, const QList<Row> &incoming, IdOf idOf, Same same) {
        if (sameIdsInOrder(rows, incoming, idOf)) {
            // The common case of an edit: no set to build, one pass.
            for (qsizetype i = 0; i < rows.size(); ++i) replaceIfDifferent(rows, i, incoming.at(i), same);
            return;
        }
        const int before = static_cast<int>(rows.size());
        const QList<Row> next = withoutRepeatedIds(incoming, idOf);
        QSet<QString> nextIds;
        nextIds.reserve(next.size());
        for (const Row &row : next) nextIds.insert(idOf(row));
        removeRowsNotIn(rows, nextIds, idOf);

        QSet<QString> present;
        present.reserve(rows.size());
        for (const Row &row : rows) present.insert(idOf(row));

        for (qsizetype i = 0; i < next.size(); ++i) {
            const QString id = idOf(next.at(i));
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

    // Listens to `next`'s `changed()` instead of the held source's; false when `next` is held already.
    template <typename Source, typename Refresh>
    bool follow(QPointer<Source> &held, Source *next, QMetaObject::Connection &connection, Refresh refresh) {
        if (next == held) return false;
        disconnect(connection);
        held = next;
        if (next) connection = connect(next, &Source::changed, this, refresh);
        return true;
    }

    template <typename Row, typename IdOf>
    static int rowOfId(const QList<Row> &rows, const QString &id, IdOf idOf) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (idOf(rows.at(i)) == id) return static_cast<int>(i);
        return -1;
    }

private:
    template <typename Row, typename IdOf>
    static bool sameIdsInOrder(const QList<Row> &rows, const QList<Row> &incoming, IdOf idOf) {
        if (rows.size() != incoming.size()) return false;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (idOf(rows.at(i)) != idOf(incoming.at(i))) return false;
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
            const QString id = idOf(out.at(i));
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
