#pragma once

// Where benchmarks find their movies.

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdlib>

namespace florvane::bench {

inline QString corpusDir()
{
    const char* fromEnv = std::getenv("FLORVANE_CORPUS_DIR");
    return QString::fromLocal8Bit(fromEnv && *fromEnv ? fromEnv : FLORVANE_BENCH_CORPUS_DIR);
}

// Every corpus movie and the demo, as paths; missing folders give nothing.
inline QStringList benchMovies()
{
    QStringList paths;
    const QDir corpus(corpusDir());
    if (corpus.exists()) {
        for (const QString& name : corpus.entryList({QStringLiteral("*.swf")}, QDir::Files, QDir::Name))
            paths << corpus.filePath(name);
    }
    const QString demo = QStringLiteral(FLORVANE_BENCH_SOURCE_DIR "/examples/demo/demo.swf");
    if (QFile::exists(demo))
        paths << demo;
    return paths;
}

} // namespace florvane::bench
