/*
 * Cuts a path right after its last slash; applied to Qt's application file path, this gives the
 * program's own folder.
 */
#include "ExecutableFolder.h"

#include <QCoreApplication>

namespace florvane::platform {

QString folderOfPath(const QString& filePath)
{
    // With no slash, lastIndexOf gives -1, so left(0) yields an empty text.
    return filePath.left(filePath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString executableFolder()
{
    return folderOfPath(QCoreApplication::applicationFilePath());
}

} // namespace florvane::platform
