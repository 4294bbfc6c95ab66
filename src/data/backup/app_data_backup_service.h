#pragma once

#include "core/clock.h"
#include "data/backup/app_data_backup.h"
#include "data/backup/backup_file_dialogs.h"

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class SerialBackgroundQueue;

// Exports and imports the backup file through the file dialogs. Encoding, decoding and the file
// work run on a background thread; a file is replaced atomically.
class AppDataBackupService {
public:
    explicit AppDataBackupService(std::shared_ptr<BackupFileDialogs> dialogs = BackupFileDialogs::native(),
                                  std::shared_ptr<Clock> clock = Clock::system());
    ~AppDataBackupService();

    // The path written (".json" appended when the chosen path lacks it, in any letter case), or
    // none when the dialog was cancelled or gave a blank path. Failures pass to the caller.
    QCoro::Task<std::optional<QString>> exportToFile(const AppDataBackup &backup);
    // The file's backup, read completely before it is returned, or none when cancelled. Fails
    // with AppDataBackup's refusals, a FormatError for text that is not UTF-8 JSON, or a file error.
    QCoro::Task<std::optional<AppDataBackup>> importFromFile();

    // ".json" appended unless the path ends with it, compared in lower case.
    static QString withJsonExtension(const QString &path);

private:
    std::shared_ptr<BackupFileDialogs> m_dialogs;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<SerialBackgroundQueue> m_worker;
};
