#pragma once

// The dispatch loop's seam lives with the loop, in the application layer.
#include "application/supervisor/supervisor_dispatch_loop.h"

// Account workspaces as the root drives them: which owner's local data set is loaded, and the
// switch when the signed-in user changes. Without one the root keeps the stored owner binding and
// never switches.
class AccountWorkspaceSwitcher {
public:
    virtual ~AccountWorkspaceSwitcher() = default;
    // Called when the signed-in user or the account's resolution changes and once after the
    // backend set-up; compares the signed-in user with the loaded workspace's owner and switches
    // when they differ.
    virtual void reconcile() = 0;
};
