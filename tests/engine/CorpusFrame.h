#pragma once

// A frame of a real movie drawn at stage size, as `florvane-tool render`
// draws it: played from frame 0 with its frame actions.

#include "TestPaths.h"
#include "model/MovieLoader.h"
#include "PixelChecks.h"
#include "stage/Stage.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>


namespace florvane::test {

// Null when the corpus folder is absent.
inline QImage renderCorpusFrame(const char* file, int frame)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        return {};
    engine::Stage stage(engine::model::loadMovieFile(QDir(dir).filePath(QString::fromUtf8(file))));
    for (int i = 0; i < frame; ++i)
        stage.advance();
    return stage.renderImage();
}

// One chosen pixel and what the movie's author put there.
struct CorpusPixel {
    const char* file;
    int frame;
    int x;
    int y;
    QColor expected;
    const char* drawn; // what is there, for the failure message
};

inline void PrintTo(const CorpusPixel& p, std::ostream* os)
{
    *os << p.file << " frame " << p.frame << " at " << p.x << "," << p.y << ": " << p.drawn;
}

inline testing::AssertionResult corpusPixelMatches(const CorpusPixel& p, int tolerance)
{
    const testing::AssertionResult result = pixelNear(renderCorpusFrame(p.file, p.frame), p.x, p.y, p.expected,
                                                      tolerance);
    if (result)
        return result;
    return testing::AssertionFailure() << p.file << " frame " << p.frame << " (" << p.drawn << "): "
                                       << result.message();
}

} // namespace florvane::test
