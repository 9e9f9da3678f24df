// florvane-tool run: plays a movie headless with its scripts and prints
// every trace() line.

#include "Commands.h"
#include "PrintedDiagnostics.h"
#include "PrintedTrace.h"

#include "io/Diagnostics.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "script/LocalFiles.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

#include <QFileInfo>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Same help text for --help on standard output and for a missing movie or bad argument on standard
// error.
void printUsage(std::FILE* to)
{
    std::fputs("Usage: florvane-tool run MOVIE [--frames N] [--click X,Y@T]... [--key NAME@T]...\n"
               "                          [--type TEXT@T]... [--out FILE.png [--size WxH]]\n"
               "\n"
               "Plays MOVIE headless from its first frame for N frame ticks (default 1;\n"
               "the first tick shows frame 1) with its scripts running, and prints every\n"
               "trace() on standard output, one line per call. What the scripts could\n"
               "not do goes to standard error.\n"
               "\n"
               "  --click X,Y@T    after tick T, the pointer moves to stage pixel X,Y and\n"
               "                   presses and releases there\n"
               "  --key NAME@T     after tick T, a key is pressed and released: Enter, Space,\n"
               "                   Tab, Escape, Backspace, Delete, Left, Right, Up, Down,\n"
               "                   Home, End, PageUp, PageDown, Shift, Control, A-Z or 0-9\n"
               "  --type TEXT@T    after tick T, TEXT is typed into the focused text field\n"
               "                   (click the field first)\n"
               "  --out FILE.png   the picture after the last tick, as render draws it\n"
               "  --size WxH       its size in pixels (default: the stage size)\n",
               to);
}

// Key codes as scripts see them.
std::optional<int> keyCodeNamed(const QString& name)
{
    // Names are matched without regard to case, so "enter" and "ENTER" both give 13.
    static const std::pair<const char*, int> named[] = {
        {"Enter", 13},    {"Space", 32}, {"Tab", 9},    {"Escape", 27}, {"Backspace", 8},  {"Delete", 46},
        {"Left", 37},     {"Right", 39}, {"Up", 38},    {"Down", 40},   {"Home", 36},      {"End", 35},
        {"PageUp", 33},   {"PageDown", 34}, {"Shift", 16}, {"Control", 17},
    };
    for (auto [text, code] : named)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return code;
    // A single ASCII letter or digit gives its upper-case character code. "a" and "A" both give
    // 65, and "7" gives 55. Non-ASCII letters are refused.
    if (name.size() == 1 && name[0].isLetterOrNumber() && name[0].unicode() < 128)
        return name[0].toUpper().unicode();
    return std::nullopt;
}

// One viewer action, done after a given tick.
struct ViewerEvent {
    // A tick below 1 never reaches here, because splitAtTick refuses it.
    int tick = 1;
    std::optional<QPointF> click; // stage pixels
    // Used only when neither click nor typed is set; the main loop treats such an event as a key
    // press and release.
    int keyCode = 0;
    std::optional<QString> typed;
};

// "WHAT@T": the part before '@' and the tick after it.
std::optional<std::pair<QString, int>> splitAtTick(const QString& value)
{
    // The last '@' is used, so the text may hold '@' itself: "a@b@3" gives "a@b" and tick 3. With
    // no '@' (-1), or '@' first (0), nothing is in front of it and the value is refused.
    const qsizetype at = value.lastIndexOf(QLatin1Char('@'));
    if (at <= 0)
        return std::nullopt;
    bool ok = false;
    const int tick = value.mid(at + 1).toInt(&ok);
    if (!ok || tick < 1)
        return std::nullopt;
    return std::make_pair(value.left(at), tick);
}

std::optional<ViewerEvent> parseClick(const QString& value)
{
    auto split = splitAtTick(value);
    if (!split)
        return std::nullopt;
    // Exactly two comma-separated numbers are needed: "10,20@2" gives a click at 10,20 after tick
    // 2, while "10@2" or "1,2,3@2" is refused.
    const QStringList xy = split->first.split(QLatin1Char(','));
    bool okX = false, okY = false;
    const double x = xy.size() == 2 ? xy[0].toDouble(&okX) : 0;
    const double y = xy.size() == 2 ? xy[1].toDouble(&okY) : 0;
    if (!okX || !okY)
        return std::nullopt;
    return ViewerEvent{split->second, QPointF(x, y), 0, std::nullopt};
}

std::optional<ViewerEvent> parseKey(const QString& value)
{
    auto split = splitAtTick(value);
    // A value without a valid "@T" and one with an unknown key name are both refused.
    std::optional<int> code = split ? keyCodeNamed(split->first) : std::nullopt;
    if (!code)
        return std::nullopt;
    return ViewerEvent{split->second, std::nullopt, *code, std::nullopt};
}

std::optional<ViewerEvent> parseTyping(const QString& value)
{
    auto split = splitAtTick(value);
    if (!split)
        return std::nullopt;
    // The text before '@' is typed as it is; it cannot be empty, since splitAtTick needs at least
    // one character in front of '@'.
    return ViewerEvent{split->second, std::nullopt, 0, split->first};
}

std::optional<QSize> parseSize(const QString& value)
{
    // Only a lower-case 'x' separates the sides here, so "320X240" is refused.
    const QStringList parts = value.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
    const int h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
    constexpr int MaxSide = 16384;
    if (!okW || !okH || w < 1 || h < 1 || w > MaxSide || h > MaxSide)
        return std::nullopt;
    return QSize(w, h);
}

} // namespace

int florvane::tool::runRunCommand(const QStringList& args)
{
    QString path;
    int frames = 1;
    std::vector<ViewerEvent> events;
    QString outPath;
    // Left as a default QSize, which is invalid (-1 by -1), and passed to renderImage as is when
    // --size is not given.
    QSize size;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(stdout);
            return 0;
        }
        // An option at the end without a value falls through to the check below and is reported as
        // an unexpected argument.
        if (arg == QLatin1String("--frames") && i + 1 < args.size()) {
            bool ok = false;
            frames = args[++i].toInt(&ok);
            if (!ok || frames < 1) {
                std::fprintf(stderr, "florvane-tool run: --frames needs a count, not '%s'\n", qPrintable(args[i]));
                // Bad command lines exit with 2; load and write failures exit with 1.
                return 2;
            }
        } else if ((arg == QLatin1String("--click") || arg == QLatin1String("--key") || arg == QLatin1String("--type"))
                   && i + 1 < args.size()) {
            const QString& value = args[++i];
            std::optional<ViewerEvent> event = arg == QLatin1String("--click") ? parseClick(value)
                : arg == QLatin1String("--key")                                 ? parseKey(value)
                                                                                : parseTyping(value);
            if (!event) {
                std::fprintf(stderr, "florvane-tool run: %s wants %s, not '%s'\n", qPrintable(arg),
                             arg == QLatin1String("--click") ? "X,Y@TICK"
                                 : arg == QLatin1String("--key") ? "NAME@TICK"
                                                                 : "TEXT@TICK",
                             qPrintable(value));
                return 2;
            }
            events.push_back(*event);
        } else if (arg == QLatin1String("--out") && i + 1 < args.size()) {
            outPath = args[++i];
        } else if (arg == QLatin1String("--size") && i + 1 < args.size()) {
            std::optional<QSize> parsed = parseSize(args[++i]);
            if (!parsed) {
                std::fprintf(stderr, "florvane-tool run: --size wants WIDTHxHEIGHT, not '%s'\n", qPrintable(args[i]));
                return 2;
            }
            size = *parsed;
        } else if (arg.startsWith(QLatin1Char('-')) || !path.isEmpty()) {
            std::fprintf(stderr, "florvane-tool run: unexpected argument '%s'\n\n", qPrintable(arg));
            printUsage(stderr);
            return 2;
        } else {
            path = arg;
        }
    }
    if (path.isEmpty()) {
        printUsage(stderr);
        return 2;
    }

    std::shared_ptr<const engine::model::Movie> movie;
    try {
        // loadMovieFile reports failure by throwing engine::Error, which is printed with the file
        // name only.
        movie = engine::model::loadMovieFile(path);
    } catch (const engine::Error& e) {
        std::fprintf(stderr, "florvane-tool run: %s: %s\n", qPrintable(QFileInfo(path).fileName()), e.what());
        return 1;
    }
    // Scripts read files from the movie's absolute folder; the SharedObject store and the movie
    // URL are both derived from the path as given.
    florvane::tools::PrintedTrace trace(QFileInfo(path).absolutePath().toStdString(),
                                        engine::script::sharedObjectStore(path.toStdString()),
                                        engine::script::movieFileUrl(path.toStdString()));
    florvane::tools::PrintedDiagnostics diagnostics("run");
    // The script VM's limits come from the movie itself, and its trace lines go to standard output
    // through trace.
    auto scripts = std::make_unique<engine::script::VmScriptHost>(trace, diagnostics, engine::script::limitsOf(*movie));
    engine::StageOptions options;
    options.scripts = std::move(scripts);
    options.diagnostics = &diagnostics;
    // The stage shows frame 0, running its scripts, as it is made: that is
    // the first tick. Timers run on the movie's clock, which each later tick
    // moves on by one frame.
    engine::Stage stage(movie, std::move(options));
    // A stable sort keeps actions on the same tick in command-line order, so a click before typing
    // on tick 2 still focuses the field first.
    std::stable_sort(events.begin(), events.end(),
                     [](const ViewerEvent& a, const ViewerEvent& b) { return a.tick < b.tick; });
    auto event = events.begin();
    // Tick 1 is the stage as built, so there is no advance for it. Each later tick advances one
    // frame and then runs that tick's actions.
    for (int tick = 1; tick <= frames; ++tick) {
        if (tick > 1)
            stage.advance();
        // Actions whose tick exceeds --frames are never reached. With --frames 3 and actions at
        // ticks 2 and 5, only the first runs.
        for (; event != events.end() && event->tick == tick; ++event) {
            if (event->click) {
                // Stage pixels are multiplied by 20 for the stage's units, so a click at 10,20 is
                // sent as 200,400.
                const QPointF twips = *event->click * 20.0;
                stage.pointerMove(twips);
                // Press and release come at the same point, right after the move, so the target
                // sees a complete click within one tick.
                stage.pointerPress(twips);
                stage.pointerRelease(twips);
            } else if (event->typed) {
                stage.typeText(event->typed->toStdString());
            } else {
                stage.keyPress(event->keyCode);
                stage.keyRelease(event->keyCode);
            }
        }
    }
    if (event != events.end())
        std::fprintf(stderr, "florvane-tool run: %d viewer action(s) fall after the last tick and were not done\n",
                     int(events.end() - event));
    // Flushes trace output written so far before the picture is drawn and any error about it goes
    // to standard error.
    std::fflush(stdout);
    if (!outPath.isEmpty()) {
        // No scale mode is given here, unlike in the render command.
        const QImage image = stage.renderImage(size);
        if (!image.save(outPath, "PNG")) {
            std::fprintf(stderr, "florvane-tool run: cannot write %s\n", qPrintable(outPath));
            return 1;
        }
    }
    return 0;
}
