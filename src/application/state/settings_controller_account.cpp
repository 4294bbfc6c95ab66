#include "application/state/settings_controller.h"

#include "data/local/preference_store.h"

// The account members' share of loading. Until sign-in lives in this controller, the region is the
// user's stored choice (else international), there is no WeChat availability to refresh, and with
// no backend to ask the sign-in state is settled at once.

QCoro::Task<AccountRegion> SettingsController::resolveAccountRegion(PreferenceStore &store) {
    const bool chosen = store.getBool(Keys::accountRegionChosen).value_or(false);
    const QString stored = store.getString(Keys::accountRegion).value_or(QString());
    if (chosen && !stored.isEmpty()) co_return accountRegionFromStorage(stored);
    co_return AccountRegion::international;
}

void SettingsController::refreshWeChatAvailability() {}

void SettingsController::finishAuthResolution() {
    m_authResolved = true;
    notify();
}
