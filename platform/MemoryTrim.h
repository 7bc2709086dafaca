#pragma once
// Giving freed memory back to the system. The C library keeps what a search
// freed in its pools for later use, spread over the pools of the threads that
// allocated it; over a long session of searches the process then holds far
// more than one result needs.

// Returns the free pages of every pool to the system; cheap when little is free.
void ReleaseFreedMemory();
