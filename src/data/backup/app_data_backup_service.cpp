/*
 * Runs export and import as coroutines that first wait for a file dialog and then hand the JSON
 * work to a serial background queue. Cancelling the dialog ends either one before any job is
 * queued.
 */
#include "data/backup/app_data_backup_service.h"

#include "data/local/serial_background_queue.h"
#include "core/atomic_file.h"
#include "core/app_error.h"
#include "l10n/localization_state.h"

#include <QCoro/QCoroFuture>

AppDataBackupService::AppDataBackupService(std::shared_ptr<BackupFileDialogs> dialogs, std::shared_ptr<Clock> clock)
    : m_dialogs(std::move(dialogs)), m_clock(std::move(clock)), m_worker(std::make_shared<SerialBackgroundQueue>()) {}

AppDataBackupService::~AppDataBackupService() = default;

QString AppDataBackupService::withJsonExtension(const QString &path) {
    // Only the comparison ignores case: "a.JSON" is returned unchanged, and "a.txt" becomes
    // "a.txt.json".
    return path.toLower().endsWith(QLatin1String(".json")) ? path : path + QStringLiteral(".json");
}

QCoro::Task<std::optional<QString>> AppDataBackupService::exportToFile(const AppDataBackup &backup) {
    // Local copies are taken before the first suspension, because the service or the caller's
    // backup may be gone when the coroutine resumes.
    const auto worker = m_worker;
    const auto dialogs = m_dialogs;
    const AppDataBackup copy = backup;
    const QString suggested = copy.suggestedFileName();
    const QString extension = QStringLiteral("json");
    const std::optional<QString> chosen = co_await dialogs->chooseSaveFile(l10n::t("localDataExportDialogTitle"), suggested, extension);
    if (!chosen || chosen->trimmed().isEmpty()) co_return std::nullopt;
    const QString path = withJsonExtension(*chosen);
    auto job = worker->submit([copy, path] {
        const QByteArray bytes = copy.toJsonBytes();
        writeFileAtomically(path, bytes);
    });
    co_await job.done;
    job.take();
    co_return std::optional<QString>(path);
}

QCoro::Task<std::optional<AppDataBackup>> AppDataBackupService::importFromFile() {
    const auto worker = m_worker;
    const auto dialogs = m_dialogs;
    // Read before the dialog opens, so a file without "exportedAt" gets the time the import began,
    // not the time a file was chosen.
    const Instant now = m_clock->nowUtc();
    const QString extension = QStringLiteral("json");
    std::optional<BackupFileDialogs::OpenedFile> opened = co_await dialogs->chooseOpenFile(l10n::t("localDataImportDialogTitle"), extension);
    if (!opened) co_return std::nullopt;
    const QByteArray bytes = opened->bytes;
    auto job = worker->submit([bytes, now] { return AppDataBackup::fromFileBytes(bytes, now); });
    co_await job.done;
    co_return std::optional<AppDataBackup>(job.take());
}
