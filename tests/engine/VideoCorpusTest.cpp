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

// Rounds to the nearest integer before clamping, because the YUV conversion can overshoot both
// ends: 255.4 gives 255, and -3.6 gives -4 and then 0.
int clampByte(double v) { return std::clamp(int(std::lround(v)), 0, 255); }

// Each packet of the stream up to 'last' through a plain VP6 decoder; the
// picture after 'last' in RGB, and its luma plane when asked for.
QImage referencePicture(const VideoStream& stream, int last, QImage* luma = nullptr)
{
    // Each call makes a fresh decoder and feeds it from packet 0, so the reference never depends
    // on what an earlier call or the stage has already decoded.
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VP6F);
    auto freeContext = [](AVCodecContext* c) { avcodec_free_context(&c); };
    // Each deleter takes the pointer and passes its address, which is what the library's free
    // functions expect, so the object is released on every return path.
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
        // Frees the previous packet's buffer before allocating one the size of the next;
        // av_new_packet also adds the library's input padding.
        av_packet_unref(packet.get());
        av_new_packet(packet.get(), int(data.size()));
        std::memcpy(packet->data, data.data(), data.size());
        // Each accepted packet is followed by one receive; got stays true once any packet has
        // produced a picture.
        if (avcodec_send_packet(context.get(), packet.get()) == 0)
            got = avcodec_receive_frame(context.get(), frame.get()) == 0 || got;
    }
    // Only planar 4:2:0 output is converted; any other format, or no picture at all, gives a null
    // image, and every caller asserts against that.
    if (!got || frame->format != AV_PIX_FMT_YUV420P)
        return {};
    QImage image(stream.width, stream.height, QImage::Format_RGB32);
    // The luma plane is copied row by row because linesize may be wider than the picture.
    if (luma) {
        *luma = QImage(stream.width, stream.height, QImage::Format_Grayscale8);
        for (int y = 0; y < stream.height; ++y)
            std::memcpy(luma->scanLine(y), frame->data[0] + y * frame->linesize[0], std::size_t(stream.width));
    }
    for (int y = 0; y < stream.height; ++y) {
        for (int x = 0; x < stream.width; ++x) {
            // Luma is studio range: Y = 16 gives 0, and Y = 235 gives 1.164 × 219 ≈ 254.9, which
            // rounds to 255.
            const double luma = 1.164 * (frame->data[0][y * frame->linesize[0] + x] - 16);
            // Chroma is half size in both directions, so pixels (0,0), (1,0), (0,1) and (1,1) all
            // read chroma sample (0,0).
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
    // Walks over a's size, so b must be at least as large as a.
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
    // Divides by the number of channel values, three per pixel: one red channel off by 30 on a
    // 10×10 picture gives a mean of 30 / 300 = 0.1 and a worst of 30.
    return {sum / (3.0 * a.width() * a.height()), worst};
}

// Null when the corpus or the file is absent.
std::shared_ptr<const engine::model::Movie> loadTrack()
{
    const QString dir = florvane::test::corpusDir();
    const QString path = QDir(dir).filePath(QStringLiteral("mj_vp6_wrapped.swf"));
    // An empty corpus folder or a missing file returns null, which each test turns into a skip
    // rather than a failure.
    if (dir.isEmpty() || !QFile::exists(path))
        return nullptr;
    return engine::model::loadMovieFile(path);
}

// The track's own packets as VP6 with alpha, each frame its own alpha
// source: the alpha plane is then the colour frame's luma.
std::shared_ptr<const VideoStream> withAlpha(const VideoStream& track)
{
    // Works on a copy of the whole stream, so the loaded movie's track stays as it is and only the
    // codec and the packets differ.
    auto stream = std::make_shared<VideoStream>(track);
    stream->codec = 5;
    for (auto& packet : stream->packets) {
        const auto& colour = *packet.data;
        auto both = std::make_shared<std::vector<std::uint8_t>>();
        // Example: a 1000-byte colour packet gets the header 0x00 0x03 0xE8 and grows to 3 + 2 ×
        // 1000 = 2003 bytes.
        const std::size_t offset = colour.size();
        both->reserve(3 + 2 * offset);
        // The offset to the alpha data comes first as three big-endian bytes and equals the colour
        // size, so it counts from just after those three bytes.
        for (int shift : {16, 8, 0})
            both->push_back(std::uint8_t(offset >> shift));
        both->insert(both->end(), colour.begin(), colour.end());
        // The second copy of the same bytes decodes to the colour frame's picture, and its luma
        // becomes the alpha plane.
        both->insert(both->end(), colour.begin(), colour.end());
        packet.data = std::move(both);
    }
    return stream;
}

TEST(VideoCorpus, Vp6FramesAfterDirectGotosMatchTheLibrarysDecoding)
{
    const auto movie = loadTrack();
    if (!movie)
        GTEST_SKIP() << "mj_vp6_wrapped.swf is not in the corpus folder";
    // Character 1 must be a VP6 stream (codec 4) of 150 packets, or the frame numbers chosen below
    // would not lie where they are meant to.
    const auto* stream = movie->character<VideoStream>(1);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->codec, 4);
    ASSERT_EQ(stream->packets.size(), 150u);

    engine::Stage stage(movie);
    // The stage is drawn at the stream's own size, so the drawn and reference pictures line up
    // pixel for pixel in difference().
    const QSize size(stream->width, stream->height);
    // Inside key-frame groups, a key frame, the last frame, and back.
    for (int frame : {37, 4, 149, 60, 5, 120}) {
        // The reference is decoded from packet 0 up to the frame every time, while the stage
        // reaches the same frame by a goto from wherever it stood.
        const QImage reference = referencePicture(*stream, frame);
        ASSERT_FALSE(reference.isNull()) << frame;
        stage.gotoFrame(frame);
        const QImage drawn = stage.renderImage(size).convertToFormat(QImage::Format_RGB32);
        const auto [mean, worst] = difference(drawn, reference);
        // Chroma sampling and rounding differ a little between conversions.
        EXPECT_LT(mean, 2.0) << "frame " << frame;
        // A wrong or shifted picture pushes the mean far past 2, while small per-pixel conversion
        // gaps stay under both bounds.
        EXPECT_LT(worst, 48) << "frame " << frame;
    }
}

TEST(VideoCorpus, DeblockingOffSkipsTheLoopFilter)
{
    const auto movie = loadTrack();
    if (!movie)
        GTEST_SKIP() << "mj_vp6_wrapped.swf is not in the corpus folder";
    const auto& track = *movie->character<VideoStream>(1);
    // A deblocking field of 0 leaves the choice to each packet; the copy sets it to 1, which by
    // this test's name turns the loop filter off.
    ASSERT_EQ(track.deblocking, 0) << "the track leaves deblocking to its packets";
    auto unfiltered = std::make_shared<VideoStream>(track);
    unfiltered->deblocking = 1;
    engine::video::VideoPictures videos;
    // The filtered picture comes from the movie's own stream pointer and the plain one from the
    // separate copy, both at frame 60 and through one VideoPictures.
    const QImage filtered = videos.pictureAt(std::static_pointer_cast<const VideoStream>(movie->characters.at(1)), 60);
    const QImage plain = videos.pictureAt(unfiltered, 60);
    ASSERT_FALSE(filtered.isNull());
    ASSERT_EQ(plain.size(), filtered.size());
    // The two pictures must differ somewhere yet stay under 2 per channel on average, so the
    // filter changed only edges and not the picture.
    EXPECT_NE(plain, filtered);
    EXPECT_LT(difference(plain.convertToFormat(QImage::Format_RGB32), filtered.convertToFormat(QImage::Format_RGB32)).first, 2.0)
        << "the same picture, edges aside";
}

TEST(VideoCorpus, Vp6WithAlphaCarriesItsAlphaPlane)
{
    const auto movie = loadTrack();
    if (!movie)
        GTEST_SKIP() << "mj_vp6_wrapped.swf is not in the corpus folder";
    const auto& track = *movie->character<VideoStream>(1);
    const auto stream = withAlpha(track);
    engine::video::VideoPictures videos;
    for (int frame : {60, 20}) {
        QImage luma;
        // The luma plane of the reference colour frame is the value the alpha plane should equal.
        ASSERT_FALSE(referencePicture(track, frame, &luma).isNull());
        const QImage picture = videos.pictureAt(stream, frame);
        ASSERT_EQ(picture.size(), luma.size()) << frame;
        ASSERT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
        int worst = 0;
        bool sawTranslucent = false;
        // Sampling every seventh pixel in each direction keeps the check quick; alpha may differ
        // from luma by at most 1, from rounding.
        for (int y = 0; y < luma.height(); y += 7) {
            for (int x = 0; x < luma.width(); x += 7) {
                const QRgb pixel = picture.pixel(x, y);
                worst = std::max(worst, std::abs(qAlpha(pixel) - luma.pixelColor(x, y).red()));
                // In premultiplied pixels no colour channel can exceed alpha.
                EXPECT_LE(qRed(pixel), qAlpha(pixel)) << "premultiplied at " << x << "," << y;
                sawTranslucent |= qAlpha(pixel) > 0 && qAlpha(pixel) < 255;
            }
        }
        EXPECT_LE(worst, 1) << frame;
        // Without one pixel strictly between 0 and 255, the comparison could pass on an all-opaque
        // or an all-clear picture.
        EXPECT_TRUE(sawTranslucent) << frame;
    }
}

TEST(VideoCorpus, CutAndFlippedVp6PacketsKeepThePictureWhole)
{
    const auto movie = loadTrack();
    if (!movie)
        GTEST_SKIP() << "mj_vp6_wrapped.swf is not in the corpus folder";
    const auto& track = *movie->character<VideoStream>(1);
    for (const int codec : {4, 5}) {
        // Codec 4 copies the track as it is; codec 5 first wraps each packet as withAlpha does, so
        // the damage below also hits the offset header.
        auto damaged = std::make_shared<VideoStream>(codec == 4 ? track : *withAlpha(track));
        // The first 40 packets: odd ones cut in half, even ones with a run of
        // flipped bytes, and an alpha offset past the end.
        for (std::size_t i = 0; i < 40; ++i) {
            auto bytes = *damaged->packets[i].data;
            if (i % 2) {
                // Cutting in half rounds down, so a 101-byte packet keeps 50 bytes.
                bytes.resize(bytes.size() / 2);
            } else {
                // Flips eight bytes starting a third of the way in; the min keeps the run inside a
                // packet that has fewer than eight bytes after that point.
                for (std::size_t k = bytes.size() / 3; k < std::min(bytes.size(), bytes.size() / 3 + 8); ++k)
                    bytes[k] ^= 0xff;
            }
            // Every fifth packet (0, 5, … 35, the odd ones after their cut) gets 0xff as the
            // offset's high byte, which makes the offset at least 0xff0000 bytes.
            if (codec == 5 && i % 5 == 0 && bytes.size() > 3)
                bytes[0] = 0xff;
            damaged->packets[i].data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
        }
        engine::video::VideoPictures videos;
        // Frames 0 to 49 cover the 40 damaged packets and ten more after them; a null picture is
        // accepted, but a picture of the wrong size is not.
        for (int frame = 0; frame < 50; ++frame) {
            const QImage picture = videos.pictureAt(damaged, frame);
            if (!picture.isNull()) {
                EXPECT_EQ(picture.size(), QSize(track.width, track.height)) << codec << " frame " << frame;
            }
        }
        // Frame 100 lies past the damage, after a key frame: it shows right
        // (compared for opaque VP6 only; with alpha the colours are
        // premultiplied by the luma).
        const QImage drawn = videos.pictureAt(damaged, 100);
        ASSERT_FALSE(drawn.isNull()) << codec;
        if (codec == 4) {
            // Only the mean is checked here, against a reference decoded from the undamaged track.
            EXPECT_LT(difference(drawn.convertToFormat(QImage::Format_RGB32), referencePicture(track, 100)).first, 2.0);
        }
    }
}

} // namespace
