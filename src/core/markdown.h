#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>
#include <variant>

// The small Markdown subset that agent reports and the daily report are written in. The parser
// only splits text into blocks and inline spans; the views draw every piece as plain text, so
// nothing in the input is ever interpreted as HTML.

struct MarkdownHeadingBlock {
    int level = 1;  // 1..6
    QString text;
    friend bool operator==(const MarkdownHeadingBlock &, const MarkdownHeadingBlock &) = default;
};

struct MarkdownParagraphBlock {
    QString text;  // lines trimmed and joined with "\n"
    friend bool operator==(const MarkdownParagraphBlock &, const MarkdownParagraphBlock &) = default;
};

struct MarkdownBulletListBlock {
    QStringList items;
    friend bool operator==(const MarkdownBulletListBlock &, const MarkdownBulletListBlock &) = default;
};

struct MarkdownOrderedListItem {
    QString label;  // "1." or dotted numbers such as "1.2" or "1.2.3"
    QString text;
    friend bool operator==(const MarkdownOrderedListItem &, const MarkdownOrderedListItem &) = default;
};

struct MarkdownOrderedListBlock {
    QList<MarkdownOrderedListItem> items;
    friend bool operator==(const MarkdownOrderedListBlock &, const MarkdownOrderedListBlock &) = default;
};

struct MarkdownCodeBlock {
    QString code;  // lines between the fences exactly as written
    std::optional<QString> language;
    friend bool operator==(const MarkdownCodeBlock &, const MarkdownCodeBlock &) = default;
};

using MarkdownBlock = std::variant<MarkdownHeadingBlock, MarkdownParagraphBlock, MarkdownBulletListBlock,
                                   MarkdownOrderedListBlock, MarkdownCodeBlock>;

QList<MarkdownBlock> parseMarkdownBlocks(const QString &text);

// One run of inline text. Bold and code runs hold their inner text, a link only its label.
struct MarkdownInlineSpan {
    enum class Kind { plain, bold, code, link };
    Kind kind = Kind::plain;
    QString text;
    friend bool operator==(const MarkdownInlineSpan &, const MarkdownInlineSpan &) = default;
};

QList<MarkdownInlineSpan> parseMarkdownInline(const QString &text);

// The vertical gap between two consecutive blocks: 10 next to a heading, else 12 next to a code
// block, else 8.
int markdownBlockGap(const MarkdownBlock &above, const MarkdownBlock &below);
// Indent of an ordered item: 12 per dot beyond the first when the label has more than one dot.
int markdownOrderedIndent(const QString &label);
// Width of an ordered item's label box: 28, or 7 per character + 18 for labels over 2 characters.
int markdownOrderedLabelWidth(const QString &label);
