#include "domain/todo/todo_clipboard_text.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QRegularExpression>

namespace {
bool isBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

// A block whose non-empty lines all begin with "-"; its items, or none for another block.
std::optional<QStringList> subtaskItems(const QString &block) {
    static const QRegularExpression leadingDash(QStringLiteral("^-\\s*"));
    QStringList items;
    bool anyLine = false;
    for (const QString &rawLine : block.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) continue;
        // One line without a dash makes the whole block ordinary text, so a note that merely
        // contains a dashed line is not split into subtasks.
        if (!line.startsWith(QLatin1Char('-'))) return std::nullopt;
        anyLine = true;
        QString item = line;
        item.remove(leadingDash);
        item = item.trimmed();
        // A bare "-" counts as a subtask line but adds no item, so a block of bare dashes gives an
        // empty list, not none.
        if (!item.isEmpty()) items.append(item);
    }
    if (!anyLine) return std::nullopt;
    return items;
}

std::optional<QString> nonEmpty(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}
}  // namespace

QString formatTodoClipboardText(const QString &title, const QStringList &subtaskTitles,
                                const std::optional<QString> &note, const std::optional<QString> &listNote) {
    QStringList blocks;
    const QString trimmedTitle = title.trimmed();
    if (!trimmedTitle.isEmpty()) blocks.append(trimmedTitle);
    QStringList lines;
    for (const QString &subtask : subtaskTitles) {
        const QString trimmed = subtask.trimmed();
        if (!trimmed.isEmpty()) lines.append(QStringLiteral("- ") + trimmed);
    }
    if (!lines.isEmpty()) blocks.append(lines.join(QLatin1Char('\n')));
    if (!isBlank(note)) blocks.append(note->trimmed());
    if (!isBlank(listNote)) blocks.append(listNote->trimmed());
    return blocks.join(QStringLiteral("\n\n"));
}

bool ParsedTodoClipboardText::isEmpty() const {
    return title.trimmed().isEmpty() && subtaskTitles.isEmpty() && isBlank(note) && isBlank(listNote);
}

size_t qHash(const ParsedTodoClipboardText &v, size_t seed) {
    // A missing note is hashed as an empty text; the has_value flags keep the two apart, as
    // operator== does.
    return qHashMulti(seed, v.title, v.note.value_or(QString()), v.note.has_value(), v.listNote.value_or(QString()),
                      v.listNote.has_value(), qHashRange(v.subtaskTitles.begin(), v.subtaskTitles.end()));
}

ParsedTodoClipboardText parseTodoClipboardText(const QString &text, const QStringList &knownListNotes) {
    // Three or more newlines still make one break. The newlines must be adjacent, so a line
    // holding only spaces does not part two blocks.
    static const QRegularExpression blockBreak(QStringLiteral("\n{2,}"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};

    QStringList blocks;
    for (const QString &block : trimmed.split(blockBreak)) {
        const QString b = block.trimmed();
        if (!b.isEmpty()) blocks.append(b);
    }
    if (blocks.isEmpty()) return {};

    ParsedTodoClipboardText result;
    // Index of the first block after the title and subtasks. It stays 1 when the first block is
    // the subtask list, because then there is no title.
    qsizetype rest = 1;
    if (const auto first = subtaskItems(blocks[0])) {
        result.subtaskTitles = *first;
    } else {
        result.title = blocks[0];
        if (blocks.size() > 1) {
            if (const auto second = subtaskItems(blocks[1])) {
                result.subtaskTitles = *second;
                rest = 2;
            }
        }
    }

    QStringList known;
    for (const QString &note : knownListNotes) {
        const QString t = note.trimmed();
        if (!t.isEmpty()) known.append(t);
    }

    // The blocks "T", "- a", "N", "L" leave "N" and "L", which become note and list note. When
    // nothing is left, both stay unset.
    const QStringList remaining = blocks.mid(rest);
    if (remaining.size() >= 2) {
        result.note = nonEmpty(remaining[remaining.size() - 2]);
        result.listNote = nonEmpty(remaining.last());
    } else if (remaining.size() == 1) {
        if (known.contains(remaining[0]))
            result.listNote = nonEmpty(remaining[0]);
        else
            result.note = nonEmpty(remaining[0]);
    }
    return result;
}
