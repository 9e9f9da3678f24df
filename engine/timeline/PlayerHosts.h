#pragma once

namespace engine::io {
class Diagnostics;
}

namespace engine::timeline {

class ScriptHost;
class FrameEventSink;

// What a player calls out to; each may be null. Owned by whoever builds the
// player (the stage), and outliving it.
struct PlayerHosts {
    ScriptHost* scripts = nullptr;    // null: frame and button actions do not run
    FrameEventSink* events = nullptr; // null: nobody follows frames (no sound)
    io::Diagnostics* diagnostics = nullptr;
};

} // namespace engine::timeline
