#pragma once

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

// Home, End, Page Up and Page Down scroll a page's list: it takes those keys as they reach the
// page, once nothing inside it took them first (a text field keeps Home and End for its cursor).
//
//   Page {
//       id: page
//       ScrollKeys { page: page; view: list }
//       ListView { id: list; ... }
//   }
class ScrollKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The item whose keys it takes: the page, which the keys reach after every item inside it.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged FINAL)
    // The Flickable (a ListView or GridView too) the keys scroll; null: the keys pass.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged FINAL)

public:
    explicit ScrollKeys(QObject *parent = nullptr);
    ~ScrollKeys() override;

    QQuickItem *page() const { return m_page; }
    void setPage(QQuickItem *page);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // Scrolls `view` for `key`; false for a key that does not scroll it.
    static bool scroll(QQuickItem *view, int key);

signals:
    void pageChanged();
    void viewChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // A list builds the rows at its end (or top) as it gets there, and rows of differing heights
    // then move its origin: Home and End keep the view at its edge until it is laid out, unless
    // it was moved meanwhile.
    void holdEdge();

private:
    QPointer<QQuickItem> m_view;
    QPointer<QQuickItem> m_page;
    int m_heldKey = 0;  // Qt::Key_Home or Qt::Key_End while held
    qreal m_heldAt = 0;
    bool m_holding = false;
};
