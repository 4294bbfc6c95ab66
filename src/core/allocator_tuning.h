#pragma once

// Keeps large freed blocks in the process heap instead of handing them back to the system at once.
// The app reads and writes documents of tens of megabytes (the todo list, the archive); with glibc's
// defaults each such buffer is a fresh mapping whose every page faults in again on the next save.
// Also bounds the number of heap arenas, so that what threads free is reused rather than held apiece,
// and, where the system gives huge pages only on request, asks for them over the main heap.
void tuneAllocatorForLargeDocuments();
