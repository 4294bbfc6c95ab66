#include "features/todos/calendar/daily_report_rows_model.h"

#include "core/markdown.h"
#include "domain/todo/todo.h"

#include <algorithm>

namespace {

// Any character the reader, or the pattern matching of a line, may take for a line's end.
bool breaksLine(const QString &text) {
    // The range takes in vertical tab and form feed besides the usual newline and carriage return.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
    });
}

// Used for ready-made lines and for parsed list items alike, so both paths give the same row for
// the same label and text. Indent and width depend on the label only.
DailyReportRow orderedRow(const QString &section, const QString &label, const QString &text) {
    DailyReportRow row;
    row.section = section;
    row.piece = QStringLiteral("ordered");
    row.label = label;
    row.text = text;
    row.indent = markdownOrderedIndent(label);
    row.labelWidth = markdownOrderedLabelWidth(label);
    return row;
}

void appendPieces(QList<DailyReportRow> &out, const DailyReportSectionInput &section) {
    // The row's kind is left at its default, as in orderedRow; header, empty and foot rows set
    // theirs explicitly.
    const auto piece = [&](const QString &kind) {
        DailyReportRow row;
        row.section = section.section;
        row.piece = kind;
        return row;
    };
    // An index, not a reference: out already holds earlier rows, and appending may move its
    // storage.
    const qsizetype firstRow = out.size();
    if (section.lines && !section.lines->isEmpty()) {
        // One ordered list: its rows have no gap above them.
        for (const DailyReportLine &line : *section.lines)
            out.append(orderedRow(section.section, line.label, line.text));
        out[firstRow].opensBody = true;
        return;
    }
    // Lines that are present but empty mean that no title had any text. The section text is then
    // not parsed, and the placeholder below is used.
    const QList<MarkdownBlock> blocks = section.lines ? QList<MarkdownBlock>() : parseMarkdownBlocks(section.text);
    if (blocks.isEmpty()) {
        // Titles that are all blank still count: the reader's placeholder stands for them.
        DailyReportRow row = piece(QStringLiteral("placeholder"));
        row.text = QStringLiteral("（无内容）");
        out.append(row);
    }
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // The gap depends on the pair of neighbouring blocks, so the first block has none.
        const int gap = i == 0 ? 0 : markdownBlockGap(blocks[i - 1], blocks[i]);
        const qsizetype blockStart = out.size();
        std::visit(
            [&](const auto &b) {
                using T = std::decay_t<decltype(b)>;
                // The branches are chosen at compile time, since each reads fields that only its
                // own block type has. The last one takes whatever is left, so a further block type
                // without code and language would fail to compile there.
                if constexpr (std::is_same_v<T, MarkdownHeadingBlock>) {
                    DailyReportRow row = piece(QStringLiteral("heading"));
                    row.level = b.level;
                    row.text = b.text;
                    out.append(row);
                } else if constexpr (std::is_same_v<T, MarkdownParagraphBlock>) {
                    DailyReportRow row = piece(QStringLiteral("paragraph"));
                    row.text = b.text;
                    out.append(row);
                } else if constexpr (std::is_same_v<T, MarkdownBulletListBlock>) {
                    for (const QString &item : b.items) {
                        DailyReportRow row = piece(QStringLiteral("bullet"));
                        row.text = item;
                        out.append(row);
                    }
                } else if constexpr (std::is_same_v<T, MarkdownOrderedListBlock>) {
                    for (const MarkdownOrderedListItem &item : b.items)
                        out.append(orderedRow(section.section, item.label, item.text));
                } else {
                    DailyReportRow row = piece(QStringLiteral("code"));
                    row.text = b.code;
                    row.label = b.language.value_or(QString()).trimmed();
                    out.append(row);
                }
            },
            blocks[i]);
        // Only a block's first row carries the gap; the other items of a list follow without one.
        // A list without items adds no row, and the check keeps its gap from being written to a
        // row that does not exist.
        if (out.size() > blockStart) out[blockStart].gapBefore = gap;
    }
    out[firstRow].opensBody = true;
}

}  // namespace

// Mirrors formatDailyReport's numbering. A line "1. Title" or "  1.2 Step" whose title is trimmed
// and unbroken is read as exactly that ordered item, and lines without blank ones between them
// make one list.
std::optional<QList<DailyReportLine>> dailyReportLines(const QList<Todo> &todos, bool includeSubtasks) {
    // An empty result and no result differ: empty means that there was no title to list, none
    // means that a title contains a line break.
    QList<DailyReportLine> lines;
    int number = 0;
    for (const Todo &todo : todos) {
        const QString title = todo.title.trimmed();
        if (title.isEmpty()) continue;
        // Checked after trimming, so a newline at the end of a title does no harm. One inside
        // gives up the whole result, not just this line.
        if (breaksLine(title)) return std::nullopt;
        ++number;
        const QString prefix = QString::number(number);
        lines.append({prefix + QLatin1Char('.'), title});
        if (!includeSubtasks) continue;
        int step = 0;
        for (const TodoSubtask &subtask : todo.subtasks) {
            const QString stepTitle = subtask.title.trimmed();
            if (stepTitle.isEmpty()) continue;
            if (breaksLine(stepTitle)) return std::nullopt;
            ++step;
            lines.append({prefix + QLatin1Char('.') + QString::number(step), stepTitle});
        }
    }
    return lines;
}

QList<DailyReportRow> dailyReportRows(const QList<DailyReportSectionInput> &sections) {
    QList<DailyReportRow> out;
    for (const DailyReportSectionInput &section : sections) {
        DailyReportRow header;
        header.kind = DailyReportRow::Kind::header;
        header.section = section.section;
        header.count = section.count;
        header.folded = section.folded;
        // Has to be read before the header is appended, while out is still empty for the first
        // section.
        header.firstSection = out.isEmpty();
        out.append(header);
        if (!section.folded) {
            if (section.count > 0) {
                appendPieces(out, section);
            } else {
                DailyReportRow empty;
                empty.kind = DailyReportRow::Kind::empty;
                empty.section = section.section;
                empty.opensBody = true;
                out.append(empty);
            }
        }
        // Added for folded sections too, so every header has its foot.
        DailyReportRow foot;
        foot.kind = DailyReportRow::Kind::foot;
        foot.section = section.section;
        out.append(foot);
    }
    return out;
}

int DailyReportRowsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant DailyReportRowsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const DailyReportRow &row = m_rows[index.row()];
    switch (role) {
    case KindRole:
        switch (row.kind) {
        case DailyReportRow::Kind::header: return QStringLiteral("header");
        case DailyReportRow::Kind::piece: return QStringLiteral("piece");
        case DailyReportRow::Kind::empty: return QStringLiteral("empty");
        case DailyReportRow::Kind::foot: return QStringLiteral("foot");
        }
        // Reached only by a kind outside the four; without it control would fall through to the
        // section role.
        return {};
    case SectionRole: return row.section;
    case CountRole: return row.count;
    case FoldedRole: return row.folded;
    case FirstSectionRole: return row.firstSection;
    case OpensBodyRole: return row.opensBody;
    case PieceRole: return row.piece;
    case TextRole: return row.text;
    case LabelRole: return row.label;
    case LevelRole: return row.level;
    case IndentRole: return row.indent;
    case LabelWidthRole: return row.labelWidth;
    case GapBeforeRole: return row.gapBefore;
    default: return {};
    }
}

QHash<int, QByteArray> DailyReportRowsModel::roleNames() const {
    return {{KindRole, "kind"},
            {SectionRole, "section"},
            {CountRole, "count"},
            {FoldedRole, "folded"},
            {FirstSectionRole, "firstSection"},
            {OpensBodyRole, "opensBody"},
            {PieceRole, "piece"},
            {TextRole, "pieceText"},
            {LabelRole, "label"},
            {LevelRole, "level"},
            {IndentRole, "indent"},
            {LabelWidthRole, "labelWidth"},
            {GapBeforeRole, "gapBefore"}};
}

void DailyReportRowsModel::setRows(const QList<DailyReportRow> &rows) {
    const qsizetype oldCount = m_rows.size(), newCount = rows.size();
    // Example: with old rows A B C D and new rows A X D, head is 1 and tail is 1. The middles are
    // B C and X, so B is overwritten by X and C is removed.
    const qsizetype shorter = std::min(oldCount, newCount);
    qsizetype head = 0;
    while (head < shorter && m_rows[head] == rows[head]) ++head;
    // The tail may use only what the head has left, or a row would be counted twice. Going from A
    // A to A, head takes the single match, tail stays 0 and the second row is removed.
    qsizetype tail = 0;
    while (tail < shorter - head && m_rows[oldCount - 1 - tail] == rows[newCount - 1 - tail]) ++tail;
    const qsizetype oldMiddle = oldCount - head - tail, newMiddle = newCount - head - tail;
    const qsizetype kept = std::min(oldMiddle, newMiddle);
    for (qsizetype i = head; i < head + kept; ++i) m_rows[i] = rows[i];
    // Without kept rows the range would end before it starts. Equal old and new lists therefore
    // emit nothing at all.
    if (kept > 0) emit dataChanged(index(static_cast<int>(head)), index(static_cast<int>(head + kept - 1)));
    // At most one of the two branches runs, since kept equals the shorter middle. Views require
    // the rows to change between the begin and end calls.
    if (oldMiddle > kept) {
        beginRemoveRows({}, static_cast<int>(head + kept), static_cast<int>(head + oldMiddle - 1));
        m_rows.remove(head + kept, oldMiddle - kept);
        endRemoveRows();
    } else if (newMiddle > kept) {
        beginInsertRows({}, static_cast<int>(head + kept), static_cast<int>(head + newMiddle - 1));
        // Inserting in ascending order puts each row at its final index and pushes the unchanged
        // tail down.
        for (qsizetype i = head + kept; i < head + newMiddle; ++i) m_rows.insert(i, rows[i]);
        endInsertRows();
    }
}
