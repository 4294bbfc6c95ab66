#pragma once

#include "domain/todo/todo_category.h"
#include "core/app_palette.h"
#include "core/clock.h"
#include "core/instant.h"
#include "domain/todo/todo.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <cstdint>
#include <optional>

class JsonObject;
class JsonWriter;

// The local backup file: every todo (tombstones included), every list and the appearance and
// behaviour settings, for moving data between devices without an account.
struct AppDataBackup {
    static inline const QString kFormat = QStringLiteral("quillmere.backup");
    static constexpr std::int64_t kCurrentVersion = 1;

    // The reader's refusals; shown to the user as they are (they exist only in Chinese).
    static inline const QString kNotAnObjectMessage = QStringLiteral("备份文件格式无效。");
    static inline const QString kWrongFormatMessage = QStringLiteral("不是溪岚手记备份文件。");
    static inline const QString kTooNewMessage = QStringLiteral("备份文件版本过新，请先升级 App。");
    static inline const QString kMissingTodosMessage = QStringLiteral("备份文件缺少待办数据。");

    std::int64_t version = kCurrentVersion;
    Instant exportedAt;  // UTC
    QList<Todo> todos;
    QList<TodoCategory> categories;
    // Settings in their stored forms; absent when the user never set them.
    std::optional<QString> language;
    std::optional<QString> colorSchemeId;
    std::optional<AppPaletteSeeds> customPalette;
    std::optional<bool> reduceMotion;
    std::optional<QString> fontFamilyId;
    std::optional<QString> customFontFamily;
    std::optional<double> fontScale;
    std::optional<bool> ambientSound;
    std::optional<bool> showsCompanionOverlay;
    std::optional<bool> notificationsEnabled;
    std::optional<bool> autoMinimizeOnFocusStart;
    std::optional<std::int64_t> syncIntervalMinutes;

    // The file's document: "format", "version", "exportedAt", "todos", "categories", "settings"
    // in this order; a setting appears only when set ("customFontFamily" only when not empty).
    void writeJson(JsonWriter &w) const;
    QByteArray toJsonBytes() const;  // two-space indentation, as the file is written
    QJsonObject toJson() const;

    // Throws StateError with one of the messages above (wrong format tag, a version above 1, no
    // todo list), or the record readers' FormatError for a todo or list they reject or a value of
    // the wrong type. A missing "exportedAt" is `now`.
    static AppDataBackup fromJson(const JsonObject &o, const Instant &now);
    static AppDataBackup fromJson(const JsonObject &o) { return fromJson(o, Clock::system()->nowUtc()); }
    static AppDataBackup fromJson(const QJsonObject &o);
    // Decodes the file's bytes (UTF-8 JSON); an array or other non-object fails with
    // kNotAnObjectMessage.
    static AppDataBackup fromFileBytes(const QByteArray &bytes, const Instant &now);

    // The imported todos merged into the current ones by id: an imported copy replaces the current
    // one when it was updated later, or at the same instant when only the imported copy is deleted.
    // The result is ordered by sortOrder.
    static QList<Todo> mergeTodos(const QList<Todo> &current, const QList<Todo> &imported);

    // "quillmere-backup-" + the local export time as yyyyMMdd-HHmm (year without leading zeros) + ".json".
    QString suggestedFileName() const;
};
