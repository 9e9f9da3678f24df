// florvane-tool run: plays a movie headless with its scripts and prints
// every trace() line.

#include "Commands.h"
#include "PrintedDiagnostics.h"

#include "io/Diagnostics.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void printUsage(std::FILE* to)
{
    std::fputs("Usage: florvane-tool run MOVIE [--frames N]\n"
               "\n"
               "Plays MOVIE headless from its first frame for N frame ticks (default 1;\n"
               "the first tick shows frame 1) with its scripts running, and prints every\n"
               "trace() on standard output, one line per call. What the scripts could\n"
               "not do goes to standard error.\n",
               to);
}

class PrintedTrace final : public engine::script::VmHost {
public:
    PrintedTrace(std::string folder, std::string store) : folder_(std::move(folder)), store_(std::move(store)) {}
    std::string movieFolder() const override { return folder_; }
    std::string sharedObjectFolder() const override { return store_; }
    void trace(std::string_view line) override
    {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }

private:
    std::string folder_;
    std::string store_;
};

// SharedObject data: one folder per movie path in the user's data folder.
std::string storeFolder(const QString& moviePath)
{
    const QByteArray key = QCryptographicHash::hash(QFileInfo(moviePath).absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toHex();
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/florvane/shared-objects/") + QString::fromLatin1(key))
        .toStdString();
}

} // namespace

int florvane::tool::runRunCommand(const QStringList& args)
{
    QString path;
    int frames = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(stdout);
            return 0;
        }
        if (arg == QLatin1String("--frames") && i + 1 < args.size()) {
            bool ok = false;
            frames = args[++i].toInt(&ok);
            if (!ok || frames < 1) {
                std::fprintf(stderr, "florvane-tool run: --frames needs a count, not '%s'\n", qPrintable(args[i]));
                return 2;
            }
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
        movie = engine::model::loadMovieFile(path);
    } catch (const engine::Error& e) {
        std::fprintf(stderr, "florvane-tool run: %s: %s\n", qPrintable(QFileInfo(path).fileName()), e.what());
        return 1;
    }
    PrintedTrace trace(QFileInfo(path).absolutePath().toStdString(), storeFolder(path));
    florvane::tools::PrintedDiagnostics diagnostics("run");
    auto scripts = std::make_unique<engine::script::VmScriptHost>(trace, diagnostics, engine::script::limitsOf(*movie));
    engine::script::Vm& vm = scripts->vm();
    engine::StageOptions options;
    options.scripts = std::move(scripts);
    options.diagnostics = &diagnostics;
    // The stage shows frame 0, running its scripts, as it is made: that is
    // the first tick. Timers run on the movie's clock between frames.
    engine::Stage stage(movie, std::move(options));
    const double tickMs = 1000.0 / std::max(movie->frameRate, 0.01);
    for (int i = 1; i < frames; ++i) {
        vm.advanceClock(tickMs);
        stage.advance();
    }
    std::fflush(stdout);
    return 0;
}
