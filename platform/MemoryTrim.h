#pragma once
// Giving freed memory back to the system. The C library keeps what a search
// freed in its pools for later use, spread over the pools of the threads that
// allocated it; over a long session of searches the process then holds far
// more than one result needs.

// Returns the free pages of every pool to the system; cheap when little is free.
void ReleaseFreedMemory();

// Makes every large block (128 KiB and more) a mapping of its own, given back
// the moment it is freed. By default the C library raises that limit each time
// a large block is freed, after which the lists and tables of a search of
// millions of files land in the pools and stay there, freed or not.
void KeepLargeBlocksApart();
