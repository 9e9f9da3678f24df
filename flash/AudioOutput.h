#pragma once

// Sound out of the speaker: a QAudioSink on the default output device, at
// the device's own rate, pulling float stereo from a source on a thread of
// its own, so that a slow frame on the window's thread cannot starve it.
// No device, or one that fails, leaves playback silent with one diagnostic;
// it never throws or blocks the caller.

#include "io/Diagnostics.h"

#include <QAudioFormat>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <span>

class QAudioDevice;

namespace florvane::flash {

class AudioOutput {
public:
    // Called on the output thread for the next frames (left, right, ...).
    using Source = std::function<void(std::span<float>)>;

    explicit AudioOutput(engine::io::Diagnostics& diagnostics);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The rate the device plays at, or 0 when there is nothing to play on.
    int rate() const { return m_format.isValid() ? m_format.sampleRate() : 0; }
    // Starts pulling from 'source'; false when playback stays silent.
    bool start(Source source);
    void stop();
    // Whether the device has been taking sound: a stalled or failed device
    // must not hold the picture back.
    bool running() const { return m_running.load(); }

    // How much sound sits between the source and the speaker.
    static constexpr int bufferMilliseconds = 60;

private:
    class Worker;

    engine::io::Diagnostics& m_diagnostics;
    QAudioFormat m_format;
    std::unique_ptr<QAudioDevice> m_device;
    QThread m_thread;
    Worker* m_worker = nullptr; // lives on m_thread, deleted with it
    std::atomic<bool> m_running{false};
};

} // namespace florvane::flash
