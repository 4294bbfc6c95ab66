#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

struct ImportedSettings;

// What the screens may ask of the window and the root besides the controllers: open a page, say
// something in the window's message bar, open the window's todo editor (also prefilled from a
// template or a library item), the manual sync, a worker's logs, and the settings pages' backup
// file and cold archive. The root implements it for the whole run and the window carries the
// requests out: it reacts to the request signals and reports the editor's end with editorClosed().
//
// Answers come through the returned task (QML: `services.editTodo(id).then(page.showSaved)`);
// once this object is gone a pending answer never comes, and an answer handed to a QML object's own
// function is dropped once that object is gone.
class ScreenServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root's screen services are reached through QuillmereAppState.screenServices.")

public:
    explicit ScreenServices(QObject *parent = nullptr);
    ~ScreenServices() override;

    // ---- the window's todo editor ----------------------------------------------------------------
    // Each answers the saved todo's id, or "" when the editor closed without saving. The editor is
    // one: a request while it is open answers the earlier request "".
    Q_INVOKABLE QCoro::QmlTask editTodo(const QString &todoId);
    Q_INVOKABLE QCoro::QmlTask newTodo(const QString &listId, const QString &groupId, bool tobbinTask,
                                       bool showListSelector);
    Q_INVOKABLE QCoro::QmlTask newTodoForDay(int year, int month, int day);
    // Adding from a saved template ({title, subtaskTitles}) or a library item ({title, tags,
    // subtaskTitles} of a profession {name, iconId}): true once a todo was saved, and the window's
    // message bar then says which lists it went to. The library's lists are made only on saving.
    Q_INVOKABLE QCoro::QmlTask addFromTemplate(const QVariantMap &userTemplate);
    Q_INVOKABLE QCoro::QmlTask addFromLibrary(const QVariantMap &profession, const QVariantMap &item);
    // The window, when the editor it opened for a request closes.
    Q_INVOKABLE void editorClosed(const QString &savedTodoId);

    // ---- pages and messages ----------------------------------------------------------------------
    // kind: AppPage.Kind; the properties are given to the page at push.
    Q_INVOKABLE void openPage(int kind, const QVariantMap &properties = {});
    Q_INVOKABLE void showMessage(const QString &text);
    Q_INVOKABLE void openWorkerLogs(const QString &workerId);
    // The list pages' Refresh: {granted, failure}; granted false when refused (cooldown, a manual
    // sync already running), a failure as its localised text.
    Q_INVOKABLE virtual QCoro::QmlTask syncNow();

    // ---- the settings pages: backup and cold archive (failures are raised to the caller) ---------
    // The written file's path, or none when the user cancelled the save dialog.
    virtual QCoro::Task<std::optional<QString>> exportData() = 0;
    // The number of todo records after the merge (deletion marks included), or none when the user
    // cancelled the open dialog or `check` answered false. `check` is asked once the file is read,
    // before anything changes, with the settings the backup carries (which the import applies).
    using ImportCheck = std::function<QCoro::Task<bool>(ImportedSettings settings)>;
    virtual QCoro::Task<std::optional<int>> importData(ImportCheck check) = 0;
    virtual QCoro::Task<> restoreArchived(Todo todo) = 0;
    virtual QCoro::Task<> deleteArchived(Todo todo) = 0;

signals:
    // The window's side: open the editor for this request.
    void editRequested(const QString &todoId);
    void newTodoRequested(const QString &listId, const QString &groupId, bool tobbinTask, bool showListSelector);
    void newTodoForDayRequested(int year, int month, int day);
    void templateEditorRequested(const QString &title, const QStringList &subtaskTitles);
    void libraryEditorRequested(const QString &title, const QStringList &subtaskTitles, const QStringList &tags,
                                const QString &iconId);
    void pageRequested(int kind, const QVariantMap &properties);
    void messageRequested(const QString &text);
    void workerLogsRequested(const QString &workerId);
    // The editor of the open request closed ("" when nothing was saved).
    void editorEnded(const QString &savedTodoId);

protected:
    // What the message bar says after a todo was added into its lists: "" says nothing. `fallback`
    // names the profession of a library item, "" for a template.
    virtual QString addedToMessage(const QString &todoId, const QString &fallback);

private:
    // Ends the request still open, then asks the window with `request`; the saved todo's id.
    template <typename Request>
    QCoro::Task<QString> editorSession(Request request);
    QCoro::Task<QVariant> added(QCoro::Task<QString> session, QString fallback);
    bool m_editorOpen = false;
};
