// Writes the movies the end-to-end tests and the demo folder play, with the
// project's own fixture writer:
//   florvane-fixture-movie demo FILE    about 10 s at 24 frames per second:
//       the frame number in large digits over moving gradient shapes, so
//       that seeking can be checked by eye, frame by frame
//   florvane-fixture-movie stage FILE   a still 100x50 stage: red background,
//       blue stage, a green marker over its top-left fifth; screenshots
//       tell from it where and how large the stage is drawn

#include "SwfWriter.h"

#include <QByteArray>
#include <QFile>
#include <QTransform>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace florvane::test;

namespace {

constexpr int twips = 20;

// Seven-segment digits: bits a b c d e f g from bit 0.
constexpr std::array<int, 10> segmentsOf = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

ShapeDesc digitShape(int digit, Color color)
{
    // A 60x100 pixel cell with 12 pixel bars, in twips.
    const int w = 60 * twips, h = 100 * twips, t = 12 * twips, half = h / 2;
    struct Bar {
        int x, y, width, height;
    };
    const std::array<Bar, 7> bars = {{
        {0, 0, w, t},                  // a
        {w - t, 0, t, half},           // b
        {w - t, half, t, half},        // c
        {0, h - t, w, t},              // d
        {0, half, t, half},            // e
        {0, 0, t, half},               // f
        {0, half - t / 2, w, t},       // g
    }};
    ShapeDesc shape;
    const int fill = shape.addSolidFill(color);
    for (int i = 0; i < 7; ++i) {
        if (segmentsOf[static_cast<std::size_t>(digit)] & (1 << i))
            shape.rectangle(bars[static_cast<std::size_t>(i)].x, bars[static_cast<std::size_t>(i)].y,
                            bars[static_cast<std::size_t>(i)].width, bars[static_cast<std::size_t>(i)].height, fill);
    }
    return shape;
}

// A circle of 'radius' pixels around the origin, as a polygon.
std::vector<QPoint> circle(int radius)
{
    std::vector<QPoint> points;
    for (int i = 0; i < 48; ++i) {
        const double a = 2 * M_PI * i / 48;
        points.emplace_back(static_cast<int>(std::lround(std::cos(a) * radius * twips)),
                            static_cast<int>(std::lround(std::sin(a) * radius * twips)));
    }
    return points;
}

QTransform at(double xPixels, double yPixels, double rotationDegrees = 0)
{
    QTransform m;
    m.translate(xPixels * twips, yPixels * twips);
    m.rotate(rotationDegrees);
    return m;
}

QByteArray demoMovie()
{
    constexpr int width = 720, height = 480, frames = 240;
    SwfWriter movie(8, width, height, 24.0);
    movie.backgroundColor(Color{0x1b, 0x22, 0x30});

    // A wide band sweeping from left to right.
    ShapeDesc band;
    const int bandFill = band.addLinearGradient(QRectF(0, 0, 240 * twips, 80 * twips),
                                                {{0, Color{0x2f, 0x80, 0xed}}, {255, Color{0x56, 0xcc, 0xf2}}});
    band.rectangle(0, 0, 240 * twips, 80 * twips, bandFill);
    movie.defineShape(1, band);

    // A ball bouncing up and down.
    ShapeDesc ball;
    const int ballFill = ball.addRadialGradient(QRectF(-50 * twips, -50 * twips, 100 * twips, 100 * twips),
                                                {{0, Color{0xff, 0xe0, 0x82}}, {255, Color{0xf2, 0x6b, 0x1d}}});
    ball.polygon(circle(50), ballFill);
    movie.defineShape(2, ball);

    // A square turning round.
    ShapeDesc square;
    const int squareFill = square.addLinearGradient(QRectF(-45 * twips, -45 * twips, 90 * twips, 90 * twips),
                                                    {{0, Color{0x8e, 0x2d, 0xe2}}, {255, Color{0xe0, 0x4f, 0xa0}}});
    square.rectangle(-45 * twips, -45 * twips, 90 * twips, 90 * twips, squareFill);
    movie.defineShape(3, square);

    for (int d = 0; d < 10; ++d)
        movie.defineShape(static_cast<std::uint16_t>(10 + d), digitShape(d, Color{0xf5, 0xf7, 0xfa}));

    for (int frame = 0; frame < frames; ++frame) {
        const double t = static_cast<double>(frame) / frames;
        Placement bandPlace;
        bandPlace.depth = 1;
        bandPlace.move = frame > 0;
        if (frame == 0)
            bandPlace.character = 1;
        bandPlace.matrix = at(-240 + t * (width + 240), 360);
        movie.place(bandPlace);

        Placement ballPlace;
        ballPlace.depth = 2;
        ballPlace.move = frame > 0;
        if (frame == 0)
            ballPlace.character = 2;
        ballPlace.matrix = at(600, 110 + std::abs(std::sin(t * 6 * M_PI)) * 200);
        movie.place(ballPlace);

        Placement squarePlace;
        squarePlace.depth = 3;
        squarePlace.move = frame > 0;
        if (frame == 0)
            squarePlace.character = 3;
        squarePlace.matrix = at(110, 150, frame * 6.0);
        movie.place(squarePlace);

        // The frame number, 0-based as the player counts, in three digits.
        const std::array<int, 3> digits = {frame / 100, frame / 10 % 10, frame % 10};
        for (int i = 0; i < 3; ++i) {
            Placement digit;
            digit.depth = static_cast<std::uint16_t>(10 + i);
            digit.move = frame > 0;
            digit.character = static_cast<std::uint16_t>(10 + digits[static_cast<std::size_t>(i)]);
            digit.matrix = at(250 + i * 80, 120);
            movie.place(digit);
        }
        movie.showFrame();
    }
    movie.end();
    return movie.toBytes();
}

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
    if (argc != 3 || (std::strcmp(argv[1], "demo") != 0 && std::strcmp(argv[1], "stage") != 0)) {
        std::fputs("Usage: florvane-fixture-movie demo|stage FILE\n", stderr);
        return 2;
    }
    const QByteArray bytes = std::strcmp(argv[1], "demo") == 0 ? demoMovie() : stageMovie();
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "florvane-fixture-movie: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
