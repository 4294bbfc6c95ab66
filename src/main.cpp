#include "app/account_workspace_switching.h"
#include "app/app_links.h"
#include "app/font_file_mappings.h"
#include "app/font_warm_up.h"
#include "app/gl_driver_warm_up.h"
#include "app/guest_merge_prompt.h"
#include "app/qml_engine_setup.h"
#include "app/quillmere_app_state.h"
#include "app/scene_graph_settings.h"
#include "app/startup_gate.h"
#include "app/startup_probe.h"
#include "app/startup_window.h"
#include "application/state/first_frame.h"
#include "application/state/ready_signal.h"
#include "application/state/settings_controller.h"
#include "core/allocator_tuning.h"
#include "core/app_error.h"
#include "core/app_theme.h"
#include "core/log_categories.h"
#include "core/material_icons.h"
#include "data/local/account_local_workspace_store.h"
#include "data/local/preference_store.h"
#include "data/sync/pb_auth_storage.h"
#include "platform/share/system_share.h"
#include "core/clock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>
#include <QtNetwork/QSslConfiguration>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtWidgets/QApplication>

namespace {

std::shared_ptr<PreferenceStore> openPreferences() {
    try {
        return PreferenceStore::openSqlite(PreferenceStore::defaultPath());
    } catch (const StateError &e) {
        // Without a writable preference file the app still runs, keeping this run's data in memory.
        qCWarning(lcStorage).noquote() << "Preferences are kept in memory only:" << e.message();
        return PreferenceStore::inMemory();
    }
}

}  // namespace

int main(int argc, char *argv[]) {
    tuneAllocatorForLargeDocuments();
    applySceneGraphSettings();
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
    // Widgets (not just Gui): tray notices and the print dialog need a QApplication.
    QApplication app(argc, argv);

    // One running instance a profile, which owns its store: a later start, however soon, hands its
    // link over and quits.
    auto links =
        std::make_shared<LocalSocketAppLinks>(LocalSocketAppLinks::defaultServerName(),
                                              LocalSocketAppLinks::linkFromArguments(QCoreApplication::arguments()));
    if (!links->claim(PreferenceStore::defaultPath() + QStringLiteral(".lock"))) return 0;
    // The theme's fonts as they stand before the settings are in: the platform's default for most.
    const FontWarmUp fontWarmUp(AppTheme::instance()->fontSpec());
    // Images handed to another program for sharing are left for it to read; after a day they go.
    QThreadPool::globalInstance()->start([] {
        DefaultSystemShareGateway::removeStaleTempImages(DefaultSystemShareGateway::defaultTemporaryDirectory(),
                                                         Clock::system()->nowUtc().addSeconds(-24 * 60 * 60));
    });
    // The first request over the network loads the TLS libraries (tens of ms): done here, off the
    // UI thread, it is not a pause once the window is up.
    QThreadPool::globalInstance()->start([] { QSslConfiguration::defaultConfiguration(); });
    // The home page's first image asks every image format plugin what it reads, loading two of them:
    // some 4 ms of the window's making. Asked here first, off the UI thread, the answer is kept.
    QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });

    QQuickStyle::setStyle(QStringLiteral("Material"));
    std::unique_ptr<StartupProbe> probe;
    if (StartupProbe::requested()) probe = std::make_unique<StartupProbe>();
    // Declared before the engine, which goes first at the end: the window's objects use the root.
    std::unique_ptr<QuillmereAppState> root;
    GuestMergePrompt mergePrompt(nullptr);

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    prepareQmlEngine(engine);
    // The GL driver loads on a thread of its own once the Qt modules' plugins are in: loading a
    // library (the driver with its compiler is most of 200 ms) holds every other load and the start
    // of every thread, so started first it held the engine's loader thread for as long, and the
    // window's types came in after the driver. The modules come first thing, loaded while the UI
    // thread waits: the loader calls into the UI thread for each plugin, and loaded in the
    // background they waited for the root's making and started the driver 40-60 ms later. Their
    // file imports every Qt module the window's files do, so that none waits for the driver.
    // The window is made once the driver is in: its render loop asks the platform about GL as it is
    // made, and the warm-up has the answer. Dropped as the window is made, the UI thread's first GL work.
    const QQmlComponent qtModules(&engine, QUrl(QStringLiteral("qrc:/Quillmere/StartupModules.qml")));
    auto glDriverWarmUp = std::make_unique<GlDriverWarmUp>();

    AppRootServices services;
    services.preferences = openPreferences();
    // A session whose removal failed at sign-out must stay signed out across restarts.
    PbAuthStorage::setSignOutLedger(services.preferences);
    services.appLinks = links;
    root = std::make_unique<QuillmereAppState>(std::move(services));
    QuillmereAppState::setInstance(root.get());
    StartupProbe::step("root made");
    StartupGate::setPreferences(root->preferences());
    root->setAccountWorkspaceSwitcher(std::make_shared<AccountWorkspaceSwitching>(
        *root, AccountLocalWorkspaceStore::create(root->preferences()), &mergePrompt));
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, root.get(),
                     &QuillmereAppState::onApplicationStateChanged);

    // Added while the window exists, a font makes its first frame lay out every text again.
    MaterialIcons::fontFamily();
    first_frame::hold();
    StartupWindow startupWindow(engine, *root, QUrl(QStringLiteral("qrc:/Quillmere/Main.qml")), {});
    QObject::connect(&startupWindow, &StartupWindow::made, &app, [&](QQuickWindow *window) {
        StartupProbe::step("window made");
        QObject::connect(window, &QQuickWindow::frameSwapped, window, &first_frame::release, Qt::SingleShotConnection);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, &stopHugePagesForMainHeap, Qt::SingleShotConnection);
        // By then the start's screens, a restored list among them, have drawn their glyphs.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [window] { font_file_mappings::releaseLater(window, std::chrono::seconds(3)); }, Qt::SingleShotConnection);
        if (probe) probe->attach(window);
    });
    bool making = false;
    startupWindow.holdMaking();
    glDriverWarmUp->whenDone(&startupWindow, [&] { startupWindow.releaseMaking(); });
    // The UI thread's font engines load while it waits for the types and the driver.
    UiFontEngineWarmUp uiFonts;
    const auto warmUpUiFonts = [&] {
        if (!making && root->settingsController()->ready().isSet())
            uiFonts.start(UiFontEngineWarmUp::firstScreenFonts(root->settingsController()->language() ==
                                                               AppLanguage::simplifiedChinese));
    };
    QObject::connect(&root->settingsController()->ready(), &ReadySignal::fired, &uiFonts, warmUpUiFonts,
                     Qt::QueuedConnection);
    warmUpUiFonts();
    QObject::connect(&startupWindow, &StartupWindow::making, &app, [&] {
        making = true;
        glDriverWarmUp.reset();
        uiFonts.stop();
    });
    QObject::connect(&startupWindow, &StartupWindow::failed, &app, [] { first_frame::release(); });
    startupWindow.start();
    const int code = app.exec();
    links->stopListening();
    // A tick whose card was still completing, and the saves under way, land before the app goes.
    root->settleBeforeQuit();
    root->dispose();
    // Todos are saved on every change; this only waits for the writes already handed to the disk.
    root->preferences()->flushBlocking();
    return code;
}
