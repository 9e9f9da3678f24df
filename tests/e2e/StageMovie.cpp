// florvane-stage-movie FILE: a still 100x50 stage for the scale-mode tests:
// red background, blue stage, a green marker over its top-left fifth, so
// that a screenshot tells where and how large the stage is drawn.

#include "SwfWriter.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>

using namespace florvane::test;

namespace {

constexpr int twips = 20;

QByteArray stageMovie()
{
    SwfWriter movie(8, 100, 50, 12.0);
    movie.backgroundColor(Color{255, 0, 0});
    ShapeDesc stage;
    const int blue = stage.addSolidFill(Color{0, 0, 255});
    stage.rectangle(0, 0, 100 * twips, 50 * twips, blue);
    movie.defineShape(1, stage);
    ShapeDesc marker;
    const int green = marker.addSolidFill(Color{0, 255, 0});
    marker.rectangle(0, 0, 20 * twips, 10 * twips, green);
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
    if (argc != 2) {
        std::fputs("Usage: florvane-stage-movie FILE\n", stderr);
        return 2;
    }
    const QByteArray bytes = stageMovie();
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "florvane-stage-movie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
