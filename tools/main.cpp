// florvane-tool: the distributor's companion to the player. It packs the
// folder a viewer gets, writes and reads settings files, describes movies,
// renders frames to PNG and writes their sound to WAV.

#include "Commands.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Takes the stream so the same text serves --help (stdout, status 0) and errors (stderr, status
// 2).
void printUsage(std::FILE* to)
{
    std::fputs("Usage: florvane-tool COMMAND [OPTIONS]\n"
               "\n"
               "Commands:\n"
               "  pack             make the folder a viewer gets: player, movie, settings\n"
               "  settings write   write a settings file (florvane.ini)\n"
               "  settings read    show what a settings file holds\n"
               "  info             describe a movie\n"
               "  render           render one frame of a movie to PNG\n"
               "  audio            write what a movie sounds like to WAV\n"
               "  run              play a movie headless and print its trace output\n"
               "\n"
               "Options:\n"
               "  -h, --help       show this help\n"
               "\n"
               "Examples:\n"
               "  florvane-tool pack --movie intro.swf --out ~/handout/intro --portable\n"
               "  florvane-tool settings write --out florvane.ini --movie intro.swf --seek-bar\n"
               "  florvane-tool settings read florvane.ini\n"
               "  florvane-tool info intro.swf --json\n"
               "  florvane-tool render intro.swf --frame 10 --out frame10.png\n"
               "  florvane-tool audio intro.swf --out intro.wav --seconds 30\n"
               "  florvane-tool run intro.swf --frames 24\n"
               "\n"
               "Run 'florvane-tool COMMAND --help' for the options of a command.\n",
               to);
}

} // namespace

// Dispatches on the first argument and returns the chosen command's status; a missing or unknown
// command gives status 2.
int main(int argc, char** argv)
{
    // Rendering needs fonts and images but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The variable must be set before this constructor, which picks the platform plugin; a
    // non-empty value the user already set is left alone.
    QGuiApplication app(argc, argv);

    // Read from the application after construction; mid(1) drops the program name.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        printUsage(stderr);
        return 2;
    }
    // Removed from the list so each command receives only its own arguments. Help is recognised
    // only in this first position.
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        printUsage(stdout);
        return 0;
    }
    if (command == QLatin1String("settings"))
        return florvane::tool::runSettingsCommand(args);
    if (command == QLatin1String("info"))
        return florvane::tool::runInfoCommand(args);
    if (command == QLatin1String("render"))
        return florvane::tool::runRenderCommand(args);
    if (command == QLatin1String("pack"))
        return florvane::tool::runPackCommand(args);
    if (command == QLatin1String("audio"))
        return florvane::tool::runAudioCommand(args);
    if (command == QLatin1String("run"))
        return florvane::tool::runRunCommand(args);

    // qPrintable converts to the local 8-bit encoding for fprintf, and the usage then follows on
    // stderr.
    std::fprintf(stderr, "florvane-tool: unknown command '%s'\n\n", qPrintable(command));
    printUsage(stderr);
    return 2;
}
