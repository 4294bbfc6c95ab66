/*
 * Checks the Markdown parser against expected values built by hand, in two separate stages.
 * parseMarkdownBlocks splits a text into headings, paragraphs, lists and code, leaving inline
 * markers in the text; parseMarkdownInline then splits such a text into plain, bold, code and link
 * spans. The small builders below make the expected values from UTF-8 literals, and whole lists
 * are compared, so an extra or missing block or span fails as well. The numbers used to lay blocks
 * out are tested in between.
 */
#include "core/markdown.h"

#include <gtest/gtest.h>

namespace {
using Blocks = QList<MarkdownBlock>;
MarkdownHeadingBlock heading(int level, const char *text) { return {level, QString::fromUtf8(text)}; }
MarkdownParagraphBlock para(const char *text) { return {QString::fromUtf8(text)}; }
MarkdownBulletListBlock bullets(std::initializer_list<const char *> items) {
    MarkdownBulletListBlock b;
    for (const char *i : items) b.items.append(QString::fromUtf8(i));
    return b;
}
// Each pair is a label and its text. Labels are expected as they were written, so "1." keeps its
// dot and "1.1" has none; nothing is renumbered.
MarkdownOrderedListBlock ordered(std::initializer_list<std::pair<const char *, const char *>> items) {
    MarkdownOrderedListBlock b;
    for (const auto &[label, text] : items) b.items.append({QString::fromUtf8(label), QString::fromUtf8(text)});
    return b;
}
// No language means a fence without a word after it, which is kept apart from an empty language.
MarkdownCodeBlock code(const char *text, std::optional<const char *> language = std::nullopt) {
    return {QString::fromUtf8(text), language ? std::optional<QString>(QString::fromUtf8(*language)) : std::nullopt};
}
using Span = MarkdownInlineSpan;
Span plain(const char *t) { return {Span::Kind::plain, QString::fromUtf8(t)}; }
Span bold(const char *t) { return {Span::Kind::bold, QString::fromUtf8(t)}; }
Span mono(const char *t) { return {Span::Kind::code, QString::fromUtf8(t)}; }
// Holds the visible text only; the target in the source does not appear in the expected span.
Span link(const char *t) { return {Span::Kind::link, QString::fromUtf8(t)}; }
}  // namespace

TEST(MarkdownBlocks, ParsesTheSubset) {
    struct Case {
        const char *name;
        const char *text;
        Blocks expected;
    };
    // A line that just misses a rule stays paragraph text with its markers: seven hashes, a hash
    // without a space, or "1 apple" without a dot. One such fence is "```c++", as a plus is no
    // word character. Code keeps its inner and trailing spaces, and an unclosed fence runs to the
    // end of the text, taking in blank lines and "# not a heading".
    const Case cases[] = {
        {"empty", "", {}},
        {"blank", "  \n\t\n", {}},
        {"heading then paragraph", "# Title\nSome text", {heading(1, "Title"), para("Some text")}},
        {"levels and trimming", "###   Deep   \n###### Six", {heading(3, "Deep"), heading(6, "Six")}},
        {"not headings", "####### seven\n#word", {para("####### seven\n#word")}},
        {"indented bullet", "   - item one\n* two\n+ three", {bullets({"item one", "two", "three"})}},
        {"not bullets", "-word\n---\n**bold** start", {para("-word\n---\n**bold** start")}},
        {"lone dash is a paragraph line", "- ", {para("-")}},
        {"ordered with dotted labels",
         "1. a\n2. b\n1.1 c\n1.2.3. d",
         {ordered({{"1.", "a"}, {"2.", "b"}, {"1.1", "c"}, {"1.2.3", "d"}})}},
        {"number without dot or space is text", "1 apple\n2.x", {para("1 apple\n2.x")}},
        {"kind change ends the block",
         "- a\nplain\nmore\n1. x\n- y",
         {bullets({"a"}), para("plain\nmore"), ordered({{"1.", "x"}}), bullets({"y"})}},
        {"blank line splits paragraphs", "one\n\ntwo", {para("one"), para("two")}},
        {"fence with language",
         "```python\nprint(1)\n    indented  \n```",
         {code("print(1)\n    indented  ", "python")}},
        {"fence word allows only word characters", "```c++\nx", {para("```c++\nx")}},
        {"closing fence may have spaces", "```\na\n  ```  \nafter", {code("a"), para("after")}},
        {"unclosed fence keeps its code",
         "text\n```sh\nls -la\n\n# not a heading",
         {para("text"), code("ls -la\n\n# not a heading", "sh")}},
        {"empty fence", "```\n```", {code("")}},
        {"crlf and lone cr", "# A\r\nline one\rline two", {heading(1, "A"), para("line one\nline two")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseMarkdownBlocks(QString::fromUtf8(c.text)), c.expected) << c.name;
    }
}

TEST(MarkdownBlocks, GapsIndentsAndLabelWidths) {
    // One block of several kinds, since the gap depends on both neighbours. A heading outweighs
    // code: code before a heading gives 10, while a paragraph before code gives 12.
    const MarkdownBlock h = heading(1, "T"), p = para("x"), c = code("y"), b = bullets({"z"});
    EXPECT_EQ(markdownBlockGap(h, p), 10);
    EXPECT_EQ(markdownBlockGap(c, h), 10);
    EXPECT_EQ(markdownBlockGap(p, c), 12);
    EXPECT_EQ(markdownBlockGap(p, b), 8);
    EXPECT_EQ(markdownOrderedIndent(QStringLiteral("1.")), 0);
    EXPECT_EQ(markdownOrderedIndent(QStringLiteral("1.2")), 0);
    // Indentation starts at the third level and grows by 12 for each further one, so four numbers
    // give 24.
    EXPECT_EQ(markdownOrderedIndent(QStringLiteral("1.2.3")), 12);
    EXPECT_EQ(markdownOrderedIndent(QStringLiteral("1.2.3.4")), 24);
    EXPECT_EQ(markdownOrderedLabelWidth(QStringLiteral("9.")), 28);
    EXPECT_EQ(markdownOrderedLabelWidth(QStringLiteral("10.")), 39);
    EXPECT_EQ(markdownOrderedLabelWidth(QStringLiteral("1.2.3")), 53);
}

TEST(MarkdownInline, FindsBoldCodeAndLinks) {
    struct Case {
        const char *text;
        QList<Span> expected;
    };
    // Markers without a proper match stay as text within a single plain span: empty bold, a lone
    // "**", bold across a line break or a link without a target. Spans do not nest, so whichever
    // marker opens first wins: asterisks inside backticks stay literal, and so do backticks inside
    // bold. Empty text gives no span at all.
    const Case cases[] = {
        {"", {}},
        {"plain", {plain("plain")}},
        {"a **b** c", {plain("a "), bold("b"), plain(" c")}},
        {"__u__`x`", {bold("u"), mono("x")}},
        {"see [docs](https://example.com) now", {plain("see "), link("docs"), plain(" now")}},
        {"**a** and **b**", {bold("a"), plain(" and "), bold("b")}},
        {"**** stays", {plain("**** stays")}},
        {"lone ** pair", {plain("lone ** pair")}},
        {"**across\nlines**", {plain("**across\nlines**")}},
        {"`a*b*` **`c`**", {mono("a*b*"), plain(" "), bold("`c`")}},
        {"[x]() no target", {plain("[x]() no target")}},
        {"<b>not html</b> &amp;", {plain("<b>not html</b> &amp;")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseMarkdownInline(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}
