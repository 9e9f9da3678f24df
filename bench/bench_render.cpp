// Drawing time per frame for each corpus movie and the demo, at 800x600 and
// 1920x1080, frames taken in playing order. Only the drawing is timed; the
// frame advance in between is not.
#include "BenchMovies.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "stage/Stage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void drawFrames(benchmark::State& state, std::shared_ptr<const engine::model::Movie> movie, QSize size)
{
    engine::Stage stage(movie);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    for (auto _ : state) {
        state.PauseTiming();
        stage.advance();
        state.ResumeTiming();
        QPainter painter(&image);
        stage.render(painter, area, engine::render::ScaleMode::ShowAll);
    }
    state.counters["frames"] = stage.frameCount();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A fixed number of frames, the same ones on every run, for counting
    // instructions (under callgrind) where a shared machine's timings vary.
    const int fixedFrames = qEnvironmentVariableIntValue("FLORVANE_BENCH_FRAMES");
    for (const QString& path : florvane::bench::benchMovies()) {
        std::shared_ptr<const engine::model::Movie> movie;
        try {
            movie = engine::model::loadMovieFile(path);
        } catch (const engine::Error&) {
            continue;
        }
        const std::string name = QFileInfo(path).completeBaseName().toStdString();
        for (QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
            const std::string label = "draw/" + name + "/" + std::to_string(size.width()) + "x" + std::to_string(size.height());
            // Qt hands parts of large fills to its own worker threads: the CPU
            // time is the whole process's, or that work would go uncounted.
            auto* registered = benchmark::RegisterBenchmark(label.c_str(), drawFrames, movie, size)
                                   ->MeasureProcessCPUTime()
                                   ->Unit(benchmark::kMillisecond);
            if (fixedFrames > 0)
                registered->Iterations(fixedFrames);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
