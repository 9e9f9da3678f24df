// Video streams as the movie model reads them: the definition's fields, the
// packets of VideoFrame tags gathered from whichever timeline holds them, and
// damaged tags passed over.
#include "SwfWriter.h"
#include "VideoTags.h"
#include "io/TagCode.h"
#include "model/MovieLoader.h"
#include "model/VideoStream.h"

#include <gtest/gtest.h>

namespace {

using namespace florvane::test;
using engine::io::TagCode;
using engine::model::VideoStream;

// The tag codes are looked up once and used for every raw tag below.
const int DefineVideoStreamCode = engine::io::code(TagCode::DefineVideoStream);
const int VideoFrameCode = engine::io::code(TagCode::VideoFrame);

std::shared_ptr<const engine::model::Movie> load(const SwfWriter& writer)
{
    // Parses the writer's finished bytes in memory, as they would be in a file.
    return engine::model::loadMovie(writer.toBytes());
}

TEST(VideoModel, DefinitionFieldsAndPacketsInFrameOrder)
{
    SwfWriter movie;
    // Stream 7 declares four frames of 320×240, deblocking 3, smoothing on and codec 4; each of
    // these fields is checked below.
    movie.rawTag(DefineVideoStreamCode, defineVideoStreamBody(7, 4, 320, 240, 3, true, 4));
    // Out of order, a repeated number (the first is kept), a gap at 2.
    movie.rawTag(VideoFrameCode, videoFrameBody(7, 1, {0x11}));
    movie.rawTag(VideoFrameCode, videoFrameBody(7, 0, {0x00, 0x01}));
    movie.showFrame();
    movie.rawTag(VideoFrameCode, videoFrameBody(7, 3, {0x33}));
    // A second packet for frame 1, in a later frame of the timeline; the earlier packet {0x11} is
    // the one that stays.
    movie.rawTag(VideoFrameCode, videoFrameBody(7, 1, {0x99}));
    movie.showFrame();
    movie.end();
    const auto loaded = load(movie);
    const auto* stream = loaded->character<VideoStream>(7);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->kind, engine::model::CharacterKind::Video);
    EXPECT_EQ(stream->declaredFrameCount, 4);
    EXPECT_EQ(stream->width, 320);
    EXPECT_EQ(stream->height, 240);
    EXPECT_EQ(stream->deblocking, 3);
    EXPECT_TRUE(stream->smoothing);
    EXPECT_EQ(stream->codec, 4);
    // Four tags give three packets, sorted by frame number into 0, 1 and 3.
    ASSERT_EQ(stream->packets.size(), 3u);
    EXPECT_EQ(stream->packets[0].frameNumber, 0);
    EXPECT_EQ(*stream->packets[0].data, (std::vector<std::uint8_t>{0x00, 0x01}));
    EXPECT_EQ(*stream->packets[1].data, (std::vector<std::uint8_t>{0x11}));
    EXPECT_EQ(stream->packets[2].frameNumber, 3);

    // A frame without a packet keeps the picture before it.
    const std::pair<int, int> frameToPacket[] = {{-1, -1}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {60000, 2}};
    // Frame 2 has no packet of its own and maps to index 1, the frame-1 packet; frame -1 comes
    // before every packet and maps to -1; frame 60000 maps to the last index, 2.
    for (const auto& [frame, packet] : frameToPacket)
        EXPECT_EQ(stream->packetIndexAt(frame), packet) << "frame " << frame;
}

TEST(VideoModel, PacketsInsideASpriteBelongToTheStream)
{
    SwfWriter movie;
    // A codec 2 stream whose two VideoFrame tags sit only in sprite 2's timeline.
    movie.rawTag(DefineVideoStreamCode, defineVideoStreamBody(1, 2, 16, 16, 0, false, 2));
    TagList sprite;
    sprite.rawTag(VideoFrameCode, videoFrameBody(1, 0, {1, 2, 3}));
    sprite.showFrame();
    sprite.rawTag(VideoFrameCode, videoFrameBody(1, 1, {4}));
    sprite.showFrame();
    sprite.end();
    movie.defineSprite(2, sprite);
    movie.showFrame();
    movie.end();
    const auto loaded = load(movie);
    const auto* stream = loaded->character<VideoStream>(1);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->packets.size(), 2u);
    // A VideoFrame tag inside a sprite must load without any problem saying it is not allowed
    // there.
    for (const auto& problem : loaded->problems)
        EXPECT_EQ(problem.find("not allowed"), std::string::npos) << problem;
}

TEST(VideoModel, CutAndStrayTagsLoadAndAreNoted)
{
    const auto definition = defineVideoStreamBody(1, 1, 16, 16, 0, false, 3);
    const auto frame = videoFrameBody(1, 0, {9, 9});
    // Cuts run from 0 to one byte short of the ten-byte body, so the final codec byte is always
    // lost, which is why the codec reads 0.
    for (std::size_t cut = 0; cut < definition.size(); ++cut) {
        SwfWriter movie;
        movie.rawTag(DefineVideoStreamCode, {definition.begin(), definition.begin() + long(cut)});
        movie.rawTag(VideoFrameCode, frame);
        movie.showFrame();
        movie.end();
        const auto loaded = load(movie);
        const auto* stream = loaded->character<VideoStream>(1);
        // With fewer than two bytes even the id is missing, so no stream is required.
        if (cut >= 2) {
            // The id was there: the stream exists and shows nothing.
            ASSERT_NE(stream, nullptr) << cut;
            EXPECT_EQ(stream->codec, 0) << cut;
        }
        EXPECT_FALSE(loaded->problems.empty()) << cut;
    }
    for (std::size_t cut = 0; cut < 4; ++cut) {
        SwfWriter movie;
        movie.rawTag(DefineVideoStreamCode, definition);
        // Each VideoFrame body is cut to 0 to 3 bytes, shorter than its stream id and frame
        // number, so no packet reaches stream 1.
        movie.rawTag(VideoFrameCode, {frame.begin(), frame.begin() + long(cut)});
        movie.rawTag(VideoFrameCode, videoFrameBody(5, 0, {1})); // no such stream
        movie.showFrame();
        movie.end();
        const auto loaded = load(movie);
        EXPECT_TRUE(loaded->character<VideoStream>(1)->packets.empty()) << cut;
        // Expects at least one problem for the cut tag and one for the tag that names stream 5.
        EXPECT_GE(loaded->problems.size(), 2u) << cut;
    }
}

} // namespace
