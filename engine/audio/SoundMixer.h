#pragma once

// Everything a movie sounds like at one moment: event sounds started by
// frames and buttons, and the stream sound of each timeline. The timeline
// tells it what happens through the frame-event sink; whoever plays the
// sound pulls the mix ("the next N frames, stereo float"), so the speaker
// and the headless WAV writer hear the same thing.

#include "EventSound.h"
#include "MediaSound.h"
#include "StreamSound.h"
#include "io/Diagnostics.h"
#include "model/Movie.h"
#include "timeline/FrameEventSink.h"
#include "timeline/MediaSoundSink.h"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine::audio {

class SoundMixer final : public timeline::FrameEventSink, public timeline::MediaSoundSink {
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

    void startSound(const model::StartSound& start);
    void startSound(std::uint16_t soundId, const model::SoundInfo& info);

    void frameEntered(timeline::TimelineKey owner, const model::Timeline& timeline, int frame) override;
    void timelineJumped(timeline::TimelineKey owner, const model::Timeline& timeline, int frame) override;
    void timelineStopped(timeline::TimelineKey owner) override;
    void timelineRemoved(timeline::TimelineKey owner) override;
    void playerPaused() override;
    void playerResumed() override;
    void stopAllSounds() override;
    void buttonSound(const model::ButtonSound& sound) override;

    // The sound of video files that scripts play.
    void mediaSoundStart(timeline::MediaSoundKey key, const timeline::MediaSoundFormat& format) override;
    void mediaSoundPacket(timeline::MediaSoundKey key, std::span<const std::uint8_t> packet,
                          double skipSeconds) override;
    void mediaSoundPaused(timeline::MediaSoundKey key, bool paused) override;
    void mediaSoundStop(timeline::MediaSoundKey key) override;
    std::optional<double> mediaSoundPlayed(timeline::MediaSoundKey key) override;
    double mediaSoundQueued(timeline::MediaSoundKey key) override;

private:
    std::shared_ptr<const DecodedSound> decoded(const model::Sound& sound);
    // Starts the timeline's stream afresh at the block of 'frame', if any.
    void startStream(timeline::TimelineKey owner, const model::Timeline& timeline, int frame);

    struct Shown {
        const model::Timeline* timeline = nullptr;
        int frame = 0;
    };

    std::shared_ptr<const model::Movie> m_movie;
    int m_outputRate;
    io::Diagnostics& m_diagnostics;
    std::map<std::uint16_t, std::shared_ptr<const DecodedSound>> m_decoded;
    std::vector<EventSound> m_events;
    std::map<timeline::TimelineKey, std::unique_ptr<StreamSound>> m_streams;
    // Where each timeline with a stream stands, to resume from after a pause.
    std::map<timeline::TimelineKey, Shown> m_shown;
    std::map<timeline::MediaSoundKey, std::unique_ptr<MediaSound>> m_media;
    bool m_paused = false;
};

} // namespace engine::audio
