// florvane-tool audio, run as a user would run it: the WAV it writes, the
// start frame, sounds that scripts start, its errors, and the corpus movies
// with sound.
#include "ActionAssembler.h"
#include "SwfWriter.h"
#include "TestPaths.h"
#include "ToolRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

using namespace florvane::test;

namespace {

// The beep's sample rate and the rate the tool's WAV must have; onsetSeconds also divides by it to
// turn sample frames into seconds.
constexpr int Rate = 44100;

// Runs the tool with "audio" placed before the given arguments, as a user would type them.
ToolRun audio(const QStringList& args)
{
    return runProgram(QStringLiteral(FLORVANE_TOOL_PATH), QStringList{QStringLiteral("audio")} + args);
}

// Little-endian read; each byte goes through std::uint8_t first so that a byte of 0x80 or more is
// not sign-extended before shifting.
std::uint32_t u32At(const QByteArray& b, int at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8
        | std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

std::uint16_t u16At(const QByteArray& b, int at)
{
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

struct Wav {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<std::int16_t> samples; // interleaved
};

// Accepts only the plain 44-byte header: "RIFF" at 0, "WAVEfmt " at 8 and "data" at 36. The data
// size at 40 must equal the bytes after the header, and the RIFF size at 4 must equal the file
// size less 8; otherwise it returns nullopt.
std::optional<Wav> readWav(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray b = f.readAll();
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt " || b.mid(36, 4) != "data")
        return std::nullopt;
    if (u32At(b, 40) != std::uint32_t(b.size() - 44) || u32At(b, 4) != std::uint32_t(b.size() - 8))
        return std::nullopt;
    Wav w;
    w.channels = u16At(b, 22);
    w.rate = int(u32At(b, 24));
    w.bits = u16At(b, 34);
    // Half the data bytes, since samples are 16-bit; an odd last byte is dropped.
    w.samples.resize(std::size_t(b.size() - 44) / 2);
    std::memcpy(w.samples.data(), b.constData() + 44, w.samples.size() * 2);
    return w;
}

// The first sample louder than 500 marks the onset. i / 2 turns an interleaved index into a frame
// index for two channels: index 17640 gives frame 8820, which is 0.2 s. No such sample means
// silence, so the result is nullopt.
std::optional<double> onsetSeconds(const Wav& w)
{
    for (std::size_t i = 0; i < w.samples.size(); ++i) {
        if (std::abs(w.samples[i]) > 500)
            return double(i / 2) / Rate;
    }
    return std::nullopt;
}

// A 0.2 s, 1 kHz beep started at frame 4 of a 20 fps movie, by a
// StartSound tag or, with 'script', by that frame's script through its
// export name "Beep".
QByteArray beepMovie(bool script = false)
{
    // 40 frames at 20 fps give 2 s of movie.
    SwfWriter w(8, 100, 100, 20);
    BitWriter sound;
    // Tag 14 gets sound id 5, then the format byte, then Rate / 5 = 8820 samples, which is 0.2 s.
    sound.u16(5);
    sound.u8(0x32); // little-endian PCM, 44 kHz, 16-bit, mono
    sound.u32(Rate / 5);
    for (int i = 0; i < Rate / 5; ++i) {
        // An amplitude of 16000 lies far above onsetSeconds' 500 threshold.
        const auto v = std::int16_t(std::lround(std::sin(2 * M_PI * 1000 * i / Rate) * 16000));
        sound.u16(std::uint16_t(v));
    }
    w.rawTag(14, sound.data());
    // Tag 56 exports character 5 under the name "Beep", which attachSound in the script looks up.
    BitWriter exports;
    exports.u16(1);
    exports.u16(5);
    exports.string("Beep");
    w.rawTag(56, exports.data());
    for (int f = 0; f < 40; ++f) {
        if (f == 4 && script) {
            // The trace prints "started" on the tool's standard output, and
            // HearsSoundsThatScriptsStart checks for it.
            w.doAction(assembleActions("push \"s\", 0, \"Sound\"; newObject; setVariable; "
                                       "push \"Beep\", 1, \"s\"; getVariable; push \"attachSound\"; callMethod; pop; "
                                       "push 0, \"s\"; getVariable; push \"start\"; callMethod; pop; "
                                       "push \"started\"; trace"));
        } else if (f == 4) {
            // Tag 15 gets sound id 5 as two bytes, then a zero flags byte.
            w.rawTag(15, {5, 0, 0});
        }
        w.showFrame();
    }
    w.end();
    return w.toBytes();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

} // namespace

TEST(AudioCommand, WritesTheMixAsWavFromTheChosenFrame)
{
    QTemporaryDir dir;
    const QString movie = writeFile(dir, QStringLiteral("beep.swf"), beepMovie());
    const QString out = dir.filePath(QStringLiteral("out.wav"));
    struct Case {
        const char* from;
        double onset;
    };
    // The beep sits at frame 4, which is 0.2 s at 20 fps. Starting at frame 2 leaves 0.1 s before
    // it, and starting at frame 4 leaves none.
    for (const Case& c : {Case{"0", 0.2}, Case{"4", 0.0}, Case{"2", 0.1}}) {
        const ToolRun run = audio({movie, QStringLiteral("--out"), out, QStringLiteral("--seconds"),
                                   QStringLiteral("1.5"), QStringLiteral("--from-frame"), QString::fromLatin1(c.from)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::optional<Wav> wav = readWav(out);
        ASSERT_TRUE(wav) << "from frame " << c.from;
        // The output is stereo even though the beep is mono.
        EXPECT_EQ(wav->channels, 2);
        EXPECT_EQ(wav->rate, Rate);
        EXPECT_EQ(wav->bits, 16);
        // 1.5 s is 44100 * 3 / 2 = 66150 frames; with two channels that makes 132300 samples.
        EXPECT_EQ(wav->samples.size(), std::size_t(Rate * 3 / 2 * 2));
        const std::optional<double> start = onsetSeconds(*wav);
        ASSERT_TRUE(start) << "from frame " << c.from;
        EXPECT_NEAR(*start, c.onset, 0.001) << "from frame " << c.from;
    }
}

TEST(AudioCommand, HearsSoundsThatScriptsStart)
{
    QTemporaryDir dir;
    const QString movie = writeFile(dir, QStringLiteral("beep.swf"), beepMovie(true));
    const QString out = dir.filePath(QStringLiteral("out.wav"));
    const ToolRun run = audio({movie, QStringLiteral("--out"), out, QStringLiteral("--seconds"), QStringLiteral("1")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "started");
    const std::optional<Wav> wav = readWav(out);
    ASSERT_TRUE(wav);
    const std::optional<double> start = onsetSeconds(*wav);
    ASSERT_TRUE(start);
    // The script runs at frame 4 as well, so the onset matches the StartSound case.
    EXPECT_NEAR(*start, 0.2, 0.001);
}

TEST(AudioCommand, FailsWithItsReason)
{
    QTemporaryDir dir;
    const QString movie = writeFile(dir, QStringLiteral("beep.swf"), beepMovie());
    // HTML text under a .swf name, so the tool must judge the file by its content and not by its
    // name.
    const QString page = writeFile(dir, QStringLiteral("page.swf"), "<!DOCTYPE html><html></html>");
    const QString out = dir.filePath(QStringLiteral("out.wav"));
    struct Case {
        QStringList args;
        const char* reason;
    };
    // Every case shares the out path, so the single check after the loop covers them all.
    const Case cases[] = {
        {{dir.filePath(QStringLiteral("missing.swf")), QStringLiteral("--out"), out}, "cannot read"},
        {{page, QStringLiteral("--out"), out}, "not a SWF"},
        {{movie, QStringLiteral("--out"), dir.filePath(QStringLiteral("no/such/folder/out.wav"))}, "cannot write"},
        {{movie, QStringLiteral("--out"), out, QStringLiteral("--seconds"), QStringLiteral("-2")}, "--seconds"},
        {{movie}, "--out"},
    };
    for (const Case& c : cases) {
        const ToolRun run = audio(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.reason;
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.reason))) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out)) << "no half-written file is left behind";
}

TEST(AudioCommand, CorpusMoviesSound)
{
    const QString corpus = corpusDir();
    // The corpus movies are not always present; without them the test is skipped rather than
    // failed.
    if (corpus.isEmpty())
        GTEST_SKIP() << "corpus folder absent";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.wav"));
    struct Case {
        const char* file;
        const char* fromFrame;
        bool sounds;
    };
    // The stream of bf_r_stream starts at frame 244; tf_sound_mp3 defines a
    // sound it never starts.
    for (const Case& c : {Case{"bf_r_stream.swf", "244", true}, Case{"pi2001_intro.swf", "0", true},
                          Case{"gm_fountain_v3.swf", "0", true}, Case{"tf_sound_mp3.swf", "0", false},
                          Case{"tf_buttonsound.swf", "0", false}}) {
        const ToolRun run = audio({corpus + QLatin1Char('/') + QLatin1String(c.file), QStringLiteral("--out"), out,
                                   QStringLiteral("--seconds"), QStringLiteral("5"), QStringLiteral("--from-frame"),
                                   QString::fromLatin1(c.fromFrame)});
        ASSERT_EQ(run.exitCode, 0) << c.file << ": " << run.err.toStdString();
        const std::optional<Wav> wav = readWav(out);
        ASSERT_TRUE(wav) << c.file;
        // For the silent movies, every sample must stay within ±500 for the whole 5 s.
        EXPECT_EQ(onsetSeconds(*wav).has_value(), c.sounds) << c.file;
    }
    // A page saved with a .swf name must fail the same way as page.swf above.
    const ToolRun page = audio({corpus + QStringLiteral("/ms_sound_html.swf"), QStringLiteral("--out"), out});
    EXPECT_EQ(page.exitCode, 1);
    EXPECT_TRUE(page.err.contains(QStringLiteral("not a SWF"))) << page.err.toStdString();
}
