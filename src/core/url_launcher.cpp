/*
 * Keeps one process-wide launcher behind a function-local static and sends checked addresses
 * through it; QML and C++ share the same singleton.
 */
#include "core/url_launcher.h"

#include <QtGui/QDesktopServices>
#include <QtQml/QJSEngine>

namespace {
std::shared_ptr<UrlLauncher> &currentLauncher() {
    static std::shared_ptr<UrlLauncher> launcher = std::make_shared<DesktopUrlLauncher>();
    return launcher;
}
}  // namespace

bool DesktopUrlLauncher::openExternal(const QUrl &url) { return QDesktopServices::openUrl(url); }

ExternalLinks *ExternalLinks::instance() {
    static ExternalLinks *links = new ExternalLinks();
    return links;
}

ExternalLinks *ExternalLinks::create(QQmlEngine *, QJSEngine *) {
    ExternalLinks *links = instance();
    // The static pointer outlives the call that made it, so the QML engine must not take ownership
    // and delete the object.
    QJSEngine::setObjectOwnership(links, QJSEngine::CppOwnership);
    return links;
}

void ExternalLinks::setLauncher(std::shared_ptr<UrlLauncher> launcher) {
    currentLauncher() = launcher ? std::move(launcher) : std::make_shared<DesktopUrlLauncher>();
}

std::shared_ptr<UrlLauncher> ExternalLinks::launcher() { return currentLauncher(); }

bool ExternalLinks::open(const QString &address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // "example.com" parses as a relative URL without a scheme and is refused.
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    return currentLauncher()->openExternal(url);
}
