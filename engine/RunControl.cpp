/*
 * Polls the pause state every 50 ms, pumping the host, until continued or stopped.
 */
#include "engine/RunControl.h"

#include <chrono>
#include <thread>

void TRunControl::WaitWhilePaused() const {
    while (state_.Get() == SearchState::Paused && !Stopped()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        host_.Pump();
    }
}
