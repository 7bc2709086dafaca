#include "engine/RunControl.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers ShuttingDown as told and runs a step on the given pump.
struct TScriptedHost : ISearchHost {
    bool closing = false;
    int pumps = 0;
    int actAt = -1;
    std::function<void()> act;
    void Pump() override {
        if (++pumps == actAt) act();
    }
    bool ShuttingDown() const override { return closing; }
};

} // namespace

TEST(RunControl, StopAndItsResultCode) {
    struct TCase {
        SearchState state;
        bool closing;
        bool stopped;
        ResultCode code; // only read when stopped
    };
    const TCase cases[] = {
        {SearchState::Running, false, false, ResultCode::Completed},
        {SearchState::Paused, false, false, ResultCode::Completed},
        {SearchState::CancelRequested, false, true, ResultCode::Cancelled},
        {SearchState::Running, true, true, ResultCode::ShuttingDown},
        // Closing wins over a cancel: the window is going away either way.
        {SearchState::CancelRequested, true, true, ResultCode::ShuttingDown},
    };
    for (const TCase& c : cases) {
        TSearchState state;
        state.Set(c.state);
        TScriptedHost host;
        host.closing = c.closing;
        const TRunControl control(state, host);
        EXPECT_EQ(control.Stopped(), c.stopped) << static_cast<int>(c.state) << " " << c.closing;
        if (c.stopped) {
            EXPECT_EQ(control.StopCode(), c.code) << static_cast<int>(c.state) << " " << c.closing;
        }
    }
}

// A run paused and then cancelled or closed must not stay asleep.
TEST(RunControl, StopEndsAPause) {
    for (const bool closeInstead : {false, true}) {
        TSearchState state;
        state.Set(SearchState::Paused);
        TScriptedHost host;
        host.actAt = 3;
        host.act = [&] {
            if (closeInstead) host.closing = true;
            else state.Set(SearchState::CancelRequested);
        };
        const TRunControl control(state, host);
        control.WaitWhilePaused();
        EXPECT_EQ(host.pumps, 3) << closeInstead;
        EXPECT_TRUE(control.Stopped()) << closeInstead;
    }
}
