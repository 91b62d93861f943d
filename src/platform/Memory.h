// What the C library holds of freed memory. Start-up decodes its images on
// worker threads, whose allocator arenas keep the freed pixels resident,
// where no later allocation of the game thread can reuse them.
#pragma once

// Hands every allocator arena's free pages back to the kernel (glibc); a
// no-op elsewhere. For a point such as the end of start-up, not for a frame.
void ReturnFreedMemory();
