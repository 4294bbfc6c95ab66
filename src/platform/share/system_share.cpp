/*
 * Saves and shares PNG images through a file dialog; sharing here means letting the user save a
 * copy. createTempImageFile() writes the bytes under a unique-looking name, and shareImage() reads
 * a file back and passes it to saveImage(), which asks for the target. A cancelled dialog is an
 * ordinary result, while an unreadable source or a folder that cannot be made throws StateError.
 * SystemShare holds the one gateway the process shares.
 */
#include "platform/share/system_share.h"

#include "core/atomic_file.h"

#include "core/clock.h"
#include "core/app_error.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace {

bool endsWithPng(const QString &name) { return name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive); }

std::shared_ptr<SystemShareGateway> &sharedGateway() {
    static std::shared_ptr<SystemShareGateway> gateway;
    return gateway;
}

}  // namespace

QCoro::Task<std::optional<QString>> QtSaveFileDialog::chooseSavePath(QString title, QString suggestedName,
                                                                     QString extension) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // With no pictures folder, the bare name leaves the choice of the starting folder to the
    // dialog.
    const QString start = folder.isEmpty() ? suggestedName : QDir(folder).filePath(suggestedName);
    // "png" gives the filter "PNG (*.png)".
    const QString filter = QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension);
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, start, filter);
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
}

// An empty function or a null clock selects the default, so a caller can replace just one of them.
DefaultSystemShareGateway::DefaultSystemShareGateway(std::shared_ptr<SaveFileDialog> dialog,
                                                     std::function<QString()> temporaryDirectory,
                                                     std::shared_ptr<Clock> clock)
    : m_dialog(std::move(dialog)),
      m_temporaryDirectory(temporaryDirectory ? std::move(temporaryDirectory) : &defaultTemporaryDirectory),
      m_clock(clock ? std::move(clock) : Clock::system()) {}

// Makes one file name part out of any text by replacing separators, colons and control characters,
// then each pair of dots. "/../x" first becomes "_.._x" and then "___x". A single dot stays.
QString DefaultSystemShareGateway::safeFileStem(const QString &name) {
    QString stem;
    stem.reserve(name.size());
    for (const QChar c : name) {
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
                            c.unicode() < 0x20 || c.unicode() == 0x7f;
        stem.append(unsafe ? QLatin1Char('_') : c);
    }
    while (stem.contains(QLatin1String(".."))) stem.replace(QLatin1String(".."), QLatin1String("_"));
    // Text that is empty or just spaces would leave no usable name. Spaces around other text are
    // kept.
    if (stem.trimmed().isEmpty()) stem = QStringLiteral("image");
    return stem;
}

QString DefaultSystemShareGateway::defaultTemporaryDirectory() {
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quillmere-share"));
}

int DefaultSystemShareGateway::removeStaleTempImages(const QString &folder, const Instant &olderThan) {
    int removed = 0;
    const QDateTime limit = olderThan.toQDateTime();
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.PNG")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        // Files are picked by extension and age alone, so the folder should hold nothing but
        // temporary images. One modified exactly at the limit stays, and a file that cannot be
        // removed is not counted.
        if (file.lastModified() < limit && QFile::remove(file.absoluteFilePath())) ++removed;
    }
    return removed;
}

QCoro::Task<QString> DefaultSystemShareGateway::createTempImageFile(QByteArray bytes, QString name) {
    const QString folder = m_temporaryDirectory();
    if (!QDir().mkpath(folder)) throw StateError(QStringLiteral("cannot create the folder %1").arg(folder));
    // "a/b" at 1000 milliseconds gives "a_b_1000.png". The time keeps images of the same name
    // apart unless they are made in the same millisecond.
    const QString path = QDir(folder).filePath(
        QStringLiteral("%1_%2.png").arg(safeFileStem(name)).arg(m_clock->nowUtc().millisSinceEpoch()));
    writeFileAtomically(path, bytes);
    co_return path;
}

QCoro::Task<std::optional<QString>> DefaultSystemShareGateway::saveImage(QByteArray bytes, QString dialogTitle,
                                                                         QString fileName) {
    // "photo" is suggested as "photo.png"; "photo.PNG" stays as it is.
    const QString suggested = endsWithPng(fileName) ? fileName : fileName + QStringLiteral(".png");
    const std::optional<QString> chosen =
        co_await m_dialog->chooseSavePath(dialogTitle, suggested, QStringLiteral("png"));
    // A blank path counts as a cancelled dialog, and nothing is written.
    if (!chosen || chosen->trimmed().isEmpty()) co_return std::nullopt;
    const QString path = endsWithPng(*chosen) ? *chosen : *chosen + QStringLiteral(".png");
    // The user confirmed this path (the dialog asks before replacing a file): always write it.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw StateError(QStringLiteral("cannot create the folder %1").arg(folder));
    writeFileAtomically(path, bytes);
    co_return path;
}

QCoro::Task<ShareResult> DefaultSystemShareGateway::shareImage(QString path, std::optional<QRectF> origin,
                                                               QString text) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        throw StateError(QStringLiteral("cannot read %1: %2").arg(path, source.errorString()));
    }
    // The whole image is in memory and the file closed before the dialog opens, so the user may
    // even choose the source file as the target.
    const QByteArray bytes = source.readAll();
    source.close();
    // The shared text becomes the dialog's title, and the source's file name is the suggestion.
    const std::optional<QString> saved = co_await saveImage(bytes, text, QFileInfo(path).fileName());
    ShareResult result;
    result.status = saved ? ShareResultStatus::success : ShareResultStatus::dismissed;
    co_return result;
}

// Creates the default gateway on first use, and again after setInstance() was given null. The
// reference does not keep the gateway alive, so it should not be held across a setInstance().
SystemShareGateway &SystemShare::instance() {
    auto &gateway = sharedGateway();
    if (!gateway) gateway = std::make_shared<DefaultSystemShareGateway>();
    return *gateway;
}

void SystemShare::setInstance(std::shared_ptr<SystemShareGateway> gateway) { sharedGateway() = std::move(gateway); }
