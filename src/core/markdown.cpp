/*
 * Splits Markdown into blocks line by line, and in a separate call a text into inline spans.
 * parseMarkdownBlocks feeds each line to a BlockParser, which gathers neighbouring lines of one
 * kind and appends them as a block once a different line, a blank one or the end of the text
 * arrives. finish() has to follow the last line, or the block still being gathered is lost. The
 * gap, indent and label width functions work on the results alone and keep no state.
 */
#include "core/markdown.h"

#include <QtCore/QRegularExpression>

namespace {

const QRegularExpression &fenceOpen() {
    static const QRegularExpression re(QStringLiteral("^```([A-Za-z0-9_]*)$"));
    return re;
}
const QRegularExpression &headingLine() {
    static const QRegularExpression re(QStringLiteral("^(#{1,6})\\s+(.+)$"));
    return re;
}
const QRegularExpression &bulletLine() {
    static const QRegularExpression re(QStringLiteral("^[-*+]\\s+(.+)$"));
    return re;
}
// Needs a dot after the last number: "1. a" gives the label "1", "1.2. a" gives "1.2".
const QRegularExpression &orderedLine() {
    static const QRegularExpression re(QStringLiteral("^(\\d+(?:\\.\\d+)*)\\.\\s+(.+)$"));
    return re;
}
// Takes exactly two numbers without a closing dot, as in "1.2 a"; take() tries it only after
// orderedLine has failed.
const QRegularExpression &dottedLine() {
    static const QRegularExpression re(QStringLiteral("^(\\d+\\.\\d+)\\s+(.+)$"));
    return re;
}
// Groups 1 and 2 hold bold text, 3 code, 4 a link's label and 5 its target; parseMarkdownInline
// relies on this numbering. The bold groups are lazy, so "**a** b **c**" gives two bold runs and
// not one.
const QRegularExpression &inlinePattern() {
    static const QRegularExpression re(
        QStringLiteral("\\*\\*(.+?)\\*\\*|__(.+?)__|`([^`]+)`|\\[([^\\]]+)\\]\\(([^)]+)\\)"));
    return re;
}

// At most one of the paragraph, bullet and ordered buffers is filled at a time, because a line of
// one kind flushes the other two first. This keeps the blocks in the order of the input.
class BlockParser {
public:
    QList<MarkdownBlock> blocks;

    void take(const QString &rawLine) {
        // Comes before all other tests, so that blank lines, indentation and Markdown signs inside
        // a fence stay part of the code.
        if (m_inFence) {
            if (rawLine.trimmed() == QLatin1String("```")) {
                emitCode();
            } else {
                m_codeLines.append(rawLine);
            }
            return;
        }
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) {
            flushAll();
            return;
        }
        if (const auto m = fenceOpen().match(line); m.hasMatch()) {
            flushAll();
            m_inFence = true;
            m_language = m.captured(1);
            m_codeLines.clear();
            return;
        }
        if (const auto m = headingLine().match(line); m.hasMatch()) {
            flushAll();
            blocks.append(MarkdownHeadingBlock{static_cast<int>(m.capturedLength(1)), m.captured(2).trimmed()});
            return;
        }
        if (const auto m = bulletLine().match(line); m.hasMatch()) {
            flushParagraph();
            flushOrdered();
            m_bullets.append(m.captured(1).trimmed());
            return;
        }
        auto ordered = orderedLine().match(line);
        if (!ordered.hasMatch()) ordered = dottedLine().match(line);
        if (ordered.hasMatch()) {
            flushParagraph();
            flushBullets();
            QString label = ordered.captured(1);
            // A plain "1" gets its dot back as "1.", while "1.2" stays as it is.
            if (!label.contains(QLatin1Char('.'))) label.append(QLatin1Char('.'));
            m_ordered.append(MarkdownOrderedListItem{label, ordered.captured(2).trimmed()});
            return;
        }
        flushBullets();
        flushOrdered();
        m_paragraph.append(line);
    }

    void finish() {
        // A fence that is still open when the text ends yields the lines so far as a code block.
        if (m_inFence) emitCode();
        flushParagraph();
        flushBullets();
        flushOrdered();
    }

private:
    void emitCode() {
        blocks.append(MarkdownCodeBlock{m_codeLines.join(QLatin1Char('\n')),
                                        m_language.isEmpty() ? std::nullopt : std::optional<QString>(m_language)});
        m_inFence = false;
        m_language.clear();
        m_codeLines.clear();
    }
    void flushParagraph() {
        if (m_paragraph.isEmpty()) return;
        blocks.append(MarkdownParagraphBlock{m_paragraph.join(QLatin1Char('\n')).trimmed()});
        m_paragraph.clear();
    }
    void flushBullets() {
        if (m_bullets.isEmpty()) return;
        blocks.append(MarkdownBulletListBlock{m_bullets});
        m_bullets.clear();
    }
    void flushOrdered() {
        if (m_ordered.isEmpty()) return;
        blocks.append(MarkdownOrderedListBlock{m_ordered});
        m_ordered.clear();
    }
    void flushAll() {
        flushParagraph();
        flushBullets();
        flushOrdered();
    }

    bool m_inFence = false;
    QString m_language;
    QStringList m_codeLines;
    QStringList m_paragraph;
    QStringList m_bullets;
    QList<MarkdownOrderedListItem> m_ordered;
};

bool isHeading(const MarkdownBlock &b) { return std::holds_alternative<MarkdownHeadingBlock>(b); }
bool isCode(const MarkdownBlock &b) { return std::holds_alternative<MarkdownCodeBlock>(b); }

}  // namespace

QList<MarkdownBlock> parseMarkdownBlocks(const QString &text) {
    QString normalized = text;
    // Folded first because the loop below also ends a line at a lone "\r": an unfolded pair would
    // end two lines, and the blank one between them would split paragraphs.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    BlockParser parser;
    qsizetype start = 0;
    // Runs one step past the last character to take the final line, which may have no newline. An
    // empty text gives one blank line and so no blocks.
    for (qsizetype i = 0; i <= normalized.size(); ++i) {
        if (i == normalized.size() || normalized[i] == QLatin1Char('\n') || normalized[i] == QLatin1Char('\r')) {
            parser.take(normalized.mid(start, i - start));
            start = i + 1;
        }
    }
    parser.finish();
    return parser.blocks;
}

QList<MarkdownInlineSpan> parseMarkdownInline(const QString &text) {
    QList<MarkdownInlineSpan> spans;
    qsizetype pos = 0;
    auto it = inlinePattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > pos) {
            spans.append({MarkdownInlineSpan::Kind::plain, text.mid(pos, m.capturedStart() - pos)});
        }
        // Only the groups of the alternative that matched are captured. A link is the case left
        // over, and its target in group 5 is dropped.
        if (m.hasCaptured(1))
            spans.append({MarkdownInlineSpan::Kind::bold, m.captured(1)});
        else if (m.hasCaptured(2))
            spans.append({MarkdownInlineSpan::Kind::bold, m.captured(2)});
        else if (m.hasCaptured(3))
            spans.append({MarkdownInlineSpan::Kind::code, m.captured(3)});
        else
            spans.append({MarkdownInlineSpan::Kind::link, m.captured(4)});
        pos = m.capturedEnd();
    }
    if (pos < text.size()) spans.append({MarkdownInlineSpan::Kind::plain, text.mid(pos)});
    return spans;
}

int markdownBlockGap(const MarkdownBlock &above, const MarkdownBlock &below) {
    if (isHeading(above) || isHeading(below)) return 10;
    if (isCode(above) || isCode(below)) return 12;
    return 8;
}

// "1." and "1.2" give 0, "1.2.3" gives 12.
int markdownOrderedIndent(const QString &label) {
    const auto dots = label.count(QLatin1Char('.'));
    return dots > 1 ? 12 * static_cast<int>(dots - 1) : 0;
}

// "1." gets 28, "1.2" gets 7 * 3 + 18 = 39.
int markdownOrderedLabelWidth(const QString &label) {
    const QString trimmed = label.trimmed();
    return trimmed.size() > 2 ? 7 * static_cast<int>(label.size()) + 18 : 28;
}
