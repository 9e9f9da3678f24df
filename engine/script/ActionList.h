#pragma once

// The part of a frame's action bytecode that a timeline obeys by itself:
// the frame-control actions aimed at the timeline that runs them, in the
// order the script reaches them. Branches are followed by working out their
// conditions over a small value stack, the way preloaders and simple frame
// scripts need: the movie is always completely loaded, variables live only
// for the one script, and anything that would need a real object model ends
// the script there.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::script {

struct FrameAction {
    enum class Kind { Stop, Play, GotoFrame, GotoLabel, NextFrame, PreviousFrame, StopSounds, Unsupported };
    Kind kind = Kind::Unsupported;
    int frame = 0;         // GotoFrame, 0-based
    std::string label;     // GotoLabel
    std::uint8_t code = 0; // the action code as stored
};

// What a script may ask of the timeline running it.
struct ActionContext {
    int totalFrames = 1;  // every frame counts as loaded
    int currentFrame = 0; // 0-based
    int swfVersion = 6;
};

struct ActionList {
    std::vector<FrameAction> actions;

    // Runs the script up to its end marker, the end of the bytes, a record
    // that runs past the end, a branch out of the script, or an action it
    // cannot follow (listed as Unsupported, last). Frame control inside a
    // SetTarget block aims at another timeline and is left out.
    static ActionList decode(std::span<const std::uint8_t> code, const ActionContext& context = {});
};

} // namespace engine::script
