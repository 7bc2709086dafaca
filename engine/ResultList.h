#pragma once
// Moving the found blocks from the file list into the result list at the end
// of a run, and the totals of a list.
#include "engine/SearchTypes.h"

#include <cstddef>
#include <cstdint>

uint64_t TotalSize(const TFileList& list);
std::size_t FilesInBlocks(const TFileList& list);

// Moves the blocks into the result list in block order (first files first),
// setting first-of-block flags, row-index block numbers and the block colours;
// frees the rest of the file list.
void BuildResultList(TFileList& list, TResultList& results);
