#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

// The plain-text form of one todo on the clipboard: blocks separated by one blank line — the
// title, the subtasks as "- " lines, the note and the list's note — each only when not empty.
QString formatTodoClipboardText(const QString &title, const QStringList &subtaskTitles,
                                const std::optional<QString> &note, const std::optional<QString> &listNote);

struct ParsedTodoClipboardText {
    QString title;
    QStringList subtaskTitles;
    std::optional<QString> note;
    std::optional<QString> listNote;

    // Blank title, no subtasks, and blank or no note and list note.
    bool isEmpty() const;
    friend bool operator==(const ParsedTodoClipboardText &, const ParsedTodoClipboardText &) = default;
};

size_t qHash(const ParsedTodoClipboardText &value, size_t seed = 0);

// Reads text back into its parts. A single block after the title and subtasks is the list note
// when it equals one of `knownListNotes` (trimmed), else the note.
ParsedTodoClipboardText parseTodoClipboardText(const QString &text, const QStringList &knownListNotes);
