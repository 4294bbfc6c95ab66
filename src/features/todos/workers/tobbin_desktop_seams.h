#pragma once

#include <memory>

class TobbinFolderPicker;
class TobbinProcessStarter;

// What the worker screens reach of the desktop: the folder picker and the starter of console
// windows. The real ones unless a test has put fakes in place, so that no dialog or console opens
// in tests. Screens ask for them at each use; nothing here holds state of the screens.
class TobbinDesktopSeams {
public:
    static std::shared_ptr<TobbinFolderPicker> folderPicker();
    static std::shared_ptr<TobbinProcessStarter> processStarter();
    // Null puts the real one back.
    static void replaceFolderPicker(std::shared_ptr<TobbinFolderPicker> picker);
    static void replaceProcessStarter(std::shared_ptr<TobbinProcessStarter> starter);
};
