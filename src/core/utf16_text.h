#pragma once

#include <QtCore/QString>

// Cuts a text to at most `maxUnits` UTF-16 code units (the unit that length limits count)
// without splitting a surrogate pair: such a cut keeps one unit less.
inline QString truncateUtf16(const QString &text, qsizetype maxUnits) {
    if (text.size() <= maxUnits) return text;
    qsizetype cut = maxUnits;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) --cut;
    return text.left(cut);
}
