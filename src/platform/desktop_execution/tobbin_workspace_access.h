#pragma once

#include "core/app_error.h"
#include "platform/desktop_execution/tobbin_folder_picker.h"

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <type_traits>

// One worker's workspace folder, made per use. Every mailbox operation for a worker runs inside
// run(), which refuses a worker without a workspace before touching any file.
class TobbinWorkspaceAccess {
public:
    static inline const QString kNoWorkspaceMessage = QStringLiteral("请先在设置中选择工作区。");

    explicit TobbinWorkspaceAccess(std::optional<QString> workspacePath,
                                   std::shared_ptr<TobbinFolderPicker> picker = nullptr)
        : m_workspacePath(std::move(workspacePath)), m_picker(std::move(picker)) {}

    // Calls `action` (taking the trimmed path as a const reference, returning a QCoro::Task) and completes with its
    // result; a blank or missing path fails with StateError kNoWorkspaceMessage first.
    template <typename Action>
    std::invoke_result_t<Action, const QString &> run(Action action) const {
        const QString path = requirePath();
        auto task = action(path);
        co_return co_await task;
    }

    // The folder picker, titled in the UI language: the chosen path, or none when cancelled.
    QCoro::Task<std::optional<QString>> pickWorkspace();

    // The trimmed path, or StateError kNoWorkspaceMessage.
    QString requirePath() const;

private:
    std::optional<QString> m_workspacePath;
    std::shared_ptr<TobbinFolderPicker> m_picker;
};
