// The root's backup file and the cold archive's restore and delete, for the settings pages.
#include "app/quillmere_app_state.h"
#include "app/root_screen_services.h"

#include "application/state/cold_archive_controller.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "data/backup/app_data_backup.h"
#include "data/backup/app_data_backup_service.h"

ScreenServices *QuillmereAppState::screenServices() const { return m_screenServices.get(); }

namespace {

// Built on first use and kept in the caller's holder, so export and import share one service.
// Injected dialogs win over the native ones.
AppDataBackupService &backupService(std::unique_ptr<AppDataBackupService> &held, const AppRootServices &services) {
    if (!held) {
        held = std::make_unique<AppDataBackupService>(
            services.backupDialogs ? services.backupDialogs : BackupFileDialogs::native(), services.clock);
    }
    return *held;
}

}  // namespace

QCoro::Task<std::optional<QString>> QuillmereAppState::exportAppData() {
    const SettingsController &s = *m_settings;
    AppDataBackup backup;
    backup.exportedAt = m_services.clock->nowUtc();
    backup.todos = m_todos->todos().toList();
    backup.categories = m_lists->categories();
    backup.language = appLanguageStorageCode(s.language());
    backup.colorSchemeId = s.colorSchemeName();
    // Saved seeds travel even while a preset is in force, so choosing custom again after an import finds them.
    if (s.hasCustomPalette()) backup.customPalette = s.customPalette();
    backup.reduceMotion = s.reduceMotion();
    backup.fontFamilyId = s.fontFamilyName();
    backup.customFontFamily = s.customFontFamily();
    backup.fontScale = s.fontScale();
    backup.ambientSound = s.ambientSound();
    backup.showsCompanionOverlay = s.showsCompanionOverlay();
    backup.notificationsEnabled = s.notificationsEnabled();
    backup.autoMinimizeOnFocusStart = s.autoMinimizeOnFocusStart();
    backup.syncIntervalMinutes = s.syncIntervalMinutes();
    // The whole backup is filled before the first wait, so edits made while the file is being
    // written do not get into it.
    auto write = backupService(m_backup, m_services).exportToFile(backup);
    co_return co_await write;
}

QCoro::Task<std::optional<int>> QuillmereAppState::importAppData(
    std::function<QCoro::Task<bool>(ImportedSettings)> check) {
    QPointer self(this);
    auto read = backupService(m_backup, m_services).importFromFile();
    const std::optional<AppDataBackup> backup = co_await read;
    if (!backup || !self || m_disposed) co_return std::nullopt;
    // Filled by position: the order here must match the fields of ImportedSettings, and two
    // swapped neighbours of the same type would still compile.
    const ImportedSettings settings{
        backup->ambientSound,
        backup->autoMinimizeOnFocusStart,
        backup->colorSchemeId,
        backup->customFontFamily,
        backup->customPalette,
        backup->fontFamilyId,
        backup->fontScale,
        backup->language,
        backup->notificationsEnabled,
        backup->reduceMotion,
        backup->showsCompanionOverlay,
        backup->syncIntervalMinutes,
    };
    if (check) {
        auto ask = check(settings);
        const bool go = co_await ask;
        if (!go || !self || m_disposed) co_return std::nullopt;
    }

    const QList<Todo> merged = AppDataBackup::mergeTodos(m_todos->todos().toList(), backup->todos);
    // Restoring empties the dirty ids: the merge itself queues nothing until the step below.
    m_applyingRemote = true;
    m_todos->restore(merged);
    // Cleared before the save is awaited; otherwise edits made during that wait would fall under
    // the flag too.
    m_applyingRemote = false;
    co_await persistTodos();
    if (!self || m_disposed) co_return std::nullopt;
    if (!backup->categories.isEmpty()) m_lists->applyImportedCategories(backup->categories, canUseSync());
    migrateTodoCategoryReferences();
    m_settings->applyImportedSettings(settings);
    // Every imported todo goes up again, also those the server already holds.
    if (canUseSync()) {
        QStringList ids;
        for (const Todo &todo : merged) ids.append(todo.id);
        m_todos->markDirty(ids);  // a deletion mark goes up as a delete
        co_await persistTodos();
        if (!self) co_return std::nullopt;
    }
    co_return static_cast<int>(merged.size());
}

QCoro::Task<> QuillmereAppState::restoreColdArchivedTodo(Todo todo) {
    QPointer self(this);
    auto take = m_coldArchive->takeForRestore(todo.id);
    const std::optional<Todo> taken = co_await take;
    if (taken && self && !m_disposed) m_todos->restoreFromColdArchive(*taken);
}

// Touches no member after the wait, so it needs no guard on the root.
QCoro::Task<> QuillmereAppState::deleteColdArchivedTodo(Todo todo) {
    auto remove = m_coldArchive->deleteLocal(todo.id);
    co_await remove;
}
