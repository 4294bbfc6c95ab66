/*
 * Implements the backup dialogs with QFileDialog and turns the finished signal into a QFuture that
 * the coroutines await. Opening a file adds a second stage, in which a background queue reads the
 * chosen file so that the user interface stays responsive.
 */
#include "data/backup/backup_file_dialogs.h"

#include "data/local/serial_background_queue.h"
#include "core/app_error.h"

#include <QtCore/QFile>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtWidgets/QFileDialog>
#include <QCoro/QCoroFuture>

namespace {

// Shows a dialog without blocking and completes with its chosen files (empty when cancelled).
QFuture<QStringList> showDialog(QFileDialog *dialog) {
    // The signal handler shares ownership of the promise, which keeps it alive after this function
    // returns and until the dialog is destroyed.
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    QFuture<QStringList> future = promise->future();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The selection must be read here, since WA_DeleteOnClose destroys the dialog once it has
    // closed. Connecting before open() ensures that the handler is in place when the user answers.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
        promise->addResult(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        promise->finish();
    });
    dialog->open();
    return future;
}

QString nameFilter(const QString &extension) { return QStringLiteral("JSON (*.%1)").arg(extension); }

class NativeBackupFileDialogs final : public BackupFileDialogs {
public:
    QCoro::Task<std::optional<QString>> chooseSaveFile(const QString &title, const QString &suggestedName,
                                                       const QString &extension) override {
        auto *dialog = new QFileDialog(nullptr, title);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile allows a name that does not exist yet, which a new backup needs.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(nameFilter(extension));
        dialog->selectFile(suggestedName);
        QFuture<QStringList> chosen = showDialog(dialog);
        const QStringList files = co_await chosen;
        if (files.isEmpty()) co_return std::nullopt;
        co_return std::optional<QString>(files.first());
    }

    QCoro::Task<std::optional<OpenedFile>> chooseOpenFile(const QString &title, const QString &extension) override {
        auto *dialog = new QFileDialog(nullptr, title);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(nameFilter(extension));
        QFuture<QStringList> chosen = showDialog(dialog);
        // The dialog deletes itself, so its pointer must not be used after this wait.
        const QStringList files = co_await chosen;
        if (files.isEmpty()) co_return std::nullopt;
        const QString path = files.first();
        auto job = m_reader.submit([path] {
            QFile file(path);
            // The exception is thrown on the queue's thread, inside the job, and carries the path
            // and Qt's error text.
            if (!file.open(QIODevice::ReadOnly))
                throw StateError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
            return file.readAll();
        });
        co_await job.done;
        co_return std::optional<OpenedFile>(OpenedFile{path, job.take()});
    }

private:
    // Used after the dialog wait, so this object must outlive the coroutine; a caller keeps its
    // shared pointer until the task ends.
    SerialBackgroundQueue m_reader;
};

}  // namespace

std::shared_ptr<BackupFileDialogs> BackupFileDialogs::native() { return std::make_shared<NativeBackupFileDialogs>(); }
