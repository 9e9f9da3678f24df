#pragma once

// Everything a movie sounds like at one moment: event sounds started by
// frames, buttons and scripts, and the stream sound of each timeline. The
// timeline tells it what happens through the frame-event sink, scripts
// through the sound control; whoever plays the sound pulls the mix ("the
// next N frames, stereo float"), so the speaker and the headless WAV writer
// hear the same thing.

#include "EventSound.h"
#include "SoundCache.h"
#include "MediaSound.h"
#include "StreamSound.h"
#include "io/Diagnostics.h"
#include "model/Movie.h"
#include "timeline/FrameEventSink.h"
#include "timeline/SoundControl.h"
#include "timeline/MediaSoundSink.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine::audio {

class SoundMixer final : public timeline::FrameEventSink,
                         public timeline::SoundControl,
                         public timeline::MediaSoundSink {
public:
    SoundMixer(std::shared_ptr<const model::Movie> movie, int outputRate, io::Diagnostics& diagnostics);
    ~SoundMixer() override;

    int outputRate() const { return m_outputRate; }

    // Writes the next out.size() / 2 frames of the mix into 'out'
    // (left, right, ...), each sample within -1..1.
    void render(std::span<float> out);

    // Whether a stream sound is playing, and how far the longest-running one
    // has got in seconds since it started: the clock the picture follows.
    bool streamPlaying() const;
    std::optional<double> streamSeconds() const;
    // How many frames the picture is ahead of the longest-playing stream
    // (negative: behind), or nothing when no stream plays.
    std::optional<double> streamLead(double framesPerSecond) override;
    std::size_t playingEventSounds() const { return m_events.size(); }

    // A start of a library sound of 'movie' (null: the mixer's own).
    void startSound(timeline::TimelineKey owner, const model::Movie* movie, const model::StartSound& start);
    void startSound(timeline::TimelineKey owner, std::optional<timeline::SoundHandle> sound,
                    const model::SoundInfo& info);

    // Decodes the event sounds that 'frame' of 'timeline' starts, so that
    // entering it decodes nothing: a caller that shares the mixer with an
    // output thread does this before taking its lock. Like every decode it
    // touches only the sound cache, which the mix never reads.
    void prepareFrame(const model::Movie& movie, const model::Timeline& timeline, int frame);
    void prepareSound(timeline::SoundHandle sound) { m_cache.decoded(sound); }
    void prepareButtonSound(const model::Movie& movie, const model::ButtonSound& sound);

    void frameEntered(timeline::TimelineKey owner, const model::Movie& movie, const model::Timeline& timeline,
                      int frame) override;
    void timelineJumped(timeline::TimelineKey owner, const model::Timeline& timeline, int frame) override;
    void timelineStopped(timeline::TimelineKey owner) override;
    void timelineRemoved(timeline::TimelineKey owner) override;
    void playerPaused() override;
    void playerResumed() override;
    void stopAllSounds() override;
    void buttonSound(const model::Movie& movie, const model::ButtonSound& sound) override;
    void movieReleased(const model::Movie& movie) override { m_cache.forget(movie); }
    timeline::SoundControl* soundControl() override { return this; }

    std::optional<timeline::SoundHandle> exportedSound(const model::Movie* movie,
                                                       std::string_view linkageName) override;
    std::optional<timeline::SoundHandle> loadedSound(std::span<const std::uint8_t> mp3File) override;
    std::optional<double> soundSeconds(timeline::SoundHandle sound) override;
    timeline::SoundVoice startVoice(timeline::TimelineKey owner, timeline::SoundHandle sound, double offsetSeconds,
                                    int loops) override;
    void stopSounds(timeline::SoundScope scope, std::optional<timeline::SoundHandle> sound) override;
    std::optional<double> voiceSeconds(timeline::SoundVoice voice) override;
    std::vector<timeline::SoundVoiceEnd> takeEndedVoices() override;
    void setTransform(timeline::SoundScope scope, const timeline::SoundTransform& transform) override;

    // The sound of video files that scripts play.
    void mediaSoundStart(timeline::MediaSoundKey key, const timeline::MediaSoundFormat& format) override;
    void mediaSoundPacket(timeline::MediaSoundKey key, std::span<const std::uint8_t> packet,
                          double skipSeconds) override;
    void mediaSoundPaused(timeline::MediaSoundKey key, bool paused) override;
    void mediaSoundStop(timeline::MediaSoundKey key) override;
    std::optional<double> mediaSoundPlayed(timeline::MediaSoundKey key) override;
    double mediaSoundQueued(timeline::MediaSoundKey key) override;

private:
    // The library sound a start names, by id or by export name.
    std::optional<timeline::SoundHandle> soundOf(const model::Movie* movie, const model::StartSound& start);
    // Starts the timeline's stream afresh at the block of 'frame', if any.
    void startStream(timeline::TimelineKey owner, const model::Timeline& timeline, int frame);
    void addEvent(EventSound event);
    // Takes the event sounds 'drop' picks out of the mix; voices that
    // scripts follow are told they ended, 'completed' or cut short.
    void dropEvents(const std::function<bool(const EventSound&)>& drop, bool completed);
    SoundGains gainsOf(timeline::TimelineKey owner) const;

    struct Shown {
        const model::Timeline* timeline = nullptr;
        int frame = 0;
    };

    int m_outputRate;
    SoundCache m_cache;
    io::Diagnostics& m_diagnostics;
    std::vector<EventSound> m_events;
    std::map<timeline::TimelineKey, std::unique_ptr<StreamSound>> m_streams;
    // Where each timeline with a stream stands, to resume from after a pause.
    std::map<timeline::TimelineKey, Shown> m_shown;
    std::map<timeline::MediaSoundKey, std::unique_ptr<MediaSound>> m_media;
    bool m_paused = false;
    timeline::SoundVoice m_lastVoice = 0;
    std::deque<timeline::SoundVoiceEnd> m_ended;
    SoundGains m_globalGains;
    std::map<timeline::TimelineKey, SoundGains> m_clipGains;
};

} // namespace engine::audio
