#include "app/deferred_object.h"

#include "app/startup_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubator>
#include <QtQml/QQmlInfo>
#include <QtQuick/QQuickWindow>

// Builds the object as the engine's incubation controller (the window's) gives it time.
class DeferredObject::Build : public QQmlIncubator {
public:
    explicit Build(DeferredObject &owner) : QQmlIncubator(QQmlIncubator::Asynchronous), m_owner(owner) {}

protected:
    void statusChanged(Status status) override {
        if (status == Ready) m_owner.adopt(object(), {});
        if (status == Error) {
            QStringList lines;
            for (const QQmlError &error : errors()) lines << error.toString();
            m_owner.adopt(nullptr, lines.join(u'\n'));
        }
    }

private:
    DeferredObject &m_owner;
};

DeferredObject::DeferredObject(QObject *parent) : QObject(parent) {}

DeferredObject::~DeferredObject() {
    if (m_watchingInput) QCoreApplication::instance()->removeEventFilter(this);
    // Dropping an incubator leaves its build to the engine, which goes on making the objects for no
    // one, and an engine that goes meanwhile warns of items still being made: the build ends here.
    if (m_build) m_build->clear();
}

void DeferredObject::setSource(const QUrl &source) {
    if (m_source == source) return;
    m_source = source;
    emit sourceChanged();
}

void DeferredObject::setProperties(const QVariantMap &properties) {
    if (m_properties == properties) return;
    m_properties = properties;
    emit propertiesChanged();
}

void DeferredObject::setDelay(int delay) {
    if (m_delay == delay) return;
    m_delay = delay;
    emit delayChanged();
}

void DeferredObject::setWindow(QQuickWindow *window) {
    if (m_window == window) return;
    m_window = window;
    emit windowChanged();
}

void DeferredObject::componentComplete() {
    m_complete = true;
    // Before the object is made, input anywhere makes it first. The filter sits on the application:
    // a shortcut's override goes to the focused item, not to the window.
    m_watchingInput = true;
    QCoreApplication::instance()->installEventFilter(this);
    if (!m_window) {
        QMetaObject::invokeMethod(this, &DeferredObject::startLoading, Qt::QueuedConnection);
        return;
    }
    // frameSwapped may come from the render thread: queued to this object's thread.
    connect(
        m_window, &QQuickWindow::frameSwapped, this,
        [this] { QTimer::singleShot(m_delay, this, &DeferredObject::startLoading); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

QUrl DeferredObject::resolvedSource() const {
    const QQmlContext *context = qmlContext(this);
    return context ? context->resolvedUrl(m_source) : m_source;
}

void DeferredObject::startLoading() {
    if (m_object || m_loading || m_build || m_failed) return;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine) return;
    m_loading = std::make_unique<QQmlComponent>(engine, resolvedSource(), QQmlComponent::Asynchronous);
    if (m_loading->isLoading())
        connect(m_loading.get(), &QQmlComponent::statusChanged, this, &DeferredObject::onLoadingStatusChanged);
    else
        onLoadingStatusChanged();
}

void DeferredObject::onLoadingStatusChanged() {
    if (!m_loading || m_loading->isLoading()) return;
    // The component still notifies after this: it goes once it is done.
    QQmlComponent *loaded = m_loading.release();
    loaded->deleteLater();
    if (!m_object) build(*loaded);
}

QObject *DeferredObject::get() {
    if (m_object || m_failed || !m_complete) return m_object;
    if (m_build) {
        m_build->forceCompletion();
        return m_object;
    }
    QQmlEngine *engine = qmlEngine(this);
    if (!engine) return nullptr;
    // Made synchronously, the component waits for a load already running on the loader thread
    // instead of loading the types a second time.
    QQmlComponent component(engine, resolvedSource());
    if (m_loading) m_loading.release()->deleteLater();
    make(component);
    return m_object;
}

void DeferredObject::build(QQmlComponent &component) {
    if (!component.isReady()) {
        adopt(nullptr, component.errorString());
        return;
    }
    m_build = std::make_unique<Build>(*this);
    m_build->setInitialProperties(m_properties);
    component.create(*m_build, qmlContext(this));
}

void DeferredObject::make(QQmlComponent &component) {
    QObject *made = component.isReady() ? component.createWithInitialProperties(m_properties, qmlContext(this)) : nullptr;
    adopt(made, made ? QString() : component.errorString());
}

void DeferredObject::adopt(QObject *made, const QString &errors) {
    if (m_watchingInput) {
        m_watchingInput = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
    if (!made) {
        m_failed = true;
        qmlWarning(this) << errors;
        return;
    }
    made->setParent(this);
    m_object = made;
    emit objectChanged();
    StartupProbe::step("deferred object made");
}

bool DeferredObject::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        if (!m_object) get();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// A slice a frame at 60 Hz: what a slice begins (one object, one view's completion) it finishes, so
// a slice may run over, and the frame keeps the rest for its own polish and events.
constexpr int kSliceMs = 4;
constexpr int kFrameMs = 16;

}  // namespace

PacedIncubation::PacedIncubation(QObject *parent) : QObject(parent) {
    m_next.setSingleShot(true);
    m_next.setTimerType(Qt::PreciseTimer);
    connect(&m_next, &QTimer::timeout, this, &PacedIncubation::slice);
}

void PacedIncubation::incubatingObjectCountChanged(int count) {
    if (count > 0 && !m_next.isActive()) m_next.start(0);
}

void PacedIncubation::slice() {
    QElapsedTimer took;
    took.start();
    incubateFor(kSliceMs);
    // A slice that ran over still leaves the rest of a frame before the next one.
    if (incubatingObjectCount() > 0)
        m_next.start(kFrameMs - std::min(kSliceMs, static_cast<int>(took.elapsed())));
}
