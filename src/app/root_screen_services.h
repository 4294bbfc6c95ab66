#pragma once

#include "application/state/screen_services.h"
#include "domain/todo/todo.h"
#include "domain/todo/todo_category.h"
#include "platform/widgets/pinned_list_widget.h"

#include <QtCore/QPointer>

class AppLocalizations;
class QuillmereAppState;

// The root's screen services (QuillmereAppState::screenServices): the manual sync, the backup
// file and the cold archive go to the root while it lives; a todo added from a template or the
// library is announced in the lists it went to. Also the pinned list's widget content.
class RootScreenServices final : public ScreenServices {
    Q_OBJECT

public:
    explicit RootScreenServices(QuillmereAppState *root);
    ~RootScreenServices() override;

    QCoro::QmlTask syncNow() override;
    QCoro::Task<std::optional<QString>> exportData() override;
    QCoro::Task<std::optional<int>> importData(ImportCheck check) override;
    QCoro::Task<> restoreArchived(Todo todo) override;
    QCoro::Task<> deleteArchived(Todo todo) override;

    // "已加入「工作」「学习」" / "Added to 「Work」「Study」" for the saved todo; the fallback name
    // (unwrapped) when none of its lists exists.
    static QString addedToText(const AppLocalizations &texts, const Todo &todo, const QList<TodoCategory> &lists,
                               const QString &fallback);

    // ---- pinned widget ---------------------------------------------------------------------------
    // The todos whose lists are all not private.
    static QList<Todo> withoutPrivateTodos(const QList<Todo> &todos, const QList<TodoCategory> &lists);
    PinnedWidgetPublication pinnedWidgetContent(const AppLocalizations &texts) const;

protected:
    QString addedToMessage(const QString &todoId, const QString &fallback) override;

private:
    QPointer<QuillmereAppState> m_root;
};
