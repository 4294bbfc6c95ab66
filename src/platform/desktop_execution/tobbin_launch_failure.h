#pragma once

#include <QtCore/QString>

// Whether a launch error is macOS refusing the app permission to automate another application, so
// that the settings page can offer to open the system settings beside the error.
bool isMacAutomationLaunchFailure(const QString &errorText);
