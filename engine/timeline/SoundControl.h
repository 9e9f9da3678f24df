#pragma once

// What scripts do to sound: find library sounds, start them as voices they
// can follow, stop them, and set how loud and on which side each clip's
// sounds are heard. Scripts and sound are siblings that must not know each
// other, so they meet here: the mixer implements it, and the stage hands it
// to the script host.

#include "FrameEventSink.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine::timeline {

// Whose sounds a setting or a stop covers: one timeline's, or (none) every
// sound of the movie.
using SoundScope = std::optional<TimelineKey>;

// How a scope's sounds reach the speakers, all in percent: the volume, and
// how much of each side of the sound goes to each side of the output
// (ll: left to left, lr: right to left, rl: left to right, rr: right to
// right). A mono sound is the same on both of its sides.
struct SoundTransform {
    double volume = 100;
    double ll = 100;
    double lr = 0;
    double rl = 0;
    double rr = 100;

    bool operator==(const SoundTransform&) const = default;
};

// A sound the control can start: a library sound or one loaded from a file.
using SoundHandle = std::uint32_t;
// One start of a sound; 0 is no voice.
using SoundVoice = std::uint64_t;

struct SoundVoiceEnd {
    SoundVoice voice = 0;
    bool completed = false; // played its last loop out (not stopped or dropped)
    double seconds = 0;     // where in its sound it ended
};

class SoundControl {
public:
    virtual ~SoundControl() = default;

    // The sound exported under 'linkageName' by 'movie' (null: the movie the
    // player started with), if it has one.
    virtual std::optional<SoundHandle> exportedSound(const model::Movie* movie, std::string_view linkageName) = 0;
    // A sound from the bytes of an MP3 file; none when nothing in it decodes.
    virtual std::optional<SoundHandle> loadedSound(std::span<const std::uint8_t> mp3File) = 0;
    // How long a sound plays, once through.
    virtual std::optional<double> soundSeconds(SoundHandle sound) = 0;

    // Starts 'sound' for 'owner' at 'offsetSeconds' into it; every one of
    // its 'loops' runs from there. No voice when nothing would be heard.
    virtual SoundVoice startVoice(TimelineKey owner, SoundHandle sound, double offsetSeconds, int loops) = 0;
    // Stops the sounds of 'scope', or only those of 'sound' when given.
    virtual void stopSounds(SoundScope scope, std::optional<SoundHandle> sound) = 0;
    // How far into its sound a voice is, also once it ended and until its
    // end has been taken.
    virtual std::optional<double> voiceSeconds(SoundVoice voice) = 0;
    // The voices that ended since the last call, in the order they ended.
    virtual std::vector<SoundVoiceEnd> takeEndedVoices() = 0;

    virtual void setTransform(SoundScope scope, const SoundTransform& transform) = 0;
};

} // namespace engine::timeline
