#pragma once

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class SharePreviewViewModel;

// The live poster on screen: the same drawing the saved image is made from, at the screen's
// pixel ratio. Its implicit size is the poster's (360 wide, as high as its content).
class SharePosterView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("features/share/share_preview_view_model.h")
    Q_PROPERTY(SharePreviewViewModel *preview READ preview WRITE setPreview NOTIFY previewChanged)

public:
    explicit SharePosterView(QQuickItem *parent = nullptr);

    SharePreviewViewModel *preview() const { return m_preview; }
    void setPreview(SharePreviewViewModel *preview);
    void paint(QPainter *painter) override;

signals:
    void previewChanged();

private:
    void posterMoved();

    QPointer<SharePreviewViewModel> m_preview;
    QMetaObject::Connection m_connection;
    QImage m_image;
};
