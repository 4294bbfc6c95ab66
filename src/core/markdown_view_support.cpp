/*
 * Turns Markdown into data for QML and styles inline marks in a text document. One half maps each
 * parsed block to a plain variant map. The other keeps a display string without marks, plus a list
 * of ranges into it, and a highlighter attached to the document reads those ranges whenever a text
 * block is styled. A new source or mark setting rebuilds both, while the font and colour setters
 * only style the text again. During QML set-up the setters just store their values, and
 * componentComplete then does the work once.
 */
#include "core/markdown_view_support.h"

#include "core/markdown.h"

#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickTextDocument>

namespace {
// The closing else takes whatever the four tests before it miss, so a further alternative in the
// variant would be handled as code and must have `code` and `language` members to compile.
QVariantMap blockMap(const MarkdownBlock &block) {
    QVariantMap m;
    std::visit(
        [&m](const auto &b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, MarkdownHeadingBlock>) {
                m.insert(QStringLiteral("kind"), QStringLiteral("heading"));
                m.insert(QStringLiteral("level"), b.level);
                m.insert(QStringLiteral("text"), b.text);
            } else if constexpr (std::is_same_v<T, MarkdownParagraphBlock>) {
                m.insert(QStringLiteral("kind"), QStringLiteral("paragraph"));
                m.insert(QStringLiteral("text"), b.text);
            } else if constexpr (std::is_same_v<T, MarkdownBulletListBlock>) {
                m.insert(QStringLiteral("kind"), QStringLiteral("bullets"));
                m.insert(QStringLiteral("items"), b.items);
            } else if constexpr (std::is_same_v<T, MarkdownOrderedListBlock>) {
                m.insert(QStringLiteral("kind"), QStringLiteral("ordered"));
                QVariantList items;
                for (const MarkdownOrderedListItem &item : b.items) {
                    // Indent and label width are worked out from each item's own label, so items
                    // of one list can get different values.
                    items.append(QVariantMap{{QStringLiteral("label"), item.label},
                                             {QStringLiteral("text"), item.text},
                                             {QStringLiteral("indent"), markdownOrderedIndent(item.label)},
                                             {QStringLiteral("labelWidth"), markdownOrderedLabelWidth(item.label)}});
                }
                m.insert(QStringLiteral("items"), items);
            } else {
                m.insert(QStringLiteral("kind"), QStringLiteral("code"));
                m.insert(QStringLiteral("code"), b.code);
                // A block without a language gives an empty string, so the key is present for
                // every code block.
                m.insert(QStringLiteral("language"), b.language.value_or(QString()).trimmed());
            }
        },
        block);
    return m;
}
}  // namespace

QVariantList MarkdownSupport::blocks(const QString &text) const {
    const QList<MarkdownBlock> parsed = parseMarkdownBlocks(text);
    QVariantList out;
    out.reserve(parsed.size());
    for (qsizetype i = 0; i < parsed.size(); ++i) {
        QVariantMap m = blockMap(parsed[i]);
        // The gap depends on the pair of neighbouring blocks, so it is stored with the later one;
        // the first block has no predecessor and gets 0.
        m.insert(QStringLiteral("gapBefore"), i == 0 ? 0 : markdownBlockGap(parsed[i - 1], parsed[i]));
        out.append(m);
    }
    return out;
}

// ---- inline formatting -------------------------------------------------------------------------

class InlineMarkdownHighlighter : public QSyntaxHighlighter {
public:
    InlineMarkdownHighlighter(MarkdownTextFormatter *owner, QTextDocument *document)
        : QSyntaxHighlighter(document), m_owner(owner) {}

protected:
    // Ranges count from the start of the whole display text, but setFormat counts from the start
    // of this block, so each range is clipped to the block and then shifted. With a block at 10
    // holding 5 characters, a range of start 8 and length 4 is clipped to 10..12 and formatted as
    // offset 0, length 2. A range that spans several blocks is thus styled piece by piece, one
    // call per block.
    void highlightBlock(const QString &text) override {
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + static_cast<int>(text.size());
        for (const MarkdownTextFormatter::Range &r : m_owner->ranges()) {
            const int start = std::max(r.start, blockStart);
            const int end = std::min(r.start + r.length, blockEnd);
            // Drops ranges that lie wholly outside this block, and empty ones.
            if (end <= start) continue;
            setFormat(start - blockStart, end - start, formatFor(r.kind));
        }
    }

private:
    QTextCharFormat formatFor(MarkdownTextFormatter::Range::Kind kind) const {
        QTextCharFormat f;
        switch (kind) {
        case MarkdownTextFormatter::Range::Kind::bold: f.setFontWeight(QFont::DemiBold); break;
        case MarkdownTextFormatter::Range::Kind::code:
            f.setFontFamilies(QStringList{m_owner->codeFamily()});
            // The pixel size property is an integer: the default 14.5 becomes 15, and the lower
            // bound keeps tiny or negative sizes at 1.
            f.setProperty(QTextFormat::FontPixelSize, qMax(1, qRound(m_owner->codePixelSize())));
            // An invalid colour means "not set": the text then keeps the colour it would have
            // without this format.
            if (m_owner->codeColor().isValid()) f.setForeground(m_owner->codeColor());
            if (m_owner->codeBackground().isValid()) f.setBackground(m_owner->codeBackground());
            break;
        case MarkdownTextFormatter::Range::Kind::link:
            if (m_owner->linkColor().isValid()) f.setForeground(m_owner->linkColor());
            f.setFontUnderline(true);
            break;
        }
        return f;
    }

    MarkdownTextFormatter *m_owner;
};

MarkdownTextFormatter::MarkdownTextFormatter(QObject *parent) : QObject(parent) {}

MarkdownTextFormatter::~MarkdownTextFormatter() = default;

void MarkdownTextFormatter::setTextDocument(QQuickTextDocument *document) {
    if (document == m_textDocument) return;
    // The old document must stop calling applyLineHeight here, as that method works on whichever
    // document is current.
    if (m_textDocument && m_textDocument->textDocument()) m_textDocument->textDocument()->disconnect(this);
    // A highlighter belongs to one document; deleting it also takes its formats off the old text.
    delete m_highlighter;
    m_highlighter = nullptr;
    m_textDocument = document;
    if (QTextDocument *doc = document ? document->textDocument() : nullptr) {
        // Merging the line height is an edit of the document and would otherwise be recorded as an
        // undo step.
        doc->setUndoRedoEnabled(false);
        m_highlighter = new InlineMarkdownHighlighter(this, doc);
        // Before the layout: a new text's emptied document takes the line height, and the blocks
        // inserted into it carry it, so the text is laid out once.
        connect(doc, &QTextDocument::contentsChange, this, &MarkdownTextFormatter::applyLineHeight);
        if (!m_settingUp) applyLineHeight();
    }
    emit textDocumentChanged();
}

// The TextEdit shows displayText, empty until now: the text arrives once, styled and with its
// line height as it lands.
void MarkdownTextFormatter::componentComplete() {
    // Cleared before anything else, since rebuild, restyle and applyLineHeight all return early
    // while it is set.
    m_settingUp = false;
    // The TextEdit takes its text before its width: with the width already on the document the
    // text is laid out once, not unwrapped first.
    QTextDocument *doc = m_textDocument ? m_textDocument->textDocument() : nullptr;
    // The parent of a QQuickTextDocument is the text item it was made for; if the cast fails, only
    // the early width is skipped.
    auto *edit = m_textDocument ? qobject_cast<QQuickItem *>(m_textDocument->parent()) : nullptr;
    if (doc && edit) {
        // The text wraps inside the side paddings: an item 300 wide with 10 on each side gives
        // 280.
        const qreal width =
            edit->width() - edit->property("leftPadding").toReal() - edit->property("rightPadding").toReal();
        if (width > 0) doc->setTextWidth(width);
    }
    rebuild();
}

void MarkdownTextFormatter::setSource(const QString &source) {
    if (source == m_source) return;
    m_source = source;
    // The change signal comes from rebuild, so during set-up a new source is stored without one.
    rebuild();
}

void MarkdownTextFormatter::setInlineMarks(bool on) {
    if (on == m_inlineMarks) return;
    m_inlineMarks = on;
    rebuild();
}

// Joins the span texts and notes where each marked one landed. A plain span "a " followed by a
// bold span "b" gives the text "a b" and a bold range of start 2, length 1. Ranges are appended in
// text order and cannot overlap, so no format overwrites another in highlightBlock.
void MarkdownTextFormatter::rebuild() {
    if (m_settingUp) return;
    // Kept to tell afterwards whether the visible text changed: turning a bold word into code
    // alters the ranges but not the text.
    const QString shown = m_displayText;
    // With marks off the list stays empty, which leaves the text without character formats.
    m_ranges.clear();
    if (!m_inlineMarks) {
        m_displayText = m_source;
    } else {
        m_displayText.clear();
        for (const MarkdownInlineSpan &span : parseMarkdownInline(m_source)) {
            const int start = static_cast<int>(m_displayText.size());
            m_displayText.append(span.text);
            const int length = static_cast<int>(span.text.size());
            switch (span.kind) {
            case MarkdownInlineSpan::Kind::plain: break;
            case MarkdownInlineSpan::Kind::bold: m_ranges.append({start, length, Range::Kind::bold}); break;
            case MarkdownInlineSpan::Kind::code: m_ranges.append({start, length, Range::Kind::code}); break;
            case MarkdownInlineSpan::Kind::link: m_ranges.append({start, length, Range::Kind::link}); break;
            }
        }
    }
    // The TextEdit takes the new text on this signal, and the highlighter styles the changed text
    // with the ranges already in place; the same text with other marks is styled again here.
    emit sourceChanged();
    if (m_displayText == shown) restyle();
}

// Runs highlightBlock again for every block, so its cost grows with the whole text.
void MarkdownTextFormatter::restyle() {
    if (m_highlighter && !m_settingUp) m_highlighter->rehighlight();
}

void MarkdownTextFormatter::applyLineHeight() {
    if (m_settingUp || m_applyingBlockFormat || !m_textDocument || qFuzzyCompare(m_lineHeight, 1.0)) return;
    QTextDocument *doc = m_textDocument->textDocument();
    if (!doc) return;
    // Merging a format the blocks already have would lay the text out again all the same.
    const double height = m_lineHeight * 100.0;
    bool set = true;
    // Stops at the first block that lacks the wanted height; one such block is enough to format
    // the whole document.
    for (QTextBlock block = doc->begin(); set && block.isValid(); block = block.next()) {
        const QTextBlockFormat f = block.blockFormat();
        set = f.lineHeightType() == QTextBlockFormat::ProportionalHeight && qFuzzyCompare(f.lineHeight(), height);
    }
    if (set) return;
    // The merge makes the document report a contents change, which is connected to this method;
    // the flag stops it from entering itself.
    m_applyingBlockFormat = true;
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_lineHeight * 100.0, QTextBlockFormat::ProportionalHeight);
    // Merging sets only the line height and leaves the other block properties as they are.
    cursor.mergeBlockFormat(format);
    m_applyingBlockFormat = false;
}

// Character formats do not depend on the line height, so no restyle is needed. A value set during
// set-up is only stored, and the blocks take it when the document's contents next change.
void MarkdownTextFormatter::setLineHeight(double v) {
    if (qFuzzyCompare(v, m_lineHeight)) return;
    m_lineHeight = v;
    applyLineHeight();
    emit styleChanged();
}

// The new value is stored before restyle because the highlighter reads it back through its owner;
// the other style setters follow the same order.
void MarkdownTextFormatter::setCodePixelSize(double v) {
    if (qFuzzyCompare(v, m_codePixelSize)) return;
    m_codePixelSize = v;
    restyle();
    emit styleChanged();
}

void MarkdownTextFormatter::setCodeColor(const QColor &c) {
    if (c == m_codeColor) return;
    m_codeColor = c;
    restyle();
    emit styleChanged();
}

void MarkdownTextFormatter::setCodeBackground(const QColor &c) {
    if (c == m_codeBackground) return;
    m_codeBackground = c;
    restyle();
    emit styleChanged();
}

void MarkdownTextFormatter::setLinkColor(const QColor &c) {
    if (c == m_linkColor) return;
    m_linkColor = c;
    restyle();
    emit styleChanged();
}

void MarkdownTextFormatter::setCodeFamily(const QString &f) {
    if (f == m_codeFamily) return;
    m_codeFamily = f;
    restyle();
    emit styleChanged();
}
