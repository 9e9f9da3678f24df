// Filters and cached pictures: a full-stage blur at 1920x1080, a wide blur
// across, and corpus movies that use filters drawn with them, without them,
// and with their pictures kept between frames.
#include "BenchMovies.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "render/FilterEffect.h"
#include "render/RenderCache.h"
#include "render/StageRenderer.h"
#include "stage/Stage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QImage stageImage()
{
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(i * 9, 200, 220, 160 + i));
        painter.drawEllipse(QPointF(50 + i * 45, 100 + (i * 97) % 900), 120, 80);
    }
    return image;
}

// Times 'filter' over a fresh copy of 'source' each round.
void filterCopies(benchmark::State& state, const QImage& source, const engine::model::Filter& filter)
{
    for (auto _ : state) {
        state.PauseTiming();
        QImage image = source.copy();
        state.ResumeTiming();
        engine::render::applyFilter(image, filter, 1.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A 16-pixel blur, three passes, over a whole 1920x1080 stage.
void fullStageBlur(benchmark::State& state)
{
    const QImage source = stageImage();
    const engine::model::BlurFilter blur{16, 16, 3};
    filterCopies(state, source, blur);
}

// A wide blur along one axis only, one pass, over a layer a little wider
// than the stage: scenery blurred as if seen moving past.
void wideHorizontalBlur(benchmark::State& state)
{
    const QImage source = stageImage().scaled(2282, 1080);
    const engine::model::BlurFilter blur{362, 0, 1};
    filterCopies(state, source, blur);
}

// A glow (outer, 16 px, 3 passes) over the same stage.
void fullStageGlow(benchmark::State& state)
{
    const QImage source = stageImage();
    const engine::model::GlowFilter glow{{255, 255, 0, 255}, 16, 16, 2, false, false, true, 3};
    filterCopies(state, source, glow);
}

enum class Effects { Off, On, Cached };

void drawFrames(benchmark::State& state, std::shared_ptr<const engine::model::Movie> movie, Effects effects)
{
    engine::Stage stage(movie);
    const QSize size(1920, 1080);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    engine::render::RenderCache cache;
    const engine::render::RenderOptions options{.filters = effects != Effects::Off};
    for (auto _ : state) {
        state.PauseTiming();
        stage.advance();
        // Without keeping, every filtered object is drawn and filtered anew.
        if (effects != Effects::Cached)
            cache.layers().clear();
        state.ResumeTiming();
        QPainter painter(&image);
        engine::render::renderFrame(painter, stage.movie(), stage.displayList(), area,
                                    engine::render::ScaleMode::ShowAll, cache, options);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::RegisterBenchmark("blur/16px-3pass/1920x1080", fullStageBlur)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("blur/362px-across/2282x1080", wideHorizontalBlur)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("glow/16px-3pass/1920x1080", fullStageGlow)->Unit(benchmark::kMillisecond);
    const QDir corpus(florvane::bench::corpusDir());
    for (const char* file : {"nn_lobby_v8.swf", "bf_r_stream.swf"}) {
        if (!corpus.exists(QString::fromUtf8(file)))
            continue;
        std::shared_ptr<const engine::model::Movie> movie;
        try {
            movie = engine::model::loadMovieFile(corpus.filePath(QString::fromUtf8(file)));
        } catch (const engine::Error&) {
            continue;
        }
        const std::string name = QFileInfo(QString::fromUtf8(file)).completeBaseName().toStdString();
        for (auto [effects, label] : {std::pair{Effects::Off, "no-filters"}, std::pair{Effects::On, "filters"},
                                      std::pair{Effects::Cached, "filters-cached"}}) {
            const std::string title = "draw/" + name + "/1920x1080/" + label;
            benchmark::RegisterBenchmark(title.c_str(), drawFrames, movie, effects)->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
