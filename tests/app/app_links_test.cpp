#include "app/app_links.h"

#include "support/test_support.h"

#include <QtCore/QCoreApplication>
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
