// The script Sound object heard through the mixer: starts with offsets and
// loops, stops by scope and by name, volume, pan and transform on the
// samples, each clip's own volume (its stream included), onSoundComplete in
// order with the frames, position and duration, MP3 files loaded beside the
// movie, and bad input.
#include "ScriptTestSupport.h"
#include "SoundFixture.h"
#include "io/TagCode.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

using namespace florvane::test;
using namespace florvane::test::sound;
using engine::io::TagCode;
using engine::io::code;

namespace {

// At 20 frames per second each frame lasts 0.05 s. So a script on frame 4 runs 0.2 s in, which is
// the onset the "OnTheFrameThatStartsIt" case expects, and a stop on frame 2 cuts the tone after
// 0.1 s.
constexpr double Fps = 20.0;
// The value is 44100 / 20. Each stream block then fills exactly one frame, so the constant stream
// of clip "a" has no gaps between blocks.
constexpr int PerFrame = 2205; // stream samples per frame at 44.1 kHz
// ToneId and OtherId are exported below under the names "Tone" and "Other", which attachSound and
// stop look up. ClipId is the sprite placed as "a".
constexpr std::uint16_t ToneId = 5;
constexpr std::uint16_t OtherId = 6;
constexpr std::uint16_t ClipId = 7;
// The sample count of toneDefinition comes from this value. It is also why duration and the final
// position trace as 300.
constexpr double ToneSeconds = 0.3;
// "Tone" is stereo: the same 440 Hz at these amplitudes on each side.
constexpr double ToneLeft = 0.5;
// The right side is half the left, so swapped or mixed transforms give expected levels that differ
// from the untouched ones.
constexpr double ToneRight = 0.25;
// The stream of clip "a": a constant level.
constexpr double StreamLevel = 0.25;

std::vector<std::uint8_t> toneDefinition()
{
    // The count is of stereo sample frames, one left and right pair each, covering ToneSeconds at
    // the mix rate.
    const int frames = int(ToneSeconds * MixRate);
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        // Both sides share the same phase of the 440 Hz sine and differ only in amplitude.
        const double s = std::sin(2 * std::numbers::pi * 440 * i / MixRate);
        // Each interleaved pair is pushed left first, then right. Multiplying by 32767 maps the
        // amplitude onto signed 16-bit full scale, so ToneLeft 0.5 becomes a peak of about 16384.
        samples.push_back(std::int16_t(std::lround(s * ToneLeft * 32767)));
        samples.push_back(std::int16_t(std::lround(s * ToneRight * 32767)));
    }
    // The frame count passed is the number of pairs, half the length of the interleaved vector
    // built above.
    return defineSound(ToneId, formatByte(3, 3, true, true), std::uint32_t(frames), pcm16(samples));
}

std::vector<std::uint8_t> otherDefinition()
{
    // "Other" is one channel of 880 Hz lasting a fifth of a second, so a sound stopped by the
    // wrong name can be told apart from the tone.
    const int frames = MixRate / 5;
    return defineSound(OtherId, formatByte(3, 3, true, false), std::uint32_t(frames),
                       pcm16(tone(880, MixRate, frames)));
}

// These are the choices that vary a generated movie between test cases. Root frames without a
// script get no DoAction.
struct MovieParts {
    std::map<int, std::string> scripts; // root frame -> assembled script
    bool clip = false;                  // place clip "a"
    // This is read only when clip is true. With it off, the sprite has frames but no stream, so
    // only script sounds are heard.
    bool stream = true;                 // which plays a stream
    // The same count is used for the root timeline and for the sprite. At 20 fps the default 40
    // frames last 2 s, longer than any stretch listened to.
    int frames = 40;
};

// The movie is version 8, 100 by 100 at Fps. It defines and exports both sounds, then optionally
// defines the sprite with its stream and places it at depth 1 as "a". Finally it writes each root
// frame, with its script ahead of the ShowFrame.
QByteArray scriptedMovie(const MovieParts& parts)
{
    SwfWriter w(8, 100, 100, Fps);
    w.rawTag(code(TagCode::DefineSound), toneDefinition());
    w.rawTag(code(TagCode::DefineSound), otherDefinition());
    // The ExportAssets body is a count of 2 followed by id and name pairs, one for each exported
    // sound.
    BitWriter exports;
    exports.u16(2);
    exports.u16(ToneId);
    exports.string("Tone");
    exports.u16(OtherId);
    exports.string("Other");
    w.rawTag(code(TagCode::ExportAssets), exports.data());
    if (parts.clip) {
        TagList sprite;
        // The stream head must come before the first block so each block can be read with its
        // format and samples per frame.
        if (parts.stream)
            sprite.rawTag(code(TagCode::SoundStreamHead2), streamHead(formatByte(3, 3, true, false), PerFrame));
        for (int f = 0; f < parts.frames; ++f) {
            if (parts.stream)
                sprite.rawTag(code(TagCode::SoundStreamBlock),
                              pcm16(std::vector<std::int16_t>(PerFrame, std::int16_t(StreamLevel * 32768))));
            sprite.showFrame();
        }
        sprite.end();
        // The sprite is defined before the placement that refers to ClipId.
        w.defineSprite(ClipId, sprite);
        Placement p;
        p.character = ClipId;
        p.depth = 1;
        p.name = "a";
        w.place(p);
    }
    // The DoAction is written before showFrame, so the script belongs to frame f and runs when
    // that frame is shown.
    for (int f = 0; f < parts.frames; ++f) {
        if (auto it = parts.scripts.find(f); it != parts.scripts.end())
            w.doAction(assembleActions(it->second));
        w.showFrame();
    }
    w.end();
    return w.toBytes();
}

// Assembler for "name = new Sound(target)" (no target: every sound).
std::string newSound(const std::string& name, const std::string& target = {})
{
    // The stack holds the name, then the argument count 0, then the class. newObject pops "Sound"
    // and the count, and setVariable stores the new object under the name.
    if (target.empty())
        return "push \"" + name + "\", 0, \"Sound\"; newObject; setVariable; ";
    // With a target, the clip is fetched by variable name and passed as the single constructor
    // argument, hence the count of 1.
    return "push \"" + name + "\", \"" + target + "\"; getVariable; push 1, \"Sound\"; newObject; setVariable; ";
}

// Assembler for "object.method(args)", its result dropped; each argument
// is an assembler literal, or "@name" for a variable.
std::string call(const std::string& object, const std::string& method, std::vector<std::string> args = {})
{
    std::string out;
    // Arguments are pushed last first, so the first ends up nearest the count as callMethod reads
    // them. For example, call("s", "start", {"0.1", "2"}) gives "push 2; push 0.1; push 2, "s";
    // getVariable; push "start"; callMethod; pop; ".
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        out += (*it)[0] == '@' ? "push \"" + it->substr(1) + "\"; getVariable; " : "push " + *it + "; ";
    out += "push " + std::to_string(args.size()) + ", \"" + object + "\"; getVariable; push \"" + method
        + "\"; callMethod; pop; ";
    return out;
}

// Assembler for "name = {ll: .., lr: .., rl: .., rr: ..}".
std::string transform(const std::string& name, int ll, int lr, int rl, int rr)
{
    // initObject pops the pair count 4 and then four name and value pairs. Each value is a
    // percentage for how much of an input side reaches an output side.
    return "push \"" + name + "\", \"ll\", " + std::to_string(ll) + ", \"lr\", " + std::to_string(lr) + ", \"rl\", "
        + std::to_string(rl) + ", \"rr\", " + std::to_string(rr) + ", 4; initObject; setVariable; ";
}

std::string traceMember(const std::string& object, const std::string& member)
{
    // The member's value is left on the stack for trace, so undefined members trace as
    // "undefined".
    return "push \"" + object + "\"; getVariable; push \"" + member + "\"; getMember; trace; ";
}

// A Sound "s" for every sound, with "Tone" attached.
std::string toneSound(const std::string& target = {})
{
    // An empty target gives the Sound for every sound, while a clip name scopes it to that clip.
    return newSound("s", target) + call("s", "attachSound", {"\"Tone\""});
}

// Seconds from the first to the last sample louder than 'threshold'; 0
// when there is none.
double heardSeconds(const std::vector<float>& samples, float threshold = 0.02f)
{
    // Only the first and last loud samples matter, so quiet stretches in between, like zero
    // crossings or a gap between overlapping starts, still count toward the span.
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) > threshold) {
            first = first.value_or(i);
            last = i;
        }
    }
    // The span is inclusive: loud samples from index 0 to index MixRate * 0.3 - 1 give exactly 0.3
    // s.
    return first ? double(last - *first + 1) / MixRate : 0.0;
}

// The level of a sine heard over a stretch: its peak amplitude.
double amplitude(const std::vector<float>& samples)
{
    // For a sine the peak is the RMS times the square root of two, so a tone of amplitude 0.5 with
    // RMS 0.354 reports 0.5.
    return rms(samples) * std::sqrt(2.0);
}

struct StartCase {
    const char* name;
    MovieParts parts;
    // An empty onset also skips the length check, because nothing heard has no span.
    std::optional<double> onset; // none: nothing is heard
    double heard;                // seconds
};

class SoundScriptStart : public testing::TestWithParam<StartCase> {};

TEST_P(SoundScriptStart, StartsWhereAndAsLongAsTheScriptSays)
{
    const StartCase& c = GetParam();
    TraceLog log;
    Listener l(scriptedMovie(c.parts), &log);
    // Only the left side is examined over 1.5 s. That stretch also caps the "HugeLoopsPlayOn" case
    // at 1.5 s of sound.
    const auto left = side(l.listen(1.5), 0);
    const std::optional<double> heardFrom = onset(left);
    ASSERT_EQ(heardFrom.has_value(), c.onset.has_value()) << log.joined();
    if (!c.onset)
        return;
    EXPECT_NEAR(*heardFrom, *c.onset, 0.005);
    EXPECT_NEAR(heardSeconds(left), c.heard, 0.005);
}

// In "TwoStartsOverlap" the second start, on frame 4 at 0.2 s, plays its 0.3 s to 0.5 s, so the
// span from the first onset is 0.5 s. "EveryLoopFromTheOffset" plays 0.2 s twice, for 0.4 s.
INSTANTIATE_TEST_SUITE_P(
    OffsetsAndLoops, SoundScriptStart,
    testing::Values(
        StartCase{"Whole", {{{0, toneSound() + call("s", "start")}}}, 0.0, ToneSeconds},
        StartCase{"OnTheFrameThatStartsIt", {{{4, toneSound() + call("s", "start")}}}, 0.2, ToneSeconds},
        StartCase{"FromAnOffset", {{{0, toneSound() + call("s", "start", {"0.1"})}}}, 0.0, ToneSeconds - 0.1},
        StartCase{"Loops", {{{0, toneSound() + call("s", "start", {"0", "3"})}}}, 0.0, 3 * ToneSeconds},
        StartCase{"EveryLoopFromTheOffset", {{{0, toneSound() + call("s", "start", {"0.1", "2"})}}}, 0.0,
                  2 * (ToneSeconds - 0.1)},
        StartCase{"ZeroLoopsPlayOnce", {{{0, toneSound() + call("s", "start", {"0", "0"})}}}, 0.0, ToneSeconds},
        StartCase{"TwoStartsOverlap",
                  {{{0, toneSound() + call("s", "start")}, {4, call("s", "start")}}},
                  0.0,
                  0.2 + ToneSeconds}),
    [](const auto& info) { return std::string(info.param.name); });

// Each stop on frame 2 leaves 0.1 s heard, except a stop naming "Other" or issued by a Sound of
// clip "a", which leaves the whole tone. The clip is placed without a stream, so the tone is the
// only sound.
INSTANTIATE_TEST_SUITE_P(
    Stops, SoundScriptStart,
    testing::Values(
        StartCase{"StopEverything", {{{0, toneSound() + call("s", "start")}, {2, call("s", "stop")}}}, 0.0, 0.1},
        StartCase{"StopByName",
                  {{{0, toneSound() + call("s", "start")}, {2, call("s", "stop", {"\"Tone\""})}}},
                  0.0,
                  0.1},
        StartCase{"StopAnotherName",
                  {{{0, toneSound() + call("s", "start")}, {2, call("s", "stop", {"\"Other\""})}}},
                  0.0,
                  ToneSeconds},
        // The root owns what a Sound for every sound starts; clip "a" does not.
        StartCase{"StopOfAnotherClip",
                  {{{0, toneSound() + call("s", "start") + newSound("t", "a") + call("t", "stop")}}, true, false},
                  0.0,
                  ToneSeconds},
        StartCase{"StopAllSoundsAction",
                  {{{0, toneSound() + call("s", "start")}, {2, "stopSounds"}}},
                  0.0,
                  0.1}),
    [](const auto& info) { return std::string(info.param.name); });

// An offset of 5 s lies beyond the 0.3 s tone and nothing is heard. A failed attach leaves nothing
// to start even after a good one. Non-numeric offset and loops behave like 0.
INSTANTIATE_TEST_SUITE_P(
    BadInput, SoundScriptStart,
    testing::Values(
        StartCase{"NegativeOffsetStartsAtTheBeginning",
                  {{{0, toneSound() + call("s", "start", {"-2"})}}},
                  0.0,
                  ToneSeconds},
        StartCase{"OffsetPastTheEndIsSilent", {{{0, toneSound() + call("s", "start", {"5"})}}}, std::nullopt, 0},
        StartCase{"StartBeforeAttach", {{{0, newSound("s") + call("s", "start")}}}, std::nullopt, 0},
        StartCase{"UnknownName",
                  {{{0, newSound("s") + call("s", "attachSound", {"\"Nope\""}) + call("s", "start")}}},
                  std::nullopt,
                  0},
        StartCase{"UnknownNameDropsTheEarlierSound",
                  {{{0, toneSound() + call("s", "attachSound", {"\"Nope\""}) + call("s", "start")}}},
                  std::nullopt,
                  0},
        StartCase{"HugeLoopsPlayOn", {{{0, toneSound() + call("s", "start", {"0", "1e15"})}}}, 0.0, 1.5},
        StartCase{"NotANumberIsZero", {{{0, toneSound() + call("s", "start", {"\"x\"", "\"y\""})}}}, 0.0,
                  ToneSeconds}),
    [](const auto& info) { return std::string(info.param.name); });

struct LevelCase {
    const char* name;
    // The script runs after "Tone" is attached to the Sound for every sound and before it starts,
    // so its settings apply from the first sample.
    std::string script; // before "s" starts the tone
    double left;        // amplitudes heard
    double right;
};

class SoundScriptLevel : public testing::TestWithParam<LevelCase> {};

// left out = volume * (ll * left in + lr * right in), right out = volume *
// (rl * left in + rr * right in), all in percent; a clip's setting is heard
// through the setting for every sound.
TEST_P(SoundScriptLevel, VolumeAndPanScaleEachSide)
{
    const LevelCase& c = GetParam();
    TraceLog log;
    Listener l(scriptedMovie({{{0, toneSound() + c.script + call("s", "start")}}}), &log);
    const auto out = l.listen(ToneSeconds);
    // Measuring inside the tone, away from its start and end, keeps the edges out of the
    // amplitude.
    EXPECT_NEAR(amplitude(side(out, 0, 0.01, 0.29)), c.left, 0.01) << log.joined();
    EXPECT_NEAR(amplitude(side(out, 1, 0.01, 0.29)), c.right, 0.01);
}

// "SidesMixed" expects left = 0.5 * 0.5 + 0.5 * 0.25 = 0.375. "PanHalfRight" keeps 50 percent of
// the left. "RootClipThroughEverySound" multiplies 50 percent of the root by 50 percent of every
// sound, giving a quarter.
INSTANTIATE_TEST_SUITE_P(
    Formulas, SoundScriptLevel,
    testing::Values(
        LevelCase{"Unchanged", "", ToneLeft, ToneRight},
        LevelCase{"HalfVolume", call("s", "setVolume", {"50"}), ToneLeft / 2, ToneRight / 2},
        LevelCase{"Silence", call("s", "setVolume", {"0"}), 0, 0},
        LevelCase{"AboveHundredAmplifies", call("s", "setVolume", {"150"}), ToneLeft * 1.5, ToneRight * 1.5},
        LevelCase{"PanLeft", call("s", "setPan", {"-100"}), ToneLeft, 0},
        LevelCase{"PanHalfRight", call("s", "setPan", {"50"}), ToneLeft / 2, ToneRight},
        LevelCase{"VolumeAndPan", call("s", "setVolume", {"50"}) + call("s", "setPan", {"100"}), 0, ToneRight / 2},
        LevelCase{"SidesSwapped", transform("o", 0, 100, 100, 0) + call("s", "setTransform", {"@o"}), ToneRight,
                  ToneLeft},
        LevelCase{"SidesMixed", transform("o", 50, 50, 0, 100) + call("s", "setTransform", {"@o"}),
                  ToneLeft / 2 + ToneRight / 2, ToneRight},
        LevelCase{"RootClipThroughEverySound",
                  newSound("r", "_root") + call("r", "setVolume", {"50"}) + call("s", "setVolume", {"50"}),
                  ToneLeft / 4,
                  ToneRight / 4}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    std::string script; // on frame 0, clip "a" placed
    const char* traced;
};

class SoundScriptRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SoundScriptRead, ReadsBackWhatWasSet)
{
    const ReadCase& c = GetParam();
    TraceLog log;
    // Clip "a" is placed with its stream, so a Sound targeting "a" has a clip to resolve.
    Listener l(scriptedMovie({{{0, c.script}}, true}), &log);
    EXPECT_EQ(log.joined(), c.traced);
}

std::string traceCall(const std::string& object, const std::string& method)
{
    // The method is called with zero arguments and its result stays on the stack for trace.
    return "push 0, \"" + object + "\"; getVariable; push \"" + method + "\"; callMethod; trace; ";
}

std::string traceTransform(const std::string& object)
{
    // stackSwap puts the name "t" beneath the returned object so setVariable can store it. The
    // four fields are then traced in the order ll, lr, rl, rr.
    std::string out = "push 0, \"" + object + "\"; getVariable; push \"getTransform\"; callMethod; "
                      "push \"t\"; stackSwap; setVariable; ";
    for (const char* field : {"ll", "lr", "rl", "rr"})
        out += traceMember("t", field);
    return out;
}

// A pan of 30 lowers ll to 70, and -40 lowers rr to 60. Volume clamps -5 to 0, treats "loud" as 0
// and truncates 62.9 to 62, while pan clamps 500 to 100. Duration reads 300 ms once "Tone" is
// attached.
INSTANTIATE_TEST_SUITE_P(
    Settings, SoundScriptRead,
    testing::Values(
        ReadCase{"Defaults", newSound("s") + traceCall("s", "getVolume") + traceCall("s", "getPan") + traceTransform("s"),
                 "100\n0\n100\n0\n0\n100"},
        ReadCase{"PanMovesTheTransform",
                 newSound("s") + call("s", "setPan", {"30"}) + traceCall("s", "getPan") + traceTransform("s")
                     + call("s", "setPan", {"-40"}) + traceCall("s", "getPan") + traceTransform("s"),
                 "30\n70\n0\n0\n100\n-40\n100\n0\n0\n60"},
        ReadCase{"MissingFieldsKeepTheirValue",
                 newSound("s") + "push \"o\", \"lr\", 40, 1; initObject; setVariable; "
                     + call("s", "setTransform", {"@o"}) + traceTransform("s"),
                 "100\n40\n0\n100"},
        ReadCase{"OutOfRangeAndNotNumbers",
                 newSound("s") + call("s", "setVolume", {"-5"}) + traceCall("s", "getVolume")
                     + call("s", "setVolume", {"\"loud\""}) + traceCall("s", "getVolume")
                     + call("s", "setVolume", {"62.9"}) + traceCall("s", "getVolume")
                     + call("s", "setPan", {"500"}) + traceCall("s", "getPan"),
                 "0\n0\n62\n100"},
        // Every Sound of one clip shares its setting; other clips and the
        // setting for every sound keep theirs.
        ReadCase{"EachClipItsOwn",
                 newSound("s", "a") + call("s", "setVolume", {"30"}) + newSound("t", "a") + newSound("g")
                     + newSound("r", "_root") + traceCall("t", "getVolume") + traceCall("g", "getVolume")
                     + traceCall("r", "getVolume"),
                 "30\n100\n100"},
        ReadCase{"DurationAndPositionNeedASound",
                 newSound("s") + traceMember("s", "duration") + traceMember("s", "position")
                     + call("s", "attachSound", {"\"Tone\""}) + traceMember("s", "duration")
                     + traceMember("s", "position") + "push \"s\"; getVariable; push \"id3\"; getMember; typeOf; trace; ",
                 "undefined\nundefined\n300\n0\nobject"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClipCase {
    const char* name;
    std::string script; // frame 0: "s" for every sound has started the tone
    double stream;      // level heard of clip "a"'s stream
    double tone;        // amplitude heard of the tone's left side
};

class SoundScriptClip : public testing::TestWithParam<ClipCase> {};

TEST_P(SoundScriptClip, AClipsVolumeCoversItsSoundsAndStream)
{
    const ClipCase& c = GetParam();
    TraceLog log;
    // The Sound for every sound starts the tone before the case's script, so the script changes a
    // tone that is already playing.
    Listener l(scriptedMovie({{{0, toneSound() + call("s", "start") + c.script}}, true}), &log);
    // The window from 0.05 to 0.25 s holds 88 whole cycles at 440 Hz, so the tone averages to
    // about zero. The mean is then the stream's constant level.
    auto left = side(l.listen(0.25), 0, 0.05, 0.25);
    double mean = 0;
    for (float v : left)
        mean += v;
    mean /= double(left.size());
    // Removing the mean leaves only the tone for amplitude to measure.
    for (float& v : left)
        v -= float(mean);
    EXPECT_NEAR(mean, c.stream, 0.005) << log.joined();
    EXPECT_NEAR(amplitude(left), c.tone, 0.01);
}

// Halving clip "a" halves only its stream, and halving the root halves only the tone it owns.
// Halving every sound halves both. A voice of the clip at volume 0 silences the clip's stream and
// the tone, since every Sound of a clip shares one setting.
INSTANTIATE_TEST_SUITE_P(
    Scopes, SoundScriptClip,
    testing::Values(
        ClipCase{"Unchanged", "", StreamLevel, ToneLeft},
        ClipCase{"TheClip", newSound("v", "a") + call("v", "setVolume", {"50"}), StreamLevel / 2, ToneLeft},
        ClipCase{"TheRoot", newSound("v", "_root") + call("v", "setVolume", {"50"}), StreamLevel, ToneLeft / 2},
        ClipCase{"EverySound", call("s", "setVolume", {"50"}), StreamLevel / 2, ToneLeft / 2},
        ClipCase{"AVoiceOfTheClip",
                 call("s", "stop") + newSound("v", "a") + call("v", "attachSound", {"\"Tone\""})
                     + call("v", "start") + call("v", "setVolume", {"0"}),
                 0,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

std::string traceText(const std::string& text)
{
    // The text is pushed as a quoted assembler literal, so it must not contain a double quote.
    return "push \"" + text + "\"; trace; ";
}

TEST(SoundScript, OnSoundCompleteFiresOncePerStartInTheNextStep)
{
    // The tone started 0.17 s in has 0.13 s left: started on frame 0 and
    // once through it ends in frame 2 (0.1 .. 0.15 s); started on frame 3
    // and twice through, in frame 8 (0.4 .. 0.45 s).
    // Its handler runs at the start of the next tick, before that frame's
    // script; a stopped start is never complete.
    MovieParts parts;
    parts.frames = 12;
    // Each frame traces its own name, so handler lines show which frame tick they fell between.
    for (int f = 0; f < parts.frames; ++f)
        parts.scripts[f] = "push \"f" + std::to_string(f) + "\"; trace; ";
    // The handler reads this.position when it fires, so "done 300" also checks that a finished
    // tone reports its full 300 ms. Sound "t" is started and stopped by name in the same frame,
    // and its "stopped" line must never appear.
    parts.scripts[0] += toneSound() + "push \"s\"; getVariable; push \"onSoundComplete\"; "
                        "function () { push \"done \"; push \"this\"; getVariable; push \"position\"; getMember; "
                        "add2; trace }; setMember; "
        + call("s", "start", {"0.17"}) + newSound("t") + call("t", "attachSound", {"\"Other\""})
        + "push \"t\"; getVariable; push \"onSoundComplete\"; function () { push \"stopped\"; trace }; "
          "setMember; "
        + call("t", "start") + call("t", "stop", {"\"Other\""});
    // Two loops of 0.13 s from frame 3 at 0.15 s end at 0.41 s, inside frame 8.
    parts.scripts[3] += call("s", "start", {"0.17", "2"});
    TraceLog log;
    Listener l(scriptedMovie(parts), &log);
    l.listen(0.55);
    EXPECT_EQ(log.joined(), "f0\nf1\nf2\ndone 300\nf3\nf4\nf5\nf6\nf7\nf8\ndone 300\nf9\nf10\nf11");
}

TEST(SoundScript, ASoundNobodyHoldsLivesUntilItsStartEnds)
{
    // Frame 0 drops its only reference to a playing Sound; frame 1 makes
    // enough garbage for a collection to follow.
    MovieParts parts;
    parts.scripts[0] = toneSound() + "push \"s\"; getVariable; push \"onSoundComplete\"; "
                                     "function () { push \"done\"; trace }; setMember; "
        + call("s", "start") + "push \"s\", null; setVariable; ";
    // Register 1 counts from 0 to 40000, creating and dropping one Object per pass.
    parts.scripts[1] = "push 0; storeRegister 1; pop; "
                       "L1: push 0, \"Object\"; newObject; pop; "
                       "push r1; increment; storeRegister 1; pop; push r1, 40000; less2; if L1";
    TraceLog log;
    Listener l(scriptedMovie(parts), &log);
    l.listen(0.5);
    EXPECT_EQ(log.joined(), "done");
}

TEST(SoundScript, PositionFollowsThePlayAndStaysWhereItStopped)
{
    MovieParts parts;
    parts.scripts[0] = toneSound() + call("s", "start", {"0.1"});
    parts.scripts[2] = traceMember("s", "position");
    parts.scripts[3] = call("s", "stop") + traceMember("s", "position");
    // After the stop the position stays at 250. The new start from 0.25 s reports 250 at once and
    // runs out 0.05 s later.
    parts.scripts[5] = traceMember("s", "position") + call("s", "start", {"0.25"}) + traceMember("s", "position");
    parts.scripts[9] = traceMember("s", "position") + traceMember("s", "duration");
    TraceLog log;
    Listener l(scriptedMovie(parts), &log);
    l.listen(0.5);
    // 0.1 s in plus 0.1 s played; 0.05 s more when stopped; a new start
    // from 0.25 s runs out at 0.3 s.
    EXPECT_EQ(log.joined(), "200\n250\n250\n250\n300\n300");
}

TEST(SoundScript, LoadSoundPlaysAnMp3FileBesideTheMovie)
{
    // The tone is half a second of one channel at 128 kbit/s. An empty result means the encoder is
    // not available, not that encoding failed.
    const auto packets = encode("libmp3lame", MixRate, 1, tone(440, MixRate, MixRate / 2), 128000);
    if (packets.empty())
        GTEST_SKIP() << "no MP3 encoder in this libavcodec";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(QDir(folder.path()).filePath("voice.mp3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An ID3 tag in front, as most files have.
    const char id3[] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 4, 'T', 'A', 'G', 'S'};
    file.write(id3, sizeof id3);
    const auto mp3 = joined(packets);
    file.write(reinterpret_cast<const char*>(mp3.data()), qint64(mp3.size()));
    file.close();

    // The handler traces "loaded " joined with its argument, so a good load reads "loaded true"
    // and a failed one "loaded false".
    const std::string onLoad = "function (ok) { push \"loaded \"; push \"ok\"; getVariable; add2; trace }; setMember; ";
    MovieParts parts;
    // Both loads pass true as the second argument. The second one names a file that was never
    // written.
    parts.scripts[0] = newSound("s") + "push \"s\"; getVariable; push \"onLoad\"; " + onLoad
        + call("s", "loadSound", {"\"voice.mp3\"", "true"}) + newSound("m")
        + "push \"m\"; getVariable; push \"onLoad\"; " + onLoad
        + call("m", "loadSound", {"\"missing.mp3\"", "true"}) + traceText("asked");
    parts.scripts[1] = traceMember("s", "duration");
    TraceLog log;
    // The temporary folder is given to the log so the relative name "voice.mp3" finds the file
    // written above.
    log.folder = folder.path().toStdString();
    Listener l(scriptedMovie(parts), &log);
    const auto out = side(l.listen(0.7), 0);
    // Loads are announced in the next step, not inside loadSound.
    ASSERT_EQ(log.lines.size(), 4u) << log.joined();
    EXPECT_EQ(log.lines[0], "asked");
    EXPECT_EQ(log.lines[1], "loaded true");
    EXPECT_EQ(log.lines[2], "loaded false");
    // Every MP3 frame the encoder wrote (1152 samples each), its delay and
    // padding included.
    EXPECT_NEAR(std::stod(log.lines[3]), double(packets.size()) * 1152 * 1000 / MixRate, 1);
    // The window from 0.1 to 0.4 s stays clear of the encoder's delay at the start and of the
    // tone's end at 0.5 s.
    const std::vector<float> steady(out.begin() + MixRate / 10, out.begin() + MixRate * 4 / 10);
    EXPECT_NEAR(frequency(steady), 440.0, 4.0);
    // A sine of amplitude 0.5 has an RMS of 0.354. The 0.03 tolerance allows for lossy coding.
    EXPECT_NEAR(rms(steady), 0.5 / std::sqrt(2.0), 0.03);
}

} // namespace
