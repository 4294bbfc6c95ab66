#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include "core/instant.h"

#include <functional>
#include <memory>
#include <optional>

class Clock;

enum class ShareResultStatus { success, dismissed, unavailable };

struct ShareResult {
    ShareResultStatus status = ShareResultStatus::unavailable;
};

// The native "save file" dialog: the path the user confirmed, or none when cancelled.
class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    virtual QCoro::Task<std::optional<QString>> chooseSavePath(QString title, QString suggestedName,
                                                               QString extension) = 0;
};

class QtSaveFileDialog final : public SaveFileDialog {
public:
    QCoro::Task<std::optional<QString>> chooseSavePath(QString title, QString suggestedName,
                                                       QString extension) override;
};

// Hands poster images to the system: shared, or saved where the user chooses.
class SystemShareGateway {
public:
    virtual ~SystemShareGateway() = default;
    // Shares the PNG at the path with a text. The origin is the on-screen rectangle of the
    // control that started it (none when it has no place on screen).
    virtual QCoro::Task<ShareResult> shareImage(QString path, std::optional<QRectF> origin, QString text) = 0;
    // Writes the bytes to "<temporary folder>/<name>_<milliseconds>.png" and answers the path.
    virtual QCoro::Task<QString> createTempImageFile(QByteArray bytes, QString name) = 0;
    // Lets the user choose where to save the bytes; answers the path written, or none when the
    // user cancelled. Failures reach the caller.
    virtual QCoro::Task<std::optional<QString>> saveImage(QByteArray bytes, QString dialogTitle, QString fileName) = 0;
};

// The desktop has no share sheet: sharing saves a copy of the image where the user chooses.
class DefaultSystemShareGateway final : public SystemShareGateway {
public:
    explicit DefaultSystemShareGateway(std::shared_ptr<SaveFileDialog> dialog = std::make_shared<QtSaveFileDialog>(),
                                       std::function<QString()> temporaryDirectory = {},
                                       std::shared_ptr<Clock> clock = nullptr);

    QCoro::Task<ShareResult> shareImage(QString path, std::optional<QRectF> origin, QString text) override;
    QCoro::Task<QString> createTempImageFile(QByteArray bytes, QString name) override;
    QCoro::Task<std::optional<QString>> saveImage(QByteArray bytes, QString dialogTitle, QString fileName) override;

    // A name from outside text made safe as one file name: no path separators, drive colons,
    // control characters or "..".
    static QString safeFileStem(const QString &name);

    // The folder of the images made for sharing: a folder of our own inside the system's
    // temporary folder, so that clearing it never touches other programs' files.
    static QString defaultTemporaryDirectory();
    // Removes the PNG files in `folder` last written before `olderThan`; answers how many went.
    // Shared images stay until then because the program they went to may still be reading them.
    static int removeStaleTempImages(const QString &folder, const Instant &olderThan);

private:
    std::shared_ptr<SaveFileDialog> m_dialog;
    std::function<QString()> m_temporaryDirectory;
    std::shared_ptr<Clock> m_clock;
};

// The one shared gateway the share preview uses.
class SystemShare {
public:
    static SystemShareGateway &instance();
    // Tests and platforms put their own gateway in place; none restores the default.
    static void setInstance(std::shared_ptr<SystemShareGateway> gateway);
};
