#pragma once

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlEngine;
class QJSEngine;

// Opens a link in an external application (the system browser for web links).
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool openExternal(const QUrl &url) = 0;
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool openExternal(const QUrl &url) override;
};

// The launcher screens use; tests put a recording one in its place.
class ExternalLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ExternalLinks *instance();
    static ExternalLinks *create(QQmlEngine *, QJSEngine *);
    static void setLauncher(std::shared_ptr<UrlLauncher> launcher);
    static std::shared_ptr<UrlLauncher> launcher();

    // Parses the address and hands it to the launcher; false when it is no valid URL or the
    // launcher could not open it.
    Q_INVOKABLE bool open(const QString &address);

private:
    explicit ExternalLinks(QObject *parent = nullptr) : QObject(parent) {}
};
