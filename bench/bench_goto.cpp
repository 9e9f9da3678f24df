// Goto latency on the corpus movie with the most frames: random targets, the
// way a seek bar jumps about. With and without checkpoints, to show what
// they buy.
#include "BenchMovies.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "timeline/MoviePlayer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

void randomGotos(benchmark::State& state, std::shared_ptr<const engine::model::Movie> movie, int interval)
{
    engine::timeline::MoviePlayer player(movie);
    player.setCheckpointInterval(interval);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> frame(0, player.frameCount() - 1);
    for (auto _ : state) {
        player.gotoFrame(frame(random));
        benchmark::DoNotOptimize(player.currentFrame());
    }
    state.counters["frames"] = player.frameCount();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::shared_ptr<const engine::model::Movie> longest;
    std::string name;
    for (const QString& path : florvane::bench::benchMovies()) {
        try {
            auto movie = engine::model::loadMovieFile(path);
            if (!longest || movie->root.frames.size() > longest->root.frames.size()) {
                longest = movie;
                name = path.section(QLatin1Char('/'), -1).toStdString();
            }
        } catch (const engine::Error&) {
        }
    }
    if (longest) {
        const int intervals[] = {engine::timeline::MoviePlayer::defaultCheckpointInterval, 0};
        for (int interval : intervals) {
            const std::string label = "goto/" + name + "/checkpoints-" + std::to_string(interval);
            benchmark::RegisterBenchmark(label.c_str(), randomGotos, longest, interval)->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
