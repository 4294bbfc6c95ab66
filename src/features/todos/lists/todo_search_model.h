#pragma once

#include "application/state/todo_controller.h"
#include "features/todos/lists/todo_section_list_model.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

struct TodoCategory;

namespace TodoSearch {
// The todos whose title, lower-cased, contains the trimmed query lower-cased, in the order given;
// all of them for a blank query. Only the title is searched, untrimmed.
QList<Todo> todosMatchingTitle(const QList<Todo> &todos, const QString &query);
// The form of a query that titleMatches compares against (trimmed, lower-cased; blank matches all).
QString titleNeedle(const QString &query);
bool titleMatches(const QString &title, const QString &needle);
// The ids of the lists with a passcode.
QSet<QString> privateListIds(const QList<TodoCategory> &lists);
// Whether the todo's primary list or any further list is one of `listIds` (ids compared as stored).
bool isInAnyOf(const Todo &todo, const QSet<QString> &listIds);
// Leaves out every todo whose primary list or any further list is one of `listIds`.
QList<Todo> withoutPrivateCategories(const QList<Todo> &todos, const QSet<QString> &listIds);
// What the list page of `target` (a list target's storage id, not Recently updated) shows: a user
// list's todos; the smart lists' and Other's without the private lists still locked in this run.
TodoViewFilter pageFilter(const QString &target, const QList<TodoCategory> &lists);
}  // namespace TodoSearch

// Search results of a list page, or of the global search: the open todos that match the query,
// then the completed ones (the first of them marked for the divider). The global search (an empty
// target) covers every list except the private ones, unlocked or not; an in-page search the
// todos its page shows (`target` is the page's list target storage id).
class TodoSearchModel : public TodoSectionListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool global READ global NOTIFY targetChanged)
    // What the page body shows: "hint" (the global search with a blank query), "empty" (a query
    // that matches nothing) or "results".
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY bodyStateChanged)
    // Some list is private (the global search's hint then says such todos are left out).
    Q_PROPERTY(bool hasPrivateLists READ hasPrivateLists NOTIFY bodyStateChanged)
    // While the global search shows its hint, its rows hold up to this many open todos, not
    // results and not shown: the view builds their cards ahead, and the first key's results show
    // in them instead of in cards built in that key's frame.
    Q_PROPERTY(int rowsAhead READ rowsAhead WRITE setRowsAhead NOTIFY rowsAheadChanged)

public:
    explicit TodoSearchModel(QObject *parent = nullptr);

    const QString &target() const { return m_target; }
    void setTarget(const QString &target);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    bool global() const { return m_target.isEmpty(); }
    QString bodyState() const;
    bool hasPrivateLists() const;
    int rowsAhead() const { return m_rowsAhead; }
    void setRowsAhead(int rows);

signals:
    void targetChanged();
    void queryChanged();
    void bodyStateChanged();
    void rowsAheadChanged();

protected:
    QList<SectionTodos> sections() const override;
    QString sectionTitle(const QString &) const override { return {}; }
    bool showsHeaders() const override { return false; }
    bool todosDistinct() const override { return true; }

private:
    // What the search goes through: the page's filter and the lists it leaves out.
    struct Scope {
        TodoViewFilter filter;
        QSet<QString> excluded;
    };
    Scope scope() const;
    // The results' todos in order: open, then completed.
    QList<const Todo *> matches(const Scope &scope) const;
    // Builds the title cache a slice at a time while the global search waits for its first key,
    // so that key finds it ready.
    void warmCache();

    // The rows the hint holds: open todos outside `scope`'s excluded lists, as many as asked for.
    QList<Todo> todosAhead(const Scope &scope) const;

    QString m_target;
    QString m_query;
    int m_rowsAhead = 0;
    // What the last search went through, kept while the list, the filter and the day stay as they
    // were: each title lower-cased once, and the matches of the last queries, each containing the
    // one before: a longer query narrows the last of them instead of going through every todo
    // again, and deleting back finds those of a shorter one ready. The lower-cased titles lie end to
    // end in one text: the first query scans it in one sweep instead of 50,000 separate strings.
    struct Narrowed {
        QString needle;
        QList<qsizetype> matched;  // indexes into `view`
    };
    struct Searched {
        ChunkedTodos source;  // holds the todos `view` points to
        TodoViewFilter filter;
        QSet<QString> excluded;
        qint64 day = 0;
        Instant at;
        qsizetype scanned = 0;  // the first todos of `source`, sorted into the keys below
        std::vector<TodoController::ViewKey> open, completed;
        QList<const Todo *> view;
        int halves = 0;      // of `view` built from the keys: its open todos, then its completed ones
        QString folded;                // the first titles of `view` lower-cased, until all are
        QList<qsizetype> foldedStarts{0};  // where each of them starts in `folded`, and where the last ends
        QList<Narrowed> narrowed;
        qsizetype foldedCount() const { return foldedStarts.size() - 1; }
        QStringView foldedTitle(qsizetype i) const {
            return QStringView(folded).sliced(foldedStarts.at(i), foldedStarts.at(i + 1) - foldedStarts.at(i));
        }
    };
    // The cache for the current todos and `scope`: the one kept when it still fits, else a new
    // one, not yet built.
    Searched &searchedFor(const Scope &scope) const;
    // Builds on `s` until `deadline` has passed (none: to the end); whether it is built.
    bool build(Searched &s, const QDeadlineTimer &deadline) const;

    mutable std::optional<Searched> m_searched;
    mutable QTimer m_warmer;
};
