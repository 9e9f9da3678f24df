/*
 * Plays sound through a QAudioSink that reads from PullDevice, and each read asks the source to
 * mix exactly the frames requested. The constructor picks a stereo format and starts a thread,
 * then moves a Worker onto it. start() and stop() run the Worker's open and close on that thread
 * with blocking queued calls, so the caller waits for them to finish. start() always stops first.
 * m_running is set by each read and cleared by stop() or by a sink error.
 */
#include "AudioOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>

#include <cstring>

#include <string>
#include <vector>

namespace florvane::flash {

namespace {

// A read-only device whose bytes are whatever the source mixes next.
class PullDevice final : public QIODevice {
public:
    PullDevice(AudioOutput::Source source, QAudioFormat::SampleFormat format, std::atomic<bool>& running)
        : m_source(std::move(source)), m_format(format), m_running(running)
    {
    }

    bool isSequential() const override { return true; }
    // The device reports a constant 64 KiB as available, so the sink never sees it run dry. The
    // bytes are only mixed when the sink reads them.
    qint64 bytesAvailable() const override { return 1 << 16; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Example: in Int16, a maxSize of 1000 gives 250 frames, which means 500 samples are mixed
        // and 1000 bytes are returned. A trailing partial frame is never written.
        const qint64 bytesPerFrame = m_format == QAudioFormat::Float ? 8 : 4;
        const qint64 frames = maxSize / bytesPerFrame;
        if (frames <= 0)
            return 0;
        // m_mix holds interleaved left/right samples, two floats per frame, and is sized so that
        // the source fills exactly the frames that fit.
        m_mix.resize(std::size_t(frames) * 2);
        m_source(m_mix);
        if (m_format == QAudioFormat::Float) {
            std::memcpy(data, m_mix.data(), std::size_t(frames) * 8);
        } else {
            auto* out = reinterpret_cast<qint16*>(data);
            for (std::size_t i = 0; i < m_mix.size(); ++i)
                out[i] = qint16(m_mix[i] * 32767.0f);
        }
        // running() reads this flag, which shows that the device is actually pulling sound.
        m_running.store(true);
        return frames * bytesPerFrame;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    AudioOutput::Source m_source;
    QAudioFormat::SampleFormat m_format;
    std::atomic<bool>& m_running;
    std::vector<float> m_mix;
};

} // namespace

// Owns the sink and the pull device on the output thread.
class AudioOutput::Worker : public QObject {
public:
    bool open(const QAudioDevice& device, const QAudioFormat& format, Source source, std::atomic<bool>& running,
              std::string& problem)
    {
        m_pull = std::make_unique<PullDevice>(std::move(source), format.sampleFormat(), running);
        m_pull->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, format);
        // bytesForDuration takes microseconds. At 48000 Hz in float stereo, 60 ms is 2880 frames,
        // which is 23040 bytes.
        m_sink->setBufferSize(qsizetype(format.bytesForDuration(bufferMilliseconds * 1000)));
        // Only a stop caused by an error clears running. The atomic captured here lives in
        // AudioOutput, whose destructor stops the sink and waits for the thread.
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, this, [this, &running](QAudio::State state) {
            if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError)
                running.store(false);
        });
        m_sink->start(m_pull.get());
        // A sink that is already stopped right after start() counts as a failure. close() frees
        // both objects so that the next start() begins fresh.
        if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
            problem = "the sound device did not start (error " + std::to_string(int(m_sink->error())) + ")";
            close();
            return false;
        }
        return true;
    }

    void close()
    {
        // The sink is stopped and freed before the pull device it reads from is freed.
        if (m_sink)
            m_sink->stop();
        m_sink.reset();
        m_pull.reset();
    }

private:
    std::unique_ptr<PullDevice> m_pull;
    std::unique_ptr<QAudioSink> m_sink;
};

AudioOutput::AudioOutput(engine::io::Diagnostics& diagnostics) : m_diagnostics(diagnostics)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // Returning here leaves m_worker null, so start() returns false and rate() returns 0.
    if (device.isNull()) {
        m_diagnostics.report("sound", "no sound device; the movie plays silently");
        return;
    }
    QAudioFormat format = device.preferredFormat();
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    // Float is tried first and Int16 is the fallback. PullDevice converts the mix to Int16 in that
    // case.
    if (!device.isFormatSupported(format))
        format.setSampleFormat(QAudioFormat::Int16);
    if (format.sampleRate() <= 0 || !device.isFormatSupported(format)) {
        m_diagnostics.report("sound", "the sound device takes no stereo format this player makes; the movie plays silently");
        return;
    }
    m_format = format;
    m_device = std::make_unique<QAudioDevice>(device);
    m_thread.setObjectName(QStringLiteral("florvane-sound"));
    m_thread.start();
    // The Worker has no parent so that it can move threads. It is deleted by deleteLater when the
    // thread finishes.
    m_worker = new Worker;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
}

AudioOutput::~AudioOutput()
{
    // stop() needs the thread running to carry out close(), so the thread is quit only after it.
    stop();
    m_thread.quit();
    m_thread.wait();
}

bool AudioOutput::start(Source source)
{
    stop();
    if (!m_worker)
        return false;
    std::string problem;
    bool opened = false;
    // The lambda captures locals by reference, and the blocking call keeps them alive until open()
    // returns.
    QMetaObject::invokeMethod(
        m_worker, [&] { opened = m_worker->open(*m_device, m_format, std::move(source), m_running, problem); },
        Qt::BlockingQueuedConnection);
    if (!opened)
        m_diagnostics.report("sound", problem + "; the movie plays silently");
    return opened;
}

void AudioOutput::stop()
{
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, [this] { m_worker->close(); }, Qt::BlockingQueuedConnection);
    m_running.store(false);
}

} // namespace florvane::flash
