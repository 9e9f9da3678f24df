// florvane-tool pack: makes the folder a viewer gets - the player, the
// movie and its settings file, and with --portable the libraries and Qt
// plugins that let it run where Qt is not installed.

#include "Commands.h"

#include "Interruption.h"
#include "PortableRuntime.h"
#include "SettingsWriter.h"
#include "WindowLayout.h"

#include "io/Error.h"
#include "model/MovieLoader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h> // AT_FDCWD
#include <stdio.h> // renameat2

namespace florvane::tool {

namespace {

// Exit statuses: 1 when the work fails, 2 when the command line is wrong.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// Printed to stdout for -h or --help.
const char packUsage[] =
    "Usage: florvane-tool pack --movie MOVIE.swf --out FOLDER [OPTIONS]\n"
    "\n"
    "Makes the folder a viewer gets: the player, the movie and its settings file\n"
    "(florvane.ini). The movie is loaded first: its stage size, frame count, frame\n"
    "rate and any problems found are printed, and a file that is not a movie is\n"
    "refused. The folder is built under a temporary name beside FOLDER and renamed\n"
    "into place when complete, so a failed or interrupted run leaves no half-made\n"
    "folder.\n"
    "\n"
    "Options:\n"
    "  --movie FILE       the movie to hand out (required)\n"
    "                     example: --movie intro.swf\n"
    "  --out FOLDER       the folder to make (required); it must not exist or be\n"
    "                     empty unless --force is given\n"
    "                     example: --out ~/handout/intro\n"
    "  --title TEXT       window title (default: the movie's file name)\n"
    "                     example: --title \"Intro, part 1\"\n"
    "  --width N          outer window width in pixels, with --height (default:\n"
    "                     the stage size plus the window's frame, menu bar and\n"
    "                     seek bar)\n"
    "                     example: --width 800 --height 619\n"
    "  --height N         outer window height in pixels, with --width\n"
    "  --seek-bar         show the seek bar (the default)\n"
    "  --no-seek-bar      leave the seek bar off\n"
    "                     example: --no-seek-bar\n"
    "  --portable         also copy the shared libraries and Qt plugins the player\n"
    "                     needs beyond a base Debian 12 desktop into lib/ and\n"
    "                     plugins/, so the folder runs where Qt is not installed\n"
    "                     (needs ldd and patchelf)\n"
    "                     example: --portable\n"
    "  --force            replace FOLDER when it exists (it must hold a packed\n"
    "                     folder: florvane or florvane.ini)\n"
    "                     example: --force\n"
    "  -h, --help         show this help\n"
    "\n"
    "Example:\n"
    "  florvane-tool pack --movie intro.swf --out ~/handout/intro --portable\n";

// Options declared with a value name take a value; the others are plain flags. The empty alias
// list gives each option only its long name, except help, which also answers to h.
struct PackOptions {
    QCommandLineOption movie{QStringLiteral("movie"), {}, QStringLiteral("FILE")};
    QCommandLineOption out{QStringLiteral("out"), {}, QStringLiteral("FOLDER")};
    QCommandLineOption title{QStringLiteral("title"), {}, QStringLiteral("TEXT")};
    QCommandLineOption width{QStringLiteral("width"), {}, QStringLiteral("N")};
    QCommandLineOption height{QStringLiteral("height"), {}, QStringLiteral("N")};
    QCommandLineOption seekBar{QStringLiteral("seek-bar")};
    QCommandLineOption noSeekBar{QStringLiteral("no-seek-bar")};
    QCommandLineOption portable{QStringLiteral("portable")};
    QCommandLineOption force{QStringLiteral("force")};
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
};

const QString playerName = QStringLiteral("florvane");
const QString settingsName = QStringLiteral("florvane.ini");

// Writes the text as UTF-8 unchanged, with no newline added; the callers supply it.
void printError(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
}

// Adds a hint to run --help and returns exit status 2.
int usageError(const QString& message)
{
    printError(QStringLiteral("florvane-tool pack: %1\nRun 'florvane-tool pack --help' for the options.\n").arg(message));
    return exitUsage;
}

// Returns exit status 1, for failures after the command line was accepted.
int failure(const QString& message)
{
    printError(QStringLiteral("florvane-tool pack: %1\n").arg(message));
    return exitFailure;
}

// The player this tool was built or installed with: beside the tool, in
// the package's /usr/lib/florvane for a tool in /usr/bin, or in the build
// tree's app/ for a tool in tools/.
QString playerTemplate()
{
    // The candidates are tried in order, relative to the tool's own folder. The first regular
    // executable file wins, and its canonical path resolves symlinks. The result is empty when
    // none matches.
    const QDir toolDir(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {playerName, QStringLiteral("../lib/florvane/") + playerName, QStringLiteral("../app/") + playerName}) {
        const QFileInfo file(toolDir.filePath(candidate));
        if (file.isFile() && file.isExecutable())
            return file.canonicalFilePath();
    }
    return {};
}

QString pixels(double twips)
{
    return QString::number(twips / 20.0, 'g', 10);
}

// Loads the movie as the player will and says what it holds; null when it
// is not a movie.
std::shared_ptr<const engine::model::Movie> checkedMovie(const QString& path)
{
    // A load failure is reported here, so the caller only returns exitFailure. The summary goes to
    // stdout.
    std::shared_ptr<const engine::model::Movie> movie;
    try {
        movie = engine::model::loadMovieFile(path);
    } catch (const engine::Error& error) {
        failure(QStringLiteral("%1 is not a movie the player can show: %2").arg(path, QString::fromUtf8(error.what())));
        return nullptr;
    }
    std::printf("movie:      %s\n", qPrintable(QFileInfo(path).fileName()));
    std::printf("stage:      %s x %s px\n", qPrintable(pixels(movie->stage.width())), qPrintable(pixels(movie->stage.height())));
    std::printf("frames:     %zu\n", movie->root.frames.size());
    std::printf("frame rate: %g fps\n", movie->frameRate);
    std::printf("problems:  %s\n", movie->problems.empty() ? " none" : "");
    for (const std::string& problem : movie->problems)
        std::printf("  %s\n", problem.c_str());
    return movie;
}

// The settings the options and the movie give.
SettingsChoices packChoices(const QCommandLineParser& parser, const PackOptions& options, const engine::model::Movie& movie,
                            const QString& movieName)
{
    // The title defaults to the movie's file name. The seek bar stays on unless --no-seek-bar is
    // given.
    SettingsChoices choices;
    choices.movie = movieName;
    choices.title = parser.isSet(options.title) ? parser.value(options.title) : movieName;
    choices.seekBar = !parser.isSet(options.noSeekBar);
    // The sizes are taken as text. runPackCommand has already checked that both are given and
    // valid.
    if (parser.isSet(options.width)) {
        choices.width = parser.value(options.width);
        choices.height = parser.value(options.height);
        return choices;
    }
    // The stage is rounded up to whole pixels: 550.05 px gives 551.
    const QSize stage(static_cast<int>(std::ceil(movie.stage.width() / 20.0)), static_cast<int>(std::ceil(movie.stage.height() / 20.0)));
    // QSize::isEmpty is true when either side is 0 or less. width and height then stay unset in
    // the choices.
    if (stage.isEmpty()) {
        std::puts("window:     the stage has no size; the window keeps its designed size");
        return choices;
    }
    // The outer window for this stage, sized with or without the seek bar according to the choice
    // made above.
    const QSize outer = player::outerSizeForMovie(stage, choices.seekBar);
    choices.width = QString::number(outer.width());
    choices.height = QString::number(outer.height());
    std::printf("window:     %d x %d px, frame, menu bar and seek bar included\n", outer.width(), outer.height());
    return choices;
}

// A folder that an earlier pack made, which --force may replace.
bool isPackedFolder(const QDir& dir)
{
    // Either the player or the settings file is enough to count as packed.
    return dir.exists(playerName) || dir.exists(settingsName);
}

// Puts the finished folder where the old one was, in one step where the
// file system allows it; the old folder ends up under 'staging'.
QString moveIntoPlace(const QString& staging, const QString& out, bool replacing)
{
    // Here out is absent or empty. The rmdir clears an empty folder out of the way; its result is
    // ignored, so when out does not exist it just fails.
    if (!replacing) {
        QDir().rmdir(out); // an empty folder that was there
        if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(out).constData()) != 0)
            return QStringLiteral("cannot rename the finished folder to '%1': %2").arg(out, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    // RENAME_EXCHANGE swaps the two paths in one step: out receives the new folder and the staging
    // path receives the old one. There is no fallback when the file system refuses the swap; errno
    // is reported instead.
    if (renameat2(AT_FDCWD, QFile::encodeName(staging).constData(), AT_FDCWD, QFile::encodeName(out).constData(), RENAME_EXCHANGE) == 0)
        return {};
    return QStringLiteral("cannot put the finished folder in the place of '%1': %2").arg(out, QString::fromLocal8Bit(std::strerror(errno)));
}

// Checks run in this order before anything is written: the movie file, the name clash, the player,
// the target folder, the movie's content and the settings. Only then is the staging folder filled
// and moved into place.
int pack(const QCommandLineParser& parser, const PackOptions& options)
{
    const QString moviePath = parser.value(options.movie);
    // out is made absolute and cleaned so that its parent and name come out right below. From
    // /home/u, "handout/intro/" becomes /home/u/handout/intro.
    const QString out = QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(options.out)));
    const QString movieName = QFileInfo(moviePath).fileName();
    if (!QFileInfo(moviePath).isFile())
        return failure(QStringLiteral("no movie file '%1'").arg(moviePath));
    // The names the player's own files take in the folder.
    const QStringList playerFiles{playerName, settingsName, QStringLiteral("qt.conf"), QStringLiteral("lib"), QStringLiteral("plugins")};
    // The movie is copied into the same folder as these names, so a clash would overwrite the
    // player's files or be overwritten by them.
    if (playerFiles.contains(movieName))
        return failure(QStringLiteral("the movie's file name '%1' is one of the player's own files; rename the movie").arg(movieName));

    const QString player = playerTemplate();
    if (player.isEmpty())
        return failure(QStringLiteral("the player is not beside this tool (%1) nor in ../lib/florvane/")
                           .arg(QCoreApplication::applicationDirPath()));

    const QFileInfo outInfo(out);
    // An existing empty folder is not replacing. It takes the non-replacing path, where rmdir
    // clears it.
    const bool replacing = outInfo.exists() && !QDir(out).isEmpty();
    if (outInfo.exists() && !outInfo.isDir())
        return failure(QStringLiteral("'%1' is a file, not a folder").arg(out));
    if (replacing && !parser.isSet(options.force))
        return failure(QStringLiteral("'%1' exists and is not empty; add --force to replace it").arg(out));
    // --force only replaces a folder that holds florvane or florvane.ini.
    if (replacing && !isPackedFolder(QDir(out)))
        return failure(QStringLiteral("'%1' does not hold a packed folder (no %2 or %3); --force replaces only those").arg(out, playerName, settingsName));

    // The movie is loaded after the cheap path checks and before any folder is made.
    const auto movie = checkedMovie(moviePath);
    if (!movie)
        return exitFailure;
    QByteArray settings;
    try {
        // Settings that settingsFileContent rejects give a usage error, exit status 2.
        settings = settingsFileContent(packChoices(parser, options, *movie, movieName));
    } catch (const UsageError& error) {
        return usageError(QString::fromUtf8(error.what()));
    }

    // Built beside its final place, so that the last step is a rename on
    // one file system.
    const QString parent = outInfo.absolutePath();
    // Missing parent folders are created, and a later failure leaves them in place.
    if (!QDir().mkpath(parent))
        return failure(QStringLiteral("cannot make the folder '%1'").arg(parent));
    // Interrupted, the command stops at its next step and the temporary
    // folder goes with it.
    const InterruptionCatcher catcher;
    // For out /a/intro the staging folder is a hidden /a/.intro.packing-XXXXXX. It is removed on
    // every return path. The catcher is declared before it, so it is destroyed after it, and
    // signals still only set the flag while the folder is removed.
    QTemporaryDir staging(parent + QStringLiteral("/.") + outInfo.fileName() + QStringLiteral(".packing-XXXXXX"));
    if (!staging.isValid())
        return failure(QStringLiteral("cannot write in '%1': %2").arg(parent, staging.errorString()));
    const QDir dir(staging.path());

    // The staging folder is new, so the copy fails only on a read or write error.
    if (!QFile::copy(moviePath, dir.filePath(movieName)))
        return failure(QStringLiteral("cannot copy the movie into '%1'").arg(staging.path()));
    QFile playerFile(player);
    if (!playerFile.copy(dir.filePath(playerName)))
        return failure(QStringLiteral("cannot copy the player '%1': %2").arg(player, playerFile.errorString()));
    if (const QString error = writeSettingsFile(dir.filePath(settingsName), settings); !error.isEmpty())
        return failure(error);
    if (parser.isSet(options.portable)) {
        // If a signal came during the portable step, the message says the target is unchanged
        // rather than repeating the step's own error.
        if (const QString error = addPortableRuntime(staging.path(), playerName); !error.isEmpty())
            return failure(interruptionRequested() ? QStringLiteral("interrupted; '%1' is as it was").arg(out) : error);
    }
    // This is the last check for a signal; one arriving after it does not stop the move.
    if (interruptionRequested())
        return failure(QStringLiteral("interrupted; '%1' is as it was").arg(out));
    // QTemporaryDir's folder is group- and world-closed; the viewer's is not.
    QFile::setPermissions(staging.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);

    // What is left under the staging name afterwards - nothing, or the
    // replaced folder - goes when 'staging' does.
    if (const QString error = moveIntoPlace(staging.path(), out, replacing); !error.isEmpty())
        return failure(error);
    // Printed only once the folder sits at out.
    std::printf("packed:     %s\n", qPrintable(out));
    return 0;
}

} // namespace

// Syntax and option checks here all exit with status 2. Anything that needs the file system is
// left to pack.
int runPackCommand(const QStringList& args)
{
    const PackOptions options;
    QCommandLineParser parser;
    // Single-dash words such as -movie are read as the long option rather than as a cluster of
    // one-letter flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({options.movie, options.out, options.title, options.width, options.height, options.seekBar,
                       options.noSeekBar, options.portable, options.force, options.help});
    // The parser treats its first element as the program name, so one is prepended to the
    // arguments.
    if (!parser.parse(QStringList{QStringLiteral("florvane-tool pack")} + args))
        return usageError(parser.errorText());
    if (parser.isSet(options.help)) {
        std::fputs(packUsage, stdout);
        return 0;
    }
    // The movie must come through --movie; bare arguments are refused.
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    // A repeated value option is refused rather than silently keeping one of its values.
    // names().last() gives the long name for the message.
    for (const QCommandLineOption* single : {&options.movie, &options.out, &options.title, &options.width, &options.height}) {
        if (parser.values(*single).size() > 1)
            return usageError(QStringLiteral("--%1 is given more than once").arg(single->names().last()));
    }
    if (!parser.isSet(options.movie) || parser.value(options.movie).isEmpty())
        return usageError(QStringLiteral("--movie FILE is required"));
    if (!parser.isSet(options.out) || parser.value(options.out).isEmpty())
        return usageError(QStringLiteral("--out FOLDER is required"));
    if (parser.isSet(options.seekBar) && parser.isSet(options.noSeekBar))
        return usageError(QStringLiteral("--seek-bar and --no-seek-bar contradict each other"));
    if (parser.isSet(options.width) != parser.isSet(options.height))
        return usageError(QStringLiteral("--width and --height go together"));
    try {
        if (parser.isSet(options.width)) {
            // Called only to validate; an invalid size throws UsageError. The result is discarded,
            // and packChoices reads the values again as text.
            windowSize(QStringLiteral("--width"), parser.value(options.width));
            windowSize(QStringLiteral("--height"), parser.value(options.height));
        }
    } catch (const UsageError& error) {
        return usageError(QString::fromUtf8(error.what()));
    }
    return pack(parser, options);
}

} // namespace florvane::tool
