#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlIncubationController>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickWindow>
#include <memory>

class QQmlComponent;

// An object made from a QML file after its window's first frame. Every type a file names is
// loaded before the file can make anything, so what the first frame does not show (pages,
// sheets, dialogs) lives in a file of its own: its types load on the engine's loader thread once
// that frame is on screen, and the object is then built a slice at a time between the window's
// frames (with whatever it builds as it completes), so that no frame waits for all of it.
//
// Whoever needs the object before then calls get(), which makes or finishes it at once. Any key,
// press or touch in the application before it is made makes it first, so that what the input
// reaches finds everything the object provides.
class DeferredObject : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // The object's initial (and required) properties.
    Q_PROPERTY(QVariantMap properties READ properties WRITE setProperties NOTIFY propertiesChanged)
    // Whose first frame starts the loading; none: it starts once the object is complete.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // How long after that frame the loading starts, in ms.
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged)
    // Null until made.
    Q_PROPERTY(QObject *object READ object NOTIFY objectChanged)

public:
    explicit DeferredObject(QObject *parent = nullptr);
    ~DeferredObject() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QVariantMap properties() const { return m_properties; }
    void setProperties(const QVariantMap &properties);
    QQuickWindow *window() const { return m_window; }
    int delay() const { return m_delay; }
    void setDelay(int delay);
    void setWindow(QQuickWindow *window);
    QObject *object() const { return m_object; }

    // The object, made now if it is not yet; null if the source failed to load.
    Q_INVOKABLE QObject *get();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void sourceChanged();
    void propertiesChanged();
    void windowChanged();
    void delayChanged();
    void objectChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QUrl resolvedSource() const;
    void startLoading();
    void onLoadingStatusChanged();
    void make(QQmlComponent &component);
    void build(QQmlComponent &component);
    void adopt(QObject *made, const QString &errors);

    QUrl m_source;
    QVariantMap m_properties;
    QPointer<QQuickWindow> m_window;
    int m_delay = 0;
    QPointer<QObject> m_object;
    std::unique_ptr<QQmlComponent> m_loading;
    class Build;
    std::unique_ptr<Build> m_build;
    bool m_complete = false;
    bool m_failed = false;
    bool m_watchingInput = false;
};

// Gives the engine's asynchronous builds (a deferred object, a list's page built beside the lists,
// the rows its view builds meanwhile) one short slice of the UI thread a frame. The window's own
// controller gives a slice of a third of a frame after each frame and twice that on a timer in
// between: a frame could then wait for two slices besides its own polish (20 ms and more of UI
// work while a list's page was built). Set on the engine before its window is made, which then
// keeps it.
class PacedIncubation : public QObject, public QQmlIncubationController {
public:
    explicit PacedIncubation(QObject *parent = nullptr);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void slice();

    QTimer m_next;
};
