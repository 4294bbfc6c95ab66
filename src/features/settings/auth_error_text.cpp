#include "features/settings/auth_error_text.h"

#include "data/sync/sync_error_mapper.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"

QString authErrorText(const std::exception_ptr &error) {
    return localizedAppError(LocalizationState::instance()->current(), error, sync_error_mapper::errorText(error));
}
