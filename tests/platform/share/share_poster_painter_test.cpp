#include "core/app_palette.h"
#include "l10n/app_localizations.h"
#include "platform/share/share_poster_painter.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace share_poster_painter_test {

namespace {

SharePosterData posterWith(int todoCount, const QString &source, const AppLocalizations &texts) {
    SharePosterInput input;
    input.title = QStringLiteral("Daily Report");
    input.subtitle = QStringLiteral("3 completed · 2 created");
    input.dateText = QStringLiteral("3/7 · Saturday");
    input.source = source;
    for (int i = 1; i <= todoCount; ++i) {
        Todo t;
        t.id = QString::number(i);
        t.title = QStringLiteral("A todo with a title long enough to wrap onto a second line, number %1").arg(i);
        t.subtasks = {{QStringLiteral("s"), QStringLiteral("A step"), false}};
        input.todos.append(t);
    }
    return buildSharePosterData(input, texts);
}

const SharePosterStyle kStyle{AppPalette::forId(AppColorSchemeId::xilan), {}};

// zbarimg from the Debian package zbar-tools (scripts/setup installs it).
QString decodeQr(const QString &pngPath) {
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (reader.isEmpty()) return {};
    QProcess process;
    process.start(reader, {QStringLiteral("--raw"), QStringLiteral("-q"), pngPath});
    // A ceiling, not a wait: a loaded machine starts the reader slowly.
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

// The saved image is the 360-wide poster at ratio 3, and its QR code reads back as the link.
TEST(SharePosterPainter, ImageIs1080WideAndItsQrCodeDecodesToTheLink) {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed; scripts/setup installs it";
    QTemporaryDir dir;
    for (const QString &source : {QStringLiteral("daily_report"), QStringLiteral("todo_list")}) {
        const SharePosterData data = posterWith(3, source, AppLocalizations::english());
        const QImage image = SharePosterPainter::render(data, kStyle);
        EXPECT_EQ(image.width(), 1080);
        EXPECT_EQ(image.height(), static_cast<int>(std::ceil(SharePosterPainter::height(data, kStyle) * 3)));
        const QString path = dir.filePath(source + QStringLiteral(".png"));
        const QByteArray png = SharePosterPainter::encodePng(image);
        ASSERT_FALSE(png.isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        EXPECT_EQ(QImage(path).width(), 1080);
        EXPECT_EQ(decodeQr(path), data.downloadLink);
    }
}

// Dark modules on the white tile whatever the palette: every scheme, and a custom palette whose
// text is light on a dark page, reads back as the link.
TEST(SharePosterPainter, QrCodeDecodesInEveryScheme) {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed; scripts/setup installs it";
    QList<std::pair<QString, AppPalette>> palettes;
    for (const AppColorSchemeId id : allAppColorSchemeIds())
        palettes.append({appColorSchemeIdName(id), AppPalette::forId(id)});
    const AppPaletteSeeds lightText{AppColor::fromArgb32(0xFF101418), AppColor::fromArgb32(0xFFF4F4F0),
                                    AppColor::fromArgb32(0xFF9AD0FF), AppColor::fromArgb32(0xFFFFC46B)};
    palettes.append({QStringLiteral("custom-light-text"), AppPalette::forId(AppColorSchemeId::custom, lightText)});
    QTemporaryDir dir;
    const SharePosterData data = posterWith(2, QStringLiteral("todo_list"), AppLocalizations::english());
    for (const auto &[name, palette] : palettes) {
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SharePosterPainter::encodePng(SharePosterPainter::render(data, {palette, {}})));
        file.close();
        EXPECT_EQ(decodeQr(path), data.downloadLink) << name.toStdString();
    }
}

// Rows make the poster taller; the 25-row cut keeps 40 todos as tall as 25 plus the note, and an
// empty poster still has its footer.
TEST(SharePosterPainter, HeightFollowsTheRowsShown) {
    const qreal empty =
        SharePosterPainter::height(posterWith(0, QStringLiteral("todo_list"), AppLocalizations::english()), kStyle);
    const qreal one =
        SharePosterPainter::height(posterWith(1, QStringLiteral("todo_list"), AppLocalizations::english()), kStyle);
    const qreal full =
        SharePosterPainter::height(posterWith(25, QStringLiteral("todo_list"), AppLocalizations::english()), kStyle);
    const qreal over =
        SharePosterPainter::height(posterWith(40, QStringLiteral("todo_list"), AppLocalizations::english()), kStyle);
    EXPECT_GT(empty, 150);
    EXPECT_GT(one, empty);
    EXPECT_GT(full, one * 4);
    EXPECT_GT(over, full);
    EXPECT_LT(over, full + 60);
}

TEST(SharePosterPainter, QrCodeHasNoQuietZoneAndGrowsWithTheText) {
    const QImage small = SharePosterPainter::qrCode(QStringLiteral("https://a.b/"));
    const QImage large = SharePosterPainter::qrCode(QString(120, QLatin1Char('x')));
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(small.width(), 21);  // version 1
    EXPECT_GT(large.width(), small.width());
    // A finder pattern's dark corner sits right at the edge.
    EXPECT_EQ(small.pixelColor(0, 0), QColor(Qt::black));
}

}  // namespace share_poster_painter_test
