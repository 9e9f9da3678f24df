// Stream sound heard through the mixer: it follows the frames of the root
// and of sprites, stops with the player and resumes at the shown frame,
// follows gotos, stays silent while scrubbing paused, lets event sounds play
// on, honours the seek samples of MP3 blocks, and plays ADPCM and Speex
// blocks back to back.
#include "SoundFixture.h"
#include "io/TagCode.h"

#include <gtest/gtest.h>

using namespace florvane::test;
using namespace florvane::test::sound;
using engine::io::TagCode;
using engine::io::code;

namespace {

constexpr double Fps = 20.0;
constexpr int PerFrame = 2205; // 44.1 kHz at 20 fps
constexpr int Frames = 60;

// Each frame's block holds one constant level, so what is heard names the
// frame it came from.
float levelOf(int frame)
{
    return float((frame + 1) * 300) / 32768.0f;
}

void writeLevelStream(TagList& tags, int frames)
{
    tags.rawTag(code(TagCode::SoundStreamHead2), streamHead(formatByte(3, 3, true, false), PerFrame));
    for (int f = 0; f < frames; ++f) {
        std::vector<std::int16_t> block(PerFrame, std::int16_t((f + 1) * 300));
        tags.rawTag(code(TagCode::SoundStreamBlock), pcm16(block));
        tags.showFrame();
    }
}

QByteArray rootStream()
{
    SwfWriter w(8, 100, 100, Fps);
    writeLevelStream(w, Frames);
    w.end();
    return w.toBytes();
}

// The level heard in the middle of each of the next 'ticks' frame ticks;
// a tick whose frame is cut off by the end of the stretch is left out.
std::vector<float> levels(Listener& l, int ticks)
{
    std::vector<float> out;
    for (int t = 0; t < ticks; ++t) {
        const auto part = l.listen(1.0 / Fps);
        out.push_back(part[part.size() / 2]);
    }
    return out;
}

} // namespace

TEST(SoundStream, FollowsTheFramesOfTheRoot)
{
    Listener l(rootStream());
    const auto heard = levels(l, 30);
    for (int t = 0; t < 30; ++t)
        EXPECT_FLOAT_EQ(heard[std::size_t(t)], levelOf(t)) << "tick " << t;
}

TEST(SoundStream, StopSilencesAndPlayResumesAtTheShownFrame)
{
    Listener l(rootStream());
    levels(l, 10); // frame 10 is now shown
    l.player->stop();
    EXPECT_LT(rms(side(l.listen(0.3), 0)), 1e-6);
    ASSERT_EQ(l.player->currentFrame(), 10);
    l.player->play();
    const auto heard = levels(l, 2);
    EXPECT_FLOAT_EQ(heard[0], levelOf(10));
    EXPECT_FLOAT_EQ(heard[1], levelOf(11));
}

TEST(SoundStream, GotoJumpsTheStreamAndPausedScrubbingIsSilent)
{
    Listener l(rootStream());
    levels(l, 5);
    l.player->gotoFrame(40);
    auto heard = levels(l, 2);
    EXPECT_FLOAT_EQ(heard[0], levelOf(40));
    EXPECT_FLOAT_EQ(heard[1], levelOf(41));

    l.player->stop();
    for (int frame : {10, 20, 30}) {
        l.player->gotoFrame(frame);
        EXPECT_LT(rms(side(l.listen(0.02), 0)), 1e-6) << "scrubbed to " << frame;
    }
    l.player->play();
    heard = levels(l, 1);
    EXPECT_FLOAT_EQ(heard[0], levelOf(30));
}

TEST(SoundStream, EventSoundsPlayOnThroughStop)
{
    SwfWriter w(8, 100, 100, Fps);
    w.rawTag(code(TagCode::DefineSound),
             defineSound(5, formatByte(3, 3, true, false), MixRate, pcm16(tone(1000, MixRate, MixRate))));
    w.rawTag(code(TagCode::StartSound), startSound(5));
    writeLevelStream(w, Frames);
    w.end();
    Listener l(w.toBytes());
    l.listen(0.2);
    l.player->stop();
    const auto after = side(l.listen(0.3), 0);
    EXPECT_NEAR(frequency(after), 1000.0, 5.0);
    EXPECT_NEAR(rms(after), 0.5 / std::sqrt(2.0), 0.01) << "the tone alone, without the stream's level";
}

TEST(SoundStream, SpriteStreamPlaysUntilTheSpriteLeaves)
{
    SwfWriter w(8, 100, 100, Fps);
    TagList sprite;
    writeLevelStream(sprite, 20);
    sprite.end();
    w.defineSprite(7, sprite);
    Placement p;
    p.character = 7;
    w.place(p);
    for (int f = 0; f < 30; ++f) {
        if (f == 12)
            w.removeObject(1);
        w.showFrame();
    }
    w.end();
    Listener l(w.toBytes());
    const auto heard = levels(l, 16);
    for (int t = 0; t < 12; ++t)
        EXPECT_FLOAT_EQ(heard[std::size_t(t)], levelOf(t)) << "tick " << t;
    for (int t = 13; t < 16; ++t)
        EXPECT_FLOAT_EQ(heard[std::size_t(t)], 0.0f) << "tick " << t;
}

TEST(SoundStream, Mp3BlocksPlayOnAndTheirSeekSamplesAreSkipped)
{
    const auto packets = encode("libmp3lame", MixRate, 1, tone(440, MixRate, MixRate * 2), 128000);
    if (packets.empty())
        GTEST_SKIP() << "no MP3 encoder in this libavcodec";
    auto streamWith = [&](std::int16_t firstSeek) {
        SwfWriter w(8, 100, 100, Fps);
        w.rawTag(code(TagCode::SoundStreamHead), streamHead(formatByte(2, 3, true, false), PerFrame));
        // Whole MP3 frames (1152 samples) per block, as many as the frames so far need.
        std::size_t next = 0;
        for (int f = 0; f < 40; ++f) {
            BitWriter block;
            std::vector<std::uint8_t> frames;
            int samples = 0;
            while (next < packets.size() && int(next) * 1152 < (f + 1) * PerFrame) {
                frames.insert(frames.end(), packets[next].begin(), packets[next].end());
                samples += 1152;
                ++next;
            }
            block.u16(std::uint16_t(samples));
            block.u16(std::uint16_t(f == 0 ? firstSeek : 0));
            block.bytes(frames);
            w.rawTag(code(TagCode::SoundStreamBlock), block.data());
            w.showFrame();
        }
        w.end();
        return w.toBytes();
    };
    Listener plain(streamWith(0));
    const auto out = side(plain.listen(1.5), 0);
    const std::vector<float> steady(out.begin() + MixRate / 5, out.begin() + MixRate * 9 / 5 - MixRate / 2);
    EXPECT_NEAR(frequency(steady), 440.0, 4.0);
    EXPECT_NEAR(rms(steady), 0.5 / std::sqrt(2.0), 0.03);

    Listener seeking(streamWith(1000));
    const auto start = onset(out, 0.1f);
    const auto seekStart = onset(side(seeking.listen(1.5), 0), 0.1f);
    ASSERT_TRUE(start && seekStart);
    EXPECT_NEAR(*start - *seekStart, 1000.0 / MixRate, 0.0005);
}

struct StreamCodecCase {
    const char* name;
    int format;
    int rateIndex;
    int rate;         // of the data
    int bits;         // ADPCM code size; 0: Speex
    double tolerance; // of the level heard
};

class SoundStreamCodec : public testing::TestWithParam<StreamCodecCase> {};

// A 440 Hz tone as a stream of each compressed format, each block coded on
// its own as the format wants: an ADPCM block starts its own bit stream, a
// Speex block packs the codec frames of its SWF frame (two 20 ms frames at
// 25 fps) into one bit stream. Heard back to back, the tone keeps its pitch
// and level across blocks.
TEST_P(SoundStreamCodec, BlocksPlayBackToBack)
{
    constexpr double CodecFps = 25.0;
    constexpr int Blocks = 30;
    const StreamCodecCase& c = GetParam();
    const int perFrame = int(c.rate / CodecFps);
    const auto samples = tone(440, c.rate, perFrame * Blocks);
    std::vector<std::vector<std::uint8_t>> blocks;
    if (c.bits) {
        for (int f = 0; f < Blocks; ++f)
            blocks.push_back(adpcm(std::vector<std::int16_t>(samples.begin() + f * perFrame,
                                                             samples.begin() + (f + 1) * perFrame),
                                   c.bits));
    } else {
        blocks = encode("libspeex", c.rate, 1, samples, 0, "frames_per_packet=2");
        if (blocks.empty())
            GTEST_SKIP() << "no Speex encoder in this libavcodec";
    }
    SwfWriter w(10, 100, 100, CodecFps);
    w.rawTag(code(TagCode::SoundStreamHead2),
             streamHead(formatByte(c.format, c.rateIndex, true, false), std::uint16_t(perFrame)));
    for (const auto& block : blocks) {
        w.rawTag(code(TagCode::SoundStreamBlock), block);
        w.showFrame();
    }
    w.end();
    Listener l(w.toBytes());
    const auto heard = side(l.listen(1.2), 0, 0.2, 1.1);
    EXPECT_NEAR(frequency(heard), 440.0, 440.0 * 0.01);
    EXPECT_NEAR(rms(heard), 0.5 / std::sqrt(2.0), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SoundStreamCodec,
    testing::Values(StreamCodecCase{"Adpcm2Bits", 1, 3, 44100, 2, 0.08},
                    StreamCodecCase{"Adpcm3Bits", 1, 3, 44100, 3, 0.04},
                    StreamCodecCase{"Adpcm4Bits", 1, 3, 44100, 4, 0.02},
                    StreamCodecCase{"Adpcm5Bits22k", 1, 2, 22050, 5, 0.02},
                    StreamCodecCase{"Speex", 11, 0, 16000, 0, 0.1}),
    [](const auto& info) { return std::string(info.param.name); });
