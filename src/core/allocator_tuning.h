#pragma once

// Keeps large freed blocks in the process heap instead of handing them back to the system at once.
// The app reads and writes documents of tens of megabytes (the todo list, the archive); with glibc's
// defaults each such buffer is a fresh mapping whose every page faults in again on the next save.
// Also bounds the number of heap arenas, so that what threads free is reused rather than held apiece,
// and, where the system gives huge pages only on request, asks for them over the main heap.
void tuneAllocatorForLargeDocuments();

// Once the window's first frame is shown: a fault that clears a whole huge page takes some
// milliseconds at once, a pause in the middle of a frame, where the same memory a page at a time
// spreads its cost over the frames. The huge pages already in stay.
void stopHugePagesForMainHeap();
