// Video files that scripts play: the work of one frame's time of playback
// (reading, decoding the picture due, converting it for drawing) on the GUI
// thread, for the corpus's external videos, and the cost of a seek.
#include "BenchMovies.h"
#include "video/FileStreams.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <random>

namespace {

QString corpusFile(const char* name)
{
    const QString path = QDir(florvane::bench::corpusDir()).filePath(QString::fromLatin1(name));
    return QFile::exists(path) ? path : QString();
}

// One iteration: one frame interval of playback, with no sound (the ticks
// time it); the file starts again from its start when it ends.
void playFrames(benchmark::State& state, QString path, double frameSeconds)
{
    engine::video::FileStreams files(nullptr, nullptr);
    const auto stream = files.createStream();
    files.play(stream, path.toStdString());
    const double restartAt = files.info(stream)->duration - 1;
    for (auto _ : state) {
        files.advance(frameSeconds);
        if (files.time(stream) > restartAt) {
            state.PauseTiming();
            files.seek(stream, 0);
            state.ResumeTiming();
        }
        files.takeEvents();
    }
}

// One iteration: a seek to a random time and the picture decoded there.
void randomSeeks(benchmark::State& state, QString path)
{
    engine::video::FileStreams files(nullptr, nullptr);
    const auto stream = files.createStream();
    files.play(stream, path.toStdString());
    files.advance(0);
    const double duration = files.info(stream)->duration;
    std::mt19937 random(16);
    std::uniform_real_distribution<double> pick(0, duration - 1);
    for (auto _ : state) {
        files.seek(stream, pick(random));
        benchmark::DoNotOptimize(files.takeEvents());
    }
}

} // namespace

int main(int argc, char** argv)
{
    const QString h264 = corpusFile("03_03_04a_video.flv");
    const QString vp6 = corpusFile("07_04_02.flv");
    if (!h264.isEmpty()) {
        benchmark::RegisterBenchmark("netstream/frame/h264-700x525", playFrames, h264, 1 / 29.97);
        benchmark::RegisterBenchmark("netstream/seek-random/h264-700x525", randomSeeks, h264);
    }
    if (!vp6.isEmpty()) {
        benchmark::RegisterBenchmark("netstream/frame/vp6-368x272", playFrames, vp6, 1 / 15.0);
        benchmark::RegisterBenchmark("netstream/seek-random/vp6-368x272", randomSeeks, vp6);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
