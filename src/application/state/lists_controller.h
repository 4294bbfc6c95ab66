#pragma once

#include "core/clock.h"
#include "domain/todo/todo_category.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class PreferenceStore;

// Named arguments of ListsController::saveCategory.
struct CategorySaveOptions {
    std::optional<QString> previousId;  // none creates a list
    std::optional<QString> backgroundColorId;
    std::optional<QString> passwordHash;
    bool clearPasswordHash = false;
};

// The user's lists with their groups, and the pinned list. One instance for the whole run.
//
// The lists and the pinned list are stored whole under one key each and read at construction (the
// store is in memory already), so there is nothing to wait for. Every change ends with `changed()`;
// the root and the screens follow `categoriesChanged` and `pinnedListIdChanged`.
//
// Validation failures of edits do not throw: the operation answers false (or none), leaves the
// name of an AppErrorCode in lastErrorKey() and notifies.
class ListsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")

    Q_PROPERTY(QString lastErrorKey READ lastErrorKeyText NOTIFY lastErrorKeyChanged)

public:
    struct Keys {
        static const QString pinnedListId, todoCategories;
    };

    // The store may be null: the lists then start empty and nothing is written.
    explicit ListsController(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock = Clock::system(),
                             QObject *parent = nullptr);
    ~ListsController() override;

    // Whether someone is signed in (which caps the number of lists); none: nobody is.
    void setIsSignedInQuery(std::function<bool()> query) { m_isSignedInQuery = std::move(query); }

    // ---- lists and the pinned list -----------------------------------------------------------------
    const QList<TodoCategory> &categories() const { return m_categories; }
    const std::optional<QString> &pinnedListId() const { return m_pinnedListId; }

    // Creates or edits a list. False with "categoryNameInvalid" (name blank or over 20, note over
    // 500, name of another list) or "syncQuotaListExceeded" (creating while signed in with 100 lists).
    bool saveCategory(const QString &iconId, const QString &name, const QString &note,
                      const CategorySaveOptions &options = {});
    // A todo saved into pending lists (offered from the library): each pending id among `ids`
    // becomes the first list of that name, else a new list with the offered list's icon. Throws
    // AppError (categoryNameInvalid, syncQuotaListExceeded) when a list cannot be made, so no
    // todo is saved into a list that does not exist.
    QStringList ensurePendingLists(const QStringList &ids, const QList<TodoCategory> &offered);
    // A todo saved into the built-in list (offered while the user has none) makes that list
    // exist: id "todo_cat_work", `name` (the UI language's), the default icon. A list of that name
    // made meanwhile takes the todo instead. The id the todo goes to; none, with the failure's
    // key in lastErrorKey(), when no list can be made (signed in with 100 lists).
    std::optional<QString> ensureDefaultList(const QString &name);
    bool deleteCategory(const QString &id);
    bool setCategoryCollapsed(const QString &id, bool collapsed);
    // A drag among the expanded named lists; `to` counts places before the moved list is taken out.
    bool reorderCategories(int from, int to);
    void ensureCategoryIds();
    void applyImportedCategories(const QList<TodoCategory> &lists, bool queueSync);
    void applySyncedCategories(const QList<TodoCategory> &lists);
    void applySyncedPinnedListId(const std::optional<QString> &id, bool carried);
    void replaceCategoriesForAccountSwitch(const QList<TodoCategory> &lists);
    bool setPinnedListId(const std::optional<QString> &id);
    void ensurePinnedListStillValid(bool queueSync);

    // ---- list groups ------------------------------------------------------------------------------
    std::optional<QString> addTodoGroup(const QString &listId, const QString &name);
    bool renameTodoGroup(const QString &listId, const QString &groupId, const QString &name);
    bool deleteTodoGroup(const QString &listId, const QString &groupId);
    bool moveTodoGroup(const QString &listId, const QString &groupId, bool up);
    bool setTodoGroupCollapsed(const QString &listId, const QString &groupId, bool collapsed);
    bool setTodoGroupSortMode(const QString &listId, const QString &groupId, TodoGroupSortMode mode);

    // The last validation failure (an AppErrorCode name); none after a successful edit.
    const std::optional<QString> &lastErrorKey() const { return m_lastErrorKey; }
    QString lastErrorKeyText() const { return m_lastErrorKey.value_or(QString()); }

signals:
    // Any change at all, after the signals of what moved.
    void changed();
    void lastErrorKeyChanged();
    // The lists or their groups moved; the pinned list has a signal of its own.
    void categoriesChanged();
    void pinnedListIdChanged();
    // A local edit of the lists or the pinned list (not one that came from sync), for the root to
    // queue for sync.
    void categoriesEdited();

private:
    QList<TodoCategory> loadStoredCategories(PreferenceStore &store);
    void persistCategories(bool queueSync);
    void persistPinnedListId(bool queueSync);
    void setLastErrorKey(std::optional<QString> key);
    static bool categoriesEqual(const QList<TodoCategory> &a, const QList<TodoCategory> &b);
    QList<TodoCategory> normalizeIncomingCategories(const QList<TodoCategory> &lists) const;
    bool isPinnableId(const QString &id) const;
    // Creating one more list is refused (the failure's key set, notified).
    bool refusesNewList();
    // Saves and syncs a list made or edited by the user, and tells the screens.
    void commitListEdit();
    int indexOfCategory(const QString &id) const;
    void storeGroups(int listIndex, const QList<TodoListGroup> &groups);

    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<Clock> m_clock;
    std::function<bool()> m_isSignedInQuery;
    std::optional<QString> m_pinnedListId;
    QList<TodoCategory> m_categories;
    std::optional<QString> m_lastErrorKey;
};

// Look-ups on a list of lists.
namespace TodoCategoryListX {
// The first list whose id equals `id` exactly.
std::optional<TodoCategory> categoryById(const QList<TodoCategory> &lists, const QString &id);
// That list's name, else missingListName: a screen never shows a list's raw id.
QString displayNameForId(const QList<TodoCategory> &lists, const QString &id, const AppLocalizations &texts);
// What a todo's list shows as while no list has its id: the built-in list's name for
// "todo_cat_work", else the name of the smart list such todos are gathered in ("Other").
QString missingListName(const QString &id, const AppLocalizations &texts);
// The lists' ids in list order, each once.
QStringList ids(const QList<TodoCategory> &lists);
}  // namespace TodoCategoryListX

// SHA-256 of the passcode's UTF-8 bytes as 64 lowercase hexadecimal digits.
QString hashCategoryPassword(const QString &passcode);

struct ProposedTodoCategories {
    QList<TodoCategory> categories;  // the lists with a placeholder for each new name
    QStringList ids;                 // one per kept (non-blank) name
};
// For each non-blank trimmed name, the id of the first list named exactly so, else a placeholder
// list "pending_todo_cat:" + name with the icon, appended to a copy of the lists.
ProposedTodoCategories mergeProposedTodoCategories(const QList<TodoCategory> &lists, const QString &iconId,
                                                   const QStringList &names);
