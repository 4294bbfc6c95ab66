#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QtGlobal>
#include <chrono>

class QQuickWindow;

// FreeType maps each face's file once per thread that draws with it (the UI and render threads
// both), and the kernel maps the file's cached pages 64 KB around every page a glyph read touches.
// Drawing a few hundred Chinese glyphs so keeps most of a 20 MB CJK face resident in the process,
// though the glyphs are by then in Qt's own caches. Dropping those pages from the mappings costs
// nothing: the file is untouched, and a later read maps its pages back from the page cache.
namespace font_file_mappings {

struct Mapping {
    quintptr start = 0;
    quintptr end = 0;
    QByteArray path;
};

// The read-only, private mappings of font files in this process that hold no page of the process's
// own (a written copy, which dropping would lose). Reads every mapping's page counts: tens of ms in
// a large process, so not on a thread that draws. Empty where the system does not say (not Linux).
QList<Mapping> find();

// Drops the pages of those of `found` still mapped as they were; returns how many bytes of
// mappings it asked the kernel to drop. A face closed meanwhile would leave its address range to
// another mapping, so it runs only while no thread closes a face: see releaseLater().
qint64 release(const QList<Mapping> &found);

// Releases the font files' pages once, `after` from now: they are found off the UI thread, then
// dropped at the start of the window's next scene graph sync, where the render thread runs while
// the UI thread waits. Those two are the threads that draw text, so neither closes a face meanwhile.
void releaseLater(QQuickWindow *window, std::chrono::milliseconds after);

}  // namespace font_file_mappings
