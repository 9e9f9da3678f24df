#pragma once

#include <QByteArray>
#include <QString>

namespace florvane::platform {

// Reads the first line of a text file as raw bytes. A line feed ends the
// line, carriage returns are never part of it, and Ctrl+Z (0x1A) ends the
// text; an empty file gives an empty line. The rest of the file is not read.
// Throws FileReadError when the file is missing or cannot be read.
QByteArray readFirstLine(const QString& path);

} // namespace florvane::platform
