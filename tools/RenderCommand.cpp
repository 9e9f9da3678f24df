// florvane-tool render: plays a movie from its first frame as the player
// would, frame actions included, and writes one frame as PNG.
#include "Commands.h"
#include "MovieArguments.h"

#include "io/Error.h"
#include "model/MovieLoader.h"
#include "PrintedDiagnostics.h"
#include "stage/Stage.h"

#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

using engine::render::ScaleMode;

// Writes the same help text to standard output when asked for with --help or -h, and to standard
// error before the "no movie given" failure.
void printUsage(std::FILE* to)
{
    std::fputs("Usage: florvane-tool render MOVIE --frame N --out FILE.png [--size WxH] [--scale-mode M]\n"
               "                           [--no-filters]\n"
               "\n"
               "Plays MOVIE from its first frame, running its frame actions, until frame N\n"
               "(0-based; a movie that loops goes round again) and writes that frame as PNG.\n"
               "\n"
               "  --frame N        the frame to write (default 0)\n"
               "  --out FILE.png   where to write it\n"
               "  --size WxH       picture size in pixels (default: the stage size)\n"
               "  --scale-mode M   0 show all (default), 1 no border, 2 exact fit, 3 no scale;\n"
               "                   or showall, noborder, exactfit, noscale\n"
               "  --no-filters     draw every object as if it had no filters, to compare\n"
               "  -h, --help       show this help\n"
               "\n"
               "Examples:\n"
               "  florvane-tool render intro.swf --frame 10 --out frame10.png\n"
               "  florvane-tool render intro.swf --frame 0 --out small.png --size 320x240 --scale-mode noborder\n",
               to);
}

// Every refusal goes through here, so each error is one prefixed line on standard error and the
// command exits with 1.
int fail(const QString& message)
{
    std::fprintf(stderr, "florvane-tool render: %s\n", qPrintable(message));
    return 1;
}

// Case is ignored, so "NoBorder" and "noborder" both give NoBorder. Anything else, including "4"
// or an empty value, gives nullopt, which the caller turns into an error.
std::optional<ScaleMode> parseScaleMode(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("0") || t == QLatin1String("showall"))
        return ScaleMode::ShowAll;
    if (t == QLatin1String("1") || t == QLatin1String("noborder"))
        return ScaleMode::NoBorder;
    if (t == QLatin1String("2") || t == QLatin1String("exactfit"))
        return ScaleMode::ExactFit;
    if (t == QLatin1String("3") || t == QLatin1String("noscale"))
        return ScaleMode::NoScale;
    return std::nullopt;
}

// Largest width or height in pixels, for both --size and the size taken from the stage.
constexpr int MaxSide = 16384;

} // namespace

int florvane::tool::runRenderCommand(const QStringList& args)
{
    QString moviePath;
    QString outPath;
    // Number of advances made after the stage is built; 0 writes the picture the stage shows right
    // after it is made.
    long long frame = 0;
    std::optional<QSize> size;
    ScaleMode mode = ScaleMode::ShowAll;
    engine::render::RenderOptions renderOptions;

    // Options may come in any order. A value-taking option consumes the next argument whatever it
    // looks like, so "--out --frame" writes to a file named "--frame".
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(stdout);
            return 0;
        }
        if (arg == QLatin1String("--no-filters")) {
            renderOptions.filters = false;
            continue;
        }
        const bool takesValue = arg == QLatin1String("--frame") || arg == QLatin1String("--out")
            || arg == QLatin1String("--size") || arg == QLatin1String("--scale-mode");
        if (takesValue) {
            // A value-taking option at the end of the list has nothing to consume and is refused
            // here.
            if (i + 1 >= args.size())
                return fail(QStringLiteral("%1 needs a value").arg(arg));
            const QString value = args[++i];
            if (arg == QLatin1String("--frame")) {
                bool ok = false;
                frame = value.toLongLong(&ok);
                // The upper bound keeps the advance loop below finite; each frame is one call to
                // advance.
                if (!ok || frame < 0 || frame > 100000000)
                    return fail(QStringLiteral("--frame wants a frame number from 0, not '%1'").arg(value));
            } else if (arg == QLatin1String("--out")) {
                outPath = value;
            } else if (arg == QLatin1String("--size")) {
                // At most five digits per side keeps toInt from overflowing. Values such as 99999
                // still match and are then refused by the MaxSide check.
                static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
                const auto match = pattern.match(value);
                const int w = match.hasMatch() ? match.captured(1).toInt() : 0;
                const int h = match.hasMatch() ? match.captured(2).toInt() : 0;
                // A failed match leaves w and h at 0, so a malformed value and an out-of-range one
                // get the same message.
                if (w < 1 || h < 1 || w > MaxSide || h > MaxSide)
                    return fail(QStringLiteral("--size wants WIDTHxHEIGHT, each 1 to %1, not '%2'").arg(MaxSide).arg(value));
                size = QSize(w, h);
            } else {
                const std::optional<ScaleMode> parsed = parseScaleMode(value);
                if (!parsed)
                    return fail(QStringLiteral("--scale-mode wants 0 to 3 (or showall, noborder, exactfit, noscale), not '%1'").arg(value));
                mode = *parsed;
            }
            continue;
        }
        // Every argument that is not a known option, including an unknown one such as "--foo",
        // goes to takeMoviePath, which returns a message when it refuses it.
        if (const std::optional<QString> refused = takeMoviePath(arg, moviePath))
            return fail(*refused);
    }
    if (moviePath.isEmpty()) {
        printUsage(stderr);
        return fail(QStringLiteral("no movie given"));
    }
    if (outPath.isEmpty())
        return fail(QStringLiteral("--out FILE.png is required"));

    QString loadError;
    const std::shared_ptr<const engine::model::Movie> movie
        = loadMovieArgument(moviePath, engine::model::Decoding::OnFirstUse, loadError);
    if (!movie)
        return fail(loadError);

    if (!size) {
        // The stage size is divided by 20 to get pixels, the inverse of the run command's click
        // conversion. A stage of 11000 by 8000 gives 550x400.
        const int w = int(std::lround(movie->stage.width() / 20.0));
        const int h = int(std::lround(movie->stage.height() / 20.0));
        // A stage that rounds to 0 or exceeds MaxSide cannot be drawn at its own size, so the user
        // must pass --size.
        if (w < 1 || h < 1 || w > MaxSide || h > MaxSide)
            return fail(QStringLiteral("the stage of %1 is %2x%3 pixels; give --size").arg(moviePath).arg(w).arg(h));
        size = QSize(w, h);
    }

    // Engine reports are printed with the "render" prefix while the stage plays.
    florvane::tools::PrintedDiagnostics diagnostics("render");
    engine::StageOptions options;
    options.diagnostics = &diagnostics;
    engine::Stage stage(movie, std::move(options));
    // Frame actions run on each advance, so with --frame 10 the picture is taken after ten
    // advances. A looping movie wraps round by itself.
    for (long long i = 0; i < frame; ++i)
        stage.advance();

    const QImage image = stage.renderImage(*size, mode, renderOptions);
    // RGB32 stores every pixel as fully opaque, so the PNG has no transparency.
    if (!image.convertToFormat(QImage::Format_RGB32).save(outPath, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(outPath));
    return 0;
}
