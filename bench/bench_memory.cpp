// Resident memory while playing each movie: every frame drawn at 1920x1080
// (at most 300 frames), the peak resident set of the process and its growth
// from just before loading, with the movie and its caches alive. Run one
// movie per process (bench/summary does) so that memory freed by one movie
// does not hide what the next takes. Goal: no corpus movie over 150 MB.
#include "BenchMovies.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "stage/Stage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

constexpr int maxFrames = 300;

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

void playOne(benchmark::State& state, QString path)
{
    for (auto _ : state) {
        const double before = residentMegabytes();
        double peak = before;
        try {
            engine::Stage stage(engine::model::loadMovieFile(path, engine::model::Decoding::OnFirstUse));
            QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
            const int frames = std::min(stage.frameCount(), maxFrames);
            for (int frame = 0; frame < std::max(frames, 1); ++frame) {
                {
                    QPainter painter(&screen);
                    stage.render(painter, QRectF(0, 0, 1920, 1080), engine::render::ScaleMode::ShowAll);
                }
                stage.advance();
                if (frame % 16 == 0)
                    peak = std::max(peak, residentMegabytes());
            }
            peak = std::max(peak, residentMegabytes());
        } catch (const engine::Error&) {
            state.SkipWithError("not a movie");
            return;
        }
        state.counters["resident_MB"] = peak;
        state.counters["growth_MB"] = peak - before;
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList movies = florvane::bench::benchMovies();
    if (movies.isEmpty())
        std::fputs("bench_memory: no movies found (corpus folder absent, demo not built)\n", stderr);
    for (const QString& path : movies)
        benchmark::RegisterBenchmark(("memory/" + QFileInfo(path).completeBaseName().toStdString()).c_str(), playOne,
                                     path)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
