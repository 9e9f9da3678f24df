/*
 * Decodes the sound tags into the model's sound records. readSoundEncoding unpacks the byte shared
 * by DefineSound and stream heads, and readSoundInfo is reused by both StartSound readers and by
 * the button sound reader. Each reader takes its fields in order from the ByteReader and checks
 * the overrun flag after reading, so a short body gives nothing instead of a half-filled record.
 */
#include "SoundReader.h"

namespace engine::model {
namespace {

// Indexed by the two rate bits; the mask in readSoundEncoding keeps the index within 0..3.
constexpr int rates[4] = {5512, 11025, 22050, 44100};

} // namespace

SoundEncoding readSoundEncoding(std::uint8_t bits)
{
    SoundEncoding encoding;
    encoding.format = static_cast<SoundFormat>(bits >> 4);
    // Example: byte 0x2F gives format 2 (Mp3), rate index 3 (44100 Hz), 16-bit and stereo.
    encoding.rate = rates[(bits >> 2) & 3];
    encoding.sixteenBit = bits & 0x02;
    encoding.stereo = bits & 0x01;
    return encoding;
}

std::shared_ptr<Sound> readDefineSound(io::ByteReader& in)
{
    auto sound = std::make_shared<Sound>(in.u16());
    sound->encoding = readSoundEncoding(in.u8());
    sound->sampleCount = in.u32();
    if (in.overrun())
        return nullptr;
    // Everything after the 7-byte head is sample data, copied into a shared buffer.
    const auto data = in.rest();
    sound->data = std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end());
    return sound;
}

std::optional<SoundInfo> readSoundInfo(io::ByteReader& in)
{
    const std::uint8_t flags = in.u8();
    SoundInfo info;
    info.syncStop = flags & 0x20;
    info.syncNoMultiple = flags & 0x10;
    if (flags & 0x01)
        info.inPoint = in.u32();
    if (flags & 0x02)
        info.outPoint = in.u32();
    if (flags & 0x04)
        info.loopCount = in.u16();
    if (flags & 0x08) {
        const int points = in.u8();
        // Each point takes 8 bytes: a count the body cannot hold is damage,
        // not something to allocate for.
        if (std::size_t(points) * 8 > in.remaining())
            return std::nullopt;
        info.envelope.reserve(std::size_t(points));
        for (int i = 0; i < points; ++i) {
            SoundEnvelopePoint point;
            point.pos44 = in.u32();
            point.left = in.u16();
            point.right = in.u16();
            info.envelope.push_back(point);
        }
    }
    // Any field read past the end makes the whole record unusable.
    if (in.overrun())
        return std::nullopt;
    return info;
}

std::optional<StartSound> readStartSound(io::ByteReader& in)
{
    StartSound start;
    start.soundId = in.u16();
    std::optional<SoundInfo> info = readSoundInfo(in);
    if (!info || in.overrun())
        return std::nullopt;
    start.info = std::move(*info);
    return start;
}

std::optional<StartSound> readStartSound2(io::ByteReader& in)
{
    StartSound start;
    start.className = in.string();
    std::optional<SoundInfo> info = readSoundInfo(in);
    if (!info || in.overrun())
        return std::nullopt;
    start.info = std::move(*info);
    return start;
}

std::optional<SoundStreamHead> readSoundStreamHead(io::ByteReader& in)
{
    in.u8(); // the recommended playback format: decoding follows the stream byte
    SoundStreamHead head;
    head.encoding = readSoundEncoding(in.u8());
    head.samplesPerFrame = in.u16();
    // Without two bytes left the latency seek stays 0 instead of failing the head.
    if (head.encoding.format == SoundFormat::Mp3 && in.remaining() >= 2)
        head.latencySeek = in.s16();
    if (in.overrun())
        return std::nullopt;
    return head;
}

std::shared_ptr<Button> withButtonSounds(const Button& button, io::ByteReader& in)
{
    // Works on a copy, so the button passed in is untouched, and slots the loop never reaches keep
    // the copy's sounds.
    auto result = std::make_shared<Button>(button);
    for (auto& slot : result->sounds) {
        const std::uint16_t soundId = in.u16();
        if (in.overrun())
            break;
        // Id 0 means no sound for this transition, and no SOUNDINFO follows it.
        if (soundId == 0) {
            slot.reset();
            continue;
        }
        std::optional<SoundInfo> info = readSoundInfo(in);
        // A damaged SOUNDINFO ends reading; slots already filled are kept.
        if (!info)
            break;
        slot = ButtonSound{soundId, std::move(*info)};
    }
    return result;
}

} // namespace engine::model
