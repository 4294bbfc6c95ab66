/*
 * Builds the sections, title and window menu of one list from a window in minutes, read from the
 * settings or taken as 120 while none are set. The title, the ticked choice and the grouping all
 * ask windowMinutes(), so they agree. A change of the window in the settings comes back through
 * the follower, which rebuilds the rows and then announces windowChanged().
 */
#include "features/todos/lists/recently_updated_view_model.h"

#include "application/state/recently_updated_groups.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_list_filter.h"
#include "domain/todo/recently_updated_list_title.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <chrono>

RecentlyUpdatedViewModel::RecentlyUpdatedViewModel(QObject *parent) : TodoSectionListModel(parent) {
    // The title and the choices hold localized text, so they go stale on a change of language
    // though the minutes stay the same.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &RecentlyUpdatedViewModel::windowChanged);
    connect(this, &TodoSectionListModel::settingsChanged, this, [this] {
        m_settingsFollower.follow(settings(), {&SettingsController::recentlyUpdatedWindowMinutesChanged}, this,
                                  [this] {
                                      refresh();
                                      emit windowChanged();
                                  });
        // Other settings may hold another window, so the rows and the title are renewed now,
        // without waiting for the value itself to change.
        refresh();
        emit windowChanged();
    });
}

int RecentlyUpdatedViewModel::windowMinutes() const {
    return settings() ? settings()->recentlyUpdatedWindowMinutes() : 120;
}

QString RecentlyUpdatedViewModel::title() const { return recentlyUpdatedListTitle(texts(), windowMinutes()); }

QVariantList RecentlyUpdatedViewModel::windowChoices() const {
    QVariantList out;
    for (const int minutes : SettingsController::recentlyUpdatedWindows())
        out.append(QVariantMap{{QStringLiteral("minutes"), minutes},
                               {QStringLiteral("title"), recentlyUpdatedListTitle(texts(), minutes)},
                               {QStringLiteral("ticked"), minutes == windowMinutes()}});
    return out;
}

void RecentlyUpdatedViewModel::chooseWindow(int minutes) {
    // Emits nothing itself: the rows and the title follow when the settings report the change.
    // Without settings the choice is dropped.
    if (settings()) settings()->setRecentlyUpdatedWindowMinutes(minutes);
}

QList<TodoSectionListModel::SectionTodos> RecentlyUpdatedViewModel::sections() const {
    const TodoViewFilter filter = filterFor(TodoListTarget::recentlyUpdated());
    // One call with one reading of the time, so the three groups are measured from the same
    // moment.
    RecentlyUpdatedGroups groups =
        RecentlyUpdatedGroups::group(todos()->todos(), todos()->now(), std::chrono::minutes(windowMinutes()));
    // Locked lists leave the groups, not the whole list before grouping: the groups hold a few of
    // the todos, and where a todo falls and its place among the rest depend on no other todo.
    if (filter.hiddenCategoryIds) {
        const auto hidden = [&filter](const Todo &todo) { return todoListFilterHidesLists(filter, todo); };
        groups.created.removeIf(hidden);
        groups.updated.removeIf(hidden);
        groups.completed.removeIf(hidden);
    }
    return {SectionTodos::holding(QStringLiteral("created"), groups.created),
            SectionTodos::holding(QStringLiteral("updated"), groups.updated),
            SectionTodos::holding(QStringLiteral("completed"), groups.completed)};
}

QString RecentlyUpdatedViewModel::sectionTitle(const QString &key) const {
    // The section keys double as the ends of text ids: "created" looks up "recentGroup_created". A
    // new key in sections() needs a text to match.
    return texts().text(QStringLiteral("recentGroup_") + key);
}
