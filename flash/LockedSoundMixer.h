#pragma once

// The engine's mixer shared between the window's thread, where frames play
// and scripts run and tell it what happens, and the sound output's thread,
// which pulls the mix: every call that changes what is heard goes through
// one lock. Sounds are decoded before the lock is taken (the sound cache
// belongs to the window's thread alone), so a long decode never holds up
// the output.

#include "audio/SoundMixer.h"

#include <functional>
#include <mutex>

namespace florvane::flash {

class LockedSoundMixer final : public engine::timeline::FrameEventSink,
                               public engine::timeline::SoundControl,
                               public engine::timeline::MediaSoundSink {
public:
    // 'outputRunning' tells whether the device is taking the mix: a stream
    // that nobody hears must not pace the picture.
    LockedSoundMixer(std::shared_ptr<const engine::model::Movie> movie, int rate, engine::io::Diagnostics& diagnostics,
                     std::function<bool()> outputRunning)
        : m_mixer(std::move(movie), rate, diagnostics), m_outputRunning(std::move(outputRunning))
    {
    }

    void render(std::span<float> out) { locked([&] { m_mixer.render(out); }); }
    std::optional<double> streamLead(double framesPerSecond) override
    {
        if (!m_outputRunning())
            return std::nullopt;
        std::lock_guard lock(m_mutex);
        return m_mixer.streamLead(framesPerSecond);
    }

    void frameEntered(engine::timeline::TimelineKey owner, const engine::model::Movie& movie,
                      const engine::model::Timeline& timeline, int frame) override
    {
        m_mixer.prepareFrame(movie, timeline, frame);
        locked([&] { m_mixer.frameEntered(owner, movie, timeline, frame); });
    }
    void timelineJumped(engine::timeline::TimelineKey owner, const engine::model::Timeline& timeline,
                        int frame) override
    {
        locked([&] { m_mixer.timelineJumped(owner, timeline, frame); });
    }
    void timelineStopped(engine::timeline::TimelineKey owner) override
    {
        locked([&] { m_mixer.timelineStopped(owner); });
    }
    void timelineRemoved(engine::timeline::TimelineKey owner) override
    {
        locked([&] { m_mixer.timelineRemoved(owner); });
    }
    void playerPaused() override { locked([&] { m_mixer.playerPaused(); }); }
    void playerResumed() override { locked([&] { m_mixer.playerResumed(); }); }
    void stopAllSounds() override { locked([&] { m_mixer.stopAllSounds(); }); }
    void buttonSound(const engine::model::Movie& movie, const engine::model::ButtonSound& sound) override
    {
        m_mixer.prepareButtonSound(movie, sound);
        locked([&] { m_mixer.buttonSound(movie, sound); });
    }
    // The sound cache belongs to this thread; voices keep their own samples.
    void movieReleased(const engine::model::Movie& movie) override { m_mixer.movieReleased(movie); }
    engine::timeline::SoundControl* soundControl() override { return this; }

    // Finding and decoding sounds touches only the sound cache.
    std::optional<engine::timeline::SoundHandle> exportedSound(const engine::model::Movie* movie,
                                                               std::string_view linkageName) override
    {
        return m_mixer.exportedSound(movie, linkageName);
    }
    std::optional<engine::timeline::SoundHandle> loadedSound(std::span<const std::uint8_t> mp3File) override
    {
        return m_mixer.loadedSound(mp3File);
    }
    std::optional<double> soundSeconds(engine::timeline::SoundHandle sound) override
    {
        return m_mixer.soundSeconds(sound);
    }
    engine::timeline::SoundVoice startVoice(engine::timeline::TimelineKey owner, engine::timeline::SoundHandle sound,
                                            double offsetSeconds, int loops) override
    {
        m_mixer.prepareSound(sound);
        std::lock_guard lock(m_mutex);
        return m_mixer.startVoice(owner, sound, offsetSeconds, loops);
    }
    void stopSounds(engine::timeline::SoundScope scope, std::optional<engine::timeline::SoundHandle> sound) override
    {
        locked([&] { m_mixer.stopSounds(scope, sound); });
    }
    std::optional<double> voiceSeconds(engine::timeline::SoundVoice voice) override
    {
        std::lock_guard lock(m_mutex);
        return m_mixer.voiceSeconds(voice);
    }
    std::vector<engine::timeline::SoundVoiceEnd> takeEndedVoices() override
    {
        std::lock_guard lock(m_mutex);
        return m_mixer.takeEndedVoices();
    }
    void setTransform(engine::timeline::SoundScope scope, const engine::timeline::SoundTransform& transform) override
    {
        locked([&] { m_mixer.setTransform(scope, transform); });
    }

    void mediaSoundStart(engine::timeline::MediaSoundKey key, const engine::timeline::MediaSoundFormat& format) override
    {
        locked([&] { m_mixer.mediaSoundStart(key, format); });
    }
    void mediaSoundPacket(engine::timeline::MediaSoundKey key, std::span<const std::uint8_t> packet,
                          double skipSeconds) override
    {
        locked([&] { m_mixer.mediaSoundPacket(key, packet, skipSeconds); });
    }
    void mediaSoundPaused(engine::timeline::MediaSoundKey key, bool paused) override
    {
        locked([&] { m_mixer.mediaSoundPaused(key, paused); });
    }
    void mediaSoundStop(engine::timeline::MediaSoundKey key) override
    {
        locked([&] { m_mixer.mediaSoundStop(key); });
    }
    // A sound nobody hears does not pace the pictures either.
    std::optional<double> mediaSoundPlayed(engine::timeline::MediaSoundKey key) override
    {
        if (!m_outputRunning())
            return std::nullopt;
        std::lock_guard lock(m_mutex);
        return m_mixer.mediaSoundPlayed(key);
    }
    double mediaSoundQueued(engine::timeline::MediaSoundKey key) override
    {
        std::lock_guard lock(m_mutex);
        return m_mixer.mediaSoundQueued(key);
    }

private:
    template <typename F>
    void locked(F&& f)
    {
        std::lock_guard lock(m_mutex);
        f();
    }

    std::mutex m_mutex;
    engine::audio::SoundMixer m_mixer;
    std::function<bool()> m_outputRunning;
};

} // namespace florvane::flash
