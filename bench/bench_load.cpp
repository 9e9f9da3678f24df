// Loading throughput: how many megabytes of uncompressed movie data the
// loader turns into a movie model per second, decompression included.
// Goal: more than 300 MB/s.
#include "BenchMovies.h"
#include "io/Error.h"
#include "io/MovieHeader.h"
#include "io/SwfFile.h"
#include "io/TagReader.h"
#include "model/MovieLoader.h"
#include "stage/Stage.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// uncompressed comes from the loaded model and is the byte count every benchmark reports, so
// throughput is per megabyte of uncompressed movie data.
struct Input {
    std::string name;
    QByteArray bytes;
    std::size_t uncompressed = 0;
};

// Each movie is loaded once here, untimed, to learn its uncompressed size and to drop files that
// are not movies. Unopenable files are skipped silently, and an empty result leaves only the
// aggregate benchmarks, which then process nothing.
std::vector<Input> inputs()
{
    std::vector<Input> out;
    for (const QString& path : florvane::bench::benchMovies()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = file.readAll();
        try {
            // The same decoding mode as the timed loops, so the recorded size matches what they
            // load.
            const auto movie = engine::model::loadMovie(bytes, engine::model::Decoding::OnFirstUse);
            out.push_back({QFileInfo(path).fileName().toStdString(), std::move(bytes), movie->uncompressedSize});
        } catch (const engine::Error&) {
            // Not a movie: nothing to measure.
        }
    }
    if (out.empty())
        std::fputs("bench_load: no movies found (corpus folder absent, demo not built)\n", stderr);
    return out;
}

void loadOne(benchmark::State& state, const Input* input)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::model::loadMovie(input->bytes, engine::model::Decoding::OnFirstUse));
    // Bytes counted are iterations times the uncompressed size: 50 iterations of a 4 MB movie
    // report 200 MB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->uncompressed));
}

void loadAll(benchmark::State& state, const std::vector<Input>* all)
{
    // Summed once, outside the timed loop; one iteration loads every movie in turn.
    std::size_t total = 0;
    for (const auto& input : *all)
        total += input.uncompressed;
    for (auto _ : state)
        for (const auto& input : *all)
            benchmark::DoNotOptimize(engine::model::loadMovie(input.bytes, engine::model::Decoding::OnFirstUse));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

// From the file's bytes in memory to the first frame drawn at stage size:
// what a viewer waits for when a movie is opened.
void firstFrame(benchmark::State& state, const Input* input)
{
    for (auto _ : state) {
        // Loading is inside the timed loop too, so the figure covers parsing, stage set-up and the
        // first render together.
        engine::Stage stage(engine::model::loadMovie(input->bytes, engine::model::Decoding::OnFirstUse));
        benchmark::DoNotOptimize(stage.renderImage());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->uncompressed));
}

// The reading layer alone: decompression and the tag walk, without
// building the model, to show where loading time goes.
void walkAll(benchmark::State& state, const std::vector<Input>* all)
{
    std::size_t total = 0;
    for (const auto& input : *all)
        total += input.uncompressed;
    for (auto _ : state) {
        for (const auto& input : *all) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(input.bytes.constData());
            // Decompression happens in SwfFile::read; the header is read only to find where the
            // tags begin in the body.
            const auto swf = engine::io::SwfFile::read({data, static_cast<std::size_t>(input.bytes.size())});
            const auto header = engine::io::MovieHeader::read(swf.body);
            engine::io::TagReader tags(std::span(swf.body).subspan(header.tagsOffset));
            std::size_t count = 0;
            // Tag body sizes are summed just to give DoNotOptimize a result that depends on the
            // whole walk.
            while (auto tag = tags.next())
                count += tag->body.size();
            benchmark::DoNotOptimize(count);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

} // namespace

int main(int argc, char** argv)
{
    // Set unconditionally, so no display is needed whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Static, because the registered benchmarks keep raw pointers into this vector; it is never
    // changed afterwards, so those pointers stay valid while the benchmarks run.
    static const std::vector<Input> all = inputs();
    for (const auto& input : all)
        benchmark::RegisterBenchmark(("load/" + input.name).c_str(), loadOne, &input)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/all", loadAll, &all)->Unit(benchmark::kMillisecond);
    // Guarded because bySize.back() and the median index need at least one movie.
    if (!all.empty()) {
        // The largest and the median movie by uncompressed size.
        std::vector<const Input*> bySize;
        for (const auto& input : all)
            bySize.push_back(&input);
        // Ascending order, so back() is the largest; the median at index size / 2 is the middle
        // one for 5 movies (index 2) and the upper middle for 4 (also index 2).
        std::sort(bySize.begin(), bySize.end(), [](auto* a, auto* b) { return a->uncompressed < b->uncompressed; });
        benchmark::RegisterBenchmark(("first-frame/largest/" + bySize.back()->name).c_str(), firstFrame, bySize.back())
            ->Unit(benchmark::kMillisecond);
        const Input* median = bySize[bySize.size() / 2];
        benchmark::RegisterBenchmark(("first-frame/median/" + median->name).c_str(), firstFrame, median)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load/largest/" + bySize.back()->name).c_str(), loadOne, bySize.back())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load/median/" + median->name).c_str(), loadOne, median)
            ->Unit(benchmark::kMillisecond);
    }
    // Registered even with no movies, like load/all.
    benchmark::RegisterBenchmark("walk/all", walkAll, &all)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
