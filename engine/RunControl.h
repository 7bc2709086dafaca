#pragma once
// The one place where the engine asks whether to go on: the front end writes
// the search state (pause, continue, cancel) and may be shutting down; the walk
// and the comparison loops read both only through this object.
#include "engine/SearchTypes.h"

class TRunControl {
public:
    TRunControl(TSearchState& state, ISearchHost& host) : state_(state), host_(host) {}

    ISearchHost& Host() const { return host_; }

    bool CancelRequested() const { return state_.Get() == SearchState::CancelRequested; }
    bool ShuttingDown() const { return host_.ShuttingDown(); }
    // Cancelled or closing: the run winds down.
    bool Stopped() const { return CancelRequested() || ShuttingDown(); }
    // The result code of a run that stopped.
    ResultCode StopCode() const { return ShuttingDown() ? ResultCode::ShuttingDown : ResultCode::Cancelled; }

    // Sleeps in short steps while paused, pumping so that the front end can
    // answer the Continue button; returns at once when not paused or stopped.
    void WaitWhilePaused() const;

private:
    TSearchState& state_;
    ISearchHost& host_;
};
