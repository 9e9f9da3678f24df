/*
 * Checks the two helpers that find the program's folder. folderOfPath cuts a path after its last
 * '/', keeping that slash. executableFolder must give the running program's directory with a
 * trailing slash.
 */
#include "ExecutableFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using florvane::platform::executableFolder;
using florvane::platform::folderOfPath;

TEST(ExecutableFolder, FolderOfPathKeepsTheLastSlash)
{
    EXPECT_EQ(folderOfPath(QStringLiteral("/opt/florvane/florvane")), QStringLiteral("/opt/florvane/"));
    EXPECT_EQ(folderOfPath(QStringLiteral("/florvane")), QStringLiteral("/"));
    EXPECT_EQ(folderOfPath(QStringLiteral("/opt/my movies/播放/florvane")), QStringLiteral("/opt/my movies/播放/"));
    // A path ending in '/' comes back unchanged.
    EXPECT_EQ(folderOfPath(QStringLiteral("/opt/florvane/")), QStringLiteral("/opt/florvane/"));
    // Without any '/' there is no folder, and the result is empty rather than ".".
    EXPECT_EQ(folderOfPath(QStringLiteral("florvane")), QString());
}

TEST(ExecutableFolder, IsTheRunningProgramsFolder)
{
    const QString folder = executableFolder();
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    EXPECT_TRUE(QCoreApplication::applicationFilePath().startsWith(folder));
}

} // namespace
