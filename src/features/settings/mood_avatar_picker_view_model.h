#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

class SettingsController;

// The mood avatar sheet: the first five avatars, the more-moods tile, and the other twenty while
// expanded. The sheet opens expanded when the stored avatar is one of the last twenty; later
// choices do not fold or unfold it. A choice is stored at once and marked; the sheet stays open.
class MoodAvatarPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/settings_controller.h")

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    // The chips before the tile, and after it (empty while collapsed).
    Q_PROPERTY(QStringList leadingIds READ leadingIds CONSTANT)
    Q_PROPERTY(QStringList moreIds READ moreIds NOTIFY expandedChanged)

public:
    static constexpr int kLeadingCount = 5;

    explicit MoodAvatarPickerViewModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    // The first controller given decides the expanded flag.
    void setSettings(SettingsController *settings);
    // True for an id among the last twenty; an unknown id folds.
    static bool opensExpanded(const QString &id);

    QString selectedId() const;
    bool expanded() const { return m_expanded; }
    QStringList leadingIds() const;
    QStringList moreIds() const;

    Q_INVOKABLE void choose(const QString &id);
    Q_INVOKABLE void toggleExpanded();
    // Folds or unfolds from the stored avatar, as a new picker would (each opening of the sheet).
    Q_INVOKABLE void refold();

signals:
    void settingsChanged();
    void selectedIdChanged();
    void expandedChanged();

private:
    QPointer<SettingsController> m_settings;
    QMetaObject::Connection m_connection;
    bool m_expanded = false;
    bool m_decided = false;
};
