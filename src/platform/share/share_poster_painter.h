#pragma once

#include "core/app_palette.h"
#include "domain/share/share_poster.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtGui/QImage>

// Draws a share poster: a 360-wide card with the title, the rows, the footer with the app's name
// and a QR code of the download link. The preview on screen and the saved image come from the same
// drawing, so what the user saves is what the preview showed.
struct SharePosterStyle {
    AppPalette palette;
    QStringList fontFamilies;  // the theme's families; empty for the default font
};

class SharePosterPainter {
public:
    static constexpr qreal kWidth = 360;
    static constexpr qreal kCapturePixelRatio = 3;

    // The poster's height in logical pixels for its content.
    static qreal height(const SharePosterData &data, const SharePosterStyle &style);
    // The poster at `pixelRatio` pixels per logical pixel: ceil(360 * ratio) wide.
    static QImage render(const SharePosterData &data, const SharePosterStyle &style,
                         qreal pixelRatio = kCapturePixelRatio);
    // PNG bytes of the image; empty when encoding fails.
    static QByteArray encodePng(const QImage &image);

    // The QR code of `text` (error correction L, the smallest version that holds it, no quiet
    // zone): one pixel a module, dark modules black. Null for text that cannot be encoded.
    static QImage qrCode(const QString &text);
};
