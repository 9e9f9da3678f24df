/*
 * Answers the engine's script host calls for one movie. getUrl sends "fscommand:" addresses to
 * fsCommand. It opens http, https and mailto addresses through the opener, but only while a viewer
 * gesture has allowed one opening, and each opening uses that allowance up. fsCommand passes quit
 * and fullscreen to the listener, refuses exec, and reports commands it does not know. The folder,
 * URL and store paths are fixed at construction from the movie's path. The clipboard calls go
 * straight to the application clipboard.
 */
#include "MovieScripts.h"

#include "io/Diagnostics.h"
#include "script/LocalFiles.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QFileInfo>
#include <QUrl>

namespace florvane::flash {

namespace {

// The prefix is compared without regard to case, so "FSCommand:quit" matches too.
constexpr QLatin1String kFsCommandPrefix("fscommand:");

} // namespace

// When no opener is given, addresses go to QDesktopServices. The movie folder is stored as an
// absolute path.
MovieScripts::MovieScripts(engine::io::Diagnostics& diagnostics, const QString& moviePath, Opener open)
    : diagnostics_(diagnostics),
      folder_(QFileInfo(moviePath).absolutePath().toStdString()),
      url_(engine::script::movieFileUrl(moviePath.toStdString())),
      store_(engine::script::sharedObjectStore(moviePath.toStdString())),
      open_(open ? std::move(open) : Opener([](const QUrl& address) { QDesktopServices::openUrl(address); }))
{
}

void MovieScripts::getUrl(std::string_view url, std::string_view target, int)
{
    const QString address = QString::fromUtf8(url.data(), qsizetype(url.size()));
    if (address.startsWith(kFsCommandPrefix, Qt::CaseInsensitive)) {
        // The command is the text after the prefix, in lower case, and the target is its argument.
        // For example, "fscommand:Quit" gives fsCommand("quit", target).
        fsCommand(address.mid(kFsCommandPrefix.size()).toLower(),
                  QString::fromUtf8(target.data(), qsizetype(target.size())));
        return;
    }
    const QUrl parsed(address);
    const QString scheme = parsed.scheme().toLower();
    // The scheme is lowered first, so "HTTPS:" passes. A relative address has an empty scheme and
    // is refused.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
        // The address is cut to 200 characters in the report.
        diagnostics_.report("getURL", "only web and mail addresses open; refused: " + address.left(200).toStdString());
        return;
    }
    if (!openingAllowed_) {
        diagnostics_.report("getURL",
                            "an address opens only on a click or key press: " + address.left(200).toStdString());
        return;
    }
    // The allowance is cleared before opening, so a second getURL in the same gesture is refused.
    openingAllowed_ = false;
    open_(parsed);
}

void MovieScripts::fsCommand(const QString& command, const QString& args)
{
    if (command == QLatin1String("exec")) {
        diagnostics_.report("fscommand", "exec never runs a program: " + args.left(200).toStdString());
        return;
    }
    if (command == QLatin1String("quit") || command == QLatin1String("fullscreen")) {
        // With no listener set, quit and fullscreen are dropped without a report.
        if (listener_)
            listener_(command, args);
        return;
    }
    // The engine itself follows allowscale and showmenu; trapallkeys changes nothing here.
    if (command != QLatin1String("allowscale") && command != QLatin1String("showmenu")
        && command != QLatin1String("trapallkeys"))
        diagnostics_.report("fscommand", "not a command this player knows: " + command.left(100).toStdString());
}

std::string MovieScripts::clipboardText() const
{
    return QGuiApplication::clipboard()->text().toStdString();
}

void MovieScripts::setClipboardText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

} // namespace florvane::flash
