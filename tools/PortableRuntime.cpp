#include "PortableRuntime.h"

#include "Interruption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <cstdio>
#include <map>

namespace florvane::tool {

namespace {

// The base set, by the file name's stem before ".so". The C++ runtime
// (libstdc++, libgcc_s) stays outside: every Debian 12 system has it (apt
// needs it), and an older copy in the folder would shadow a newer system
// one that a graphics driver loaded into the player may need. libgomp,
// which few desktops have, is copied.
const QSet<QString>& baseStems()
{
    static const QSet<QString> stems{
        // The C library.
        QStringLiteral("ld-linux-x86-64"), QStringLiteral("libc"), QStringLiteral("libm"), QStringLiteral("libdl"),
        QStringLiteral("libpthread"), QStringLiteral("librt"), QStringLiteral("libresolv"), QStringLiteral("libutil"),
        QStringLiteral("libanl"), QStringLiteral("libstdc++"), QStringLiteral("libgcc_s"),
        // X11 and the xcb protocol libraries (not the xcb-util helpers,
        // which Qt brings along).
        QStringLiteral("libX11"), QStringLiteral("libX11-xcb"), QStringLiteral("libXau"), QStringLiteral("libXdmcp"),
        QStringLiteral("libXext"), QStringLiteral("libXrender"), QStringLiteral("libXfixes"), QStringLiteral("libXi"),
        QStringLiteral("libXrandr"), QStringLiteral("libXcursor"), QStringLiteral("libXinerama"), QStringLiteral("libSM"),
        QStringLiteral("libICE"), QStringLiteral("libxcb"), QStringLiteral("libxcb-render"), QStringLiteral("libxcb-shm"),
        QStringLiteral("libxcb-xfixes"), QStringLiteral("libxcb-randr"), QStringLiteral("libxcb-shape"),
        QStringLiteral("libxcb-sync"), QStringLiteral("libxcb-xkb"), QStringLiteral("libxcb-glx"),
        QStringLiteral("libxcb-dri2"), QStringLiteral("libxcb-dri3"), QStringLiteral("libxcb-present"),
        QStringLiteral("libxcb-xinput"), QStringLiteral("libxcb-xinerama"),
        // OpenGL belongs to the machine's graphics driver.
        QStringLiteral("libGL"), QStringLiteral("libGLX"), QStringLiteral("libGLdispatch"), QStringLiteral("libEGL"),
        QStringLiteral("libOpenGL"), QStringLiteral("libGLESv2"), QStringLiteral("libgbm"), QStringLiteral("libdrm"),
        // Sound: the client libraries go with the desktop's sound server.
        QStringLiteral("libasound"), QStringLiteral("libpulse"), QStringLiteral("libpulse-simple"),
        // Fonts: the library must match the machine's font configuration.
        QStringLiteral("libfontconfig"), QStringLiteral("libfreetype"), QStringLiteral("libexpat"),
        QStringLiteral("libpng16"), QStringLiteral("libbrotlidec"), QStringLiteral("libbrotlicommon"),
        // Debian's required set.
        QStringLiteral("libz"), QStringLiteral("liblzma"), QStringLiteral("libzstd"), QStringLiteral("liblz4"),
        QStringLiteral("libbz2"), QStringLiteral("libsystemd"), QStringLiteral("libudev"), QStringLiteral("libcap"),
        QStringLiteral("libgcrypt"), QStringLiteral("libgpg-error"), QStringLiteral("libselinux"),
        QStringLiteral("libpcre2-8"), QStringLiteral("libmd"), QStringLiteral("libbsd"), QStringLiteral("libuuid"),
    };
    return stems;
}

// The plugins the player loads, by folder under Qt's plugin folder: the X11
// platform, its OpenGL glue (Qt picks one when a window is made), and the
// image readers the movie loader uses for JPEG and GIF bitmaps.
const std::map<QString, QStringList>& neededPlugins()
{
    static const std::map<QString, QStringList> plugins{
        {QStringLiteral("platforms"), {QStringLiteral("libqxcb.so")}},
        {QStringLiteral("xcbglintegrations"), {QStringLiteral("libqxcb-glx-integration.so"), QStringLiteral("libqxcb-egl-integration.so")}},
        {QStringLiteral("imageformats"), {QStringLiteral("libqjpeg.so"), QStringLiteral("libqgif.so")}},
    };
    return plugins;
}

const char qtConf[] =
    "; Written by florvane-tool pack --portable: Qt looks for its plugins in\n"
    "; this folder, not where Qt may be installed.\n"
    "[Paths]\n"
    "Prefix = .\n"
    "Plugins = plugins\n";

struct Failure {
    QString message;
};

QString runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = process.error() == QProcess::FailedToStart ? QStringLiteral("could not be started")
                                                                       : QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw Failure{QStringLiteral("%1 %2: %3").arg(program, args.join(QLatin1Char(' ')), why)};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Every library 'binary' loads, directly or not, by soname and the file it
// resolves to here.
std::map<QString, QString> linkedLibraries(const QString& binary)
{
    static const QRegularExpression resolved(QStringLiteral("^\\s*(\\S+) => (.+) \\(0x[0-9a-f]+\\)$"));
    static const QRegularExpression missing(QStringLiteral("^\\s*(\\S+) => not found"));
    std::map<QString, QString> libraries;
    for (const QString& line : runTool(QStringLiteral("ldd"), {binary}).split(QLatin1Char('\n'))) {
        if (const auto m = missing.match(line); m.hasMatch())
            throw Failure{QStringLiteral("%1 needs %2, which is not installed here").arg(binary, m.captured(1))};
        if (const auto m = resolved.match(line); m.hasMatch())
            libraries.emplace(m.captured(1), m.captured(2));
    }
    return libraries;
}

// The libraries 'binary' names itself (its DT_NEEDED entries).
QStringList neededLibraries(const QString& binary)
{
    return runTool(QStringLiteral("patchelf"), {QStringLiteral("--print-needed"), binary}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void setRunPath(const QString& binary, const QString& runPath)
{
    runTool(QStringLiteral("patchelf"), {QStringLiteral("--set-rpath"), runPath, binary});
}

void copyFile(const QString& from, const QString& to)
{
    if (interruptionRequested())
        throw Failure{QStringLiteral("interrupted")};
    // The link's target, saved under the name the loader asks for.
    QFile source(QFileInfo(from).canonicalFilePath());
    if (!source.copy(to))
        throw Failure{QStringLiteral("cannot copy '%1' to '%2': %3").arg(from, to, source.errorString())};
}

} // namespace

bool isBaseLibrary(const QString& soname)
{
    const qsizetype so = soname.indexOf(QLatin1String(".so"));
    return baseStems().contains(so < 0 ? soname : soname.left(so));
}

QString addPortableRuntime(const QString& folder, const QString& player)
{
    try {
        if (QStandardPaths::findExecutable(QStringLiteral("patchelf")).isEmpty())
            throw Failure{QStringLiteral("--portable needs patchelf (apt-get install patchelf)")};
        const QDir dir(folder);
        const QString pluginSource = QLibraryInfo::path(QLibraryInfo::PluginsPath);

        // Where each library the player and its plugins load, directly or
        // not, resolves here; and the libraries they name themselves.
        std::map<QString, QString> resolved = linkedLibraries(dir.filePath(player));
        QStringList wanted = neededLibraries(dir.filePath(player));
        int pluginCount = 0;
        for (const auto& [kind, files] : neededPlugins()) {
            if (!dir.mkpath(QStringLiteral("plugins/") + kind))
                throw Failure{QStringLiteral("cannot make '%1'").arg(dir.filePath(QStringLiteral("plugins/") + kind))};
            for (const QString& file : files) {
                const QString from = pluginSource + QLatin1Char('/') + kind + QLatin1Char('/') + file;
                if (!QFileInfo::exists(from))
                    continue; // not built for this Qt, so the player cannot load it either
                const QString to = dir.filePath(QStringLiteral("plugins/%1/%2").arg(kind, file));
                copyFile(from, to);
                setRunPath(to, QStringLiteral("$ORIGIN/../../lib"));
                resolved.merge(linkedLibraries(to));
                wanted += neededLibraries(to);
                ++pluginCount;
            }
        }
        if (!QFileInfo::exists(dir.filePath(QStringLiteral("plugins/platforms/libqxcb.so"))))
            throw Failure{QStringLiteral("Qt's X11 platform plugin is not in '%1'").arg(pluginSource)};

        // Down the tree of needed libraries, but not below a base library:
        // what that one needs is the desktop's business too.
        if (!dir.mkpath(QStringLiteral("lib")))
            throw Failure{QStringLiteral("cannot make '%1'").arg(dir.filePath(QStringLiteral("lib")))};
        QSet<QString> copied;
        while (!wanted.isEmpty()) {
            const QString soname = wanted.takeFirst();
            if (isBaseLibrary(soname) || copied.contains(soname))
                continue;
            const auto found = resolved.find(soname);
            if (found == resolved.end())
                throw Failure{QStringLiteral("ldd did not say where %1 is").arg(soname)};
            const QString to = dir.filePath(QStringLiteral("lib/") + soname);
            copyFile(found->second, to);
            setRunPath(to, QStringLiteral("$ORIGIN"));
            copied.insert(soname);
            wanted += neededLibraries(to);
        }
        const auto libraryCount = copied.size();
        setRunPath(dir.filePath(player), QStringLiteral("$ORIGIN/lib"));

        QFile conf(dir.filePath(QStringLiteral("qt.conf")));
        if (!conf.open(QIODevice::WriteOnly) || conf.write(qtConf) < 0 || !conf.flush())
            throw Failure{QStringLiteral("cannot write '%1': %2").arg(conf.fileName(), conf.errorString())};
        std::printf("portable:   %d libraries in lib/, %d Qt plugins in plugins/, qt.conf\n", static_cast<int>(libraryCount), pluginCount);
        return {};
    } catch (const Failure& failure) {
        return failure.message;
    }
}

} // namespace florvane::tool
