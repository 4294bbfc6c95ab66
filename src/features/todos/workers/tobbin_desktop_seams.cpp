/*
 * Keeps one process-wide folder picker and one process starter, each made on first request and
 * replaceable at run time.
 */
#include "features/todos/workers/tobbin_desktop_seams.h"

#include "platform/desktop_execution/tobbin_folder_picker.h"
#include "platform/desktop_execution/tobbin_process_starter.h"

namespace {
// A function-local static is built at the first call, so the slot does not depend on
// initialisation order between source files.
std::shared_ptr<TobbinFolderPicker> &pickerSlot() {
    static std::shared_ptr<TobbinFolderPicker> slot;
    return slot;
}
std::shared_ptr<TobbinProcessStarter> &starterSlot() {
    static std::shared_ptr<TobbinProcessStarter> slot;
    return slot;
}
}  // namespace

std::shared_ptr<TobbinFolderPicker> TobbinDesktopSeams::folderPicker() {
    if (!pickerSlot()) pickerSlot() = std::make_shared<QtTobbinFolderPicker>();
    return pickerSlot();
}

std::shared_ptr<TobbinProcessStarter> TobbinDesktopSeams::processStarter() {
    if (!starterSlot()) starterSlot() = std::make_shared<QtProcessStarter>();
    return starterSlot();
}

void TobbinDesktopSeams::replaceFolderPicker(std::shared_ptr<TobbinFolderPicker> picker) {
    // Callers that already hold the former picker keep it alive through their own shared_ptr; only
    // later requests see the new one.
    pickerSlot() = std::move(picker);
}

void TobbinDesktopSeams::replaceProcessStarter(std::shared_ptr<TobbinProcessStarter> starter) {
    starterSlot() = std::move(starter);
}
