#pragma once

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>

// Characters as a user sees them: an emoji, a flag or a letter with its accents counts once,
// however many UTF-16 code units it takes.
inline qsizetype graphemeCount(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

// The text cut after its first `maxGraphemes` user-visible characters, never inside one.
inline QString truncateGraphemes(const QString &text, qsizetype maxGraphemes) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype end = 0;
    while (count < maxGraphemes) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        end = next;
        ++count;
    }
    return count < maxGraphemes ? text : text.left(end);
}
