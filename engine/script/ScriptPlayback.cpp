/*
 * Drives the main timeline for headless runs. A private RootControl holds the playhead and play
 * state over the movie's root timeline, and ScriptPlayback steps it once per tick and runs that
 * frame's scripts through the VM host. The first tick only runs frame 0. Each later tick advances
 * the VM clock by one frame's duration, moves the playhead with wraparound while playing, then
 * runs the landed frame's init actions (on the first visit only) and its frame actions. A script
 * that moves the playhead has the landed frame run as well, up to a fixed number of jumps.
 */
#include "ScriptPlayback.h"

#include "model/Movie.h"

#include <algorithm>
#include <cctype>

namespace engine::script {

class ScriptPlayback::RootControl final : public timeline::TimelineControl {
public:
    explicit RootControl(const model::Timeline& timeline) : timeline_(timeline) {}
    int currentFrame() const override { return frame_; }
    // An empty timeline still reports one frame, so clamps and wraparound always have a valid last
    // frame.
    int frameCount() const override { return std::max<int>(1, int(timeline_.frames.size())); }
    bool isPlaying() const override { return playing_; }
    void play() override { playing_ = true; }
    void stop() override { playing_ = false; }
    bool gotoFrame(int frame) override
    {
        // Out-of-range targets clamp to the ends. Returns false when the clamped frame equals the
        // current one.
        frame = std::clamp(frame, 0, frameCount() - 1);
        if (frame == frame_)
            return false;
        frame_ = frame;
        return true;
    }
    bool gotoLabel(std::string_view label) override
    {
        // Labels match whatever their case.
        for (const auto& [name, frame] : timeline_.labelToFrame)
            if (name.size() == label.size() &&
                std::equal(name.begin(), name.end(), label.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                gotoFrame(frame);
                return true;
            }
        return false;
    }

private:
    const model::Timeline& timeline_;
    int frame_ = 0;
    // A movie starts out playing.
    bool playing_ = true;
};

VmLimits limitsOf(const model::Movie& movie)
{
    VmLimits limits;
    // Zero or negative settings in the movie keep the defaults of VmLimits.
    if (movie.scriptTimeoutSeconds > 0)
        limits.timeout = std::chrono::seconds(movie.scriptTimeoutSeconds);
    if (movie.maxRecursionDepth > 0)
        limits.maxRecursion = movie.maxRecursionDepth;
    return limits;
}

ScriptPlayback::ScriptPlayback(std::shared_ptr<const model::Movie> movie, VmHost& host, io::Diagnostics& diagnostics)
    : ScriptPlayback(movie, host, diagnostics, limitsOf(*movie))
{
}

ScriptPlayback::ScriptPlayback(std::shared_ptr<const model::Movie> movie, VmHost& host, io::Diagnostics& diagnostics,
                               VmLimits limits)
    : movie_(std::move(movie)), host_(host, diagnostics, limits),
      control_(std::make_unique<RootControl>(movie_->root))
{
}

ScriptPlayback::~ScriptPlayback() = default;

int ScriptPlayback::currentFrame() const { return control_->currentFrame(); }
bool ScriptPlayback::isPlaying() const { return control_->isPlaying(); }

void ScriptPlayback::tick()
{
    if (started_) {
        // The frame rate is floored at 0.01, so a zero rate can't divide by zero. At 24 fps the
        // clock moves about 41.67 ms per tick.
        host_.vm().advanceClock(1000.0 / std::max(movie_->frameRate, 0.01));
        if (control_->isPlaying() && control_->frameCount() > 1) {
            int next = control_->currentFrame() + 1;
            control_->gotoFrame(next >= control_->frameCount() ? 0 : next);
        } else {
            // A stopped or single-frame movie neither advances nor reruns its scripts on later
            // ticks.
            return;
        }
    }
    started_ = true;
    runFrameScripts();
}

void ScriptPlayback::runFrameScripts()
{
    // ActionScript 3 movies play their timelines without scripts.
    if (movie_->actionScript3)
        return;
    // A script that moves the playhead has the frame it lands on run next;
    // the guard stops two frames from sending each other back and forth.
    constexpr int kMaxJumpsPerTick = 16;
    for (int jumps = 0; jumps < kMaxJumpsPerTick; ++jumps) {
        int frame = control_->currentFrame();
        // A playhead beyond the stored frames has no scripts to run.
        if (frame >= int(movie_->root.frames.size()))
            return;
        const model::Frame& f = movie_->root.frames[std::size_t(frame)];
        bool moved = false;
        // The insert succeeds only on a frame's first visit, so its init actions run once, and
        // before its DoAction tags.
        if (initialised_.insert(frame).second)
            for (const auto& init : f.initActions)
                moved = host_.run({timeline::ScriptSource::Init, *init.code, movie_->version}, *control_) || moved;
        for (const auto& tag : f.tags)
            if (const auto* action = std::get_if<model::DoAction>(&tag))
                moved = host_.run({timeline::ScriptSource::Frame, *action->code, movie_->version}, *control_) || moved;
        if (!moved)
            return;
    }
}

} // namespace engine::script
