#include "FirstLine.h"

#include "FileReadError.h"

#include <QFile>

namespace florvane::platform {

namespace {

[[noreturn]] void fail(const QFile& file)
{
    throw FileReadError(QStringLiteral("Cannot read '%1': %2")
                            .arg(file.fileName(), file.errorString())
                            .toStdString());
}

} // namespace

QByteArray readFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file);

    // The line may be of any length, so read in chunks rather than trusting
    // a line-length limit.
    constexpr qint64 chunkSize = 64 * 1024;
    QByteArray line;
    for (;;) {
        const QByteArray chunk = file.read(chunkSize);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                fail(file);
            return line;
        }
        for (char c : chunk) {
            if (c == '\n' || c == '\x1a')
                return line;
            if (c != '\r')
                line.append(c);
        }
    }
}

} // namespace florvane::platform
