#include "SoundMixer.h"

#include "io/ByteReader.h"

#include <algorithm>
#include <variant>

namespace engine::audio {

namespace {

// Event sounds are decoded whole; a sound that claims more than this is
// cut there rather than allowed to fill memory.
constexpr int maxEventSeconds = 300;
// More voices than anyone can tell apart; a movie that starts more in a
// loop loses its oldest ones.
constexpr std::size_t maxEventVoices = 64;

const model::SoundStreamBlock* blockOf(const model::Timeline& timeline, int frame)
{
    if (frame < 0 || frame >= int(timeline.frames.size()))
        return nullptr;
    for (const model::FrameTag& tag : timeline.frames[std::size_t(frame)].tags) {
        if (const auto* block = std::get_if<model::SoundStreamBlock>(&tag); block && block->data)
            return block;
    }
    return nullptr;
}

} // namespace

SoundMixer::SoundMixer(std::shared_ptr<const model::Movie> movie, int outputRate, io::Diagnostics& diagnostics)
    : m_movie(std::move(movie)), m_outputRate(outputRate), m_diagnostics(diagnostics)
{
}

SoundMixer::~SoundMixer() = default;

std::shared_ptr<const DecodedSound> SoundMixer::decoded(const model::Sound& sound)
{
    if (auto it = m_decoded.find(sound.id); it != m_decoded.end())
        return it->second;
    auto result = std::make_shared<DecodedSound>();
    std::span<const std::uint8_t> data;
    if (sound.data)
        data = *sound.data;
    int seek = 0;
    if (sound.encoding.format == model::SoundFormat::Mp3) {
        io::ByteReader in(data);
        seek = std::max<int>(0, in.s16());
        data = in.rest();
    }
    SoundDecoder decoder(sound.encoding, m_outputRate, m_diagnostics);
    const std::size_t limit = std::size_t(m_outputRate) * maxEventSeconds * 2;
    // Pieces keep the cut near the limit without decoding all of a huge sound.
    constexpr std::size_t piece = 64 * 1024;
    for (std::size_t offset = 0; offset < data.size() && result->samples.size() < limit; offset += piece) {
        // ADPCM is one bit stream from start to end: it cannot be cut.
        const bool whole = sound.encoding.format == model::SoundFormat::Adpcm
            || sound.encoding.format == model::SoundFormat::Speex;
        const std::size_t length = whole ? data.size() : std::min(piece, data.size() - offset);
        decoder.decode(data.subspan(offset, length), result->samples);
        if (whole)
            break;
    }
    decoder.flush(result->samples);
    if (result->samples.size() > limit)
        result->samples.resize(limit);
    result->sourceRate = decoder.inputRate();
    const std::size_t skip = std::min(result->frames(),
                                      std::size_t(double(seek) * m_outputRate / std::max(1, result->sourceRate)));
    result->samples.erase(result->samples.begin(), result->samples.begin() + std::ptrdiff_t(skip * 2));
    m_decoded.emplace(sound.id, result);
    return result;
}

void SoundMixer::startSound(std::uint16_t soundId, const model::SoundInfo& info)
{
    const auto* sound = m_movie->character<model::Sound>(soundId);
    if (!sound)
        return;
    const auto isThis = [soundId](const EventSound& e) { return e.soundId() == soundId; };
    if (info.syncStop) {
        std::erase_if(m_events, isThis);
        return;
    }
    if (info.syncNoMultiple && std::any_of(m_events.begin(), m_events.end(), isThis))
        return;
    EventSound event(soundId, decoded(*sound), info, m_outputRate);
    if (event.finished())
        return;
    if (m_events.size() >= maxEventVoices)
        m_events.erase(m_events.begin());
    m_events.push_back(std::move(event));
}

void SoundMixer::startSound(const model::StartSound& start)
{
    if (start.className.empty()) {
        startSound(start.soundId, start.info);
    } else if (auto it = m_movie->exports.find(start.className); it != m_movie->exports.end()) {
        startSound(it->second, start.info);
    }
}

void SoundMixer::buttonSound(const model::ButtonSound& sound)
{
    startSound(sound.soundId, sound.info);
}

void SoundMixer::frameEntered(timeline::TimelineKey owner, const model::Timeline& timeline, int frame)
{
    if (frame >= 0 && frame < int(timeline.frames.size())) {
        for (const model::FrameTag& tag : timeline.frames[std::size_t(frame)].tags) {
            if (const auto* start = std::get_if<std::shared_ptr<const model::StartSound>>(&tag); start && *start)
                startSound(**start);
        }
    }
    if (!timeline.streamHead)
        return;
    m_shown[owner] = {&timeline, frame};
    if (m_paused)
        return;
    auto it = m_streams.find(owner);
    if (it == m_streams.end()) {
        startStream(owner, timeline, frame);
        return;
    }
    it->second->frameShown();
    if (const model::SoundStreamBlock* block = blockOf(timeline, frame))
        it->second->addBlock(*block->data);
}

void SoundMixer::startStream(timeline::TimelineKey owner, const model::Timeline& timeline, int frame)
{
    m_streams.erase(owner);
    const model::SoundStreamBlock* block = blockOf(timeline, frame);
    if (!timeline.streamHead || !block)
        return;
    auto stream = std::make_unique<StreamSound>(*timeline.streamHead, m_outputRate, m_diagnostics);
    stream->addBlock(*block->data);
    m_streams.emplace(owner, std::move(stream));
}

void SoundMixer::timelineJumped(timeline::TimelineKey owner, const model::Timeline& timeline, int frame)
{
    if (!timeline.streamHead)
        return;
    m_shown[owner] = {&timeline, frame};
    // A paused player being scrubbed through stays silent.
    if (m_paused)
        m_streams.erase(owner);
    else
        startStream(owner, timeline, frame);
}

void SoundMixer::timelineStopped(timeline::TimelineKey owner)
{
    m_streams.erase(owner);
    m_shown.erase(owner);
}

void SoundMixer::timelineRemoved(timeline::TimelineKey owner)
{
    m_streams.erase(owner);
    m_shown.erase(owner);
}

void SoundMixer::playerPaused()
{
    // Stream sound belongs to the frames and stops with them; event sounds
    // already started play on.
    m_paused = true;
    m_streams.clear();
}

void SoundMixer::playerResumed()
{
    if (!m_paused)
        return;
    m_paused = false;
    // The shown frame's sound plays again from its start.
    for (const auto& [owner, shown] : m_shown)
        startStream(owner, *shown.timeline, shown.frame);
}

void SoundMixer::stopAllSounds()
{
    m_events.clear();
    m_streams.clear();
}

bool SoundMixer::streamPlaying() const
{
    return !m_streams.empty();
}

std::optional<double> SoundMixer::streamSeconds() const
{
    std::optional<double> longest;
    for (const auto& [key, stream] : m_streams) {
        const double seconds = double(stream->playedFrames()) / m_outputRate;
        longest = std::max(longest.value_or(0.0), seconds);
    }
    return longest;
}

std::optional<double> SoundMixer::streamLead(double framesPerSecond)
{
    const StreamSound* longest = nullptr;
    for (const auto& [key, stream] : m_streams) {
        if (!longest || stream->playedFrames() > longest->playedFrames())
            longest = stream.get();
    }
    if (!longest)
        return std::nullopt;
    return double(longest->framesShown()) - double(longest->playedFrames()) / m_outputRate * framesPerSecond;
}

void SoundMixer::render(std::span<float> out)
{
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t frames = out.size() / 2;
    for (EventSound& event : m_events)
        event.mixInto(out.data(), frames);
    std::erase_if(m_events, [](const EventSound& e) { return e.finished(); });
    for (auto& [key, stream] : m_streams)
        stream->mixInto(out.data(), frames);
    // A stopped player holds its video files' sound where it is.
    if (!m_paused)
        for (auto& [key, sound] : m_media)
            sound->mixInto(out.data(), frames);
    for (float& sample : out)
        sample = std::clamp(sample, -1.0f, 1.0f);
}

void SoundMixer::mediaSoundStart(timeline::MediaSoundKey key, const timeline::MediaSoundFormat& format)
{
    m_media[key] = std::make_unique<MediaSound>(format, m_outputRate, m_diagnostics);
}

void SoundMixer::mediaSoundPacket(timeline::MediaSoundKey key, std::span<const std::uint8_t> packet,
                                  double skipSeconds)
{
    if (auto it = m_media.find(key); it != m_media.end())
        it->second->addPacket(packet, skipSeconds);
}

void SoundMixer::mediaSoundPaused(timeline::MediaSoundKey key, bool paused)
{
    if (auto it = m_media.find(key); it != m_media.end())
        it->second->setPaused(paused);
}

void SoundMixer::mediaSoundStop(timeline::MediaSoundKey key)
{
    m_media.erase(key);
}

std::optional<double> SoundMixer::mediaSoundPlayed(timeline::MediaSoundKey key)
{
    auto it = m_media.find(key);
    if (it == m_media.end() || !it->second->usable())
        return std::nullopt;
    return it->second->playedSeconds();
}

double SoundMixer::mediaSoundQueued(timeline::MediaSoundKey key)
{
    auto it = m_media.find(key);
    return it == m_media.end() ? 0.0 : it->second->queuedSeconds();
}

} // namespace engine::audio
