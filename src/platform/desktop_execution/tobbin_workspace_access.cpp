/*
 * Supplies a worker's trimmed workspace path, throwing when it is blank, and asks for a new folder
 * through the given picker or, without one, a QtTobbinFolderPicker.
 */
#include "platform/desktop_execution/tobbin_workspace_access.h"

#include "l10n/localization_state.h"

QString TobbinWorkspaceAccess::requirePath() const {
    const QString path = m_workspacePath.value_or(QString()).trimmed();
    if (path.isEmpty()) throw StateError(kNoWorkspaceMessage);
    return path;
}

QCoro::Task<std::optional<QString>> TobbinWorkspaceAccess::pickWorkspace() {
    auto picker = m_picker ? m_picker : std::make_shared<QtTobbinFolderPicker>();
    auto pick = picker->pickFolder(l10n::t("tobbinEditorChooseWorkspace"));
    co_return co_await pick;
}
