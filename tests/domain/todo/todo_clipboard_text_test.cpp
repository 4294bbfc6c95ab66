#include "domain/todo/todo_clipboard_text.h"

#include <gtest/gtest.h>

namespace {
QString s(const char *t) { return QString::fromUtf8(t); }
// Here nullopt stands for a part that wasn't found, which is not the same as an empty text.
ParsedTodoClipboardText parsed(const char *title, QStringList subtasks, std::optional<const char *> note,
                               std::optional<const char *> listNote) {
    return {s(title), subtasks, note ? std::optional<QString>(s(*note)) : std::nullopt,
            listNote ? std::optional<QString>(s(*listNote)) : std::nullopt};
}
}  // namespace

TEST(TodoClipboardText, FormatsNonEmptyBlocks) {
    EXPECT_EQ(formatTodoClipboardText(s("  Buy milk "), {}, std::nullopt, std::nullopt), s("Buy milk"));
    EXPECT_EQ(formatTodoClipboardText(s(" "), {s("  "), s("")}, s(" \n "), s("")), QString());
    // Parts are trimmed at their ends only, so the line break inside the note stays. The blank
    // subtask leaves no dash behind.
    EXPECT_EQ(formatTodoClipboardText(s("T"), {s(" a "), s(" "), s("b")}, s(" note\nline2 "), s(" list note ")),
              s("T\n\n- a\n- b\n\nnote\nline2\n\nlist note"));
    EXPECT_EQ(formatTodoClipboardText(QString(), {s("a")}, std::nullopt, s("分类备注：x")), s("- a\n\n分类备注：x"));
}

TEST(TodoClipboardText, RoundTripsItsOwnText) {
    const QString text = formatTodoClipboardText(s("Plan trip"), {s("Book hotel"), s("Pack")}, s("Bring the passport"),
                                                 s("Family stuff"));
    // Two blocks after the subtasks are read as note and list note by position, so no known notes
    // are needed.
    EXPECT_EQ(parseTodoClipboardText(text, {}),
              parsed("Plan trip", {s("Book hotel"), s("Pack")}, "Bring the passport", "Family stuff"));
    const QString noNote = formatTodoClipboardText(s("Call"), {s("Dial")}, std::nullopt, s("Work note"));
    // A single trailing block could be either kind of note. It is taken as the list note because
    // it equals a known one once that is trimmed.
    EXPECT_EQ(parseTodoClipboardText(noNote, {s(" Work note ")}),
              parsed("Call", {s("Dial")}, std::nullopt, "Work note"));
}

TEST(TodoClipboardText, ParsesBlocksByShape) {
    // The padding shows that known notes are trimmed before comparing.
    const QStringList known = {s("  Team list  "), s(" ")};
    struct Case {
        const char *name;
        const char *text;
        ParsedTodoClipboardText expected;
    };
    // Subtasks are recognised only right after the title, or at the very start, and only when
    // every line begins with a dash. A block of bare dashes still counts as subtasks, so it isn't
    // taken for the note. With three text blocks after the title, the last two become note and
    // list note and the first is dropped.
    const Case cases[] = {
        {"blank", "  \n\n ", {}},
        {"subtasks first", "- one\n-two\n  - three ",
         parsed("", {s("one"), s("two"), s("three")}, std::nullopt, std::nullopt)},
        {"dash-only lines make an empty subtask block", "Title\n\n-\n - \n\nNote",
         parsed("Title", {}, "Note", std::nullopt)},
        {"known list note", "Title\n\nTeam list", parsed("Title", {}, std::nullopt, "Team list")},
        {"unknown single block is the note", "Title\n\nSomething", parsed("Title", {}, "Something", std::nullopt)},
        {"extra blocks drop before note and list note", "Title\n\ndropped\n\nnote\n\nTeam list?",
         parsed("Title", {}, "note", "Team list?")},
        {"title then subtasks then two blocks", "Title\n\n- a\n\nnote\n\nTeam list",
         parsed("Title", {s("a")}, "note", "Team list")},
        {"a later subtask-looking block is text", "Title\n\nnote\n\n- x", parsed("Title", {}, "note", "- x")},
        {"mixed block is not subtasks", "Title\n\n- a\nb", parsed("Title", {}, "- a\nb", std::nullopt)},
        {"runs of blank lines", "T\n\n\n\nN", parsed("T", {}, "N", std::nullopt)},
        {"crlf keeps one block", "Title\r\n\r\nNote", parsed("Title\r\n\r\nNote", {}, std::nullopt, std::nullopt)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseTodoClipboardText(s(c.text), known), c.expected) << c.name;
    }
}

TEST(TodoClipboardText, EmptinessEqualityAndHash) {
    EXPECT_TRUE(ParsedTodoClipboardText{}.isEmpty());
    // Whitespace alone counts as empty, even where a note is present.
    EXPECT_TRUE(parsed("  ", {}, " ", "").isEmpty());
    EXPECT_FALSE(parsed("", {s("a")}, std::nullopt, std::nullopt).isEmpty());
    EXPECT_FALSE(parsed("", {}, std::nullopt, "x").isEmpty());
    const auto a = parsed("T", {s("a"), s("b")}, "n", std::nullopt);
    const auto b = parsed("T", {s("a"), s("b")}, "n", std::nullopt);
    EXPECT_EQ(a, b);
    // Equal values must hash alike to work as QSet or QHash keys.
    EXPECT_EQ(qHash(a), qHash(b));
    // The order of subtasks matters, and so does whether a text is the note or the list note.
    EXPECT_NE(a, parsed("T", {s("b"), s("a")}, "n", std::nullopt));
    EXPECT_NE(a, parsed("T", {s("a"), s("b")}, std::nullopt, "n"));
}
