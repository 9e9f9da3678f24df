// Goto latency on the corpus movies with the most frames: random targets, the
// way a seek bar jumps about. With and without checkpoints, to show what
// they buy.
#include "BenchMovies.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "stage/Stage.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

// Each iteration jumps to a frame drawn uniformly from 0 to frameCount - 1. The fixed seed 42
// gives the same target sequence on every run and for both checkpoint settings, so their timings
// compare like for like.
void randomGotos(benchmark::State& state, std::shared_ptr<const engine::model::Movie> movie, int interval)
{
    engine::Stage stage(movie);
    engine::timeline::MoviePlayer& player = stage.player();
    // Set before any goto, so every jump in the timed loop uses this interval; 0 is the setting
    // labelled as running without checkpoints.
    player.setCheckpointInterval(interval);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> frame(0, player.frameCount() - 1);
    for (auto _ : state) {
        player.gotoFrame(frame(random));
        benchmark::DoNotOptimize(player.currentFrame());
    }
    // Reported beside the timing because the cost of a jump depends on how long the movie is.
    state.counters["frames"] = player.frameCount();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<std::pair<std::string, std::shared_ptr<const engine::model::Movie>>> movies;
    for (const QString& path : florvane::bench::benchMovies()) {
        try {
            // Movies are named by their last path segment; a file that fails to load is skipped by
            // the empty catch below.
            movies.emplace_back(path.section(QLatin1Char('/'), -1).toStdString(), engine::model::loadMovieFile(path));
        } catch (const engine::Error&) {
        }
    }
    // Sorted by root frame count, longest first, then cut to at most three, so only the longest
    // movies are measured.
    std::sort(movies.begin(), movies.end(), [](const auto& a, const auto& b) {
        return a.second->root.frames.size() > b.second->root.frames.size();
    });
    movies.resize(std::min<std::size_t>(movies.size(), 3));
    for (const auto& [name, movie] : movies) {
        // Each kept movie is registered twice: with the player's default checkpoint interval and
        // with 0.
        const int intervals[] = {engine::timeline::MoviePlayer::defaultCheckpointInterval, 0};
        for (int interval : intervals) {
            const std::string label = "goto/" + name + "/checkpoints-" + std::to_string(interval);
            benchmark::RegisterBenchmark(label.c_str(), randomGotos, movie, interval)->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
