#pragma once

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <optional>

// The platform's choose-a-folder dialog.
class TobbinFolderPicker {
public:
    virtual ~TobbinFolderPicker() = default;
    // The chosen folder, or none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QString title) = 0;
};

// The Qt file dialog in folder mode, shown window-modal without blocking the event loop.
class QtTobbinFolderPicker final : public TobbinFolderPicker {
public:
    QCoro::Task<std::optional<QString>> pickFolder(QString title) override;
};
