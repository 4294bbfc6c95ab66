#include "app/startup_window.h"

#include "app/quillmere_app_state.h"
#include "app/startup_probe.h"
#include "application/state/ready_signal.h"
#include "application/state/settings_controller.h"
#include "core/app_theme.h"

#include <QtCore/QTimer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickWindow>

StartupWindow::StartupWindow(QQmlApplicationEngine &engine, QuillmereAppState &root, QUrl source, Waits waits,
                             QObject *parent)
    : QObject(parent), m_engine(engine), m_root(root), m_source(std::move(source)), m_waits(waits) {}

StartupWindow::~StartupWindow() = default;

void StartupWindow::start() {
    m_engine.setIncubationController(&m_incubation);
    // The making's own load finds these types loaded, or waits only for the rest of them.
    m_preload = std::make_unique<QQmlComponent>(&m_engine, m_source, QQmlComponent::Asynchronous);
    connect(m_preload.get(), &QQmlComponent::statusChanged, this, [this](QQmlComponent::Status status) {
        if (status == QQmlComponent::Loading) return;
        StartupProbe::step("types loaded");
        makeIfReady();
    });
    // Queued: the ready signal fires before the settings notify, and the shell (palette, fonts,
    // language) follows the notification.
    connect(&m_root.settingsController()->ready(), &ReadySignal::fired, this, &StartupWindow::makeIfReady,
            Qt::QueuedConnection);
    QTimer::singleShot(m_waits.make, this, &StartupWindow::make);
    QMetaObject::invokeMethod(this, &StartupWindow::makeIfReady, Qt::QueuedConnection);
}

void StartupWindow::holdMaking() { ++m_holds; }

void StartupWindow::releaseMaking() {
    if (m_holds > 0 && --m_holds == 0) makeIfReady();
}

void StartupWindow::makeIfReady() {
    // Made while the types still load, the window would hold the UI thread in the loader's wait,
    // and the loader's own calls into the UI thread would wait with it.
    const bool typesLoading = m_preload && m_preload->status() == QQmlComponent::Loading;
    if (m_holds == 0 && !typesLoading && m_root.settingsController()->ready().isSet()) make();
}

bool StartupWindow::ready() const {
    return m_root.settingsController()->ready().isSet() && m_root.todoFiguresShowable();
}

void StartupWindow::make() {
    if (std::exchange(m_made, true)) return;
    emit making();
    // Built hidden whatever the source says: what is built now is drawn first once shown.
    m_engine.setInitialProperties({{QStringLiteral("visible"), false}});
    m_engine.load(m_source);
    // Later: the making may run from the preload's own status signal.
    if (m_preload) m_preload.release()->deleteLater();
    m_window = m_engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
    if (!m_window) {
        emit failed();
        return;
    }
    emit made(m_window);
    showWhenReady();
}

void StartupWindow::showWhenReady() {
    const auto show = [this] {
        if (!m_window || m_window->isVisible()) return;
        // The stored palette as it is, not a step of the change from the default one towards it.
        if (m_root.settingsController()->ready().isSet())
            AppTheme::instance()->setPalette(m_root.settingsController()->palette(), false);
        m_window->setVisible(true);
        StartupProbe::step(m_root.todosRestored() ? "window shown" : "window shown before the todos");
    };
    if (ready()) {
        show();
        return;
    }
    // Queued like the window's making: the settings' notification applies the shell first.
    const auto check = [this, show] {
        if (ready()) show();
    };
    connect(&m_root, &QuillmereAppState::todosRestoredChanged, this, check, Qt::QueuedConnection);
    connect(&m_root.settingsController()->ready(), &ReadySignal::fired, this, check, Qt::QueuedConnection);
    QTimer::singleShot(m_waits.show, this, show);
}
