#pragma once

#include "domain/todo/todo_category.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ListsController;
class TodoController;

// The texts of the list delete confirmation, shared by the list editor and the home page's
// delete-list action: one dialog for an empty list, a second one when the list still has todos.
class ListDeleteConfirmationTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(int count MEMBER m_count NOTIFY changed)
    Q_PROPERTY(QString firstText READ firstText NOTIFY changed)
    Q_PROPERTY(bool needsSecond READ needsSecond NOTIFY changed)
    Q_PROPERTY(QString secondText READ secondText NOTIFY changed)

public:
    using QObject::QObject;
    static QString firstText(const QString &name, int count);
    static QString secondText(const QString &name, int count);
    QString firstText() const { return firstText(m_name, m_count); }
    QString secondText() const { return secondText(m_name, m_count); }
    bool needsSecond() const { return m_count >= 1; }

signals:
    void changed();

private:
    QString m_name;
    int m_count = 0;
};

// The list editor: name, note, icon, background colour and privacy of a new or an existing list,
// and deleting an existing one. Nothing is stored before save() or the confirmed delete.
//
// The private switch and Delete may need a passcode: the view model asks for the private-list
// passcode dialog (setPasscodeRequested, verifyPasscodeRequested), the one the home page unlocks
// lists with, and that dialog answers through setNewPasscode / continueAfterPasscode; a dialog
// that is cancelled simply never answers.
class TodoCategoryEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY inputsChanged)
    Q_PROPERTY(TodoController *todos READ todos WRITE setTodos NOTIFY inputsChanged)
    // Empty for a new list.
    Q_PROPERTY(QString categoryId READ categoryId WRITE setCategoryId NOTIFY inputsChanged)
    Q_PROPERTY(bool isNew READ isNew NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString initialName READ initialName NOTIFY stateChanged)
    Q_PROPERTY(QString initialNote READ initialNote NOTIFY stateChanged)
    Q_PROPERTY(QString iconId READ iconId NOTIFY stateChanged)
    Q_PROPERTY(QString backgroundColorId READ backgroundColorId NOTIFY stateChanged)
    Q_PROPERTY(bool isPrivate READ isPrivate NOTIFY stateChanged)
    Q_PROPERTY(bool showAllIcons READ showAllIcons NOTIFY stateChanged)
    Q_PROPERTY(bool showAllColors READ showAllColors NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // [{ id, iconName }]: the first 13 icons, and the other 27 shown after the expand tile.
    Q_PROPERTY(QVariantList primaryIcons READ primaryIcons CONSTANT)
    Q_PROPERTY(QVariantList moreIcons READ moreIcons CONSTANT)
    // [{ id, name, color, isNone }]: the colour chips in force.
    Q_PROPERTY(QVariantList colorOptions READ colorOptions NOTIFY stateChanged)

public:
    // What a proven passcode goes on to do.
    enum class PasscodePurpose { TurnPrivateOff, Delete };
    Q_ENUM(PasscodePurpose)

    static constexpr int kPrimaryIconCount = 13;
    static constexpr int kNameMaxLength = 20;
    static constexpr int kNoteMaxLength = 500;
    // none, blush, wheat, sky, sage, coral, lavender.
    static const QStringList &firstShownColors();

    explicit TodoCategoryEditorViewModel(QObject *parent = nullptr);

    ListsController *lists() const { return m_listStore; }
    void setLists(ListsController *lists);
    TodoController *todos() const { return m_todos; }
    void setTodos(TodoController *todos);
    QString categoryId() const { return m_categoryId; }
    void setCategoryId(const QString &id);

    bool isNew() const { return !m_list.has_value(); }
    QString title() const;
    QString initialName() const { return m_list ? m_list->name : QString(); }
    QString initialNote() const { return m_list ? m_list->note : QString(); }
    QString iconId() const { return m_iconId; }
    QString backgroundColorId() const { return m_colorId; }
    bool isPrivate() const { return m_pendingHash.has_value(); }
    bool showAllIcons() const { return m_allIcons; }
    bool showAllColors() const { return m_allColors; }
    QString errorText() const { return m_errorText; }
    QVariantList primaryIcons() const;
    QVariantList moreIcons() const;
    QVariantList colorOptions() const;

    // Starts over from the stored list (or a blank new one): what the dialog does each time it opens.
    Q_INVOKABLE void start(const QString &categoryId);
    Q_INVOKABLE void chooseIcon(const QString &id);
    Q_INVOKABLE void chooseColor(const QString &id);
    Q_INVOKABLE void toggleAllIcons();
    Q_INVOKABLE void toggleAllColors();

    // The checkbox: on asks for a new passcode; off asks for the stored one first (unless the list
    // is already unlocked) and then drops the pending hash.
    Q_INVOKABLE void requestPrivate(bool on);
    // The set-passcode dialog's entry: "" when taken (the switch is on), else the refusal text.
    Q_INVOKABLE QString setNewPasscode(const QString &entry);
    // The verify dialog proved the passcode (and unlocked the list for the run only when the user
    // asked it to): goes on with what it was asked for.
    Q_INVOKABLE void continueAfterPasscode(TodoCategoryEditorViewModel::PasscodePurpose purpose);

    // True when stored: the dialog closes. False: the error line says why.
    Q_INVOKABLE bool save(const QString &name, const QString &note);
    // Delete: the passcode when the list has one, then deleteConfirmationRequested(name, count).
    Q_INVOKABLE void requestDelete();
    // After the confirmation said yes: removes the list (deleted() follows).
    Q_INVOKABLE void confirmDelete();

signals:
    void inputsChanged();
    void stateChanged();
    void setPasscodeRequested();
    void verifyPasscodeRequested(const QString &listId, TodoCategoryEditorViewModel::PasscodePurpose purpose);
    void deleteConfirmationRequested(const QString &name, int count);
    void deleted();

private:
    void load();
    void turnPrivateOff();
    void askDeleteConfirmation();

    QPointer<ListsController> m_listStore;
    QPointer<TodoController> m_todos;
    QString m_categoryId;
    std::optional<TodoCategory> m_list;
    QString m_iconId;
    QString m_colorId;
    std::optional<QString> m_pendingHash;
    bool m_allIcons = false;
    bool m_allColors = false;
    QString m_errorText;
};
