/*
 * Checks how a list model turns one list of rows into another, using a tiny string model and
 * counting the signals it sends. The first test replaces short lists and expects exact numbers of
 * inserts, removes and moves; the second uses up to a thousand rows to find where row operations
 * give way to a single reset. In both, the final rows must match whatever the route.
 */
#include "application/state/models/list_model_base.h"
#include "model_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The smallest model over the base: rows are their own ids.
class IdModel : public ListModelBase {
public:
    int rowCount(const QModelIndex &parent = {}) const override {
        // The list is flat, so a valid parent has no children; the model tester checks for this.
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override {
        return index.isValid() && role == Qt::DisplayRole ? QVariant(m_rows.at(index.row())) : QVariant();
    }
    // Since a row is its own id, rows with equal ids are always equal, and no case here exercises
    // a changed row.
    void show(const QStringList &ids) {
        applyRows(
            m_rows, ids, [](const QString &id) { return id; }, std::equal_to<QString>());
    }
    const QStringList &rows() const { return m_rows; }

private:
    QStringList m_rows;
};

}  // namespace

// Any new list arrives as the smallest set of row operations, and the rows end in its order.
TEST(ListModelBase, FollowsAnyReplacementRowByRow) {
    MessageCatcher messages;
    struct Case {
        const char *name;
        QStringList before, after;
        // These count signals, not rows: appending c and d together is one insert, while removing
        // b, c and e from a to e takes two, one for b-c and one for e.
        int inserts, removes, moves;
    };
    // In "mixed", b and d go (two removes), e and f come (two inserts), and c passes a (one move).
    const QList<Case> cases = {
        {"append", {"a", "b"}, {"a", "b", "c", "d"}, 1, 0, 0},
        {"insert in the middle", {"a", "d"}, {"a", "b", "c", "d"}, 1, 0, 0},
        {"remove runs", {"a", "b", "c", "d", "e"}, {"a", "d"}, 0, 2, 0},
        {"move one up", {"a", "b", "c", "d"}, {"d", "a", "b", "c"}, 0, 0, 1},
        {"reverse", {"a", "b", "c"}, {"c", "b", "a"}, 0, 0, 2},
        {"mixed", {"a", "b", "c", "d"}, {"e", "c", "a", "f"}, 2, 2, 1},
        {"to empty", {"a", "b"}, {}, 0, 1, 0},
        {"from empty", {}, {"a", "b"}, 1, 0, 0},
        {"repeated id keeps the first", {"a"}, {"a", "b", "a"}, 1, 0, 0},
        {"one out and one in apart", {"a", "b", "c", "d"}, {"a", "c", "d", "e"}, 1, 1, 0},
        {"ins and outs interleaved", {"a", "b", "c", "d", "e", "f"}, {"x", "a", "c", "y", "e", "f", "z"}, 3, 2, 0},
        {"one out, then a repeated id", {"a", "b", "c"}, {"a", "c", "d", "d"}, 1, 1, 0},
        {"more new rows than a few", {"a"}, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IdModel model;
        model.show(c.before);
        // Attached after the first list is shown, so only the replacement is counted.
        ModelWatch watch(&model);
        model.show(c.after);
        // A repeated id keeps its first place, so a, b, a becomes a, b.
        QStringList expected;
        for (const QString &id : c.after)
            if (!expected.contains(id)) expected.append(id);
        EXPECT_EQ(model.rows(), expected);
        EXPECT_EQ(watch.resets, 0);
        EXPECT_EQ(watch.inserts, c.inserts);
        EXPECT_EQ(watch.removes, c.removes);
        EXPECT_EQ(watch.moves, c.moves);
        EXPECT_EQ(model.count(), expected.size());
    }
    // The model tester reports inconsistent signals as warnings, which would otherwise pass
    // unnoticed.
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
}

// Runs scattered all over (a search narrowed, then widened again) arrive as one reset; up to the
// limit they still arrive row by row.
TEST(ListModelBase, ScatteredRunsArriveAsOneReset) {
    QStringList all;
    for (int i = 0; i < 1000; ++i) all.append(QString::number(i));
    const auto everyNth = [&](int n) {
        QStringList out;
        for (int i = 0; i < all.size(); i += n) out.append(all.at(i));
        return out;
    };
    struct Case {
        const char *name;
        QStringList before, after;
        int resets;
    };
    // The number of runs decides, not the number of rows. Halving 1000 rows removes 500 single-row
    // runs and resets, while dropping rows 1 to 499 is one long run and does not. The last case
    // keeps 0, 4, up to 196 out of 200 rows, which makes 50 runs of three and still goes row by
    // row.
    const QList<Case> cases = {
        {"narrowed", all, everyNth(2), 1},
        {"widened", everyNth(2), all, 1},
        {"a few runs out", all, everyNth(100).mid(0, 1) + all.mid(500), 0},
        {"up to the limit", everyNth(1).mid(0, 200), everyNth(4).mid(0, 50), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IdModel model;
        model.show(c.before);
        ModelWatch watch(&model);
        model.show(c.after);
        EXPECT_EQ(model.rows(), c.after);
        EXPECT_EQ(watch.resets, c.resets);
        EXPECT_EQ(model.count(), c.after.size());
    }
}
