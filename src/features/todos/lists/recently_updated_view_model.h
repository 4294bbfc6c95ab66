#pragma once

#include "application/state/settings_follower.h"
#include "features/todos/lists/todo_section_list_model.h"

#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class SettingsController;

// The Recently updated smart list: the todos created, changed and completed within the settings'
// window, as three sections ("created", "updated", "completed") that can be folded, and the app
// bar's window choices. The groups are taken afresh from the current time on every rebuild (any
// change of the todos or settings, or refresh()). Todos of private lists still locked stay out.
class RecentlyUpdatedViewModel : public TodoSectionListModel {
    Q_OBJECT
    QML_ELEMENT
    // The page title, which names the window.
    Q_PROPERTY(QString title READ title NOTIFY windowChanged)
    Q_PROPERTY(int windowMinutes READ windowMinutes NOTIFY windowChanged)
    // The window button's menu: [{minutes, title, ticked}] in order.
    Q_PROPERTY(QVariantList windowChoices READ windowChoices NOTIFY windowChanged)

public:
    // The window is kept in the base's `settings`.
    explicit RecentlyUpdatedViewModel(QObject *parent = nullptr);

    QString title() const;
    int windowMinutes() const;
    QVariantList windowChoices() const;
    // Stores the window (the settings keep the allowed one nearest to it).
    Q_INVOKABLE void chooseWindow(int minutes);
    // Takes the time afresh.
    Q_INVOKABLE void reload() { refresh(); }

signals:
    void windowChanged();

protected:
    QList<SectionTodos> sections() const override;
    QString sectionTitle(const QString &key) const override;

private:
    SettingsFollower m_settingsFollower;
};
