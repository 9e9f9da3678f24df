#pragma once

#include <QString>

namespace florvane::platform {

// The folder part of a file path: everything up to and including the last
// "/", or an empty text when the path has none.
QString folderOfPath(const QString& filePath);

// The running program's folder, ending in "/". Needs a QCoreApplication.
QString executableFolder();

} // namespace florvane::platform
