#pragma once

#include "application/state/models/list_model_base.h"
#include "domain/todo/todo_library.h"
#include "domain/todo/todo_user_template.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class PreferenceStore;
class TodoLibraryRemoteStore;
class TodoUserTemplateController;

// The rows of one list of the library page: the profession rail, the selected profession's items
// or the saved templates. `rowKey` is the item's index or the template's id.
class TodoLibraryRowModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by TodoLibraryPageModel")

public:
    enum Role { Key = Qt::UserRole + 1, Title, Subtitle };
    struct Row {
        QString key;
        QString title;
        QString subtitle;  // the parts joined by " · "; empty for none
        friend bool operator==(const Row &, const Row &) = default;
    };

    using ListModelBase::ListModelBase;

    void setRows(const QList<Row> &rows);
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

// The rules of the page that makes todos from templates: the tab it opens on, the library of the
// language in force (loaded afresh on every opening and on every change of language; a result for
// a language no longer current is dropped), the profession rail with the remembered profession
// first, the item cards and the saved templates.
//
// The page creates no todo. An add is handed to the host's callback through the request signals;
// the host answers a library add with finishLibraryAdd(ticket, added), and a successful one makes
// its profession the one listed first next time.
class TodoLibraryPageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(TodoUserTemplateController *templates READ templates WRITE setTemplates NOTIFY templatesChanged)
    // 0: "My Templates" (more than 3 templates held when the page opened), 1: "Todo Library".
    Q_PROPERTY(int initialTab READ initialTab NOTIFY initialTabChanged)
    // "loading", "loaded" or "failed".
    Q_PROPERTY(QString libraryState READ libraryState NOTIFY libraryChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY libraryChanged)
    // The loaded language code, "en" or "zh"; empty before the first load.
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY libraryChanged)
    // Index into the shown professions, clamped to them.
    Q_PROPERTY(int selectedProfession READ selectedProfession WRITE setSelectedProfession NOTIFY libraryChanged)
    Q_PROPERTY(TodoLibraryRowModel *professions READ professions CONSTANT)
    Q_PROPERTY(TodoLibraryRowModel *items READ items CONSTANT)
    Q_PROPERTY(bool templatesLoaded READ templatesLoaded NOTIFY templateRowsChanged)
    Q_PROPERTY(TodoLibraryRowModel *templateRows READ templateRows CONSTANT)

public:
    explicit TodoLibraryPageModel(QObject *parent = nullptr);
    ~TodoLibraryPageModel() override;

    // The store every page remembers the last profession in, unless given its own; the root sets
    // it once at start-up. Without one nothing is remembered.
    static void setDefaultPreferences(std::shared_ptr<PreferenceStore> preferences);
    void setPreferences(std::shared_ptr<PreferenceStore> preferences);
    // The library's source; a store over the network and the shipped copies unless given one.
    void setRemoteStore(std::shared_ptr<TodoLibraryRemoteStore> store);

    TodoUserTemplateController *templates() const;
    void setTemplates(TodoUserTemplateController *templates);

    // Picks the initial tab, starts the template load when needed and the library load for the
    // language in force. QML does this when the page is complete.
    void start();

    int initialTab() const { return m_initialTab; }
    QString libraryState() const;
    QString errorText() const { return m_error.value_or(QString()); }
    QString languageCode() const { return m_languageCode; }
    int selectedProfession() const { return m_selected; }
    void setSelectedProfession(int index);
    TodoLibraryRowModel *professions() const { return m_professionRows.get(); }
    TodoLibraryRowModel *items() const { return m_itemRows.get(); }
    bool templatesLoaded() const;
    TodoLibraryRowModel *templateRows() const { return m_templateRows.get(); }

    // The Retry action.
    Q_INVOKABLE void retry();
    // The item at `index` of the selected profession's cards: asks the host with
    // libraryItemAddRequested.
    Q_INVOKABLE void addLibraryItem(int index);
    // The host's answer to a library add; true remembers the item's profession.
    Q_INVOKABLE void finishLibraryAdd(int ticket, bool added);
    // Asks the host with templateAddRequested.
    Q_INVOKABLE void addTemplate(const QString &id);
    // At once, without confirmation.
    Q_INVOKABLE void deleteTemplate(const QString &id);

    QCoro::Task<> load();

    // The records back from what the request signals carry, for a host in C++.
    static TodoLibraryProfession professionFromMap(const QVariantMap &map);
    static TodoLibraryItem itemFromMap(const QVariantMap &map);
    static TodoUserTemplate templateFromMap(const QVariantMap &map);

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void templatesChanged();
    void initialTabChanged();
    void libraryChanged();
    void templateRowsChanged();
    // profession: {id, name, iconId}; item: {title, note, tags, subtaskTitles}.
    void libraryItemAddRequested(int ticket, const QVariantMap &profession, const QVariantMap &item);
    // template: {id, title, subtaskTitles, createdAt (ISO text as held)}.
    void templateAddRequested(const QVariantMap &userTemplate);

private:
    void onLanguageChanged();
    void refreshLibraryRows();
    void refreshTemplateRows();
    QList<TodoLibraryProfession> shownProfessions() const;
    QList<TodoLibraryItem> shownItems() const;

    QPointer<TodoUserTemplateController> m_templates;
    QMetaObject::Connection m_templatesConnection;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<TodoLibraryRemoteStore> m_store;
    bool m_started = false;
    int m_initialTab = 1;
    QString m_languageCode;
    std::optional<TodoLibraryDocument> m_document;
    std::optional<QString> m_error;
    int m_selected = 0;
    int m_loadGeneration = 0;
    int m_lastTicket = 0;
    QHash<int, QString> m_pendingAdds;  // ticket -> profession id
    std::unique_ptr<TodoLibraryRowModel> m_professionRows;
    std::unique_ptr<TodoLibraryRowModel> m_itemRows;
    std::unique_ptr<TodoLibraryRowModel> m_templateRows;
};
