/*
 * Checks readFirstLine, which returns the raw bytes of a file's first line. The line ends at LF.
 * Every CR before that point is dropped, and a Ctrl-Z byte ends the text. NUL and BOM bytes are
 * kept. Files that cannot be opened or read throw FileReadError, and for a missing file the error
 * names the path.
 */
#include "FileReadError.h"
#include "FirstLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using florvane::platform::FileReadError;
using florvane::platform::readFirstLine;

class FirstLineFixture : public ::testing::Test {
protected:
    // Always writes text.ini, truncating it, so each call replaces the previous content. EXPECT
    // rather than ASSERT lets the test go on and fail at the read.
    QString writeFile(const QByteArray& content)
    {
        const QString path = dir_.filePath(QStringLiteral("text.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QTemporaryDir dir_;
};

// name is the gtest case name, content the file bytes and line the expected first line.
struct Case {
    const char* name;
    QByteArray content;
    QByteArray line;
};

class FirstLineReads : public FirstLineFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(FirstLineReads, TheFirstLineOnly)
{
    EXPECT_EQ(readFirstLine(writeFile(GetParam().content)), GetParam().line);
}

// LF alone ends the line. CRs inside it vanish rather than splitting it, e.g. "ab\rcd" gives
// "abcd". Ctrl-Z stops reading even before any LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstLineReads,
    ::testing::Values(Case{"EmptyFile", "", ""},
                      Case{"NoLineEnd", "abc", "abc"},
                      Case{"LineFeed", "abc\ndef\n", "abc"},
                      Case{"CrLf", "abc\r\ndef\r\n", "abc"},
                      Case{"LoneCrDoesNotEndTheLine", "ab\rcd\nef", "abcd"},
                      Case{"TrailingCrs", "abc\r\r\r", "abc"},
                      Case{"EmptyFirstLine", "\nvalid second line\n", ""},
                      Case{"EmptyFirstLineCrLf", "\r\nvalid second line\r\n", ""},
                      Case{"CtrlZEndsTheText", "ab\x1a" "cd\nef", "ab"},
                      Case{"CtrlZFirst", "\x1a" "abc", ""},
                      Case{"CtrlZAfterTheLine", "abc\n\x1a", "abc"},
                      Case{"NulIsKept", QByteArray("a\0b\n", 4), QByteArray("a\0b", 3)},
                      Case{"BomIsKept", "\xEF\xBB\xBF" "abc", "\xEF\xBB\xBF" "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirstLineFixture, LineLongerThanAnyBuffer)
{
    // A CR LF straddling the 64 KiB read boundary must still be dropped.
    QByteArray line(64 * 1024 - 1, '7');
    // 65535 + 200000 = 265535 bytes before the CR, far more than one 64 KiB read.
    line += QByteArray(200000, 'A');
    EXPECT_EQ(readFirstLine(writeFile(line + "\r\nrest")), line);

    // 65535 bytes put the CR at offset 65535, the last byte of the first 64 KiB, and the LF at
    // 65536, the first byte of the next read.
    const QByteArray atBoundary(64 * 1024 - 1, 'B');
    EXPECT_EQ(readFirstLine(writeFile(atBoundary + "\r\n")), atBoundary);
}

TEST_F(FirstLineFixture, MissingFileThrowsNamingIt)
{
    const QString path = dir_.filePath(QStringLiteral("absent.ini"));
    try {
        readFirstLine(path);
        FAIL() << "no error for a missing file";
    } catch (const FileReadError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path)) << error.what();
    }
}

TEST_F(FirstLineFixture, FolderIsNotReadable)
{
    // A directory with a file-like name must still fail as unreadable.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.ini")));
    EXPECT_THROW(readFirstLine(dir_.filePath(QStringLiteral("folder.ini"))), FileReadError);
}

TEST_F(FirstLineFixture, FileWithoutReadPermissionThrows)
{
    // Root ignores permission bits, so the read would succeed and the test would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: file permissions do not stop reading";
    const QString path = writeFile("abc\n");
    // Leaves only owner write permission, so opening for reading fails.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_THROW(readFirstLine(path), FileReadError);
}

} // namespace
