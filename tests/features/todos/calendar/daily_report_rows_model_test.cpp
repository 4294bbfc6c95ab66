#include "core/markdown.h"
#include "features/todos/calendar/daily_report_rows_model.h"

#include <QtCore/QPersistentModelIndex>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>
#include <string_view>

namespace daily_report_rows_model_test {

namespace {

using Kind = DailyReportRow::Kind;

// "kind:section[:piece:label:text]" for each row, the shape a reader of the list meets.
QStringList shape(const QList<DailyReportRow> &rows) {
    QStringList out;
    for (const DailyReportRow &r : rows) {
        const QString kind = r.kind == Kind::header ? "header"
                             : r.kind == Kind::empty ? "empty"
                             : r.kind == Kind::foot  ? "foot"
                                                     : "piece";
        QString line = kind + ":" + r.section;
        if (r.kind == Kind::piece) line += ":" + r.piece + ":" + r.label + ":" + r.text;
        if (r.opensBody) line += ":opens";
        out.append(line);
    }
    return out;
}

DailyReportSectionInput section(const QString &key, int count, const QString &text, bool folded = false) {
    return {key, count, text, folded};
}

}  // namespace

// The rows follow the markdown reader's blocks: one per list item, heading, paragraph or code
// block, each block's gap on its first row; a folded section keeps its header and foot; no todos
// give the empty row, and titles that are all blank the placeholder.
TEST(DailyReportRows, SplitTheSectionsAsTheReaderSplitsTheirText) {
    const QString text = "1. Plan **the** week\n  1.1 Book rooms\n2. # Not a heading\n```\ncode line\n```";
    const QList<DailyReportRow> rows =
        dailyReportRows({section("completed", 2, text), section("created", 0, {})});
    EXPECT_EQ(shape(rows), (QStringList{"header:completed",
                                        "piece:completed:ordered:1.:Plan **the** week:opens",
                                        "piece:completed:ordered:1.1:Book rooms",
                                        "piece:completed:ordered:2.:# Not a heading",
                                        "piece:completed:code::code line",
                                        "foot:completed",
                                        "header:created",
                                        "empty:created:opens",
                                        "foot:created"}));
    const QList<MarkdownBlock> blocks = parseMarkdownBlocks(text);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(rows[1].gapBefore, 0);
    EXPECT_EQ(rows[2].gapBefore, 0);
    EXPECT_EQ(rows[4].gapBefore, markdownBlockGap(blocks[0], blocks[1]));
    EXPECT_EQ(rows[2].labelWidth, markdownOrderedLabelWidth("1.1"));
    EXPECT_EQ(rows[2].indent, markdownOrderedIndent("1.1"));
    EXPECT_TRUE(rows[0].firstSection);
    EXPECT_FALSE(rows[6].firstSection);
    EXPECT_EQ(rows[0].count, 2);

    EXPECT_EQ(shape(dailyReportRows({section("completed", 2, text, true), section("created", 1, "  ")})),
              (QStringList{"header:completed", "foot:completed", "header:created",
                           "piece:created:placeholder::（无内容）:opens", "foot:created"}));
}

// Each move keeps the rows that stay as they were: folding one section removes only its body,
// an edit inside it changes only that row, and the result always equals the new rows.
TEST(DailyReportRows, MovesToNewRowsThroughTheFewestChanges) {
    DailyReportRowsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const QString completed = "1. One\n2. Two\n3. Three";
    const auto rowsOf = [&](const QString &text, bool folded, const QString &created) {
        return dailyReportRows({section("completed", 3, text, folded), section("created", 1, created)});
    };
    model.setRows(rowsOf(completed, false, "1. New"));
    ASSERT_EQ(model.rowCount(), 8);
    const QPersistentModelIndex createdHeader = model.index(5);
    ASSERT_EQ(model.data(createdHeader, DailyReportRowsModel::SectionRole).toString(), "created");

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    struct Step {
        const char *what;
        QList<DailyReportRow> rows;
        int removed, inserted, changed;
    };
    const Step steps[] = {
        {"fold", rowsOf(completed, true, "1. New"), 1, 0, 1},  // the header's fold flag, and 3 rows go
        {"unfold", rowsOf(completed, false, "1. New"), 0, 1, 1},
        {"edit one title", rowsOf("1. One\n2. Twice\n3. Three", false, "1. New"), 0, 0, 1},
        {"one more created", rowsOf("1. One\n2. Twice\n3. Three", false, "1. New\n2. Newer"), 0, 1, 0},
        {"the same again", rowsOf("1. One\n2. Twice\n3. Three", false, "1. New\n2. Newer"), 0, 0, 0},
        {"everything else", dailyReportRows({section("created", 0, {})}), 1, 0, 1},
        {"back", rowsOf(completed, false, "1. New"), 0, 1, 1},
    };
    for (const Step &step : steps) {
        // Until the completed section goes, the created header is never replaced under its index.
        if (std::string_view(step.what) == "everything else") {
            EXPECT_EQ(model.data(createdHeader, DailyReportRowsModel::KindRole).toString(), "header");
            EXPECT_EQ(model.data(createdHeader, DailyReportRowsModel::SectionRole).toString(), "created");
        }
        removed.clear(), inserted.clear(), changed.clear();
        model.setRows(step.rows);
        EXPECT_EQ(model.rows(), step.rows) << step.what;
        EXPECT_EQ(removed.size(), step.removed) << step.what;
        EXPECT_EQ(inserted.size(), step.inserted) << step.what;
        EXPECT_EQ(changed.size(), step.changed) << step.what;
    }
    EXPECT_EQ(reset.size(), 0);
}

}  // namespace daily_report_rows_model_test
