#pragma once

#include <QtGui/QFont>
#include <QtGui/QGlyphRun>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>

// The fonts a line of `text` laid out in `font` draws its glyphs from, run by run: which face Qt
// really chose, fallbacks included, where QFontInfo names only the first.
inline QList<QRawFont> drawnFonts(const QString &text, const QFont &font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QRawFont> out;
    for (const QGlyphRun &run : layout.glyphRuns()) out.append(run.rawFont());
    return out;
}
