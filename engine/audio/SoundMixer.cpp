/*
 * Mixes the movie's sound: event voices in a list, one stream per timeline that has a stream head,
 * and one sound per playing video file, all decoded through the sound cache. Timeline events and
 * script calls change this state; render() sums every source through its gains and clamps the
 * result. The paused flag and the shown-frame map work together: pausing clears the streams, and
 * resuming rebuilds them from the frames last recorded. prepareFrame, prepareSound and
 * prepareButtonSound use the same handle lookups as the later starts, so those starts find their
 * sounds already decoded.
 */
#include "SoundMixer.h"

#include "io/ByteReader.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace engine::audio {

namespace {

// More voices than anyone can tell apart; a movie that starts more in a
// loop loses its oldest ones.
constexpr std::size_t maxEventVoices = 64;
// Script starts that loop "forever" pass huge counts; this many loops of
// the shortest sound outlast any listener.
constexpr double maxScriptLoops = 1e6;
// Ended voices wait here until the scripts take them; nobody taking them
// must not make the list grow without end.
constexpr std::size_t maxEndedVoices = 1024;

// The first stream block in the frame's tags that carries data; null for a frame out of range or a
// frame without one.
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

// Calls 'f' for each non-null sound start in the frame's tags, in tag order; does nothing for a
// frame out of range.
template <typename F>
void forEachStart(const model::Timeline& timeline, int frame, F&& f)
{
    if (frame < 0 || frame >= int(timeline.frames.size()))
        return;
    for (const model::FrameTag& tag : timeline.frames[std::size_t(frame)].tags) {
        if (const auto* start = std::get_if<std::shared_ptr<const model::StartSound>>(&tag); start && *start)
            f(**start);
    }
}

} // namespace

SoundMixer::SoundMixer(std::shared_ptr<const model::Movie> movie, int outputRate, io::Diagnostics& diagnostics)
    : m_outputRate(outputRate), m_cache(std::move(movie), outputRate, diagnostics), m_diagnostics(diagnostics)
{
}

SoundMixer::~SoundMixer() = default;

// A voice that has already finished is never added. When 64 are playing, the front one (the
// oldest, since voices are only appended) is cut short, so a voice a script follows is reported as
// not completed.
void SoundMixer::addEvent(EventSound event)
{
    if (event.finished())
        return;
    if (m_events.size() >= maxEventVoices) {
        const EventSound* oldest = &m_events.front();
        // The oldest voice is matched by its address, so another voice of the same sound stays.
        dropEvents([oldest](const EventSound& e) { return &e == oldest; }, false);
    }
    m_events.push_back(std::move(event));
}

// Removal keeps the order of the remaining voices. The end time is position over output rate:
// position 22050 at 22050 Hz ends at 1.0 s. When 1024 records are waiting, the oldest is lost.
void SoundMixer::dropEvents(const std::function<bool(const EventSound&)>& drop, bool completed)
{
    std::erase_if(m_events, [&](const EventSound& e) {
        if (!drop(e))
            return false;
        if (e.voice()) {
            if (m_ended.size() >= maxEndedVoices)
                m_ended.pop_front();
            m_ended.push_back({e.voice(), completed, double(e.position()) / m_outputRate});
        }
        return true;
    });
}

// A sync-stop start only stops: it ends every voice of this sound, whatever its owner. A
// no-multiple start is skipped while that sound plays anywhere. A sound the cache cannot decode
// starts nothing.
void SoundMixer::startSound(timeline::TimelineKey owner, std::optional<timeline::SoundHandle> sound,
                            const model::SoundInfo& info)
{
    if (!sound)
        return;
    const auto isThis = [sound](const EventSound& e) { return e.sound() == *sound; };
    if (info.syncStop) {
        dropEvents(isThis, false);
        return;
    }
    if (info.syncNoMultiple && std::any_of(m_events.begin(), m_events.end(), isThis))
        return;
    if (auto decoded = m_cache.decoded(*sound))
        addEvent(EventSound(*sound, owner, std::move(decoded), info, m_outputRate));
}

void SoundMixer::startSound(timeline::TimelineKey owner, const model::Movie* movie, const model::StartSound& start)
{
    startSound(owner, soundOf(movie, start), start.info);
}

// An empty class name means the start names its sound by character id; otherwise it names it by
// export name.
std::optional<timeline::SoundHandle> SoundMixer::soundOf(const model::Movie* movie, const model::StartSound& start)
{
    return start.className.empty() ? m_cache.librarySound(movie, start.soundId)
                                   : m_cache.exported(movie, start.className);
}

// Follows the same lookup as frameEntered, but skips sync-stop starts, which play nothing.
void SoundMixer::prepareFrame(const model::Movie& movie, const model::Timeline& timeline, int frame)
{
    forEachStart(timeline, frame, [&](const model::StartSound& start) {
        if (start.info.syncStop)
            return;
        if (const std::optional<timeline::SoundHandle> sound = soundOf(&movie, start))
            m_cache.decoded(*sound);
    });
}

void SoundMixer::prepareButtonSound(const model::Movie& movie, const model::ButtonSound& sound)
{
    if (const std::optional<timeline::SoundHandle> handle = m_cache.librarySound(&movie, sound.soundId))
        m_cache.decoded(*handle);
}

void SoundMixer::buttonSound(const model::Movie& movie, const model::ButtonSound& sound)
{
    startSound(timeline::RootTimelineKey, m_cache.librarySound(&movie, sound.soundId), sound.info);
}

// Event starts fire for every timeline; the rest applies only to timelines with a stream head. The
// shown frame is recorded even while paused, so resuming starts from the frame reached. A timeline
// without a running stream tries to start one here.
void SoundMixer::frameEntered(timeline::TimelineKey owner, const model::Movie& movie, const model::Timeline& timeline,
                              int frame)
{
    forEachStart(timeline, frame, [&](const model::StartSound& start) { startSound(owner, &movie, start); });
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
    // Counting the frame lets streamLead compare the frames shown with the sound played.
    it->second->frameShown();
    if (const model::SoundStreamBlock* block = blockOf(timeline, frame))
        it->second->addBlock(*block->data);
}

// The old stream is always removed first. If this frame has no block, the timeline stays silent,
// and each later frameEntered tries again until a frame with a block starts it.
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

// A jump always discards the current stream, because its buffered sound belongs to the frames it
// left.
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

// Stopping and removing a timeline do the same thing: both discard its stream and its resume
// point.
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

// A second resume without a pause in between would restart every stream, so it returns early.
void SoundMixer::playerResumed()
{
    if (!m_paused)
        return;
    m_paused = false;
    // The shown frame's sound plays again from its start.
    for (const auto& [owner, shown] : m_shown)
        startStream(owner, *shown.timeline, shown.frame);
}

// Video-file sound in the media map keeps playing.
void SoundMixer::stopAllSounds()
{
    dropEvents([](const EventSound&) { return true; }, false);
    m_streams.clear();
}

bool SoundMixer::streamPlaying() const
{
    return !m_streams.empty();
}

// Seconds are played frames over output rate: 88200 frames at 44100 Hz is 2.0 s. None is returned
// when no stream plays.
std::optional<double> SoundMixer::streamSeconds() const
{
    std::optional<double> longest;
    for (const auto& [key, stream] : m_streams) {
        const double seconds = double(stream->playedFrames()) / m_outputRate;
        longest = std::max(longest.value_or(0.0), seconds);
    }
    return longest;
}

// Uses the stream that has played the most. For example, 30 frames shown, 44100 frames played at
// 44100 Hz and 24 fps gives 30 - 24 = 6 frames ahead.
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

// An odd final sample is zeroed but never mixed. Finished event voices are removed as completed
// only after every voice has mixed. Clamping comes after all sources are summed, so overloud sums
// clip instead of wrapping.
void SoundMixer::render(std::span<float> out)
{
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t frames = out.size() / 2;
    for (EventSound& event : m_events)
        event.mixInto(out.data(), frames, gainsOf(event.owner()));
    dropEvents([](const EventSound& e) { return e.finished(); }, true);
    for (auto& [key, stream] : m_streams)
        stream->mixInto(out.data(), frames, gainsOf(key));
    // A stopped player holds its video files' sound where it is.
    if (!m_paused)
        for (auto& [key, sound] : m_media)
            sound->mixInto(out.data(), frames);
    for (float& sample : out)
        sample = std::clamp(sample, -1.0f, 1.0f);
}

// A start for a key that is already playing replaces its sound, and the old one's queued packets
// go with it.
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

// None both for an unknown key and for a format this build cannot decode.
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

namespace engine::audio {

// The clip's own gains come first and the global gains are applied after them; a clip without a
// transform hears only the global gains.
SoundGains SoundMixer::gainsOf(timeline::TimelineKey owner) const
{
    auto it = m_clipGains.find(owner);
    return it == m_clipGains.end() ? m_globalGains : it->second.through(m_globalGains);
}

std::optional<timeline::SoundHandle> SoundMixer::exportedSound(const model::Movie* movie,
                                                            std::string_view linkageName)
{
    return m_cache.exported(movie, linkageName);
}

std::optional<timeline::SoundHandle> SoundMixer::loadedSound(std::span<const std::uint8_t> mp3File)
{
    return m_cache.load(mp3File);
}

// The length is decoded frames over output rate, ignoring loops.
std::optional<double> SoundMixer::soundSeconds(timeline::SoundHandle sound)
{
    auto decoded = m_cache.decoded(sound);
    if (!decoded)
        return std::nullopt;
    return double(decoded->frames()) / m_outputRate;
}

// Voice 0 means nothing started: the sound is missing, or the offset is at or past its end. The
// offset is capped at the sound's length. Loops are clamped to 1..1e6, so a request for 0 loops
// plays once. Ids count up from 1 and are used only by voices that actually start.
timeline::SoundVoice SoundMixer::startVoice(timeline::TimelineKey owner, timeline::SoundHandle sound,
                                            double offsetSeconds, int loops)
{
    auto decoded = m_cache.decoded(sound);
    if (!decoded)
        return 0;
    // Negative or unreadable offsets start at the beginning.
    const double offset = std::isfinite(offsetSeconds) ? std::max(0.0, offsetSeconds) : 0.0;
    const double begin = std::min(offset * m_outputRate, double(decoded->frames()));
    EventSound event(sound, owner, std::move(decoded), std::size_t(begin),
                     int(std::clamp(double(loops), 1.0, maxScriptLoops)));
    if (event.finished())
        return 0;
    event.follow(++m_lastVoice);
    addEvent(std::move(event));
    return m_lastVoice;
}

// With neither a scope nor a sound given, streams stop as well; otherwise only event voices
// matching each given filter stop.
void SoundMixer::stopSounds(timeline::SoundScope scope, std::optional<timeline::SoundHandle> sound)
{
    if (!scope && !sound) {
        stopAllSounds();
        return;
    }
    dropEvents(
        [&](const EventSound& e) { return (!scope || e.owner() == *scope) && (!sound || e.sound() == *sound); },
        false);
}

// A live voice reports its current position, and an ended one its recorded end. Once
// takeEndedVoices has run, or the record has been pushed out, the result is none.
std::optional<double> SoundMixer::voiceSeconds(timeline::SoundVoice voice)
{
    for (const EventSound& e : m_events) {
        if (e.voice() == voice)
            return double(e.position()) / m_outputRate;
    }
    for (const timeline::SoundVoiceEnd& end : m_ended) {
        if (end.voice == voice)
            return end.seconds;
    }
    return std::nullopt;
}

std::vector<timeline::SoundVoiceEnd> SoundMixer::takeEndedVoices()
{
    std::vector<timeline::SoundVoiceEnd> ended(m_ended.begin(), m_ended.end());
    m_ended.clear();
    return ended;
}

// Without a scope the transform sets the global gains, which every clip's gains pass through.
void SoundMixer::setTransform(timeline::SoundScope scope, const timeline::SoundTransform& transform)
{
    if (scope)
        m_clipGains[*scope] = SoundGains::of(transform);
    else
        m_globalGains = SoundGains::of(transform);
}

} // namespace engine::audio
