/*
 * Paints the share poster of a SharePreviewViewModel and caches the rendered image between paints.
 * Poster, palette and font changes all lead to posterMoved(), which drops the cache and updates
 * the height; the next paint() renders again.
 */
#include "features/share/share_poster_view.h"

#include "core/app_theme.h"
#include "features/share/share_preview_view_model.h"
#include "platform/share/share_poster_painter.h"

#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

SharePosterView::SharePosterView(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setImplicitWidth(SharePosterPainter::kWidth);
    connect(AppTheme::instance(), &AppTheme::paletteChanged, this, &SharePosterView::posterMoved);
    connect(AppTheme::instance(), &AppTheme::fontChanged, this, &SharePosterView::posterMoved);
}

void SharePosterView::setPreview(SharePreviewViewModel *preview) {
    if (preview == m_preview) return;
    // The old preview must stop reporting before it is replaced, or its changes would still reset
    // this view.
    disconnect(m_connection);
    m_preview = preview;
    if (preview)
        m_connection = connect(preview, &SharePreviewViewModel::posterChanged, this, &SharePosterView::posterMoved);
    posterMoved();
    emit previewChanged();
}

void SharePosterView::posterMoved() {
    // A null image is the mark for "render again" that paint() looks for.
    m_image = QImage();
    setImplicitHeight(m_preview ? SharePosterPainter::height(m_preview->poster(), SharePreviewViewModel::currentStyle())
                                : 0);
    update();
}

void SharePosterView::paint(QPainter *painter) {
    if (!m_preview) return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Drawn at twice the screen's ratio at least, so the preview stays sharp when scaled down.
    if (m_image.isNull())
        m_image = SharePosterPainter::render(m_preview->poster(), SharePreviewViewModel::currentStyle(),
                                             std::max<qreal>(2.0, ratio));
    // The image is stretched to the item's size. A screen ratio of 1.5 renders at 2.0, a ratio of
    // 3 at 3.0.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}
