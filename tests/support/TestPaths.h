#pragma once

#include <QDir>
#include <QString>

#include <cstdlib>

namespace florvane::test {

// The folder of real movies, or an empty string when it is absent; tests that
// need it call GTEST_SKIP() with a message then.
inline QString corpusDir()
{
    const char* dir = std::getenv("FLORVANE_CORPUS_DIR");
#ifdef FLORVANE_TEST_CORPUS_DIR
    if (!dir)
        dir = FLORVANE_TEST_CORPUS_DIR;
#endif
    if (!dir || !QDir(QString::fromLocal8Bit(dir)).exists())
        return {};
    return QDir(QString::fromLocal8Bit(dir)).absolutePath();
}

inline QString sourceDir()
{
    const char* dir = std::getenv("FLORVANE_SOURCE_DIR");
#ifdef FLORVANE_TEST_SOURCE_DIR
    if (!dir)
        dir = FLORVANE_TEST_SOURCE_DIR;
#endif
    return dir ? QString::fromLocal8Bit(dir) : QString();
}

} // namespace florvane::test
