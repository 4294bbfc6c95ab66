#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

// The platform's file dialogs as the backup needs them, behind an interface so tests choose
// paths without a dialog.
class BackupFileDialogs {
public:
    struct OpenedFile {
        QString path;
        QByteArray bytes;
    };

    virtual ~BackupFileDialogs() = default;
    // The chosen path as the dialog gives it, or none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(const QString &title, const QString &suggestedName,
                                                               const QString &extension) = 0;
    // One chosen file with its bytes, or none when the user cancelled.
    virtual QCoro::Task<std::optional<OpenedFile>> chooseOpenFile(const QString &title, const QString &extension) = 0;

    // The native dialogs (Qt Widgets' QFileDialog, which uses the system's own where there is one).
    static std::shared_ptr<BackupFileDialogs> native();
};
