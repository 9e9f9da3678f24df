// The sounds of a movie loaded into a clip: its frames and scripts play its
// own library sounds, even where the host has sounds of the same ids and
// export names, and its timeline its stream.
#include "ActionAssembler.h"
#include "ScriptTestSupport.h"
#include "SoundFixture.h"
#include "io/TagCode.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace florvane::test;
using namespace florvane::test::sound;
using engine::io::TagCode;
using engine::io::code;

namespace {

// Host and loaded movie both define sound 1 and export it as "beep"; only
// the pitch tells them apart.
constexpr std::uint16_t BeepId = 1;
constexpr double HostHz = 440;
constexpr double LoadedHz = 1000;
constexpr double BeepSeconds = 1.0;

std::vector<std::uint8_t> frameCode(const std::string& source)
{
    auto bytes = assembleActions(source);
    bytes.pop_back(); // doAction() adds the End action
    return bytes;
}

void defineBeep(SwfWriter& movie, double hz)
{
    const int frames = int(BeepSeconds * MixRate);
    movie.rawTag(code(TagCode::DefineSound),
                 defineSound(BeepId, formatByte(3, 3, true, false), std::uint32_t(frames),
                             pcm16(tone(hz, MixRate, frames))));
    BitWriter exports;
    exports.u16(1);
    exports.u16(BeepId);
    exports.string("beep");
    movie.rawTag(code(TagCode::ExportAssets), exports.data());
}

constexpr int Fps = 12;
constexpr int StreamFrames = 12;
constexpr int PerFrame = MixRate / Fps; // stream samples per frame

struct SoundCase {
    const char* name;
    bool startTag;      // the loaded movie's first frame starts sound 1
    std::string script; // its first frame's script
    bool stream = false; // its root carries the tone as a stream instead
};

QByteArray loadedMovie(const SoundCase& c)
{
    SwfWriter movie(8, 100, 100, Fps);
    defineBeep(movie, LoadedHz);
    if (c.startTag)
        movie.rawTag(code(TagCode::StartSound), startSound(BeepId));
    if (!c.script.empty())
        movie.doAction(frameCode(c.script + "\nstop"));
    if (!c.stream) {
        movie.showFrame();
        movie.end();
        return movie.toBytes();
    }
    movie.rawTag(code(TagCode::SoundStreamHead2), streamHead(formatByte(3, 3, true, false), PerFrame));
    const std::vector<std::int16_t> samples = tone(LoadedHz, MixRate, PerFrame * StreamFrames);
    for (int f = 0; f < StreamFrames; ++f) {
        const auto from = samples.begin() + std::ptrdiff_t(f) * PerFrame;
        movie.rawTag(code(TagCode::SoundStreamBlock), pcm16(std::vector<std::int16_t>(from, from + PerFrame)));
        movie.showFrame();
    }
    movie.end();
    return movie.toBytes();
}

// The host plays nothing itself: it loads the movie into its clip "holder".
QByteArray hostMovie()
{
    SwfWriter movie(8, 200, 150, Fps);
    defineBeep(movie, HostHz);
    TagList empty;
    empty.showFrame();
    empty.end();
    movie.defineSprite(2, empty);
    Placement holder;
    holder.depth = 1;
    holder.character = 2;
    holder.name = "holder";
    movie.place(holder);
    movie.doAction(frameCode(R"(push "loaded.swf", 1, "holder"; getVariable; push "loadMovie"; callMethod; pop
                                stop)"));
    movie.showFrame();
    movie.end();
    return movie.toBytes();
}

class LoadedMovieSounds : public testing::TestWithParam<SoundCase> {};

TEST_P(LoadedMovieSounds, PlayTheLoadedMoviesOwnSound)
{
    const SoundCase& c = GetParam();
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("loaded.swf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(loadedMovie(c));
    file.close();
    TraceLog log;
    log.folder = folder.path().toStdString();
    Listener listener(hostMovie(), &log);

    const std::vector<float> heard = side(listener.listen(0.6), 0, 0.25, 0.6);
    EXPECT_GT(rms(heard), 0.2) << "the loaded movie's sound is heard";
    EXPECT_NEAR(frequency(heard), LoadedHz, 10) << "its own sound, not the host's of the same id";
}

INSTANTIATE_TEST_SUITE_P(
    Starts, LoadedMovieSounds,
    testing::Values(
        SoundCase{"StartSoundTag", true, ""},
        SoundCase{"StreamOfItsRoot", false, "", true},
        SoundCase{"AttachSoundOnItsClip", false,
                  R"(push "s"; push "this"; getVariable; push 1, "Sound"; newObject; setVariable
                     push "beep", 1, "s"; getVariable; push "attachSound"; callMethod; pop
                     push 0, "s"; getVariable; push "start"; callMethod; pop)"}),
    [](const testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

} // namespace
