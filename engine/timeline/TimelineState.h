#pragma once

#include "DisplayList.h"

namespace engine::timeline {

// The playhead of one timeline (the root or a sprite instance) and what it
// shows.
struct TimelineState {
    int frame = 0; // 0-based
    bool playing = true;
    DisplayList displayList;

    friend bool operator==(const TimelineState&, const TimelineState&) = default;
};

} // namespace engine::timeline
