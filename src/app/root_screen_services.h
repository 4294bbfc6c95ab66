#pragma once

#include "application/state/lists_controller.h"
#include "domain/todo/todo.h"
#include "platform/widgets/pinned_list_widget.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <optional>

class AppLocalizations;
class QuillmereAppState;
struct TodoLibraryItem;
struct TodoLibraryProfession;

// What the root offers the screens beyond the controllers: adding from the library and from
// templates with lists made only when the editor saves, the pinned list's widget content and the
// sign-in prompt after the tutorial. Backup and the cold archive's restore and delete are the
// root's own (QuillmereAppState::settingsActions).
class RootScreenServices : public QObject {
    Q_OBJECT

public:
    explicit RootScreenServices(QuillmereAppState &root);
    ~RootScreenServices() override;

    // ---- adding from the library and templates ---------------------------------------------------
    // The lists to offer and the chosen ids for a library item: its tags, else the profession's
    // name; a tag that names no list becomes a pending list that exists only in the offer.
    static ProposedTodoCategories proposeListsForLibraryItem(const QList<TodoCategory> &lists,
                                                             const TodoLibraryProfession &profession,
                                                             const TodoLibraryItem &item);
    // The editor's pending-list resolver: every pending id among `ids` becomes a real list (found
    // by name, else created). Throws AppError (categoryNameInvalid, syncQuotaListExceeded) when a
    // list cannot be made, so the editor never saves a todo into a list that does not exist.
    QStringList ensureSelectedCategoryIds(const QStringList &ids, const QList<TodoCategory> &offered);
    QString ensureCategoryByName(const QString &name, const QString &iconId);
    // "已加入「工作」「学习」" / "Added to 「Work」「Study」" for the saved todo; the fallback name
    // (unwrapped) when none of its lists exists.
    static QString addedToText(const AppLocalizations &texts, const Todo &todo, const QList<TodoCategory> &lists,
                               const QString &fallback);

    // ---- pinned widget and sign-in prompt --------------------------------------------------------
    // The todos whose lists are all not private.
    static QList<Todo> withoutPrivateTodos(const QList<Todo> &todos, const QList<TodoCategory> &lists);
    PinnedWidgetPublication pinnedWidgetContent(const AppLocalizations &texts) const;
    // After the tutorial: sync is set up and nobody is signed in.
    bool shouldPromptSignInAfterOnboarding() const;

private:
    QuillmereAppState &m_root;
};
