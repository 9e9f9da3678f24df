#pragma once

#include "Character.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::model {

// The coding of sound data, as stored in the format nibble.
enum class SoundFormat : std::uint8_t {
    NativePcm = 0,       // written little-endian in practice
    Adpcm = 1,
    Mp3 = 2,
    LittleEndianPcm = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    Speex = 11,
};

// Format, rate, sample size and channels: the byte DefineSound and the
// stream heads share.
struct SoundEncoding {
    SoundFormat format = SoundFormat::NativePcm;
    int rate = 44100;        // Hz; 5.5 kHz is stored as 5512
    bool sixteenBit = true;  // meaningful for PCM only
    bool stereo = false;

    int channels() const { return stereo ? 2 : 1; }
};

// DefineSound: an event sound, decoded when first played.
struct Sound : Character {
    explicit Sound(std::uint16_t characterId) : Character(characterId, CharacterKind::Sound) {}

    SoundEncoding encoding;
    std::uint32_t sampleCount = 0; // per channel, as declared
    // For MP3 the SeekSamples field is still in front of the frames.
    std::shared_ptr<const std::vector<std::uint8_t>> data;
};

struct SoundEnvelopePoint {
    std::uint32_t pos44 = 0; // in samples at 44.1 kHz, whatever the sound's rate
    std::uint16_t left = 32768;
    std::uint16_t right = 32768;
};

// SOUNDINFO: how one start of an event sound plays.
struct SoundInfo {
    bool syncStop = false;
    bool syncNoMultiple = false;
    std::optional<std::uint32_t> inPoint;
    std::optional<std::uint32_t> outPoint;
    std::uint16_t loopCount = 1;
    std::vector<SoundEnvelopePoint> envelope;
};

// StartSound (by id) and StartSound2 (by class name, resolved at play time).
struct StartSound {
    std::uint16_t soundId = 0;
    std::string className;
    SoundInfo info;
};

// SoundStreamHead and SoundStreamHead2 of a timeline.
struct SoundStreamHead {
    SoundEncoding encoding;
    std::uint16_t samplesPerFrame = 0; // per channel, on average
    std::int16_t latencySeek = 0;      // MP3 only
};

// One frame's share of the timeline's stream, as stored.
struct SoundStreamBlock {
    std::shared_ptr<const std::vector<std::uint8_t>> data;
};

// The sound a button plays on one of its transitions.
struct ButtonSound {
    std::uint16_t soundId = 0;
    SoundInfo info;
};

} // namespace engine::model
