#include "app/font_file_mappings.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QFontDatabase>
#include <QtGui/QGlyphRun>
#include <QtGui/QImage>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mman.h>

namespace font_file_mappings_test {

namespace {

const QString kHanFamily = QStringLiteral("Noto Sans CJK SC");

// Resident kB of this process's mappings whose path contains `part`, per smaps.
qint64 residentKb(const QByteArray &part) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return -1;
    qint64 total = 0;
    bool counting = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!fields.isEmpty() && fields[0].contains('-') && !fields[0].endsWith(':'))
            counting = line.contains(part);
        else if (counting && line.startsWith("Rss:"))
            total += fields.value(1).toLongLong();
    }
    return total;
}

// Each glyph of `text` in `font` as FreeType draws it on the calling thread.
QList<QImage> drawGlyphs(const QFont &font, const QString &text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QImage> images;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (const quint32 glyph : run.glyphIndexes()) images.append(run.rawFont().alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing));
    }
    return images;
}

QList<QImage> drawGlyphsOnAThreadOfItsOwn(const QFont &font, const QString &text) {
    QList<QImage> images;
    std::unique_ptr<QThread> thread(QThread::create([&] { images = drawGlyphs(font, text); }));
    thread->start();
    thread->wait();
    return images;
}

QFont hanFont(int pixels) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans"), kHanFamily});
    font.setPixelSize(pixels);
    return font;
}

bool hanFontInstalled() { return QFontDatabase::families().contains(kHanFamily); }

// A private mapping of `path` that the process wrote to and then made read-only, as "r--p".
struct WrittenMapping {
    QFile file;
    char *data = nullptr;
    qint64 size = 0;
    explicit WrittenMapping(const QString &path) : file(path) {
        file.open(QIODevice::ReadWrite);
        file.write(QByteArray(64 * 1024, 'f'));
        file.flush();
        size = file.size();
        data = static_cast<char *>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0));
        data[0] = 'x';
        mprotect(data, size, PROT_READ);
    }
    ~WrittenMapping() { munmap(data, size); }
};

}  // namespace

// The pages of the font files the process drew from leave it, and only those: a mapping holding
// pages the process wrote keeps them, as does a mapping of any other file. Glyphs read from a face
// afterwards are as a face opened anew draws them.
TEST(FontFileMappings, DropsOnlyTheFontFilesPagesAndLaterGlyphsAreUnchanged) {
    if (!hanFontInstalled()) GTEST_SKIP() << "no " << kHanFamily.toStdString();
    drawGlyphs(hanFont(14), QStringLiteral("我的清单今天重要计划已完成"));
    const qint64 drawnKb = residentKb(".ttc") + residentKb(".ttf") + residentKb(".otf");
    ASSERT_GT(drawnKb, 0);

    QTemporaryDir dir;
    WrittenMapping written(dir.filePath(QStringLiteral("written.ttf")));
    QFile other(dir.filePath(QStringLiteral("other.bin")));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    other.write(QByteArray(64 * 1024, 'o'));
    other.flush();
    auto *otherData = static_cast<const char *>(mmap(nullptr, other.size(), PROT_READ, MAP_PRIVATE, other.handle(), 0));
    ASSERT_EQ(otherData[0], 'o');
    const qint64 otherKb = residentKb("other.bin");
    ASSERT_GT(otherKb, 0);

    const QList<font_file_mappings::Mapping> found = font_file_mappings::find();
    EXPECT_TRUE(std::any_of(found.cbegin(), found.cend(), [](const auto &m) { return m.path.contains("CJK"); }));
    EXPECT_FALSE(std::any_of(found.cbegin(), found.cend(), [](const auto &m) { return m.path.endsWith("written.ttf"); }));
    EXPECT_GT(font_file_mappings::release(found), 0);

    for (const font_file_mappings::Mapping &mapping : found) EXPECT_EQ(residentKb(mapping.path), 0) << mapping.path.constData();
    EXPECT_EQ(written.data[0], 'x');
    EXPECT_EQ(residentKb("other.bin"), otherKb);
    munmap(const_cast<char *>(otherData), other.size());

    // New glyphs, so FreeType reads them through the emptied mapping, against a thread's own face.
    const QString later = QStringLiteral("搜索设置新建列表其他收件箱执行任务记录");
    const QList<QImage> drawn = drawGlyphs(hanFont(15), later);
    ASSERT_EQ(drawn.size(), later.size());
    EXPECT_EQ(drawn, drawGlyphsOnAThreadOfItsOwn(hanFont(15), later));
}

// Scheduled on a shown window, the release happens at its next frame: its render thread's faces
// hold no page afterwards.
TEST(FontFileMappings, ReleasedLaterAtTheWindowsNextFrame) {
    if (!hanFontInstalled()) GTEST_SKIP() << "no " << kHanFamily.toStdString();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "Window { width: 320; height: 80\n"
                                        "  Text { font.family: 'Noto Sans'; font.pixelSize: 18; text: '我的清单 今天 重要 计划' } }"),
                      QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    bool drawn = false;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { drawn = true; });
    window->show();
    ASSERT_TRUE(waitUntil([&] { return drawn; }));
    ASSERT_GT(residentKb("CJK"), 0);

    font_file_mappings::releaseLater(window.get(), std::chrono::milliseconds(0));
    EXPECT_TRUE(waitUntil([] { return residentKb("CJK") == 0; }));
}

}  // namespace font_file_mappings_test
