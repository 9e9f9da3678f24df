// Sound tags as the model reads them, and sound tags cut at every length or
// with flipped bytes: they load and play without a crash.
#include "SoundFixture.h"
#include "TextTagWriter.h"
#include "io/TagCode.h"
#include "model/Button.h"
#include "model/Sprite.h"

#include <gtest/gtest.h>

#include <variant>

using namespace florvane::test;
using namespace florvane::test::sound;
using engine::io::TagCode;
using engine::io::code;
namespace model = engine::model;

namespace {

// Sets every optional field of the info, so a field the reader skips or misreads shows up in the
// checks: in and out points 10 and 900, three loops, and a two-point envelope whose second point
// is 441 with levels 32768 and 16384.
Info fullInfo()
{
    Info info;
    info.noMultiple = true;
    info.inPoint = 10;
    info.outPoint = 900;
    info.loops = 3;
    info.envelope = {{0, 0, 32768}, {441, 32768, 16384}};
    return info;
}

// Four button states, each a 16-bit sound id with info written only after a nonzero id: states 0
// and 2 are silent, state 1 plays soundId with the given info and state 3 plays it with default
// info, read back below as sounds[0] to sounds[3].
std::vector<std::uint8_t> buttonSounds(std::uint16_t buttonId, std::uint16_t soundId, const Info& info)
{
    BitWriter w;
    w.u16(buttonId);
    w.u16(0);
    w.u16(soundId);
    writeInfo(w, info);
    w.u16(0);
    w.u16(soundId);
    writeInfo(w, {});
    return w.data();
}

} // namespace

TEST(SoundTags, LoadIntoTheModel)
{
    SwfWriter w(8, 100, 100, 20);
    // The test checks that formatByte(2, 2, true, true) reads back as MP3 at 22050 Hz in stereo
    // and that all three data bytes are kept.
    w.rawTag(code(TagCode::DefineSound), defineSound(5, formatByte(2, 2, true, true), 1234, {0xFF, 0xFB, 0x90}));
    ShapeDesc square;
    square.rectangle(0, 0, 100, 100, square.addSolidFill({0, 0, 0, 255}));
    w.defineShape(10, square);
    w.rawTag(code(TagCode::DefineButton2), defineButton(20, {{0x0F, 10, 1, {}}}, {}));
    w.rawTag(code(TagCode::DefineButtonSound), buttonSounds(20, 5, fullInfo()));
    TagList sprite;
    // The sprite's stream head and block must go to the sprite's timeline, not the root's: its
    // rate reads back as 11025 and the block is the first tag of its frame 0.
    sprite.rawTag(code(TagCode::SoundStreamHead2), streamHead(formatByte(3, 1, false, true), 551));
    sprite.rawTag(code(TagCode::SoundStreamBlock), {1, 2, 3});
    sprite.showFrame();
    sprite.end();
    w.defineSprite(7, sprite);
    w.rawTag(code(TagCode::SoundStreamHead), streamHead(formatByte(2, 3, true, false), 2205, -576));
    w.rawTag(code(TagCode::StartSound), startSound(5, fullInfo()));
    w.showFrame();
    w.end();
    const auto movie = model::loadMovie(w.toBytes());

    const auto* sound = movie->character<model::Sound>(5);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->encoding.format, model::SoundFormat::Mp3);
    EXPECT_EQ(sound->encoding.rate, 22050);
    EXPECT_TRUE(sound->encoding.stereo);
    EXPECT_EQ(sound->sampleCount, 1234u);
    EXPECT_EQ(sound->data->size(), 3u);

    ASSERT_TRUE(movie->root.streamHead);
    EXPECT_EQ(movie->root.streamHead->samplesPerFrame, 2205);
    EXPECT_EQ(movie->root.streamHead->latencySeek, -576);
    // at(0) holds because the root's stream head is kept in root.streamHead, not among the frame's
    // tags.
    const auto* tag = std::get_if<std::shared_ptr<const model::StartSound>>(&movie->root.frames.at(0).tags.at(0));
    ASSERT_TRUE(tag && *tag);
    const model::StartSound* start = tag->get();
    EXPECT_EQ(start->soundId, 5);
    EXPECT_TRUE(start->info.syncNoMultiple);
    EXPECT_FALSE(start->info.syncStop);
    EXPECT_EQ(start->info.inPoint, 10u);
    EXPECT_EQ(start->info.outPoint, 900u);
    EXPECT_EQ(start->info.loopCount, 3);
    ASSERT_EQ(start->info.envelope.size(), 2u);
    EXPECT_EQ(start->info.envelope[1].pos44, 441u);
    EXPECT_EQ(start->info.envelope[1].left, 32768);
    EXPECT_EQ(start->info.envelope[1].right, 16384);

    const auto* spriteDef = movie->character<model::Sprite>(7);
    ASSERT_NE(spriteDef, nullptr);
    ASSERT_TRUE(spriteDef->timeline.streamHead);
    EXPECT_EQ(spriteDef->timeline.streamHead->encoding.rate, 11025);
    EXPECT_FALSE(spriteDef->timeline.streamHead->encoding.sixteenBit);
    EXPECT_TRUE(std::holds_alternative<model::SoundStreamBlock>(spriteDef->timeline.frames.at(0).tags.at(0)));

    const auto* button = movie->character<model::Button>(20);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->sounds[0]);
    ASSERT_TRUE(button->sounds[1]);
    EXPECT_EQ(button->sounds[1]->info.loopCount, 3);
    EXPECT_FALSE(button->sounds[2]);
    ASSERT_TRUE(button->sounds[3]);
    EXPECT_EQ(button->sounds[3]->soundId, 5);
}

namespace {

struct TagCase {
    const char* what;
    TagCode code;
    std::vector<std::uint8_t> body;
};

std::vector<std::uint8_t> mp3Frames(int rate, int channels, int frames)
{
    return joined(encode("libmp3lame", rate, channels, tone(440, rate, frames, channels)));
}

std::vector<TagCase> soundTags()
{
    auto mp3 = mp3Frames(22050, 1, 2000);
    mp3.insert(mp3.begin(), {0, 0});
    // Kept as separate pieces: only the first is used, and an empty result gives an empty body
    // instead of indexing past the end.
    const auto adpcm = encode("adpcm_swf", 22050, 2, tone(440, 22050, 600, 2));
    const auto nelly = joined(encode("nellymoser", 22050, 1, tone(440, 22050, 1024)));
    BitWriter mp3Block;
    mp3Block.u16(1152);
    mp3Block.u16(100);
    mp3Block.bytes(mp3Frames(44100, 2, 2400));
    // Two entries: sound 5 as "Chime", which movieWith defines, and id 6, which it does not.
    BitWriter exports;
    exports.u16(2);
    exports.u16(5);
    exports.string("Chime");
    exports.u16(6);
    exports.string("Other");
    // Eleven cases; the Speex one reuses the Nellymoser bytes, so its data does not match its
    // stated format.
    return {
        {"DefineSound PCM", TagCode::DefineSound,
         defineSound(9, formatByte(3, 1, true, true), 300, pcm16(tone(440, 11025, 300, 2)))},
        {"DefineSound ADPCM", TagCode::DefineSound,
         defineSound(9, formatByte(1, 2, true, true), 600, adpcm.empty() ? std::vector<std::uint8_t>{} : adpcm[0])},
        {"DefineSound MP3", TagCode::DefineSound, defineSound(9, formatByte(2, 2, true, false), 2000, mp3)},
        {"DefineSound Nellymoser", TagCode::DefineSound, defineSound(9, formatByte(6, 2, true, false), 1024, nelly)},
        {"DefineSound Speex", TagCode::DefineSound, defineSound(9, formatByte(11, 0, true, false), 320, nelly)},
        {"StartSound", TagCode::StartSound, startSound(5, fullInfo())},
        {"StartSound2", TagCode::StartSound2, startSound2("Chime", fullInfo())},
        {"ExportAssets", TagCode::ExportAssets, exports.data()},
        {"SoundStreamHead", TagCode::SoundStreamHead, streamHead(formatByte(2, 3, true, true), 2205, 576)},
        {"SoundStreamBlock", TagCode::SoundStreamBlock, mp3Block.data()},
        {"DefineButtonSound", TagCode::DefineButtonSound, buttonSounds(20, 5, fullInfo())},
    };
}

// A sound, a button and an MP3 stream the damaged tag may refer to, then the
// tag, in a movie that plays it.
QByteArray movieWith(const TagCase& tag, const std::vector<std::uint8_t>& body)
{
    SwfWriter w(9, 100, 100, 20);
    w.rawTag(code(TagCode::DefineSound),
             defineSound(5, formatByte(3, 3, true, false), 441, pcm16(tone(1000, 44100, 441))));
    ShapeDesc square;
    square.rectangle(0, 0, 2000, 2000, square.addSolidFill({0, 0, 0, 255}));
    w.defineShape(10, square);
    w.rawTag(code(TagCode::DefineButton2), defineButton(20, {{0x0F, 10, 1, {}}}, {}));
    Placement p;
    p.character = 20;
    w.place(p);
    // A SoundStreamHead case replaces the movie's own head, so the damaged head governs the stream
    // block below; every other case gets an intact head.
    if (tag.code != TagCode::SoundStreamHead)
        w.rawTag(code(TagCode::SoundStreamHead), streamHead(formatByte(2, 3, true, true), 2205));
    w.rawTag(code(tag.code), body);
    // Id 9 is the id every DefineSound case defines, so a damaged sound is played as well as
    // loaded.
    w.rawTag(code(TagCode::StartSound), startSound(9));
    w.showFrame();
    // The same body is fed again as stream data in frame 1, whatever tag it came from.
    w.rawTag(code(TagCode::SoundStreamBlock), body);
    w.showFrame();
    w.end();
    return w.toBytes();
}

void loadAndPlay(const QByteArray& swf)
{
    Listener l(swf);
    l.player->pointerMove({500, 500});
    l.player->pointerPress({500, 500});
    l.player->pointerRelease({500, 500});
    const auto out = l.listen(0.25);
    // NaN fails as well, since both comparisons are false for it.
    for (float s : out)
        ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
}

} // namespace

TEST(SoundTagDamage, CutAtEveryLengthLoadsAndPlays)
{
    for (const TagCase& tag : soundTags()) {
        // Runs from 0 to the full size inclusive, so the empty body and the intact one are both
        // played.
        for (std::size_t length = 0; length <= tag.body.size(); ++length) {
            SCOPED_TRACE(testing::Message() << tag.what << " cut to " << length << " bytes");
            loadAndPlay(movieWith(tag, std::vector<std::uint8_t>(tag.body.begin(), tag.body.begin() + long(length))));
            // An ASSERT in loadAndPlay returns only from that function; this stops the whole test
            // at the first broken case.
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(SoundTagDamage, FlippedBytesLoadAndPlay)
{
    for (const TagCase& tag : soundTags()) {
        // The step is 1 + size / 64, so bodies under 64 bytes have every byte flipped and none has
        // more than 64 flips: a 300-byte body steps by 5 and flips bytes 0, 5, ..., 295.
        for (std::size_t i = 0; i < tag.body.size(); i += 1 + tag.body.size() / 64) {
            SCOPED_TRACE(testing::Message() << tag.what << " byte " << i << " flipped");
            auto body = tag.body;
            // Inverts all eight bits, so the byte changes whatever its value.
            body[i] = std::uint8_t(~body[i]);
            loadAndPlay(movieWith(tag, body));
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}
