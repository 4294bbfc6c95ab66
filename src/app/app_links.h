#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;
class QLocalSocket;

// Incoming app links: the link the application was started with and the links received while it
// runs.
class AppLinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The link that started the application, if any. Read once.
    virtual std::optional<QUrl> initialLink() = 0;

signals:
    void linkReceived(const QUrl &link);
    // Another start of the application, with or without a link: the window comes to the front.
    void activated();
    void failed(const QString &error);
};

// The desktop's app links, and the one running instance of a profile. The system starts the program
// with the link as an argument; the instance that owns the profile's store holds a lock file beside
// it for its whole run and listens on a local socket, and a later start hands its link over there
// and quits, so every link reaches the one running instance and one process writes the store.
class LocalSocketAppLinks final : public AppLinkSource {
    Q_OBJECT
public:
    // Per user: the socket lives in the user's runtime folder.
    static QString defaultServerName();
    // The first argument that parses as a link of one of the app's schemes or any other URL with a
    // scheme and a host (a WeChat callback), none otherwise.
    static std::optional<QUrl> linkFromArguments(const QStringList &arguments);

    explicit LocalSocketAppLinks(QString serverName, std::optional<QUrl> startLink, QObject *parent = nullptr);
    ~LocalSocketAppLinks() override;

    // True when another instance took `link` (or, without a link, was found running): this process
    // should then quit. Waits at most `timeoutMs` for it.
    static bool handOverToRunningInstance(const QString &serverName, const std::optional<QUrl> &link,
                                          int timeoutMs = 1000);
    // Makes this process the profile's running instance: takes the lock at `lockPath` (before the
    // store opens) and listens. True when it did. False when the start went to the instance that
    // holds the lock instead: that one answers once it listens, which it does just after taking the
    // lock, so a start that finds the lock taken and nobody listening asks again until it does
    // (false also, with a warning, when it never does within `patienceMs`). This process should then
    // quit. An owner that died leaves a lock that the next start takes over.
    bool claim(const QString &lockPath, int patienceMs = 30000);
    // Starts listening; false when the socket cannot be taken.
    bool listen();
    // Later starts wait for this one to let go of the lock instead of handing it their links: a
    // quitting instance would take them and then go.
    void stopListening();

    std::optional<QUrl> initialLink() override;

private:
    void readConnection();
    void drain(QLocalSocket *socket);

    QString m_serverName;
    std::optional<QUrl> m_startLink;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
};
