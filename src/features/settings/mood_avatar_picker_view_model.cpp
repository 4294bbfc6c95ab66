/*
 * Splits the avatar list into a leading part and a part shown only while expanded, and passes
 * choices on to the settings controller. The selected id is not stored here: it is read from the
 * controller, whose change signal is forwarded as selectedIdChanged.
 */
#include "features/settings/mood_avatar_picker_view_model.h"

#include "application/state/settings_controller.h"
#include "core/profile_avatar.h"

MoodAvatarPickerViewModel::MoodAvatarPickerViewModel(QObject *parent) : QObject(parent) {}

void MoodAvatarPickerViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    disconnect(m_connection);
    m_settings = settings;
    if (settings) {
        m_connection = connect(settings, &SettingsController::profileAvatarIdChanged, this,
                               &MoodAvatarPickerViewModel::selectedIdChanged);
        // Only the first non-null controller sets the fold; a later one leaves it as the user had
        // it.
        if (!m_decided) {
            m_decided = true;
            refold();
        }
    }
    emit settingsChanged();
    emit selectedIdChanged();
}

bool MoodAvatarPickerViewModel::opensExpanded(const QString &id) {
    // An unknown id has index -1 and so stays folded; index 4 is still a leading avatar, index 5
    // opens the rest.
    return ProfileAvatarId::all().indexOf(id) >= kLeadingCount;
}

QString MoodAvatarPickerViewModel::selectedId() const { return m_settings ? m_settings->profileAvatarId() : QString(); }

QStringList MoodAvatarPickerViewModel::leadingIds() const { return ProfileAvatarId::all().mid(0, kLeadingCount); }

QStringList MoodAvatarPickerViewModel::moreIds() const {
    return m_expanded ? ProfileAvatarId::all().mid(kLeadingCount) : QStringList();
}

void MoodAvatarPickerViewModel::choose(const QString &id) {
    // No signal is emitted here: the mark moves when the controller reports the change.
    if (m_settings) m_settings->setProfileAvatarId(id);
}

void MoodAvatarPickerViewModel::toggleExpanded() {
    m_expanded = !m_expanded;
    emit expandedChanged();
}

void MoodAvatarPickerViewModel::refold() {
    const bool expanded = m_settings && opensExpanded(m_settings->profileAvatarId());
    if (expanded == m_expanded) return;
    m_expanded = expanded;
    emit expandedChanged();
}
