#pragma once

// Where the sound of a video file goes: the video side reads the file and
// hands over the sound's packets, the sound side decodes and mixes them and
// says how far it has played, which is the clock the file's pictures follow.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace engine::timeline {

using MediaSoundKey = std::uint32_t;

// How the packets are coded, as libavcodec names it.
struct MediaSoundFormat {
    int codecId = 0; // an AVCodecID
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::uint8_t> extraData; // the codec's set-up bytes (AAC's AudioSpecificConfig)
};

class MediaSoundSink {
public:
    virtual ~MediaSoundSink() = default;
    // A sound starts (or starts again after a seek) with nothing queued.
    virtual void mediaSoundStart(MediaSoundKey key, const MediaSoundFormat& format) = 0;
    // The next packet; 'skipSeconds' of its start are dropped (a seek that
    // lands inside it).
    virtual void mediaSoundPacket(MediaSoundKey key, std::span<const std::uint8_t> packet, double skipSeconds) = 0;
    virtual void mediaSoundPaused(MediaSoundKey key, bool paused) = 0;
    virtual void mediaSoundStop(MediaSoundKey key) = 0;
    // Seconds played since the last start, or none while nobody hears it
    // (no device, or the sound is unknown): the picture then keeps its own
    // time.
    virtual std::optional<double> mediaSoundPlayed(MediaSoundKey key) = 0;
    // Seconds decoded and not yet played.
    virtual double mediaSoundQueued(MediaSoundKey key) = 0;
};

} // namespace engine::timeline
