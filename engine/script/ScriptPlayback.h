#pragma once

// Plays a movie's main timeline headless with its scripts: frame by frame,
// init actions on a frame's first visit, then its frame actions, the VM's
// clock moving 1000/fps ms per tick. Sprites' own timelines and the display
// list are the stage's; this is what `florvane-tool run`, the benchmarks
// and the fuzz target drive.

#include "VmScriptHost.h"

#include <memory>
#include <set>

namespace engine::model {
struct Movie;
}

namespace engine::script {

class ScriptPlayback {
public:
    ScriptPlayback(std::shared_ptr<const model::Movie> movie, VmHost& host, io::Diagnostics& diagnostics);
    // Tests inject a short time limit.
    ScriptPlayback(std::shared_ptr<const model::Movie> movie, VmHost& host, io::Diagnostics& diagnostics,
                   VmLimits limits);
    ~ScriptPlayback();

    // One frame tick; the first shows frame 0.
    void tick();
    int currentFrame() const;
    bool isPlaying() const;
    Vm& vm() { return host_.vm(); }

private:
    class RootControl;
    void runFrameScripts();

    std::shared_ptr<const model::Movie> movie_;
    VmScriptHost host_;
    std::unique_ptr<RootControl> control_;
    std::set<int> initialised_;
    bool started_ = false;
};

VmLimits limitsOf(const model::Movie& movie);

} // namespace engine::script
