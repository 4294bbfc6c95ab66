/*
 * Shows a folder dialog and suspends the coroutine until it finishes, then returns the selected
 * folder or none.
 */
#include "platform/desktop_execution/tobbin_folder_picker.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFileDialog>
#include <QCoro/QCoroSignal>

QCoro::Task<std::optional<QString>> QtTobbinFolderPicker::pickFolder(QString title) {
    // The guarded pointer turns null if the dialog is destroyed during the wait, hence the checks
    // after it.
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    std::optional<QString> chosen;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().first();
    if (dialog) dialog->deleteLater();
    co_return chosen;
}
