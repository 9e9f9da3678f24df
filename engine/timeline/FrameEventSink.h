#pragma once

// What the timeline tells sound (and anything else that follows playback)
// about frames being shown. Called only while playing: never while a goto
// rebuilds a display list or a checkpoint replays frames.

#include <cstdint>
#include <optional>

namespace engine::model {
struct Movie;
struct Timeline;
struct ButtonSound;
}

namespace engine::timeline {

class SoundControl;

// Identifies one timeline for the life of its instance: 0 is the root,
// sprite instances carry a serial that is never reused.
using TimelineKey = std::uint32_t;
constexpr TimelineKey RootTimelineKey = 0;

class FrameEventSink {
public:
    virtual ~FrameEventSink() = default;
    // 'frame' of 'timeline' is now shown because it played into it (a tick);
    // the sink reads the frame's sound tags itself, and finds the sounds
    // they start in the dictionary of 'movie' (a loaded movie's own).
    virtual void frameEntered(TimelineKey owner, const model::Movie& movie, const model::Timeline& timeline,
                              int frame) = 0;
    // The playhead jumped (a goto, the seek bar) and now shows 'frame'.
    virtual void timelineJumped(TimelineKey owner, const model::Timeline& timeline, int frame) = 0;
    // The timeline stopped, or its instance left the display list.
    virtual void timelineStopped(TimelineKey owner) = 0;
    virtual void timelineRemoved(TimelineKey owner) = 0;
    // The whole player stopped (the movie control's Stop) or resumed.
    virtual void playerPaused() = 0;
    virtual void playerResumed() = 0;
    // stopAllSounds from a script, or the movie being unloaded.
    virtual void stopAllSounds() = 0;
    // A button of 'movie' went through a transition that has a sound.
    virtual void buttonSound(const model::Movie&, const model::ButtonSound&) {}
    // The player let go of 'movie' (see TimelineDriver::releaseUnused): the
    // sink forgets its sounds. It is still alive during the call.
    virtual void movieReleased(const model::Movie&) {}
    // How many frames the picture is ahead of the stream sound that paces
    // it (negative: behind); none while no stream sound is being heard.
    virtual std::optional<double> streamLead(double /*framesPerSecond*/) { return std::nullopt; }
    // What scripts may do to sound, when this sink plays any.
    virtual SoundControl* soundControl() { return nullptr; }
};

} // namespace engine::timeline
