/*
 * Turns a caught exception into display text in the current language, resolving the error's own
 * message first as the fallback for localizedAppError.
 */
#include "features/settings/auth_error_text.h"

#include "data/sync/sync_error_mapper.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"

QString authErrorText(const std::exception_ptr &error) {
    const AppLocalizations &texts = LocalizationState::instance()->current();
    return localizedAppError(texts, error, localizedRaisedMessage(texts, sync_error_mapper::errorText(error)));
}
