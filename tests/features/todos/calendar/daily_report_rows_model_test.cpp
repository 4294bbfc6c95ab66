#include "core/markdown.h"
#include "domain/todo/daily_report.h"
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

// The lines made straight from the todos give the rows that parsing their numbered text gives,
// whatever a title looks like to the reader; a title or step that breaks a line leaves the text to
// the reader.
TEST(DailyReportRows, LinesFromTheTodosReadAsTheirText) {
    const auto todo = [](const QString &title, const QStringList &steps = {}) {
        Todo t;
        t.title = title;
        for (const QString &step : steps) t.subtasks.append(TodoSubtask{step, step, false});
        return t;
    };
    QList<Todo> many;
    for (int i = 0; i < 12; ++i) many.append(todo(QString("Task %1").arg(i), {"Step", "", "Step"}));
    struct Case {
        const char *what;
        QList<Todo> todos;
        bool titleBreaks = false, stepBreaks = false;  // the text goes to the reader
    };
    const Case cases[] = {
        {"plain, with steps", {todo("Plan the week", {"Book rooms", "  Call  "}), todo("Read")}},
        {"two-digit numbers", many},
        {
            "marks the reader knows",
            {todo("# Not a heading", {"- not a bullet", "```"}), todo("```cpp"), todo("1. Nested", {"1.5 litres"}),
             todo("**bold** and `code`"), todo("2.3 x", {"2. y", "#"}), todo("* star"), todo("> quote")},
        },
        {"spaces around", {todo("  padded  ", {"\tTabbed\t"}), todo(QString(QChar(0xA0)) + "nbsp" + QChar(0x3000))}},
        {"blank titles and steps", {todo("   "), todo("Kept", {" ", "Step"}), todo("")}},
        {"all blank", {todo(" "), todo("")}},
        {"a title with a line feed", {todo("First\n# Heading"), todo("Next")}, true},
        {"a step with a carriage return", {todo("Title", {"one\r\n- two"})}, false, true},
        {"a line separator", {todo(QString("a") + QChar(0x2028) + "b")}, true},
        {"a vertical tab", {todo("a\vb")}, true},
    };
    for (const Case &c : cases) {
        for (const bool subtasks : {true, false}) {
            const std::optional<QList<DailyReportLine>> lines = dailyReportLines(c.todos, subtasks);
            EXPECT_EQ(lines.has_value(), !c.titleBreaks && !(subtasks && c.stepBreaks)) << c.what << " " << subtasks;
            if (!lines) continue;
            const int count = static_cast<int>(c.todos.size());
            DailyReportSectionInput made{"completed", count, {}, false, lines};
            const QList<DailyReportRow> parsed =
                dailyReportRows({section("completed", count, formatDailyReport(c.todos, subtasks))});
            EXPECT_EQ(dailyReportRows({made}), parsed) << c.what << " " << subtasks;
        }
    }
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
