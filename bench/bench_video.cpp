// Embedded video: decoding plus drawing each frame of the corpus VP6 track in
// playing order, and gotos to random frames of an 800-frame track made of
// that track's packets over and over (each round starts on a key frame).
#include "BenchMovies.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "model/VideoStream.h"
#include "render/VideoPainter.h"
#include "video/VideoPictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

std::shared_ptr<const engine::model::VideoStream> corpusTrack()
{
    const QString path = QDir(florvane::bench::corpusDir()).filePath(QStringLiteral("mj_vp6_wrapped.swf"));
    if (!QFile::exists(path))
        return nullptr;
    try {
        auto movie = engine::model::loadMovieFile(path);
        return std::dynamic_pointer_cast<const engine::model::VideoStream>(movie->characters.at(1));
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<const engine::model::VideoStream> repeatedTrack(const engine::model::VideoStream& track, int frames)
{
    auto stream = std::make_shared<engine::model::VideoStream>(track);
    stream->packets.clear();
    for (int i = 0; i < frames; ++i)
        stream->packets.push_back({i, track.packets[std::size_t(i) % track.packets.size()].data});
    stream->declaredFrameCount = frames;
    return stream;
}

void draw(QImage& target, const engine::model::VideoStream& stream, const QImage& picture)
{
    QPainter painter(&target);
    const QTransform toDevice = QTransform::fromScale(target.width() / (stream.width * 20.0),
                                                      target.height() / (stream.height * 20.0));
    engine::render::paintVideoPicture(painter, stream, picture, toDevice, {}, stream.smoothing);
}

// Every frame once, in order, as a playing movie shows them; drawn at the
// given size.
void playAndDraw(benchmark::State& state, std::shared_ptr<const engine::model::VideoStream> stream, QSize size)
{
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    auto videos = std::make_unique<engine::video::VideoPictures>();
    int frame = 0;
    for (auto _ : state) {
        if (frame == int(stream->packets.size())) {
            state.PauseTiming();
            frame = 0;
            videos = std::make_unique<engine::video::VideoPictures>(); // nothing cached: decode again
            state.ResumeTiming();
        }
        draw(target, *stream, videos->pictureAt(stream, frame++));
    }
}

// 'warm': one VideoPictures throughout, as a view that keeps seeking; cold:
// a fresh one (no decoder, no cache) for every goto.
void randomGotos(benchmark::State& state, std::shared_ptr<const engine::model::VideoStream> stream, bool warm)
{
    QImage target(stream->width, stream->height, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(16);
    std::uniform_int_distribution<int> pick(0, int(stream->packets.size()) - 1);
    auto videos = std::make_unique<engine::video::VideoPictures>();
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            videos = std::make_unique<engine::video::VideoPictures>();
            state.ResumeTiming();
        }
        draw(target, *stream, videos->pictureAt(stream, pick(random)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const auto track = corpusTrack();
    if (track) {
        benchmark::RegisterBenchmark("video/play+draw/vp6-368x272-at-368x272", playAndDraw, track, QSize(368, 272));
        benchmark::RegisterBenchmark("video/play+draw/vp6-368x272-at-640x480", playAndDraw, track, QSize(640, 480));
        const auto long800 = repeatedTrack(*track, 800);
        benchmark::RegisterBenchmark("video/goto-random/vp6-800-frames/cold", randomGotos, long800, false);
        benchmark::RegisterBenchmark("video/goto-random/vp6-800-frames/warm", randomGotos, long800, true);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
