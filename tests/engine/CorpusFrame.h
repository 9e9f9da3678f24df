#pragma once

// A frame of a real movie drawn at stage size, as `florvane-tool render`
// draws it: played from frame 0 with its frame actions.

#include "TestPaths.h"
#include "model/MovieLoader.h"
#include "render/StageRenderer.h"
#include "timeline/MoviePlayer.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace florvane::test {

// Null when the corpus folder is absent.
inline QImage renderCorpusFrame(const char* file, int frame)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        return {};
    auto movie = engine::model::loadMovieFile(QDir(dir).filePath(QString::fromUtf8(file)));
    engine::timeline::MoviePlayer player(movie);
    for (int i = 0; i < frame; ++i)
        player.advance();
    const QSize size(int(std::lround(movie->stage.width() / 20)), int(std::lround(movie->stage.height() / 20)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    engine::render::renderFrame(painter, player, QRectF(QPointF(0, 0), QSizeF(size)),
                                engine::render::ScaleMode::ShowAll);
    return image;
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
    const QImage image = renderCorpusFrame(p.file, p.frame);
    const QColor got = image.pixelColor(p.x, p.y);
    const int diff = std::max({std::abs(got.red() - p.expected.red()), std::abs(got.green() - p.expected.green()),
                               std::abs(got.blue() - p.expected.blue())});
    if (diff <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << p.file << " frame " << p.frame << " at " << p.x << "," << p.y << " ("
                                       << p.drawn << ") is " << got.red() << "," << got.green() << "," << got.blue()
                                       << " instead of " << p.expected.red() << "," << p.expected.green() << ","
                                       << p.expected.blue();
}

} // namespace florvane::test
