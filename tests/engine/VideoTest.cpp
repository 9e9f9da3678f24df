// Embedded video drawn from fixture movies whose packets libavcodec's own
// encoders made: which picture shows after direct gotos, inside sprites,
// scaled, and what damaged packets and unknown codecs do.
#include "PixelChecks.h"
#include "SwfWriter.h"
#include "VideoFixture.h"
#include "model/MovieLoader.h"
#include "model/VideoStream.h"
#include "stage/Stage.h"
#include "video/VideoDecoder.h"
#include "video/VideoPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace florvane::test;
using engine::model::VideoStream;
using engine::Stage;
using engine::video::VideoPictures;

// Two rows of screen video blocks (64 pixels high by default) that split
// where the halves of the pictures meet.
constexpr int Width = 160;
constexpr int Height = 128;

// Ten pictures. The top colour changes every frame, the bottom one every
// other frame, so that screen video leaves the bottom blocks out of odd
// frames and those frames need the one before.
std::vector<TwoToned> tenPictures()
{
    std::vector<TwoToned> pictures;
    for (int i = 0; i < 10; ++i) {
        const int pair = i / 2;
        pictures.push_back({Color{std::uint8_t(20 * i + 10), std::uint8_t(200 - 15 * i), 40},
                            Color{230, std::uint8_t(50 * pair), std::uint8_t(250 - 40 * pair)}});
    }
    return pictures;
}

int lastKeyAtOrBefore(const std::vector<EncodedPacket>& packets, int index)
{
    while (index > 0 && !packets[std::size_t(index)].key)
        --index;
    return index;
}

QImage draw(const Stage& stage, QSize size = {Width, Height})
{
    return stage.renderImage(size, engine::render::ScaleMode::ExactFit);
}

std::shared_ptr<const VideoStream> streamOf(const std::shared_ptr<const engine::model::Movie>& movie)
{
    return std::static_pointer_cast<const VideoStream>(movie->characters.at(1));
}

testing::AssertionResult showsPicture(const QImage& image, const TwoToned& picture, int tolerance)
{
    // Away from the edge between the halves, where lossy codecs blur.
    const int x = image.width() / 2;
    auto top = pixelNear(image, x, image.height() / 4, picture.top, tolerance);
    if (!top)
        return top << " (top half)";
    auto bottom = pixelNear(image, x, image.height() * 3 / 4, picture.bottom, tolerance);
    if (!bottom)
        return bottom << " (bottom half)";
    return testing::AssertionSuccess();
}

struct CodecCase {
    const char* name;
    AVCodecID encoder;
    int codec;     // as DefineVideoStream stores it
    int tolerance; // lossy codecs shift colours a little
};

void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

const CodecCase SorensonH263{"SorensonH263", AV_CODEC_ID_FLV1, 2, 24};
const CodecCase ScreenVideo{"ScreenVideo", AV_CODEC_ID_FLASHSV, 3, 2};
// Fifteen-bit colour.
const CodecCase ScreenVideo2{"ScreenVideo2", AV_CODEC_ID_FLASHSV2, 6, 8};

// The fixture track of a codec, with inter frames where the library can
// decode them: its screen video 2 decoder does not take the zlib-primed
// inter frames its own encoder makes, so that track is key frames only.
std::vector<EncodedPacket> fixtureTrack(const CodecCase& c, const std::vector<TwoToned>& pictures)
{
    if (c.codec == ScreenVideo2.codec)
        return encodePictures(c.encoder, Width, Height, pictures, 1);
    auto packets = encodePictures(c.encoder, Width, Height, pictures, 4);
    return c.codec == ScreenVideo.codec ? screenVideoChangesOnly(packets, 4) : packets;
}

class VideoCodecs : public testing::TestWithParam<CodecCase> {};

TEST_P(VideoCodecs, KeyFramesAreReadFromThePacketHeaders)
{
    const CodecCase& c = GetParam();
    auto packets = encodePictures(c.encoder, Width, Height, tenPictures(), 4);
    if (c.codec == ScreenVideo.codec)
        packets = screenVideoChangesOnly(packets, 4);
    ASSERT_EQ(packets.size(), 10u);
    int interFrames = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(engine::video::isKeyFrame(std::uint8_t(c.codec), packets[i].data), packets[i].key) << i;
        interFrames += !packets[i].key;
    }
    EXPECT_GT(interFrames, 0) << "the fixture needs inter frames to tell apart";
}

TEST_P(VideoCodecs, DirectGotosShowTheirOwnPicture)
{
    const CodecCase& c = GetParam();
    const auto pictures = tenPictures();
    VideoMovieOptions options;
    options.codec = c.codec;
    Stage player(engine::model::loadMovie(videoMovie(packetBytes(fixtureTrack(c, pictures)), options)));
    // Forward and back, across and inside key-frame groups.
    for (int frame : {5, 2, 9, 0, 7, 8, 3, 6, 1, 4}) {
        player.gotoFrame(frame);
        EXPECT_TRUE(showsPicture(draw(player), pictures[std::size_t(frame)], c.tolerance))
            << "frame " << frame;
    }
}

TEST_P(VideoCodecs, PlayingForwardDecodesEachPacketOnceAndCachedFramesNone)
{
    const CodecCase& c = GetParam();
    const auto pictures = tenPictures();
    VideoMovieOptions options;
    options.codec = c.codec;
    const auto stream = streamOf(engine::model::loadMovie(videoMovie(packetBytes(fixtureTrack(c, pictures)), options)));
    VideoPictures videos;
    auto shows = [&](int frame) {
        QImage picture = videos.pictureAt(stream, frame);
        return showsPicture(picture, pictures[std::size_t(frame)], c.tolerance);
    };
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_TRUE(shows(frame)) << frame;
    EXPECT_EQ(videos.packetsDecoded(), 10u);
    EXPECT_TRUE(shows(3));
    EXPECT_EQ(videos.packetsDecoded(), 10u);
}

TEST_P(VideoCodecs, ABrokenPacketShowsTheLastGoodPicture)
{
    const CodecCase& c = GetParam();
    const auto pictures = tenPictures();
    const auto good = packetBytes(fixtureTrack(c, pictures));
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> damage = {
        {"cut to two bytes", {good[2].begin(), good[2].begin() + 2}},
        {"empty", {}},
        {"noise", std::vector<std::uint8_t>(40, 0xff)},
    };
    for (const auto& [what, packet] : damage) {
        auto packets = good;
        packets[2] = packet;
        VideoMovieOptions options;
        options.codec = c.codec;
        Stage player(engine::model::loadMovie(videoMovie(packets, options)));
        player.gotoFrame(2);
        EXPECT_TRUE(showsPicture(draw(player), pictures[1], c.tolerance)) << what;
    }
}

TEST_P(VideoCodecs, CutAndFlippedPacketsNeverBreakDecoding)
{
    const CodecCase& c = GetParam();
    const auto pictures = tenPictures();
    const auto good = packetBytes(fixtureTrack(c, pictures));
    // Every packet cut at a spread of lengths, or with a run of its bytes
    // flipped; the picture keeps its size whatever comes out.
    std::vector<std::vector<std::uint8_t>> damaged;
    for (const auto& packet : good) {
        for (std::size_t cut = 1; cut < packet.size(); cut += 1 + packet.size() / 7)
            damaged.emplace_back(packet.begin(), packet.begin() + long(cut));
        for (std::size_t at = 0; at < packet.size(); at += 1 + packet.size() / 5) {
            auto flipped = packet;
            for (std::size_t i = at; i < std::min(flipped.size(), at + 4); ++i)
                flipped[i] ^= 0xff;
            damaged.push_back(std::move(flipped));
        }
    }
    VideoMovieOptions options;
    options.codec = c.codec;
    auto movie = engine::model::loadMovie(videoMovie(damaged, options));
    const auto stream = std::static_pointer_cast<const VideoStream>(movie->characters.at(1));
    VideoPictures videos;
    for (int frame = 0; frame < int(damaged.size()); ++frame) {
        const QImage picture = videos.pictureAt(stream, frame);
        if (!picture.isNull()) {
            EXPECT_LE(picture.width(), Width);
            EXPECT_LE(picture.height(), Height);
        }
    }
    // The good packets still decode after all that.
    Stage player(engine::model::loadMovie(videoMovie(good, options)));
    player.gotoFrame(9);
    EXPECT_TRUE(showsPicture(draw(player), pictures[9], c.tolerance));
}

INSTANTIATE_TEST_SUITE_P(Encoders, VideoCodecs, testing::Values(SorensonH263, ScreenVideo, ScreenVideo2),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Video, AStreamInASpriteFollowsTheSpritesTimeline)
{
    const auto pictures = tenPictures();
    VideoMovieOptions options;
    options.codec = 3;
    options.inSprite = true;
    Stage player(engine::model::loadMovie(
        videoMovie(packetBytes(encodePictures(AV_CODEC_ID_FLASHSV, Width, Height, pictures, 4)), options)));
    for (int tick = 0; tick < 6; ++tick) {
        EXPECT_TRUE(showsPicture(draw(player), pictures[std::size_t(tick)], 2)) << tick;
        player.advance();
    }
}

TEST(Video, AFullCacheStartsAgainFromTheKeyFrame)
{
    const auto pictures = tenPictures();
    const auto packets = encodePictures(AV_CODEC_ID_FLV1, Width, Height, pictures, 4);
    VideoMovieOptions options;
    options.codec = 2;
    const auto stream = streamOf(engine::model::loadMovie(videoMovie(packetBytes(packets), options)));
    // Room for about two pictures.
    VideoPictures videos(nullptr, std::size_t(Width) * Height * 4 * 2);
    for (int frame = 0; frame < 10; ++frame) {
        videos.pictureAt(stream, frame);
        EXPECT_LE(videos.cache().bytes(), videos.cache().budget());
    }
    EXPECT_EQ(videos.packetsDecoded(), 10u);
    // Frame 5 is gone from the cache and the decoder stands past it: decoding
    // restarts at the key frame before it.
    const int key = lastKeyAtOrBefore(packets, 5);
    ASSERT_LT(key, 5);
    EXPECT_TRUE(showsPicture(videos.pictureAt(stream, 5), pictures[5], 24));
    EXPECT_EQ(videos.packetsDecoded(), 10u + std::size_t(5 - key + 1));
}

TEST(Video, StreamsTakingTurnsForOneDecoderStillShowTheirOwnPictures)
{
    const auto pictures = tenPictures();
    auto reversed = pictures;
    std::reverse(reversed.begin(), reversed.end());
    VideoMovieOptions options;
    options.codec = 2;
    const auto forward = streamOf(engine::model::loadMovie(
        videoMovie(packetBytes(encodePictures(AV_CODEC_ID_FLV1, Width, Height, pictures, 4)), options)));
    const auto backward = streamOf(engine::model::loadMovie(
        videoMovie(packetBytes(encodePictures(AV_CODEC_ID_FLV1, Width, Height, reversed, 4)), options)));
    // One decoder and room for one picture: every call decodes, and each
    // stream's decoder is dropped while the other one draws.
    VideoPictures videos(nullptr, std::size_t(Width) * Height * 4, 1);
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_TRUE(showsPicture(videos.pictureAt(forward, frame), pictures[std::size_t(frame)], 24)) << frame;
        EXPECT_TRUE(showsPicture(videos.pictureAt(backward, frame), reversed[std::size_t(frame)], 24)) << frame;
    }
}

// A stream that only the pictures keep belongs to a movie the player let
// go of: its decoder and pictures go with it. One still held stays.
TEST(Video, StreamsNothingElseHoldsAreLetGo)
{
    const auto pictures = tenPictures();
    const auto bytes = packetBytes(encodePictures(AV_CODEC_ID_FLV1, Width, Height, pictures, 4));
    VideoMovieOptions options;
    options.codec = 2;
    const auto kept = streamOf(engine::model::loadMovie(videoMovie(bytes, options)));
    auto dropped = streamOf(engine::model::loadMovie(videoMovie(bytes, options)));
    const std::weak_ptr<const VideoStream> droppedStream = dropped;
    VideoPictures videos;
    videos.pictureAt(kept, 0);
    videos.pictureAt(dropped, 0);
    const std::size_t bothBytes = videos.cache().bytes();
    dropped.reset();
    EXPECT_FALSE(droppedStream.expired()) << "the pictures still hold it";
    videos.releaseUnused();
    EXPECT_TRUE(droppedStream.expired());
    EXPECT_EQ(videos.playbackCount(), 1u);
    EXPECT_LT(videos.cache().bytes(), bothBytes);
    EXPECT_TRUE(showsPicture(videos.pictureAt(kept, 1), pictures[1], 24)) << "the one held plays on";
}

TEST(Video, ScaledPicturesAreSmoothedOnlyWhenTheStreamAsks)
{
    const std::vector<TwoToned> pictures = {{Color{255, 255, 255}, Color{0, 0, 0}}};
    const auto packets = packetBytes(encodePictures(AV_CODEC_ID_FLASHSV, 16, 16, pictures, 1));
    for (bool smoothing : {false, true}) {
        VideoMovieOptions options;
        options.codec = 3;
        options.width = 16;
        options.height = 16;
        options.smoothing = smoothing;
        Stage player(engine::model::loadMovie(videoMovie(packets, options)));
        // Eight times larger: the edge between the halves is at y = 64.
        const QImage image = draw(player, {128, 128});
        const QColor justAbove = image.pixelColor(64, 62);
        if (smoothing)
            EXPECT_LT(justAbove.red(), 250) << "a smoothed edge blends";
        else
            EXPECT_EQ(justAbove.red(), 255) << "unsmoothed pixels stay whole";
        EXPECT_TRUE(pixelNear(image, 64, 20, Color{255, 255, 255}, 0));
        EXPECT_TRUE(pixelNear(image, 64, 110, Color{0, 0, 0}, 0));
    }
}

class RecordingDiagnostics : public engine::io::Diagnostics {
public:
    void report(std::string_view kind, std::string_view message) override
    {
        reports.emplace_back(std::string(kind) + ": " + std::string(message));
    }
    std::vector<std::string> reports;
};

TEST(Video, AnUnknownCodecDrawsNothingAndIsReportedOnce)
{
    const auto pictures = tenPictures();
    VideoMovieOptions options;
    options.codec = 9;
    const auto movie = engine::model::loadMovie(
        videoMovie(packetBytes(encodePictures(AV_CODEC_ID_FLASHSV, Width, Height, pictures, 4)), options));
    RecordingDiagnostics diagnostics;
    engine::StageOptions stageOptions;
    stageOptions.diagnostics = &diagnostics;
    Stage player(movie, std::move(stageOptions));
    for (int frame = 0; frame < 4; ++frame) {
        player.gotoFrame(frame);
        const QImage image = draw(player);
        EXPECT_TRUE(pixelNear(image, Width / 2, Height / 4, Color{255, 255, 255}, 0)) << "the background only";
    }
    ASSERT_EQ(diagnostics.reports.size(), 1u);
    EXPECT_EQ(diagnostics.reports[0].rfind("video: ", 0), 0u) << diagnostics.reports[0];
}

} // namespace
