#include "app/app_links.h"

#include "support/test_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>
#include <gtest/gtest.h>

namespace {

void send(const QString &server, const QByteArray &bytes) {
    QLocalSocket client;
    client.connectToServer(server);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write(bytes);
    ASSERT_TRUE(client.waitForBytesWritten(5000));
    client.disconnectFromServer();
    if (client.state() != QLocalSocket::UnconnectedState) client.waitForDisconnected(5000);
}

}  // namespace

// A line longer than a link may be is dropped whole; before, its pieces each arrived as a link.
TEST(LocalSocketAppLinks, ALineOverTheCapIsDroppedWhole) {
    const QString name = QStringLiteral("quillmere-test-long-links-%1").arg(QCoreApplication::applicationPid());
    LocalSocketAppLinks links(name, std::nullopt);
    ASSERT_TRUE(links.listen());
    QList<QUrl> received;
    QStringList failures;
    QObject::connect(&links, &AppLinkSource::linkReceived, [&](const QUrl &url) { received.append(url); });
    QObject::connect(&links, &AppLinkSource::failed, [&](const QString &error) { failures.append(error); });

    const QByteArray head = "https://example.com/";
    const QByteArray atCap = head + QByteArray(8192 - head.size(), 'a');
    send(name, head + QByteArray(9000, 'b') + "\n");
    send(name, head + QByteArray(20000, 'c') + "\n");
    send(name, atCap + "\n");
    send(name, "quillmere://list/after\n");
    ASSERT_TRUE(waitUntil([&] { return received.contains(QUrl("quillmere://list/after")); }));
    QCoreApplication::processEvents();

    EXPECT_EQ(received.size(), 2);
    EXPECT_TRUE(received.contains(QUrl::fromEncoded(atCap)));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(" | ").toStdString();
}

namespace app_links_test {

// The program started on a profile of its own (a temporary home), without a screen, with the
// platform's debug lines on so that a hand-over shows in its output.
class AppStart {
public:
    explicit AppStart(const QString &home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.insert(QString::fromLatin1(folder), home + QLatin1Char('/') + QString::fromLatin1(folder).toLower());
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;quillmere.platform.debug=true"));
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(QUILLMERE_APP_BINARY));
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { output += QString::fromLocal8Bit(process.readAllStandardError()); });
    }
    ~AppStart() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(10000);
    }
    bool running() const { return process.state() == QProcess::Running; }
    bool quitCleanly() const {
        return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QProcess process;
    QString output;
};

}  // namespace app_links_test

// Two starts of the program at the same moment on one profile, round after round: one stays up and
// owns the store, the other hands itself over to it (which brings its window forward) and quits.
// The one that stayed is then killed, leaving its lock and socket behind for the next round's starts.
TEST(AppInstances, TwoStartsAtOnceLeaveOneInstanceThatTheOtherReaches) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("tmp")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("run")));
    QFile::setPermissions(home.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        app_links_test::AppStart first(home.path()), second(home.path());
        first.process.start();
        second.process.start();
        ASSERT_TRUE(first.process.waitForStarted() && second.process.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return !first.running() || !second.running(); }))
            << "both stayed up\nfirst:\n"
            << first.output.toStdString() << "\nsecond:\n"
            << second.output.toStdString();
        app_links_test::AppStart &gone = first.running() ? second : first;
        app_links_test::AppStart &stays = first.running() ? first : second;
        EXPECT_TRUE(gone.quitCleanly()) << gone.output.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !stays.running() || stays.output.contains("A later start came"); }))
            << stays.output.toStdString();
        EXPECT_TRUE(stays.running()) << stays.output.toStdString();
    }
}
