// A real VP6 track (mj_vp6_wrapped.swf): frames reached by direct gotos are
// drawn as libavcodec decodes the same packets in order from the start,
// converted to RGB here with the BT.601 formula.
#include "TestPaths.h"
#include "model/MovieLoader.h"
#include "model/VideoStream.h"
#include "stage/Stage.h"
#include "video/VideoPictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using engine::model::VideoStream;

int clampByte(double v) { return std::clamp(int(std::lround(v)), 0, 255); }

// Each packet of the stream up to 'last' through a plain VP6 decoder; the
// picture after 'last' in RGB.
QImage referencePicture(const VideoStream& stream, int last)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VP6F);
    auto freeContext = [](AVCodecContext* c) { avcodec_free_context(&c); };
    std::unique_ptr<AVCodecContext, decltype(freeContext)> context(avcodec_alloc_context3(codec), freeContext);
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    auto freeFrame = [](AVFrame* f) { av_frame_free(&f); };
    std::unique_ptr<AVFrame, decltype(freeFrame)> frame(av_frame_alloc(), freeFrame);
    auto freePacket = [](AVPacket* p) { av_packet_free(&p); };
    std::unique_ptr<AVPacket, decltype(freePacket)> packet(av_packet_alloc(), freePacket);
    bool got = false;
    for (int i = 0; i <= last; ++i) {
        const auto& data = *stream.packets[std::size_t(i)].data;
        av_packet_unref(packet.get());
        av_new_packet(packet.get(), int(data.size()));
        std::memcpy(packet->data, data.data(), data.size());
        if (avcodec_send_packet(context.get(), packet.get()) == 0)
            got = avcodec_receive_frame(context.get(), frame.get()) == 0 || got;
    }
    if (!got || frame->format != AV_PIX_FMT_YUV420P)
        return {};
    QImage image(stream.width, stream.height, QImage::Format_RGB32);
    for (int y = 0; y < stream.height; ++y) {
        for (int x = 0; x < stream.width; ++x) {
            const double luma = 1.164 * (frame->data[0][y * frame->linesize[0] + x] - 16);
            const double u = frame->data[1][(y / 2) * frame->linesize[1] + x / 2] - 128;
            const double v = frame->data[2][(y / 2) * frame->linesize[2] + x / 2] - 128;
            image.setPixel(x, y, qRgb(clampByte(luma + 1.596 * v), clampByte(luma - 0.392 * u - 0.813 * v),
                                      clampByte(luma + 2.017 * u)));
        }
    }
    return image;
}

// Mean and worst channel difference over the whole picture.
std::pair<double, int> difference(const QImage& a, const QImage& b)
{
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += std::abs(d);
                worst = std::max(worst, std::abs(d));
            }
        }
    }
    return {sum / (3.0 * a.width() * a.height()), worst};
}

TEST(VideoCorpus, Vp6FramesAfterDirectGotosMatchTheLibrarysDecoding)
{
    const QString dir = florvane::test::corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "the corpus folder is absent";
    const QString path = QDir(dir).filePath(QStringLiteral("mj_vp6_wrapped.swf"));
    if (!QFile::exists(path))
        GTEST_SKIP() << "mj_vp6_wrapped.swf is not in the corpus";
    auto movie = engine::model::loadMovieFile(path);
    const auto* stream = movie->character<VideoStream>(1);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->codec, 4);
    ASSERT_EQ(stream->packets.size(), 150u);

    engine::Stage stage(movie);
    const QSize size(stream->width, stream->height);
    // Inside key-frame groups, a key frame, the last frame, and back.
    for (int frame : {37, 4, 149, 60, 5, 120}) {
        const QImage reference = referencePicture(*stream, frame);
        ASSERT_FALSE(reference.isNull()) << frame;
        stage.gotoFrame(frame);
        const QImage drawn = stage.renderImage(size).convertToFormat(QImage::Format_RGB32);
        const auto [mean, worst] = difference(drawn, reference);
        // Chroma sampling and rounding differ a little between conversions.
        EXPECT_LT(mean, 2.0) << "frame " << frame;
        EXPECT_LT(worst, 48) << "frame " << frame;
    }
}

} // namespace
