// florvane-stage-movie FILE [WIDTH HEIGHT]: a still stage, 100x50 unless
// given, for the tests that measure the movie on screen: red background,
// blue stage, a green marker over its top-left fifth, so that a screenshot
// tells where and how large the stage is drawn.

#include "SwfWriter.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace florvane::test;

namespace {

constexpr int twips = 20;

QByteArray stageMovie(int width, int height)
{
    SwfWriter movie(8, width, height, 12.0);
    movie.backgroundColor(Color{255, 0, 0});
    ShapeDesc stage;
    const int blue = stage.addSolidFill(Color{0, 0, 255});
    stage.rectangle(0, 0, width * twips, height * twips, blue);
    movie.defineShape(1, stage);
    ShapeDesc marker;
    const int green = marker.addSolidFill(Color{0, 255, 0});
    marker.rectangle(0, 0, width / 5 * twips, height / 5 * twips, green);
    movie.defineShape(2, marker);
    movie.placeObject1(1, 1);
    movie.placeObject1(2, 2);
    movie.showFrame();
    movie.end();
    return movie.toBytes();
}

} // namespace

int main(int argc, char** argv)
{
    const int width = argc == 4 ? std::atoi(argv[2]) : 100;
    const int height = argc == 4 ? std::atoi(argv[3]) : 50;
    if ((argc != 2 && argc != 4) || width <= 0 || height <= 0) {
        std::fputs("Usage: florvane-stage-movie FILE [WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    const QByteArray bytes = stageMovie(width, height);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "florvane-stage-movie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
