// florvane-tool audio: plays a movie headless as the player would and writes
// what it sounds like as a 44.1 kHz 16-bit stereo WAV file.
#include "Commands.h"
#include "MovieArguments.h"
#include "PrintedDiagnostics.h"
#include "PrintedTrace.h"

#include "audio/HeadlessMix.h"
#include "audio/SoundMixer.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The mixer's sample rate, the rate written into the WAV header, and the size of one render chunk,
// since each chunk holds at most one second of frames.
constexpr int outputRate = 44100;
constexpr int outputChannels = 2;
// Caps the run so the data size fits the header's 32-bit fields: 3600 s × 44100 frames × 2
// channels × 2 bytes = 635,040,000 bytes, and adding 36 stays well under 4,294,967,295.
constexpr double maxSeconds = 3600.0;

void printUsage(std::FILE* to)
{
    std::fputs("Usage: florvane-tool audio MOVIE --out FILE.wav [--seconds S] [--from-frame N]\n"
               "\n"
               "Plays MOVIE headless from frame N with its scripts and sounds, as the player\n"
               "would, and writes S seconds of its sound as 44.1 kHz 16-bit stereo WAV. What\n"
               "the scripts trace is printed.\n"
               "\n"
               "  --out FILE.wav   where to write it\n"
               "  --seconds S      how long (default 10)\n"
               "  --from-frame N   the frame to start from, 0-based (default 0)\n",
               to);
}

// Prints the message with the command's prefix to stderr and returns exit status 1, so callers can
// write "return fail(...)".
int fail(const QString& message)
{
    std::fprintf(stderr, "florvane-tool audio: %s\n", qPrintable(message));
    return 1;
}

// Writes little-endian, low byte first, as RIFF requires; 0x0102 becomes the bytes 02 01.
void putU16(QByteArray& out, std::uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// Writes the low 16 bits first and then the high 16 bits, each little-endian, giving four bytes
// least significant first.
void putU32(QByteArray& out, std::uint32_t v)
{
    putU16(out, std::uint16_t(v & 0xFFFF));
    putU16(out, std::uint16_t(v >> 16));
}

// Builds the 44-byte header: 12 bytes of RIFF chunk, 24 of fmt chunk and the 8-byte data chunk
// header. The RIFF size is 36 + dataBytes, which is the whole file minus its first 8 bytes.
QByteArray wavHeader(std::uint32_t dataBytes)
{
    QByteArray h;
    h.append("RIFF");
    putU32(h, 36 + dataBytes);
    h.append("WAVEfmt ");
    putU32(h, 16);
    putU16(h, 1); // integer PCM
    putU16(h, outputChannels);
    putU32(h, outputRate);
    // The byte rate is 44100 × 2 × 2 = 176,400; the block align on the next line is 4 bytes per
    // stereo frame.
    putU32(h, outputRate * outputChannels * 2);
    putU16(h, outputChannels * 2);
    putU16(h, 16);
    h.append("data");
    putU32(h, dataBytes);
    return h;
}

} // namespace

// Parses the arguments, loads the movie and opens the output before anything plays. It then builds
// the mixer and the stage, seeks if asked, and renders chunk by chunk into the save file. It
// returns 0 after --help or a committed file, and 1 on any failure.
int florvane::tool::runAudioCommand(const QStringList& args)
{
    QString moviePath;
    QString outPath;
    double seconds = 10.0;
    long long fromFrame = 0;

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(stdout);
            return 0;
        }
        const bool takesValue = arg == QLatin1String("--out") || arg == QLatin1String("--seconds")
            || arg == QLatin1String("--from-frame");
        if (takesValue) {
            // An option that takes a value but comes last has nothing to consume, so the run
            // fails.
            if (i + 1 >= args.size())
                return fail(QStringLiteral("%1 needs a value").arg(arg));
            // The pre-increment consumes the value, so it is never taken for the movie path, even
            // when it begins with '-'.
            const QString value = args[++i];
            bool ok = false;
            if (arg == QLatin1String("--out")) {
                outPath = value;
            } else if (arg == QLatin1String("--seconds")) {
                seconds = value.toDouble(&ok);
                // The negated comparison also turns away NaN, because every comparison with NaN is
                // false.
                if (!ok || !(seconds > 0) || seconds > maxSeconds)
                    return fail(QStringLiteral("--seconds wants a length above 0 and up to %1, not '%2'")
                                    .arg(maxSeconds)
                                    .arg(value));
            } else {
                fromFrame = value.toLongLong(&ok);
                if (!ok || fromFrame < 0 || fromFrame > 100000000)
                    return fail(QStringLiteral("--from-frame wants a frame number from 0, not '%1'").arg(value));
            }
            continue;
        }
        // Anything that is not a known option goes to takeMoviePath, which refuses unknown dash
        // options and a second movie.
        if (const std::optional<QString> refused = takeMoviePath(arg, moviePath))
            return fail(*refused);
    }
    if (moviePath.isEmpty()) {
        printUsage(stderr);
        return fail(QStringLiteral("no movie given"));
    }
    if (outPath.isEmpty())
        return fail(QStringLiteral("--out FILE.wav is required"));

    QString loadError;
    const std::shared_ptr<const engine::model::Movie> movie
        = loadMovieArgument(moviePath, engine::model::Decoding::OnFirstUse, loadError);
    if (!movie)
        return fail(loadError);

    // QSaveFile writes to a temporary file and replaces outPath only on commit(). Every early
    // return leaves an existing file at outPath untouched.
    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(outPath, file.errorString()));

    florvane::tools::PrintedDiagnostics diagnostics("audio");
    // The mixer is handed to the stage as its event sink on the lines below, so the frames and
    // scripts the stage plays start and stop sounds in it.
    engine::audio::SoundMixer mixer(movie, outputRate, diagnostics);
    // Scripts run as in the player, so the sounds they start are heard too;
    // what they would keep in SharedObject stays in memory.
    florvane::tools::PrintedTrace trace(QFileInfo(moviePath).absolutePath().toStdString(), {});
    engine::StageOptions options;
    options.scripts =
        std::make_unique<engine::script::VmScriptHost>(trace, diagnostics, engine::script::limitsOf(*movie));
    options.events = &mixer;
    options.diagnostics = &diagnostics;
    engine::Stage stage(movie, std::move(options));
    // For example, --from-frame 500 on a 120-frame movie goes to frame 119.
    if (fromFrame > 0) {
        // The frames before the start are passed over as the seek bar does;
        // the start frame then sounds as if it had been played into.
        stage.gotoFrame(int(std::min<long long>(fromFrame, stage.frameCount() - 1)));
        // Sounds left over from the skipped frames are silenced. The start frame's entry is then
        // replayed into the mixer alone, so only that frame's sounds begin.
        mixer.stopAllSounds();
        mixer.frameEntered(engine::timeline::RootTimelineKey, *movie, movie->root, stage.currentFrame());
    }

    // For example, 10 s gives 441,000 frames and a data size of 441,000 × 4 = 1,764,000 bytes. The
    // header is written first with this precomputed size.
    const std::uint64_t totalFrames = std::uint64_t(std::llround(seconds * outputRate));
    bool ok = file.write(wavHeader(std::uint32_t(totalFrames * outputChannels * 2))) >= 0;
    engine::audio::HeadlessMix headless(stage.player(), mixer);
    // A second at a time keeps memory flat however long the run.
    std::vector<float> mix;
    QByteArray pcm;
    // The loop ends at the first failed write. The rest of the file is then never written, and it
    // is not committed.
    for (std::uint64_t written = 0; written < totalFrames && ok;) {
        // For 2.5 s the chunks are 44,100, 44,100 and 22,050 frames.
        const std::uint64_t chunk = std::min<std::uint64_t>(outputRate, totalFrames - written);
        // The buffer is interleaved stereo, two floats per frame; render fills the whole buffer.
        mix.resize(std::size_t(chunk) * outputChannels);
        headless.render(mix);
        pcm.resize(0);
        for (float sample : mix) {
            // Scales to 16-bit with rounding half away from zero: 0.5 × 32767 = 16383.5 becomes
            // 16384.
            const auto value = std::int16_t(std::lround(sample * 32767.0f));
            // The low byte comes first, matching WAV's little-endian samples.
            pcm.append(char(value & 0xFF));
            pcm.append(char((value >> 8) & 0xFF));
        }
        // A short write counts as a failure as well as an error.
        ok = file.write(pcm) == pcm.size();
        written += chunk;
    }

    // The file replaces outPath only if every write succeeded and the commit succeeded.
    if (!ok || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(outPath, file.errorString()));
    return 0;
}
