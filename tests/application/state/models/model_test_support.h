/*
 * Lets a test state how a model announced a change, not just what it ended up holding. Counters
 * start at zero when the watch is attached and grow once per signal, except changedRows, which
 * adds up rows.
 */
#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtTest/QAbstractItemModelTester>
#include <memory>

// Counts what a model reported and checks it with QAbstractItemModelTester, whose complaints
// arrive as warnings (catch them with MessageCatcher).
struct ModelWatch {
    explicit ModelWatch(QAbstractItemModel *model)
        : tester(std::make_unique<QAbstractItemModelTester>(model,
                                                            QAbstractItemModelTester::FailureReportingMode::Warning)) {
        // The lambdas capture this, which stays valid because the QObject member makes the struct
        // impossible to copy or move.
        QObject::connect(model, &QAbstractItemModel::modelReset, &context, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &context, [this] { ++layouts; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &context, [this] { ++inserts; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &context, [this] { ++removes; });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, &context, [this] { ++moves; });
        // Both ends are included: a signal for rows 2 to 4 adds 4 - 2 + 1 = 3.
        QObject::connect(
            model, &QAbstractItemModel::dataChanged, &context,
            [this](const QModelIndex &from, const QModelIndex &to) { changedRows += to.row() - from.row() + 1; });
    }
    void clear() { resets = layouts = inserts = removes = moves = changedRows = 0; }

    QObject context;  // ends the counting connections with the watch
    std::unique_ptr<QAbstractItemModelTester> tester;
    int resets = 0, layouts = 0, inserts = 0, removes = 0, moves = 0, changedRows = 0;
};
