/*
 * Defines the logging categories that the header declares, each under the name that filter rules
 * match.
 */
#include "core/log_categories.h"

Q_LOGGING_CATEGORY(lcSync, "quillmere.sync")
Q_LOGGING_CATEGORY(lcStorage, "quillmere.storage")
Q_LOGGING_CATEGORY(lcSupervisor, "quillmere.supervisor")
Q_LOGGING_CATEGORY(lcSignIn, "quillmere.signin")
Q_LOGGING_CATEGORY(lcPlatform, "quillmere.platform")
Q_LOGGING_CATEGORY(lcUi, "quillmere.ui")
