#pragma once

#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/tobbin_workers_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class SettingsController;

// The setup guide and the intro tips of the worker settings page, for one page visit.
//
// The guide asks once per visit, and not again once the answered flag is stored, whether to walk
// the user through connecting a worker; while guiding, its banner names the next step and follows
// the controller. It counts a worker as connected when it is available (enabled, online presence
// and a recent heartbeat), not merely when its presence says online.
class TobbinSetupGuideViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(TobbinWorkersController *workers READ workers WRITE setWorkers NOTIFY workersChanged)
    Q_PROPERTY(bool guiding READ guiding NOTIFY guideChanged)
    Q_PROPERTY(QString step READ step NOTIFY guideChanged)  // "connected", "addWorker", "start"
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY guideChanged)
    Q_PROPERTY(QString stepText READ stepText NOTIFY guideChanged)
    Q_PROPERTY(bool introTipsShown READ introTipsShown NOTIFY introChanged)
    Q_PROPERTY(bool dontShowIntroAgain READ dontShowIntroAgain WRITE setDontShowIntroAgain NOTIFY introChanged)
    Q_PROPERTY(QString introWhoTitle READ introWhoTitle NOTIFY introChanged)

public:
    using QObject::QObject;

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    TobbinWorkersController *workers() const { return m_workers; }
    void setWorkers(TobbinWorkersController *workers);

    bool guiding() const { return m_guiding; }
    QString step() const;
    QString stepTitle() const;
    QString stepText() const;
    bool introTipsShown() const;
    bool dontShowIntroAgain() const { return m_dontShowIntroAgain; }
    void setDontShowIntroAgain(bool value);
    QString introWhoTitle() const;

    // Run once the page is shown: true when the setup question is to be asked now (it then counts
    // as asked for this visit).
    Q_INVOKABLE bool takeQuestion();
    // The question closed: "yes" starts guiding; any answer (a tap outside too) stores the flag.
    Q_INVOKABLE void answer(bool yes);
    Q_INVOKABLE void exitGuide();
    // "Got it": hides the card for this visit, and for good when the checkbox is ticked.
    Q_INVOKABLE void dismissIntroTips();

signals:
    void workersChanged();
    void settingsChanged();
    void guideChanged();
    void introChanged();

private:
    QPointer<SettingsController> m_settings;
    QPointer<TobbinWorkersController> m_workers;
    SettingsFollower m_workersFollower;
    SettingsFollower m_settingsFollower;
    bool m_asked = false;
    bool m_guiding = false;
    bool m_introDismissed = false;
    bool m_dontShowIntroAgain = false;
};
