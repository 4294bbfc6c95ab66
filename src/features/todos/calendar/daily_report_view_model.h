#pragma once

#include "application/state/settings_follower.h"
#include "domain/todo/daily_report.h"
#include "domain/todo/todo_category.h"
#include "features/todos/calendar/daily_report_rows_model.h"

#include <QtCore/QDate>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AppLocalizations;
class ListsController;
class TodoController;

// The daily report of one day: the two sections, the counting line, the list filter with its
// summary, the section texts to copy and what the share preview gets. It changes no todo. Todos of
// private lists not unlocked in this run are left out, as in every view across lists.
class TodoDailyReportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/lists_controller.h")
    Q_MOC_INCLUDE("application/state/todo_controller.h")

    Q_PROPERTY(TodoController *todoController READ todoController WRITE setTodoController NOTIFY inputsChanged)
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY inputsChanged)
    // The report's day as an ISO date ("2026-03-07").
    Q_PROPERTY(QString day READ dayIso WRITE setDayIso NOTIFY inputsChanged)
    // Everything below follows the todos, the lists, the filter and the language together.
    Q_PROPERTY(QString dayHeading READ dayHeading NOTIFY reportChanged)
    // The counting line, followed by the empty report's text when nothing is left.
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY reportChanged)
    Q_PROPERTY(QString countingLine READ countingLine NOTIFY reportChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY reportChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY reportChanged)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY reportChanged)
    Q_PROPERTY(int createdCount READ createdCount NOTIFY reportChanged)
    Q_PROPERTY(QString completedText READ completedText NOTIFY reportChanged)
    Q_PROPERTY(QString createdText READ createdText NOTIFY reportChanged)
    Q_PROPERTY(bool canShare READ canShare NOTIFY reportChanged)
    Q_PROPERTY(bool canFilter READ canFilter NOTIFY reportChanged)
    // A list selection is set, or subtasks are off.
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY reportChanged)
    Q_PROPERTY(bool includeSubtasks READ includeSubtasks NOTIFY reportChanged)
    // The sections as rows for the scroller; a folded section keeps only its header and foot.
    Q_PROPERTY(DailyReportRowsModel *rows READ rows CONSTANT)

public:
    struct FilterOption {
        QString id;
        QString name;
        friend bool operator==(const FilterOption &, const FilterOption &) = default;
    };

    explicit TodoDailyReportViewModel(QObject *parent = nullptr);

    TodoController *todoController() const { return m_todos; }
    void setTodoController(TodoController *todos);
    ListsController *lists() const { return m_listStore; }
    void setLists(ListsController *lists);
    QString dayIso() const { return m_day.toString(Qt::ISODate); }
    void setDayIso(const QString &iso);

    QString dayHeading() const;
    QString summaryLine() const;
    QString countingLine() const;
    bool isEmpty() const { return m_groups.isEmpty(); }
    QString emptyText() const;
    int completedCount() const { return static_cast<int>(m_groups.completed.size()); }
    int createdCount() const { return static_cast<int>(m_groups.created.size()); }
    QString completedText() const { return formatDailyReport(m_groups.completed, m_includeSubtasks); }
    QString createdText() const { return formatDailyReport(m_groups.created, m_includeSubtasks); }
    bool canShare() const { return !isEmpty(); }
    bool canFilter() const { return !filterOptions().isEmpty(); }
    bool filterActive() const { return m_selection.has_value() || !m_includeSubtasks; }
    bool includeSubtasks() const { return m_includeSubtasks; }
    const DailyReportGroups &groups() const { return m_groups; }
    DailyReportRowsModel *rows() const { return m_rows; }

    // Folds or unfolds a section ("completed" or "created"); both start unfolded and stay as left
    // across days.
    Q_INVOKABLE void toggleFolded(const QString &section);

    // The report of another day (or the same one again) with every list and subtasks included.
    Q_INVOKABLE void openOn(const QString &dayIso);

    // Stands for every list id of the day that no list has (but the built-in list's).
    static inline const QString kOtherListsOption = QStringLiteral("orphan");

    // The lists the filter offers, from the day's todos without a filter: the user's named lists
    // in their order, the built-in list's id when no list has it, then "Other" for every other id
    // that no list has any more.
    QList<FilterOption> filterOptions() const;
    // [{id, name}] of filterOptions() for the dialog.
    Q_INVOKABLE QVariantList filterOptionList() const;
    // The dialog's starting ticks: the selection, or every option when none is set.
    Q_INVOKABLE QStringList workingSelection() const;
    // The drop-down text of a working selection.
    Q_INVOKABLE QString selectionSummary(const QStringList &selectedIds) const;
    // The dialog's answer: ticking every option clears the selection (all lists).
    Q_INVOKABLE void applyFilter(const QStringList &chosenIds, bool includeSubtasks);
    // The section's text for the clipboard ("completed" or "created"); false when it is empty.
    Q_INVOKABLE bool copySection(const QString &section) const;
    // What the share preview gets: completed todos, then created ones not among them.
    Q_INVOKABLE QStringList shareTodoIds() const;

    static QString summaryText(const QList<FilterOption> &options, const QSet<QString> &selected,
                               const AppLocalizations &texts);

signals:
    void inputsChanged();
    void reportChanged();

private:
    void refresh();
    void updateRows();
    QList<Todo> visibleTodosOfTheDay() const;
    // The list ids of the day's todos without the filter, in order of first appearance.
    QStringList collectedListIds() const;
    // The selection's list ids, "Other" spelled out.
    QSet<QString> selectedListIds() const;

    QPointer<TodoController> m_todos;
    QPointer<ListsController> m_listStore;
    SettingsFollower m_listsFollower;
    QList<QMetaObject::Connection> m_todosConnections;
    QDate m_day;
    std::optional<QSet<QString>> m_selection;
    bool m_includeSubtasks = true;
    QList<TodoCategory> m_lists;
    DailyReportGroups m_groups;
    // The day's groups without the list filter: what the filter offers.
    DailyReportGroups m_unfiltered;
    QSet<QString> m_folded;
    DailyReportRowsModel *m_rows = new DailyReportRowsModel(this);
};
