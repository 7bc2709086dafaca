#pragma once
// The comparison loops written plainly: every pair (pivot, later candidate) is
// visited and tested in the documented order. The engine's indexed loops must
// give exactly the same blocks, similarities, checksums and unreadable marks.
#include "engine/FileSearch.h"

struct ReferenceOutcome {
    int duplicates = 0;
    ResultCode code = ResultCode::Completed;
};

ReferenceOutcome ReferenceSearch(TFileList& list, const TSearchRun& run);
