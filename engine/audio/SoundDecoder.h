#pragma once

// Turns sound data of any format the movie may hold into interleaved stereo
// float samples at one output rate. One decoder follows one continuous
// sound: an event sound's data, or a timeline's stream block after block
// (MP3 frames may run across blocks, so the decoder keeps what it was given
// but could not finish yet).

#include "io/Diagnostics.h"
#include "model/Sound.h"
#include "timeline/MediaSoundSink.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine::audio {

class SoundDecoder {
public:
    SoundDecoder(const model::SoundEncoding& encoding, int outputRate, io::Diagnostics& diagnostics);
    // The sound of a video file: each piece given to decode() is one whole
    // packet of the file's codec.
    SoundDecoder(const timeline::MediaSoundFormat& format, int outputRate, io::Diagnostics& diagnostics);
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // False when this build cannot decode the format (a diagnostic was given).
    bool usable() const;
    // The rate the data itself runs at, as last seen (MP3 frames carry their own).
    int inputRate() const;

    // Decodes the next piece and appends it to 'out' (left, right, left, ...).
    // Damaged data is passed over; nothing of it reaches 'out'.
    void decode(std::span<const std::uint8_t> data, std::vector<float>& out);
    // Appends what the decoder and the resampler still hold.
    void flush(std::vector<float>& out);

private:
    struct Codec;
    std::unique_ptr<Codec> m_codec;
};

} // namespace engine::audio
