#pragma once
// The comparison loops written plainly: every pair (pivot, later candidate) is
// visited and tested in the documented order. The engine's indexed loops must
// give exactly the same blocks, similarities, checksums and unreadable marks.
#include "engine/FileSearch.h"

struct TReferenceOutcome {
    int duplicates = 0;
    ResultCode code = ResultCode::Completed;
};

TReferenceOutcome ReferenceSearch(TFileList& list, const TSearchRun& run);
