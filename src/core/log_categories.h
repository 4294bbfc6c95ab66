#pragma once

#include <QtCore/QLoggingCategory>

// One category per area, so a single area can be switched on from the environment, e.g.
// QT_LOGGING_RULES="quillmere.sync.debug=true". A failure that loses data is a warning; background
// steps that only skip their work write a debug line.
Q_DECLARE_LOGGING_CATEGORY(lcSync)        // quillmere.sync
Q_DECLARE_LOGGING_CATEGORY(lcStorage)     // quillmere.storage
Q_DECLARE_LOGGING_CATEGORY(lcSupervisor)  // quillmere.supervisor
Q_DECLARE_LOGGING_CATEGORY(lcSignIn)      // quillmere.signin
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)    // quillmere.platform
Q_DECLARE_LOGGING_CATEGORY(lcUi)          // quillmere.ui
