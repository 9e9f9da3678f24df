// Event sounds heard through the mixer: every PCM variant and the codecs
// at their tone, onsets on the frame that starts them, loops, in and out
// points, envelopes, the two sync flags, stopAllSounds, export names and
// button transition sounds.
#include "SoundFixture.h"
#include "TextTagWriter.h"
#include "io/TagCode.h"

#include <gtest/gtest.h>

using namespace florvane::test;
using namespace florvane::test::sound;
using engine::io::TagCode;
using engine::io::code;

namespace {

constexpr double Fps = 20.0;
constexpr std::uint16_t SoundId = 5;

// 44.1 kHz mono 16-bit PCM of 'seconds' of a tone.
std::vector<std::uint8_t> pcmTone(double hz, double seconds, double level = 0.5)
{
    // This is format 3 at rate index 3, 16-bit mono, which formatByte packs as 0x3E. The sample
    // count is the length in 44.1 kHz samples, so 0.2 s gives 8820.
    return defineSound(SoundId, formatByte(3, 3, true, false), std::uint32_t(seconds * MixRate),
                       pcm16(tone(hz, MixRate, int(seconds * MixRate), 1, level)));
}

// 'frames' root frames; 'sounds' go to the frame of each index.
QByteArray movie(const std::vector<std::uint8_t>& defineTag,
                 const std::vector<std::pair<int, std::vector<std::uint8_t>>>& starts, int frames = 60,
                 int startCode = code(TagCode::StartSound))
{
    SwfWriter w(8, 100, 100, Fps);
    w.rawTag(code(TagCode::DefineSound), defineTag);
    // Each frame's start tags are written before its ShowFrame, so a sound listed for frame f
    // belongs to that frame. Several starts on one frame keep the order they have in 'starts'.
    for (int f = 0; f < frames; ++f) {
        for (const auto& [frame, body] : starts) {
            if (frame == f)
                w.rawTag(startCode, body);
        }
        w.showFrame();
    }
    w.end();
    return w.toBytes();
}

} // namespace

// Two formats, four rates, two sample sizes and two channel layouts make 32 variants, each half a
// second long at its own rate. A mono sound has to reach both sides of the mix.
TEST(SoundPcm, EveryVariantPlaysItsToneOnBothSides)
{
    const int rates[] = {5512, 11025, 22050, 44100};
    for (int format : {0, 3}) {
        for (int rateIndex = 0; rateIndex < 4; ++rateIndex) {
            for (bool sixteen : {false, true}) {
                for (bool stereo : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "format " << format << " rate " << rates[rateIndex]
                                                    << (sixteen ? " 16" : " 8") << "-bit"
                                                    << (stereo ? " stereo" : " mono"));
                    const int rate = rates[rateIndex];
                    const auto samples = tone(440, rate, rate / 2, stereo ? 2 : 1);
                    const auto data = sixteen ? pcm16(samples) : pcm8(samples);
                    Listener l(movie(defineSound(SoundId, formatByte(format, rateIndex, sixteen, stereo),
                                                 std::uint32_t(rate / 2), data),
                                     {{0, startSound(SoundId)}}));
                    const auto out = l.listen(0.7);
                    for (int channel : {0, 1}) {
                        // The window from 0.05 to 0.45 s keeps clear of the start and of the end
                        // at 0.5 s.
                        const auto heard = side(out, channel, 0.05, 0.45);
                        EXPECT_NEAR(frequency(heard), 440.0, 440.0 * 0.01);
                        // A sine of peak 0.5 has an RMS of 0.5 / √2, about 0.354, so a level near
                        // that shows the samples were decoded at full scale.
                        EXPECT_NEAR(rms(heard), 0.5 / std::sqrt(2.0), 0.03);
                    }
                    // Half a second of sound, then silence.
                    EXPECT_LT(rms(side(out, 0, 0.52, 0.7)), 0.001);
                }
            }
        }
    }
}

TEST(SoundCodecs, EncodedTonesDecodeToTheirFrequency)
{
    struct Case {
        const char* encoder;
        int format;
        int rateIndex;
        int rate;
        int channels;
    };
    // Each case names the libavcodec encoder, the tag's format and rate index, the rate that index
    // stands for here, and the channel count.
    const Case cases[] = {
        {"adpcm_swf", 1, 2, 22050, 1},
        {"adpcm_swf", 1, 3, 44100, 2},
        {"libmp3lame", 2, 3, 44100, 2},
        {"libmp3lame", 2, 2, 22050, 1},
        {"nellymoser", 6, 2, 22050, 1},
        {"nellymoser", 4, 0, 16000, 1},
        {"nellymoser", 5, 0, 8000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoder << " at " << c.rate << " Hz, " << c.channels << " channels");
        // ADPCM comes out of the encoder in packets that each hold a whole
        // sound: one packet's worth is the fixture.
        const int frames = std::string(c.encoder) == "adpcm_swf" ? 4096 : c.rate / 2;
        // The tones are at 660 Hz. A missing encoder gives no packets, and the case is then
        // skipped rather than failed.
        const auto packets = encode(c.encoder, c.rate, c.channels, tone(660, c.rate, frames, c.channels));
        if (packets.empty()) {
            std::printf("no %s encoder in this libavcodec; case passed over\n", c.encoder);
            continue;
        }
        std::vector<std::uint8_t> data = std::string(c.encoder) == "adpcm_swf" ? packets.front() : joined(packets);
        if (c.format == 2)
            data.insert(data.begin(), {0, 0}); // SeekSamples
        Listener l(movie(defineSound(SoundId, formatByte(c.format, c.rateIndex, true, c.channels == 2),
                                     std::uint32_t(frames), data),
                         {{0, startSound(SoundId)}}));
        const auto out = l.listen(0.7);
        // The measured window runs from 30% to 80% of the sound, so encoder delay at the start and
        // padding at the end stay out of it. For 22050 Hz mono MP3, 11025 frames last 0.5 s and
        // the window is 0.15 to 0.4 s.
        const double seconds = double(frames) / c.rate;
        for (int channel = 0; channel < 2; ++channel) {
            const auto heard = side(out, channel, seconds * 0.3, seconds * 0.8);
            EXPECT_NEAR(frequency(heard), 660.0, 660.0 * 0.02);
            // Lossy codecs keep the level only roughly, so the check is just that a clearly
            // audible tone comes through on each side.
            EXPECT_GT(rms(heard), 0.2);
        }
    }
}

// Each code size from 2 to 5 bits is encoded by the fixture's own adpcm(). 4096 samples at 22050
// Hz last about 0.186 s, so the window from 0.03 to 0.17 s lies inside the sound.
TEST(SoundCodecs, AdpcmOfEveryCodeSizeDecodesToItsTone)
{
    const auto samples = tone(660, 22050, 4096, 1, 0.5);
    for (int bits = 2; bits <= 5; ++bits) {
        Listener l(movie(defineSound(SoundId, formatByte(1, 2, true, false), 4096, adpcm(samples, bits)),
                         {{0, startSound(SoundId)}}));
        const auto heard = side(l.listen(0.2), 0, 0.03, 0.17);
        EXPECT_NEAR(frequency(heard), 660.0, 660.0 * 0.02) << bits << "-bit codes";
        // Coarser codes follow the tone less closely, but all of them follow it.
        EXPECT_NEAR(rms(heard), 0.5 / std::sqrt(2.0), bits == 2 ? 0.15 : 0.05) << bits << "-bit codes";
    }
}

TEST(SoundEvents, StartsOnTheFrameThatStartsIt)
{
    // Frames 0, 3 and 17 are expected at 0, 0.15 and 0.85 s. Listening for 1.2 s leaves room for
    // the last start's 0.2 s tone.
    for (int frame : {0, 3, 17}) {
        Listener l(movie(pcmTone(1000, 0.2), {{frame, startSound(SoundId)}}));
        const auto start = onset(side(l.listen(1.2), 0));
        ASSERT_TRUE(start) << "frame " << frame;
        // The first peak of a 1 kHz sine lies a quarter period in.
        EXPECT_NEAR(*start, frame / Fps, 0.001) << "frame " << frame;
    }
}

TEST(SoundEvents, LoopsRepeatThePlayedPart)
{
    struct Case {
        std::optional<std::uint16_t> loops;
        double seconds;
    };
    // An absent loop count, 0 and 1 all play the 0.1 s sound once, and 3 plays it three times for
    // 0.3 s. Each case checks a loud stretch just before that end and silence just after it.
    for (const Case& c : {Case{std::nullopt, 0.1}, Case{0, 0.1}, Case{1, 0.1}, Case{3, 0.3}}) {
        Info info;
        info.loops = c.loops;
        Listener l(movie(pcmTone(1000, 0.1), {{0, startSound(SoundId, info)}}));
        const auto out = l.listen(0.5);
        EXPECT_GT(rms(side(out, 0, c.seconds - 0.02, c.seconds - 0.005)), 0.3) << c.seconds;
        EXPECT_LT(rms(side(out, 0, c.seconds + 0.005, 0.5)), 0.001) << c.seconds;
    }
}

TEST(SoundEvents, InAndOutPointsChooseThePart)
{
    // 0.1 s at 500 Hz, then 0.1 s at 1500 Hz.
    auto samples = tone(500, MixRate, MixRate / 10);
    const auto high = tone(1500, MixRate, MixRate / 10);
    samples.insert(samples.end(), high.begin(), high.end());
    const auto sound = defineSound(SoundId, formatByte(3, 3, true, false), std::uint32_t(samples.size()),
                                   pcm16(samples));
    Info info;
    // Points count 44.1 kHz samples. 4410 is where the 1500 Hz half begins and 6615 lies 2205
    // samples later, so 0.05 s of the high tone plays, followed by the silence checked from 0.052
    // s.
    info.inPoint = MixRate / 10;
    info.outPoint = MixRate * 3 / 20; // half of the high part
    Listener l(movie(sound, {{0, startSound(SoundId, info)}}));
    const auto out = l.listen(0.3);
    EXPECT_NEAR(frequency(side(out, 0, 0.0, 0.045)), 1500.0, 15.0);
    EXPECT_LT(rms(side(out, 0, 0.052, 0.3)), 0.001);
}

TEST(SoundEvents, EnvelopeSetsEachSideAndRamps)
{
    Info info;
    // Left fades in over the first 0.2 s; right stays silent.
    info.envelope = {{0, 0, 0}, {std::uint32_t(MixRate / 5), 32768, 0}};
    Listener l(movie(pcmTone(1000, 0.4), {{0, startSound(SoundId, info)}}));
    const auto out = l.listen(0.4);
    EXPECT_LT(rms(side(out, 1)), 0.001);
    // The left level climbs from 0 at sample 0 to 32768 at sample 8820 (0.2 s). Halfway along,
    // near 0.1 s, it should give 0.5 × 0.354 ≈ 0.177, and after 0.2 s the full 0.354.
    const double early = rms(side(out, 0, 0.0, 0.05));
    const double middle = rms(side(out, 0, 0.075, 0.125));
    const double late = rms(side(out, 0, 0.25, 0.35));
    EXPECT_LT(early, middle);
    EXPECT_NEAR(middle, 0.5 * 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(late, 0.5 / std::sqrt(2.0), 0.01);
}

TEST(SoundEvents, SyncStopEndsThePlayingSound)
{
    Info stop;
    stop.syncStop = true;
    // The second start, at frame 4 or 0.2 s, carries only the stop flag. It ends the 1 s sound
    // there and starts no new copy, so the output is silent from 0.2 s.
    Listener l(movie(pcmTone(1000, 1.0), {{0, startSound(SoundId)}, {4, startSound(SoundId, stop)}}));
    const auto out = l.listen(0.6);
    EXPECT_GT(rms(side(out, 0, 0.1, 0.19)), 0.3);
    EXPECT_LT(rms(side(out, 0, 0.2, 0.6)), 0.001);
}

TEST(SoundEvents, NoMultipleKeepsOneInstance)
{
    for (bool noMultiple : {false, true}) {
        Info second;
        second.noMultiple = noMultiple;
        // Two starts one frame apart would add up to a louder sound.
        Listener l(movie(pcmTone(1000, 1.0, 0.3), {{0, startSound(SoundId)}, {1, startSound(SoundId, second)}}));
        // Frames 0 and 1 are 0.05 s apart, which is fifty whole periods of 1 kHz, so two copies
        // add in phase to about twice the single RMS of 0.3 / √2 ≈ 0.212. With the flag set, the
        // level stays at 0.212.
        const double level = rms(side(l.listen(0.5), 0, 0.2, 0.4));
        if (noMultiple)
            EXPECT_NEAR(level, 0.3 / std::sqrt(2.0), 0.01);
        else
            EXPECT_GT(level, 0.3 / std::sqrt(2.0) + 0.02);
    }
}

TEST(SoundEvents, StopAllSoundsActionSilencesEverything)
{
    SwfWriter w(8, 100, 100, Fps);
    w.rawTag(code(TagCode::DefineSound), pcmTone(1000, 1.0));
    w.rawTag(code(TagCode::StartSound), startSound(SoundId));
    for (int f = 0; f < 10; ++f) {
        // The StartSound tag precedes the first ShowFrame, so the 1 s tone starts on frame 0. The
        // action bytes go into frame 4, at 0.2 s, after which all output must be silent.
        if (f == 4)
            w.doAction({0x09});
        w.showFrame();
    }
    w.end();
    Listener l(w.toBytes());
    const auto out = l.listen(0.5);
    EXPECT_GT(rms(side(out, 0, 0.1, 0.19)), 0.3);
    EXPECT_LT(rms(side(out, 0, 0.2, 0.5)), 0.001);
}

TEST(SoundEvents, StartSound2FindsTheSoundByItsExportName)
{
    SwfWriter w(9, 100, 100, Fps);
    w.rawTag(code(TagCode::DefineSound), pcmTone(1000, 0.2));
    // The ExportAssets body is a count of one, then the sound's id and the name it is exported
    // under.
    BitWriter exports;
    exports.u16(1);
    exports.u16(SoundId);
    exports.string("Chime");
    w.rawTag(code(TagCode::ExportAssets), exports.data());
    w.rawTag(code(TagCode::StartSound2), startSound2("Chime"));
    // A second start names nothing exported. The test only requires that the first one is still
    // heard.
    w.rawTag(code(TagCode::StartSound2), startSound2("Nothing"));
    w.showFrame();
    w.end();
    Listener l(w.toBytes());
    EXPECT_GT(rms(side(l.listen(0.2), 0, 0.0, 0.15)), 0.3);
}

TEST(SoundButtons, TransitionsPlayTheirSounds)
{
    constexpr std::uint16_t ButtonId = 20;
    // The 800-unit square placed at (1000, 500) covers 1000 to 1800 across and 500 to 1300 down,
    // so 'inside' lies on the button and 'outside' does not.
    const QPointF inside(1400, 900);
    const QPointF outside(200, 200);
    SwfWriter w(8, 200, 100, Fps);
    ShapeDesc square;
    square.rectangle(0, 0, 800, 800, square.addSolidFill({0, 0, 0, 255}));
    w.defineShape(10, square);
    w.rawTag(code(TagCode::DefineButton2), defineButton(ButtonId, {{0x0F, 10, 1, {}}}, {}));
    w.rawTag(code(TagCode::DefineSound), pcmTone(1000, 0.1));
    // Only the press (OverUpToOverDown) has a sound.
    BitWriter sounds;
    // The DefineButtonSound body is the button id and then four sound ids in turn. A zero id is
    // written alone, and a nonzero one is followed by its sound info, here with no flags set.
    sounds.u16(ButtonId);
    sounds.u16(0);
    sounds.u16(0);
    sounds.u16(SoundId);
    writeInfo(sounds, {});
    sounds.u16(0);
    w.rawTag(code(TagCode::DefineButtonSound), sounds.data());
    Placement p;
    p.character = ButtonId;
    p.matrix = QTransform::fromTranslate(1000, 500);
    w.place(p);
    // Stopping on the single frame keeps the timeline from looping while the pointer events are
    // sent.
    w.doAction(actions::stop());
    w.showFrame();
    w.end();
    Listener l(w.toBytes());

    // Moving from outside to inside is a roll-over, which is silent. Only the press that follows
    // should be heard.
    l.player->pointerMove(outside);
    l.player->pointerMove(inside);
    EXPECT_LT(rms(side(l.listen(0.1), 0)), 0.001) << "rolling over has no sound";
    l.player->pointerPress(inside);
    EXPECT_GT(rms(side(l.listen(0.1), 0)), 0.3) << "pressing has";
    l.player->pointerRelease(inside);
    EXPECT_LT(rms(side(l.listen(0.1), 0)), 0.001);
}
