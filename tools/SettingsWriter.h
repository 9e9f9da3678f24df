#pragma once

// Writing settings files (florvane.ini), shared by 'settings write' and
// 'pack' so that both write exactly what the player reads.

#include "CodePageText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace florvane::tool {

// A command line that cannot be carried out as given; exit status 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// What a settings file says, by the options that set it; fields that
// nothing sets stay empty.
struct SettingsChoices {
    std::optional<QString> title;  // --title
    std::optional<QString> width;  // --width, as typed
    std::optional<QString> height; // --height, as typed
    std::optional<QString> movie;  // --movie
    bool seekBar = false;          // --seek-bar
    QStringList fieldAssignments;  // --field N=VALUE, in order
    platform::TextEncoding encoding = platform::TextEncoding::Utf8;
};

// A window size as typed: a positive whole number. Throws UsageError naming
// the option.
int windowSize(const QString& option, const QString& text);

// The bytes of the settings file the choices describe: one scrambled line.
// Throws UsageError for choices the file cannot hold.
QByteArray settingsFileContent(const SettingsChoices& choices);

// Writes a settings file through a temporary file beside 'path', so that a
// failed write never leaves a damaged file; replaces what is there. Returns
// an error text when the file cannot be written, else an empty string.
QString writeSettingsFile(const QString& path, const QByteArray& content);

} // namespace florvane::tool
