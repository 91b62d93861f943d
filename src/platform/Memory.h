// What the C library holds of freed memory. Start-up decodes its images on
// worker threads, whose allocator arenas keep the freed pixels resident,
// where no later allocation of the game thread can reuse them.
#pragma once

// Hands every allocator arena's free pages back to the kernel (glibc); a
// no-op elsewhere. For a point such as the end of start-up, not for a frame.
void ReturnFreedMemory();

// Keeps freed memory in the allocator from here on (glibc); a no-op
// elsewhere. For the frame loop, once start-up is over.
// NOTE: glibc returns freed memory to the kernel eagerly; the software
// rasterizer frees and reallocates its per-frame buffers, which then costs
// page faults every frame. Start-up keeps glibc's own rules: they hand back
// the pixels decoded on worker threads, which would otherwise stay resident
// in those threads' arenas where the game thread cannot reuse them.
void KeepFreedMemory();
