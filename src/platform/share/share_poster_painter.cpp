/*
 * Lays out and paints a poster from top to bottom in logical pixels, and encodes images as PNG and
 * text as a QR code. height() and render() both run walk(): first without a painter to learn the
 * height, then with one on an image of that size. The two runs agree as long as they use the same
 * resolution, fonts and widths, and y advances alike in both. walk() leaves line breaking and
 * eliding to PosterPass and the icons and QR tile to small helpers that restore the painter's
 * state.
 */
#include "platform/share/share_poster_painter.h"

#include <QtCore/QBuffer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <cmath>
#include <memory>
#include <qrencode.h>

namespace {

constexpr qreal kSideInset = 22;
constexpr qreal kTopInset = 24;
constexpr qreal kBottomInset = 20;
// 360 - 2 * 22 = 316 logical pixels.
constexpr qreal kContentWidth = SharePosterPainter::kWidth - 2 * kSideInset;
constexpr qreal kStatusIcon = 18;
constexpr qreal kStatusGap = 10;
constexpr qreal kQrSize = 64;
// White border between the tile's edge and the code, which qrCode() delivers without one. It makes
// the tile 64 + 2 * 4 = 72 wide.
constexpr qreal kQrMargin = 4;
constexpr qreal kFooterIcon = 36;
// About 96 dots per inch: fonts sized in points then draw at the same logical size on every
// machine, whatever the screen's own resolution.
constexpr int kDotsPerMeter = 3780;

// Never drawn on: text layout takes its resolution from this image. It must match the one render()
// sets, or lines could break differently in the two runs and the measured height would be wrong.
QImage measuringDevice() {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    return image;
}

QColor colorOf(const AppColor &color, qreal opacity = 1.0) {
    QColor c = color.toQColor();
    // Multiplies the colour's own alpha instead of replacing it: alpha 0.5 with opacity 0.4 gives
    // 0.2.
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// Text and shapes in logical pixels; with no painter it only measures, so height() and render()
// share one walk over the content.
class PosterPass {
public:
    // Keeps a reference and plain pointers, so the style, painter and device must outlive the
    // pass.
    PosterPass(const SharePosterStyle &style, QPainter *painter, QPaintDevice *device)
        : m_style(style), m_painter(painter), m_device(device) {}

    QFont font(qreal px, int weight = QFont::Normal) const {
        QFont f;
        if (!m_style.fontFamilies.isEmpty()) f.setFamilies(m_style.fontFamilies);
        // Converts pixels at 96 dots per inch to points: 20 px becomes 15 pt, which the device's
        // resolution turns back into about 20 logical pixels.
        f.setPointSizeF(px * 72.0 / 96.0);
        f.setWeight(static_cast<QFont::Weight>(weight));
        return f;
    }

    // Lays `text` out in `width` (wrapping at words, or anywhere for a word longer than the line),
    // at most `maxLines` lines with an ellipsis after the last; draws it at (x, y) and answers its height.
    qreal text(const QString &text, const QFont &font, const QColor &color, qreal x, qreal y, qreal width,
               Qt::Alignment align = Qt::AlignLeft, int maxLines = 0) {
        QTextLayout layout(text, font, m_device);
        QTextOption option(align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        int lines = 0;
        bool cut = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Tested after the next line has been created, so the text counts as cut only if more
            // of it remains. With maxLines 2, a text of exactly two lines is not cut; a third line
            // sets the flag and is left out of the height. The default of 0 means no limit.
            if (maxLines > 0 && lines == maxLines) {
                cut = true;
                break;
            }
            line.setLineWidth(width);
            // Positions are relative to the layout's top; x and y are added when drawing.
            line.setPosition(QPointF(0, height));
            height += line.height();
            ++lines;
        }
        layout.endLayout();
        // Both modes have the same height by now, so measuring can stop before it needs a painter.
        if (!m_painter) return height;
        m_painter->setPen(color);
        if (!cut) {
            layout.draw(m_painter, QPointF(x, y));
            return height;
        }
        // The last kept line ends in an ellipsis: draw the lines before it, then it elided.
        const QTextLine last = layout.lineAt(lines - 1);
        for (int i = 0; i < lines - 1; ++i) layout.lineAt(i).draw(m_painter, QPointF(x, y));
        const QFontMetricsF metrics(font, m_device);
        // Takes everything from the start of the last kept line, not just the part that fitted
        // there. The fitted part alone would not exceed the width, and elidedText() would add no
        // ellipsis.
        const QString rest = text.mid(last.textStart());
        m_painter->setFont(font);
        // Draws into the rectangle the layout gave this line, so the elided text keeps the line's
        // place and alignment.
        m_painter->drawText(QRectF(x, y + last.y(), width, last.height()), align | Qt::AlignVCenter,
                            metrics.elidedText(rest, Qt::ElideRight, width));
        return height;
    }

    QPainter *painter() const { return m_painter; }
    QPaintDevice *device() const { return m_device; }

private:
    const SharePosterStyle &m_style;
    QPainter *m_painter;
    QPaintDevice *m_device;
};

void drawStatusIcon(QPainter &p, const QRectF &box, bool completed, const AppPalette &palette) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // An 18-pixel box leaves a circle 16 wide.
    const QRectF circle = box.adjusted(1, 1, -1, -1);
    if (completed) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(palette.accent));
        p.drawEllipse(circle);
        QPainterPath check;
        // The tick's corners are fractions of the circle, so it scales with the box. In a circle
        // 16 wide it starts 4.32 from the left and 8.32 from the top.
        check.moveTo(circle.left() + circle.width() * 0.27, circle.top() + circle.height() * 0.52);
        check.lineTo(circle.left() + circle.width() * 0.44, circle.top() + circle.height() * 0.68);
        check.lineTo(circle.left() + circle.width() * 0.74, circle.top() + circle.height() * 0.36);
        p.setPen(QPen(colorOf(palette.onHighlight), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
    } else {
        p.setPen(QPen(colorOf(palette.mutedInk), 1.6));
        p.setBrush(Qt::NoBrush);
        // Half the pen's width is taken off each side, since a stroke straddles its path: 14.4 +
        // 1.6 = 16, the same outer size as the filled circle.
        p.drawEllipse(circle.adjusted(0.8, 0.8, -0.8, -0.8));
    }
    p.restore();
}

void drawAppIcon(QPainter &p, const QRectF &box, const AppPalette &palette) {
    // Loaded at the first drawing and kept for the process. A failed load is kept as well, so the
    // leaf is then drawn every time.
    static const QImage icon(QStringLiteral(":/Quillmere/assets/images/app_icon.png"));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 9, 9);
    if (!icon.isNull()) {
        // Rounds the corners of the square image; the restore() at the end lifts the clip again.
        p.setClipPath(rounded);
        p.drawImage(box, icon);
    } else {
        // Without the asset: a tinted tile with a leaf in the accent colour.
        p.fillPath(rounded, colorOf(palette.accent, 0.14));
        QPainterPath leaf;
        const QPointF c = box.center();
        // Offsets from the centre in logical pixels, fitted to the 36-pixel footer icon. Unlike
        // the tick, the leaf does not grow with its box.
        leaf.moveTo(c.x() - 9, c.y() + 9);
        leaf.cubicTo(c.x() - 10, c.y() - 6, c.x() + 2, c.y() - 11, c.x() + 10, c.y() - 10);
        leaf.cubicTo(c.x() + 10, c.y() + 2, c.x() + 3, c.y() + 10, c.x() - 9, c.y() + 9);
        p.fillPath(leaf, colorOf(palette.accent));
    }
    p.restore();
}

// Scanners need dark modules on the white tile: the palette's ink when it is dark enough, else
// black (a dark scheme's ink is near-white and would vanish on the tile).
QColor qrModuleColor(const AppPalette &palette) {
    // Blended over white first, so a translucent ink is judged by the colour it would show on the
    // tile.
    const AppColor ink = palette.ink.over(AppColor::opaqueRgb(1, 1, 1));
    return contrastRatio(ink, AppColor::opaqueRgb(1, 1, 1)) >= 7.0 ? colorOf(ink) : QColor(Qt::black);
}

void drawQrTile(QPainter &p, const QRectF &tile, const QImage &code, const AppPalette &palette) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorOf(palette.outlineVariant), 1));
    p.setBrush(Qt::white);
    // The half-pixel inset keeps the 1-pixel outline inside the tile.
    p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // Modules usually meet at fractions of a pixel, where smoothed edges would leave pale seams
    // between dark neighbours.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Text that could not be encoded leaves an empty white tile, and the layout stays the same.
    if (!code.isNull()) {
        const QRectF area = tile.adjusted(kQrMargin, kQrMargin, -kQrMargin, -kQrMargin);
        // The area is 64 wide, so a code of 25 modules gets 64 / 25 = 2.56 logical pixels for
        // each.
        const qreal module = area.width() / code.width();
        const QColor ink = qrModuleColor(palette);
        for (int y = 0; y < code.height(); ++y) {
            for (int x = 0; x < code.width(); ++x) {
                // Relies on qrCode() writing pure black and white; a module in any other shade
                // would be skipped.
                if (code.pixelColor(x, y) != Qt::black) continue;
                p.fillRect(QRectF(area.left() + x * module, area.top() + y * module, module, module), ink);
            }
        }
    }
    p.restore();
}

// One walk over the poster; answers the height. Draws when the pass has a painter.
qreal walk(PosterPass &pass, const SharePosterData &data, const SharePosterStyle &style) {
    // y is the top of the next block. Whatever advances it must do so with or without a painter,
    // or the content would no longer fit the height that render() measured.
    const AppPalette &palette = style.palette;
    QPainter *p = pass.painter();
    // Never paints, even while drawing: it gives the height of texts whose background or position
    // must be known before they are drawn.
    PosterPass measure(style, nullptr, pass.device());
    const qreal left = kSideInset;
    qreal y = kTopInset;

    y += pass.text(data.title, pass.font(20, QFont::Bold), colorOf(palette.headingInk), left, y, kContentWidth,
                   Qt::AlignHCenter);
    if (data.dateText && !data.dateText->isEmpty()) {
        y += 6;
        y += pass.text(*data.dateText, pass.font(13), colorOf(palette.mutedInk), left, y, kContentWidth,
                       Qt::AlignHCenter);
    }
    if (data.subtitle && !data.subtitle->isEmpty()) {
        y += 4;
        y += pass.text(*data.subtitle, pass.font(12), colorOf(palette.accentSoft), left, y, kContentWidth,
                       Qt::AlignHCenter);
    }
    y += 14;
    // Centred: (360 - 48) / 2 = 156, so the bar runs from 156 to 204.
    if (p) p->fillRect(QRectF((SharePosterPainter::kWidth - 48) / 2, y, 48, 2), colorOf(palette.accent, 0.4));
    y += 2 + 18;

    if (data.items.isEmpty()) {
        y += 8;
        y += pass.text(data.emptyText, pass.font(13), colorOf(palette.mutedInk), left, y, kContentWidth,
                       Qt::AlignHCenter);
        y += 8;
    }
    const qreal textLeft = left + kStatusIcon + kStatusGap;
    const qreal textWidth = kContentWidth - kStatusIcon - kStatusGap;
    for (qsizetype i = 0; i < data.items.size(); ++i) {
        const SharePosterItem &item = data.items.at(i);
        if (i > 0) y += 10;
        if (p) drawStatusIcon(*p, QRectF(left, y, kStatusIcon, kStatusIcon), item.completed, palette);
        QFont titleFont = pass.font(13);
        titleFont.setStrikeOut(item.completed);
        const QColor titleColor = item.completed ? colorOf(palette.ink, 0.55) : colorOf(palette.ink);
        const qreal titleHeight = pass.text(item.title, titleFont, titleColor, textLeft, y, textWidth);
        // A title lower than the status icon still takes the icon's 18 pixels, so what follows
        // cannot run into the icon.
        y += std::max(titleHeight, kStatusIcon);
        for (const QString &step : item.subtaskTitles) {
            y += 2;
            y += pass.text(QStringLiteral("• ") + step, pass.font(11), colorOf(palette.mutedInk), textLeft, y,
                           textWidth);
        }
    }
    // The note needs rows that were left out: 10 items of a total of 12 show it, while 12 of 12
    // ignore it even when it is set.
    if (data.items.size() < data.totalCount && data.overflowNote) {
        y += 14;
        const QFont noteFont = pass.font(11);
        // The tinted box goes under the text, so its height is needed first. A note 14 high gives
        // a box of 14 + 16 = 30, with 8 above and below. Both text calls must use the same font
        // and width, or the note may wrap differently from its box.
        const qreal noteHeight =
            measure.text(*data.overflowNote, noteFont, QColor(), 0, 0, kContentWidth - 24, Qt::AlignHCenter);
        if (p) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(colorOf(palette.accent, 0.08));
            p->drawRoundedRect(QRectF(left, y, kContentWidth, noteHeight + 16), 10, 10);
            p->restore();
            pass.text(*data.overflowNote, noteFont, colorOf(palette.mutedInk), left + 12, y + 8, kContentWidth - 24,
                      Qt::AlignHCenter);
        }
        y += noteHeight + 16;
    }

    y += 18;
    if (p) p->fillRect(QRectF(left, y, kContentWidth, 1), colorOf(palette.outlineVariant));
    y += 1 + 16;

    // Footer: icon and names on the left, the QR tile and its caption on the right.
    const qreal tile = kQrSize + 2 * kQrMargin;
    // 22 + 316 - 72 = 266.
    const qreal tileLeft = left + kContentWidth - tile;
    const QFont captionFont = pass.font(9.5);
    // Wider than the tile and centred under it: 72 + 28 = 100, from 266 - 14 = 252 to 352. That
    // passes the content's right edge at 338 but stays inside the card's 360.
    const qreal captionWidth = tile + 28;
    // The tile and the icon have fixed sizes, so measuring can skip them and the QR encoding.
    if (p) {
        drawQrTile(*p, QRectF(tileLeft, y, tile, tile), SharePosterPainter::qrCode(data.downloadLink), palette);
        drawAppIcon(*p, QRectF(left, y + (tile - kFooterIcon) / 2, kFooterIcon, kFooterIcon), palette);
    }
    const qreal captionHeight =
        pass.text(data.qrCaption, captionFont, colorOf(palette.mutedInk), tileLeft + (tile - captionWidth) / 2,
                  y + tile + 4, captionWidth, Qt::AlignHCenter);
    const qreal namesLeft = left + kFooterIcon + 10;
    // From 22 + 36 + 10 = 68 to 12 before the tile: 266 - 12 - 68 = 186 wide.
    const qreal namesWidth = tileLeft - 12 - namesLeft;
    const QFont nameFont = pass.font(14, QFont::Bold);
    const QFont taglineFont = pass.font(10.5);
    // The line limits here must match those of the drawing calls below, or the names would be
    // centred by the wrong height.
    const qreal nameHeight = measure.text(data.appName, nameFont, QColor(), 0, 0, namesWidth, Qt::AlignLeft, 1);
    const qreal taglineHeight = measure.text(data.tagline, taglineFont, QColor(), 0, 0, namesWidth, Qt::AlignLeft, 2);
    if (p) {
        // Centres both texts, with the 2 between them, against the tile: heights of 20 and 28
        // start at (72 - 20 - 2 - 28) / 2 = 11 below its top.
        const qreal namesTop = y + (tile - nameHeight - 2 - taglineHeight) / 2;
        pass.text(data.appName, nameFont, colorOf(palette.headingInk), namesLeft, namesTop, namesWidth, Qt::AlignLeft,
                  1);
        pass.text(data.tagline, taglineFont, colorOf(palette.mutedInk), namesLeft, namesTop + nameHeight + 2,
                  namesWidth, Qt::AlignLeft, 2);
    }
    // The names add nothing here; the tile and its caption alone set the footer's height.
    y += tile + 4 + captionHeight;
    return y + kBottomInset;
}

}  // namespace

qreal SharePosterPainter::height(const SharePosterData &data, const SharePosterStyle &style) {
    QImage device = measuringDevice();
    PosterPass pass(style, nullptr, &device);
    return walk(pass, data, style);
}

QImage SharePosterPainter::render(const SharePosterData &data, const SharePosterStyle &style, qreal pixelRatio) {
    // Measured first, because the image needs its size before anything can be drawn on it.
    const qreal logicalHeight = height(data, style);
    // Rounded up so that a partial last row is kept: a height of 500.5 at ratio 3 is 1501.5 and
    // gives 1502 pixels.
    QImage image(static_cast<int>(std::ceil(kWidth * pixelRatio)),
                 static_cast<int>(std::ceil(logicalHeight * pixelRatio)), QImage::Format_ARGB32_Premultiplied);
    // QImage is null when it cannot be allocated or a side is zero. The caller gets the null
    // image, which encodePng() answers with empty bytes.
    if (image.isNull()) return image;
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    // From here on the painter takes logical coordinates: at ratio 3, 360 units cover 1080 pixels.
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage holds uninitialised pixels. The corners outside the rounded card stay
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card(0, 0, kWidth, logicalHeight);
    painter.setPen(QPen(colorOf(style.palette.outlineVariant), 1));
    painter.setBrush(colorOf(style.palette.cardColor()));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    PosterPass pass(style, &painter, &image);
    walk(pass, data, style);
    painter.end();
    return image;
}

QByteArray SharePosterPainter::encodePng(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // On a failed save the buffer may already hold part of a file, so an empty array is returned
    // instead of those bytes.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return bytes;
}

QImage SharePosterPainter::qrCode(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // The library allocates the code, so it has to be released with QRcode_free; the unique_ptr
    // does that on every way out.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L),
                                                         &QRcode_free);
    if (!code) return {};
    QImage image(code->width, code->width, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The bytes run row by row: in a code 25 wide, the module at x 3, y 2 is byte 2 * 25 + 3 = 53.
    // The lowest bit alone tells dark from light; the others describe the module's role and are
    // masked off.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1) image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}
