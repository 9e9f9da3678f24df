#pragma once

// The part of a frame's action bytecode that a timeline obeys by itself:
// the original frame-control actions aimed at the timeline that runs them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::timeline {

struct FrameAction {
    enum class Kind { Stop, Play, GotoFrame, GotoLabel, NextFrame, PreviousFrame, Unsupported };
    Kind kind = Kind::Unsupported;
    int frame = 0;         // GotoFrame, 0-based
    std::string label;     // GotoLabel
    std::uint8_t code = 0; // the action code as stored
};

struct ActionList {
    std::vector<FrameAction> actions;

    // Reads action records up to the end marker or the end of the bytes; a
    // record that runs past the end stops the list there. Frame control
    // inside a SetTarget block aims at another timeline and is left out.
    static ActionList decode(std::span<const std::uint8_t> code);
};

} // namespace engine::timeline
