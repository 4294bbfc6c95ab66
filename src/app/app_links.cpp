#include "app/app_links.h"

#include "core/log_categories.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QThread>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

namespace {

// One link per line; a link longer than this is not ours.
constexpr qint64 kMaxLinkBytes = 8192;
const QByteArray kActivateOnly = QByteArrayLiteral("-");

}  // namespace

QString LocalSocketAppLinks::defaultServerName() {
    // Hashed, so the name stays short and free of path characters whatever the user name is.
    const QByteArray who = qgetenv("USER") + qgetenv("USERNAME") + QDir::homePath().toUtf8();
    return QStringLiteral("quillmere-links-") +
           QString::fromLatin1(QCryptographicHash::hash(who, QCryptographicHash::Sha256).toHex().left(16));
}

std::optional<QUrl> LocalSocketAppLinks::linkFromArguments(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments[i], QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty() && url.scheme() != QLatin1String("file"))
            return url;
    }
    return std::nullopt;
}

LocalSocketAppLinks::LocalSocketAppLinks(QString serverName, std::optional<QUrl> startLink, QObject *parent)
    : AppLinkSource(parent), m_serverName(std::move(serverName)), m_startLink(std::move(startLink)) {}

LocalSocketAppLinks::~LocalSocketAppLinks() = default;

bool LocalSocketAppLinks::handOverToRunningInstance(const QString &serverName, const std::optional<QUrl> &link,
                                                    int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write((link ? link->toEncoded() : kActivateOnly) + '\n');
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

bool LocalSocketAppLinks::claim(const QString &lockPath, int patienceMs) {
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    m_lock = std::make_unique<QLockFile>(lockPath);
    // Held for the whole run, so it never goes stale by age; an owner that is gone leaves it stale.
    m_lock->setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    while (!handOverToRunningInstance(m_serverName, m_startLink)) {
        if (m_lock->tryLock()) {
            listen();
            return true;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // No lock can be made there (a folder that cannot be written): the store cannot be
            // written either, and this start runs on what it keeps in memory.
            qCWarning(lcPlatform).noquote() << "No lock beside the store at" << lockPath;
            m_lock.reset();
            listen();
            return true;
        }
        if (waited.elapsed() > patienceMs) {
            qCWarning(lcPlatform).noquote() << "The running instance holds" << lockPath << "but does not answer";
            return false;
        }
        QThread::msleep(20);
    }
    return false;
}

void LocalSocketAppLinks::stopListening() {
    if (m_server) m_server->close();
}

bool LocalSocketAppLinks::listen() {
    if (m_server) return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // A socket file left by a crashed instance: nobody answered the hand-over, so take it.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName)) {
            emit failed(m_server->errorString());
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &LocalSocketAppLinks::readConnection);
    return true;
}

std::optional<QUrl> LocalSocketAppLinks::initialLink() { return std::exchange(m_startLink, std::nullopt); }

void LocalSocketAppLinks::readConnection() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { drain(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            drain(socket);
            socket->deleteLater();
        });
        drain(socket);
    }
}

void LocalSocketAppLinks::drain(QLocalSocket *socket) {
    while (socket->canReadLine()) {
        // Room for a whole link and its line end (readLine keeps one byte of its limit back).
        QByteArray line = socket->readLine(kMaxLinkBytes + 2);
        if (!line.endsWith('\n')) {
            // Over the cap: the rest of the line up to its end (already here) goes too, or its
            // pieces would each read as a link.
            while (!line.isEmpty() && !line.endsWith('\n')) line = socket->readLine(kMaxLinkBytes + 2);
            continue;
        }
        line = line.trimmed();
        if (line.isEmpty()) continue;
        qCDebug(lcPlatform) << "A later start came to this instance";
        emit activated();
        if (line == kActivateOnly) continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid()) {
            emit linkReceived(url);
        } else {
            emit failed(QStringLiteral("unreadable link: ") + url.errorString());
        }
    }
    if (socket->bytesAvailable() > kMaxLinkBytes) socket->abort();
}
