/*
 * Checks buildTodoListPrintHtml and escapeHtml, in most tests by comparing the whole page and not
 * fragments. The helpers rebuild the expected text from small pieces: row and heading give one
 * line each, the tests join those with newlines, and document wraps the result in the fixed head,
 * style and title. A change to the printed markup or stylesheet therefore has to be made in these
 * helpers too. The helpers neither escape nor trim, so the expected texts passed to them are
 * already in their final form.
 */
#include "domain/todo/todo_list_print.h"

#include <gtest/gtest.h>

namespace {
// Compared character for character through document, so even a changed space or line break in the
// printed stylesheet fails the whole-page tests.
const QString kStyle = QStringLiteral(
    "  body {\n"
    "    font-family: -apple-system, \"PingFang SC\", \"Hiragino Sans GB\", \"Noto Sans SC\", sans-serif;\n"
    "    font-size: 14pt;\n    color: #222;\n    margin: 24pt;\n  }\n"
    "  h1 {\n    font-size: 18pt;\n    font-weight: 600;\n    margin: 0 0 16pt;\n  }\n"
    "  .group {\n    font-size: 13pt;\n    font-weight: 600;\n    margin: 14pt 0 4pt;\n    page-break-after: avoid;\n  "
    "}\n"
    "  .group:first-of-type {\n    margin-top: 0;\n  }\n"
    "  .item {\n    display: flex;\n    align-items: flex-start;\n    margin: 6pt 0;\n    page-break-inside: avoid;\n"
    "    line-height: 1.45;\n  }\n"
    "  .item.sub {\n    padding-left: 28pt;\n  }\n"
    "  .check {\n    width: 11pt;\n    height: 11pt;\n    border: 1.4pt solid #222;\n    margin: 3pt 8pt 0 0;\n"
    "    flex-shrink: 0;\n    box-sizing: border-box;\n  }\n");

// The title goes in twice, as the page title and as the h1. rows must not end in a newline,
// because one is added here before the closing body tag; with empty rows this leaves one blank
// line after the h1, which the empty-list test expects.
QString document(const QString &title, const QString &rows) {
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-Hans\">\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           title + QStringLiteral("</title>\n<style>\n") + kStyle + QStringLiteral("</style>\n</head>\n<body>\n<h1>") +
           title + QStringLiteral("</h1>\n") + rows + QStringLiteral("\n</body>\n</html>\n");
}

QString row(const char *title, bool sub = false) {
    return QStringLiteral("<div class=\"") + (sub ? QStringLiteral("item sub") : QStringLiteral("item")) +
           QStringLiteral("\"><span class=\"check\"></span><span>") + QString::fromUtf8(title) +
           QStringLiteral("</span></div>");
}
QString heading(const char *name) {
    return QStringLiteral("<div class=\"group\">") + QString::fromUtf8(name) + QStringLiteral("</div>");
}

TodoListGroup group(const char *id, const char *name, int order) {
    return TodoListGroup{QString::fromUtf8(id), QString::fromUtf8(name), order};
}

Todo todo(const char *id, const char *title, std::optional<const char *> group = std::nullopt,
          TodoStatus status = TodoStatus::pending) {
    Todo t;
    t.id = QString::fromUtf8(id);
    t.title = QString::fromUtf8(title);
    t.status = status;
    if (group) t.groupId = QString::fromUtf8(*group);
    return t;
}
}  // namespace

TEST(TodoListPrint, EscapesTheFourCharacters) {
    // The apostrophe is not one of the four and stays as it is.
    EXPECT_EQ(escapeHtml(QStringLiteral("a & <b> \"c\" 'd'")), QStringLiteral("a &amp; &lt;b&gt; &quot;c&quot; 'd'"));
    // Text that already looks like an entity is escaped again, so escapeHtml must be given raw
    // text and be applied just once.
    EXPECT_EQ(escapeHtml(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;"));
}

TEST(TodoListPrint, WritesUnfinishedTodosAndOpenSubtasksWithoutGroups) {
    Todo withSubtasks = todo("1", "  Write <report> & \"send\" ");
    // Only s1 and s4 are printed: s2 is completed and the title of s3 is blank once trimmed.
    withSubtasks.subtasks = {{QStringLiteral("s1"), QStringLiteral(" draft "), false},
                             {QStringLiteral("s2"), QStringLiteral("done step"), true},
                             {QStringLiteral("s3"), QStringLiteral("  "), false},
                             {QStringLiteral("s4"), QStringLiteral("<script>alert(1)</script>"), false}};
    Todo blank = todo("2", "   ");
    blank.subtasks = {{QStringLiteral("s5"), QStringLiteral("orphan"), false}};
    Todo deleted = todo("3", "gone");
    // Its status is still pending, so the set deletedAt alone keeps it off the page.
    deleted.deletedAt = Instant::fromMicrosUtc(1);
    const QList<Todo> todos = {withSubtasks,
                               blank,
                               deleted,
                               todo("4", "finished", std::nullopt, TodoStatus::completed),
                               todo("5", "shelved", std::nullopt, TodoStatus::archived),
                               todo("6", "busy", std::nullopt, TodoStatus::inProgress)};

    const auto doc = buildTodoListPrintHtml(std::nullopt, QStringLiteral(" Home & <Garden> "), todos);
    EXPECT_EQ(doc.rowCount, 4);
    EXPECT_EQ(doc.html, document(QStringLiteral("Home &amp; &lt;Garden&gt;"),
                                 row("Write &lt;report&gt; &amp; &quot;send&quot;") + "\n" + row("draft", true) + "\n" +
                                     row("&lt;script&gt;alert(1)&lt;/script&gt;", true) + "\n" + row("busy")));
}

TEST(TodoListPrint, EmptyListHasNoRowsAndADefaultTitle) {
    const auto doc = buildTodoListPrintHtml(std::nullopt, QStringLiteral("  "),
                                            {todo("1", "done", std::nullopt, TodoStatus::completed)});
    EXPECT_EQ(doc.rowCount, 0);
    EXPECT_EQ(doc.html, document(QStringLiteral("清单"), QString()));
}

TEST(TodoListPrint, GroupsTodosUnderTheirHeadingsInGroupOrder) {
    const QList<TodoListGroup> groups = {
        group("group_completed", "已完成", 0),
        group("group_b", " <Later> ", 5),
        group("group_a", "Soon", 2),
        group("group_empty", "Nobody", 1),
    };
    const QList<Todo> todos = {
        todo("1", "in b", "group_b"),
        todo("2", "lost group", "group_removed"),
        todo("3", "in a", " group_a "),
        todo("4", "no group"),
        todo("5", "marked completed group", "group_completed"),
        todo("6", "done in a", "group_a", TodoStatus::completed),
    };
    const auto doc = buildTodoListPrintHtml(groups, QStringLiteral("Work"), todos);
    EXPECT_EQ(doc.rowCount, 5);
    // The built-in default group (order 0) is added; "Nobody" has no todos and no heading.
    EXPECT_EQ(doc.html, document(QStringLiteral("Work"), heading("默认分组") + "\n" + row("lost group") + "\n" +
                                                             row("no group") + "\n" + row("marked completed group") +
                                                             "\n" + heading("Soon") + "\n" + row("in a") + "\n" +
                                                             heading("&lt;Later&gt;") + "\n" + row("in b")));
}

TEST(TodoListPrint, DuplicateGroupIdsKeepTheLastDefinition) {
    const QList<TodoListGroup> groups = {
        group("group_default", "Inbox", 3),
        group("group_x", "X", 1),
        group("group_default", "Inbox 2", 0),
    };
    const auto doc = buildTodoListPrintHtml(groups, QStringLiteral("L"), {todo("1", "a", "group_x"), todo("2", "b")});
    EXPECT_EQ(doc.html, document(QStringLiteral("L"),
                                 heading("Inbox 2") + "\n" + row("b") + "\n" + heading("X") + "\n" + row("a")));
}

// In English the built-in group's stored Chinese name and the fallback title print in English; a
// group the user named, even "默认分组" with a space, prints as written.
TEST(TodoListPrint, BuiltInNamesPrintInTheUiLanguage) {
    const QList<TodoListGroup> groups = {group("group_a", "默认分组 ", 2)};
    const auto doc = buildTodoListPrintHtml(groups, QStringLiteral(" "), {todo("1", "a"), todo("2", "b", "group_a")},
                                            AppLocalizations::english());
    EXPECT_TRUE(doc.html.contains(QStringLiteral("<html lang=\"en\">")));
    EXPECT_TRUE(doc.html.contains(QStringLiteral("<title>List</title>")));
    EXPECT_TRUE(doc.html.contains(heading("Default group"))) << doc.html.toStdString();
    EXPECT_TRUE(doc.html.contains(heading("默认分组"))) << doc.html.toStdString();
}
