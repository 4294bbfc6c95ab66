#pragma once

#include "application/state/settings_follower.h"
#include "application/state/models/list_model_base.h"
#include "domain/todo/todo.h"
#include "domain/todo/todo_category.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class AppLocalizations;
class ListsController;
class TodoController;

// The cells of the shown month: 28, 35 or 42 consecutive days from the Monday on or before the 1st.
class CalendarCellModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TodoCalendarSheetViewModel")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        YearRole,
        MonthRole,
        DayRole,
        InMonthRole,
        IsTodayRole,
        IsSelectedRole,
        SelectableRole,
        DotCountRole
    };

    struct Cell {
        QDate date;
        bool inMonth = false;
        bool isToday = false;
        bool isSelected = false;
        bool selectable = false;
        int dotCount = 0;
        friend bool operator==(const Cell &, const Cell &) = default;
    };

    using ListModelBase::ListModelBase;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setCells(const QList<Cell> &cells);
    const QList<Cell> &cells() const { return m_cells; }

private:
    QList<Cell> m_cells;
};

// The todo rows of the chosen tab.
class CalendarTodoModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TodoCalendarSheetViewModel")

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, CompletedRole, DetailRole };

    struct Row {
        QString id;
        QString title;
        bool completed = false;
        QString detail;  // list name · status
        friend bool operator==(const Row &, const Row &) = default;
    };

    using ListModelBase::ListModelBase;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(const QList<Row> &rows);
    Q_INVOKABLE QStringList ids() const;

private:
    QList<Row> m_rows;
};

// The calendar sheet: the month shown, the selected day, its three tabs and every text of the
// sheet. It reads todos and never changes them; opening and creating todos go to the sheet's opener.
// Todos of private lists not unlocked in this run are left out, as in every view across lists.
class TodoCalendarSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/lists_controller.h")
    Q_MOC_INCLUDE("application/state/todo_controller.h")

    Q_PROPERTY(TodoController *todoController READ todoController WRITE setTodoController NOTIFY inputsChanged)
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY inputsChanged)
    // The day the sheet opened on, the selection and the month shown, as ISO dates ("2026-03-07").
    Q_PROPERTY(QString today READ todayIso NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedDay READ selectedDayIso NOTIFY selectionChanged)
    Q_PROPERTY(QString visibleMonth READ visibleMonthIso NOTIFY selectionChanged)
    Q_PROPERTY(bool canGoPrev READ canGoPrev NOTIFY selectionChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY selectionChanged)
    // False while today is selected and its month shown.
    Q_PROPERTY(bool canGoToday READ canGoToday NOTIFY selectionChanged)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY textsChanged)
    Q_PROPERTY(QString dayHeading READ dayHeading NOTIFY textsChanged)
    Q_PROPERTY(QStringList weekdayLabels READ weekdayLabels NOTIFY textsChanged)
    Q_PROPERTY(QStringList tabTitles READ tabTitles NOTIFY textsChanged)
    // 0 Scheduled, 1 Created, 2 Completed; kept across days and months.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    // The text of the chosen tab without todos.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)
    Q_PROPERTY(CalendarCellModel *cells READ cells CONSTANT)
    Q_PROPERTY(CalendarTodoModel *rows READ rows CONSTANT)

public:
    explicit TodoCalendarSheetViewModel(QObject *parent = nullptr);

    TodoController *todoController() const { return m_todos; }
    void setTodoController(TodoController *todos);
    ListsController *lists() const { return m_listStore; }
    void setLists(ListsController *lists);

    QDate today() const { return m_today; }
    QDate selectedDay() const { return m_selected; }
    QDate visibleMonth() const { return m_visibleMonth; }
    QDate firstDate() const { return m_today.isValid() ? firstDateFor(m_today) : QDate(); }
    QDate lastDate() const { return m_today.isValid() ? lastDateFor(m_today) : QDate(); }
    QString todayIso() const { return m_today.toString(Qt::ISODate); }
    QString selectedDayIso() const { return m_selected.toString(Qt::ISODate); }
    QString visibleMonthIso() const { return m_visibleMonth.toString(Qt::ISODate); }
    bool canGoPrev() const;
    bool canGoNext() const;
    bool canGoToday() const;
    QString monthTitle() const;
    QString dayHeading() const;
    QStringList weekdayLabels() const;
    QStringList tabTitles() const;
    int tab() const { return m_tab; }
    void setTab(int tab);
    QString emptyText() const;
    CalendarCellModel *cells() { return &m_cells; }
    CalendarTodoModel *rows() { return &m_rows; }

    // Starts the sheet on `today` (the day it opened; it does not advance while the sheet is open).
    void startOn(const QDate &today);
    Q_INVOKABLE void shiftMonth(int months);
    Q_INVOKABLE void goToday();
    // A day before the first or after the last date is taken as that date; its month is shown.
    Q_INVOKABLE void selectDay(int year, int month, int day);
    // The selected day's date parts for the editor's "new todo for this day".
    Q_INVOKABLE int selectedYear() const { return m_selected.year(); }
    Q_INVOKABLE int selectedMonth() const { return m_selected.month(); }
    Q_INVOKABLE int selectedDayOfMonth() const { return m_selected.day(); }

    // ---- the pure rules of the sheet ----
    // The 1st of today's month five years back, and 31 December five years ahead.
    static QDate firstDateFor(const QDate &today);
    static QDate lastDateFor(const QDate &today);
    static QList<QDate> monthCells(const QDate &month);
    // Scheduled todos by their planned date's own calendar day, in the order given.
    static QHash<QDate, QList<Todo>> todosByDay(const QList<Todo> &scheduled);
    static QString cellKey(const QDate &date);  // "2026-3-7"
    static QString monthTitleText(const QDate &month, const AppLocalizations &texts);
    static QString calendarDateText(const QDate &date, const QDate &today, const AppLocalizations &texts);
    static QString dayHeadingText(const QDate &date, const QDate &today, const AppLocalizations &texts);
    static QString weekdayName(int weekday, const AppLocalizations &texts);  // 1 Monday .. 7 Sunday
    static QString weekdayShortLabel(int weekday, const AppLocalizations &texts);
    static QString todoStatusLabel(TodoStatus status, const AppLocalizations &texts);

signals:
    void inputsChanged();
    void selectionChanged();
    void textsChanged();
    void tabChanged();

private:
    void refresh();
    void refreshCells();
    void refreshRows();
    QList<Todo> visibleTodos(const QList<Todo> &todos) const;
    QList<Todo> tabTodos() const;
    void moveTo(const QDate &selected, const QDate &month);

    QPointer<TodoController> m_todos;
    QPointer<ListsController> m_listStore;
    SettingsFollower m_listsFollower;
    QList<QMetaObject::Connection> m_todosConnections;
    QDate m_today;
    QDate m_selected;
    QDate m_visibleMonth;
    int m_tab = 0;
    QHash<QDate, QList<Todo>> m_byDay;
    QList<TodoCategory> m_lists;
    CalendarCellModel m_cells;
    CalendarTodoModel m_rows;
};
