/*
 * Builds the demo movie as SWF bytes. It first defines ten one-frame sprites, each wrapping a
 * seven-segment shape for one digit, then the orb, bar, diamond, track and progress shapes. It
 * then writes frameCount frames. Frame 0 places every shape with a character id, and later frames
 * only move the four animated depths to matrices computed from the frame index. In every frame,
 * only the digit sprites whose digit changed are swapped. Each per-frame matrix is a pure function
 * of the frame number, so any frame's picture is fixed whatever the playback path.
 */
#include "DemoMovie.h"

#include "SwfWriter.h"

#include <cmath>
#include <numbers>

namespace florvane::test {
namespace {

using namespace demo;

// Segments a..g of a seven-segment digit as rectangles in pixels,
// relative to the digit's top-left corner.
struct Segment {
    int x, y, w, h;
};

// With W = 140, H = 260 and T = 28, vertical is (260 - 84) / 2 = 88. So b spans y 28..116, g spans
// 116..144 and c spans 144..232, and the segments meet without overlap.
std::array<Segment, 7> segments()
{
    constexpr int W = digitWidth, H = digitHeight, T = segmentThickness;
    constexpr int vertical = (H - 3 * T) / 2;
    return {{
        {T, 0, W - 2 * T, T},                         // a: top
        {W - T, T, T, vertical},                      // b: top right
        {W - T, H / 2 + T / 2, T, vertical},          // c: bottom right
        {T, H - T, W - 2 * T, T},                     // d: bottom
        {0, H / 2 + T / 2, T, vertical},              // e: bottom left
        {0, T, T, vertical},                          // f: top left
        {T, H / 2 - T / 2, W - 2 * T, T},             // g: middle
    }};
}

// Which of a..g are lit for each digit.
constexpr std::array<const char*, 10> litSegments{"abcdef", "bc",     "abdeg", "abcdg", "bcfg",
                                                  "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};

constexpr Color background{0x14, 0x18, 0x24};
constexpr Color lit{0xFF, 0xD2, 0x3F, 0xFF};
constexpr Color unlit{0x2A, 0x30, 0x40, 0xFF};

// Fill 1 is the lit colour and fill 2 the unlit one, so every segment is drawn and unlit ones stay
// faintly visible. Coordinates are pixels times 20, the twip unit that toBytes also uses for the
// stage.
ShapeDesc digitShape(int digit)
{
    ShapeDesc d(3);
    const int on = d.addSolidFill(lit);
    const int off = d.addSolidFill(unlit);
    const auto all = segments();
    for (int s = 0; s < 7; ++s) {
        // Segment s is the letter 'a' + s. For digit 7 ("abc"), only s = 0..2 are lit. digit must
        // be 0..9 to index litSegments.
        const bool isLit = std::string_view(litSegments[digit]).find(char('a' + s)) != std::string_view::npos;
        const Segment& g = all[s];
        d.rectangle(g.x * 20, g.y * 20, g.w * 20, g.h * 20, isLit ? on : off);
    }
    return d;
}

// A circle of eight quadratic curves, centred on the origin.
void circle(ShapeDesc& d, int radius, int fill)
{
    // Each curve spans 45 degrees. Its control point sits at the mid-angle at radius / cos(22.5°),
    // where the tangents at both ends meet. For radius 1600 that is about 1732.
    const double step = std::numbers::pi / 4;
    const double controlRadius = radius / std::cos(step / 2);
    // Starts at angle 0 with fill0 cleared and fill1 set, leaving the line style unchanged. The
    // eighth curve ends back at (radius, 0).
    d.styleChange(QPoint(radius, 0), 0, fill, {});
    for (int i = 1; i <= 8; ++i) {
        const double mid = (i - 0.5) * step;
        const double end = i * step;
        d.curveTo(int(std::lround(controlRadius * std::cos(mid))), int(std::lround(controlRadius * std::sin(mid))),
                  int(std::lround(radius * std::cos(end))), int(std::lround(radius * std::sin(end))));
    }
}

ShapeDesc orbShape()
{
    ShapeDesc d(3);
    // The gradient box is the circle's own 3200-twip square, so the last stop, with alpha 0, lands
    // on the rim and fades the edge.
    const int fill = d.addRadialGradient(QRectF(-1600, -1600, 3200, 3200),
                                         {{0, {0x9E, 0xE8, 0xFF, 0xFF}}, {160, {0x2F, 0x80, 0xED, 0xC0}},
                                          {255, {0x1B, 0x2A, 0x6B, 0x00}}});
    circle(d, 1600, fill);
    return d;
}

ShapeDesc barShape()
{
    ShapeDesc d(3);
    // The gradient box equals the rectangle, which is centred on the origin, so barMatrix rotates
    // the bar about its middle. The 40-twip edge is 2 pixels wide.
    const int fill = d.addLinearGradient(QRectF(-3000, -400, 6000, 800),
                                         {{0, {0xFF, 0x5F, 0x6D, 0xD0}}, {255, {0xFF, 0xC3, 0x71, 0xD0}}});
    const int edge = d.addLine(40, {0xFF, 0xFF, 0xFF, 0x60});
    d.rectangle(-3000, -400, 6000, 800, fill, edge);
    return d;
}

ShapeDesc diamondShape()
{
    ShapeDesc d(4);
    FillDesc f;
    f.type = 0x13;
    f.focalPoint = 0.6;
    f.spread = 1;
    // Scaling by 1200/16384 maps the gradient square's ±16384 onto the diamond's ±1200 corners,
    // centred on the origin. The focal point 0.6 is later written as 8.8 fixed, which gives 154.
    f.matrix = QTransform::fromScale(1200.0 / 16384, 1200.0 / 16384);
    f.stops = {{0, {0xC3, 0xFF, 0xA8, 0xFF}}, {255, {0x2E, 0x8B, 0x57, 0xE0}}};
    const int fill = d.addFill(f);
    d.polygon({QPoint(0, -1200), QPoint(1200, 0), QPoint(0, 1200), QPoint(-1200, 0)}, fill);
    return d;
}

// Pixel geometry shared by the track and the progress bar.
constexpr int barLeft = 100, barTop = 470, barWidth = 600, barHeight = 24;

ShapeDesc trackShape()
{
    ShapeDesc d(3);
    const int fill = d.addSolidFill({0x22, 0x28, 0x36, 0xFF});
    const int edge = d.addLine(40, {0x5A, 0x64, 0x7A, 0xFF});
    // The track is drawn at the origin and placed at (barLeft, barTop) by its PlaceObject matrix.
    d.rectangle(0, 0, barWidth * 20, barHeight * 20, fill, edge);
    return d;
}

ShapeDesc progressShape()
{
    ShapeDesc d(3);
    const int fill = d.addLinearGradient(QRectF(0, 0, barWidth * 20, barHeight * 20),
                                         {{0, {0x3F, 0xC1, 0x8C, 0xFF}}, {255, {0x9B, 0xF2, 0x6B, 0xFF}}});
    // Full bar width. progressMatrix shrinks it horizontally, and since it starts at x 0, its left
    // edge stays put.
    d.rectangle(0, 0, barWidth * 20, barHeight * 20, fill);
    return d;
}

// Digit shapes take ids 100..109 and digit sprites take firstDigitSprite + d, so 10..19. Neither
// range collides with 30..41.
enum Ids : std::uint16_t {
    DigitShapeBase = 100, // shapes inside the digit sprites
    Orb = 30,
    Bar = 31,
    Diamond = 32,
    Track = 40,
    Progress = 41,
};

// Digits use depths firstDigitDepth..+2 (10..12). They therefore draw above the moving shapes
// (1..3) and below the track and progress bar (20, 21).
enum Depths : std::uint16_t { OrbDepth = 1, BarDepth = 2, DiamondDepth = 3, TrackDepth = 20, ProgressDepth = 21 };

// Position 0 is the hundreds digit. Frame 237 gives 2, 3 and 7 for positions 0, 1 and 2. Three
// positions suffice because frames stay below 240.
int digitAt(int frame, int position)
{
    const int divisor = position == 0 ? 100 : position == 1 ? 10 : 1;
    return (frame / divisor) % 10;
}

QTransform orbMatrix(int frame)
{
    // t runs from 0 at frame 0 to 1 at the last frame. x moves from 120 to 680 pixels while y
    // swings 70 ± 30 through two full sine cycles.
    const double t = frame / double(frameCount - 1);
    const double x = 120 + 560 * t;
    const double y = 70 + 30 * std::sin(t * 4 * std::numbers::pi);
    return QTransform::fromTranslate(std::round(x * 20), std::round(y * 20));
}

QTransform barMatrix(int frame)
{
    QTransform m;
    // Rotation by 1.5 degrees per frame is applied in the shape's own space, then the shape is
    // moved to pixel (400, 420). Frame 239 reaches 358.5 degrees.
    m.translate(400 * 20, 420 * 20);
    m.rotate(frame * 1.5);
    // Each coefficient is rounded to a multiple of 1/65536, the resolution of the 16.16 fixed
    // values BitWriter::matrix writes. The matrix held here therefore equals the one encoded.
    return QTransform(std::round(m.m11() * 65536) / 65536, std::round(m.m12() * 65536) / 65536,
                      std::round(m.m21() * 65536) / 65536, std::round(m.m22() * 65536) / 65536, m.dx(), m.dy());
}

QTransform diamondMatrix(int frame)
{
    const double t = frame / double(frameCount - 1);
    // The cosine ease takes y from 140 down to 400 pixels at mid-run and back to 140 at the last
    // frame, with x fixed at 700.
    const double y = 140 + 260 * (0.5 - 0.5 * std::cos(t * 2 * std::numbers::pi));
    return QTransform::fromTranslate(700 * 20, std::round(y * 20));
}

QTransform progressMatrix(int frame)
{
    // The horizontal scale is (frame + 1) / frameCount, so frame 0 shows 1/240 of the bar and
    // frame 239 the full width. It is rounded to 16.16 like barMatrix.
    const double scale = std::round((frame + 1) / double(frameCount) * 65536) / 65536;
    return QTransform(scale, 0, 0, 1, barLeft * 20, barTop * 20);
}

} // namespace

QByteArray makeDemoMovie()
{
    // Format version 8, stage size in pixels, 24 frames per second.
    SwfWriter w(8, width, height, 24.0);
    w.fileAttributes(false);
    w.backgroundColor(background);

    for (int digit = 0; digit < 10; ++digit) {
        const auto shapeId = static_cast<std::uint16_t>(DigitShapeBase + digit);
        w.defineShape(shapeId, digitShape(digit));
        TagList glyph;
        // Each digit sprite holds its shape at depth 1 for a single frame and must carry its own
        // End tag.
        glyph.place({.depth = 1, .character = shapeId});
        glyph.showFrame();
        glyph.end();
        w.defineSprite(static_cast<std::uint16_t>(firstDigitSprite + digit), glyph);
    }
    w.defineShape(Orb, orbShape());
    w.defineShape(Bar, barShape());
    w.defineShape(Diamond, diamondShape());
    w.defineShape(Track, trackShape());
    w.defineShape(Progress, progressShape());

    for (int frame = 0; frame < frameCount; ++frame) {
        // Frame 0 places characters on empty depths. Later frames set move without a character,
        // which only changes the matrix of what each depth already shows.
        if (frame == 0) {
            w.frameLabel("start");
            w.place({.depth = OrbDepth, .character = Orb, .matrix = orbMatrix(0)});
            w.place({.depth = BarDepth, .character = Bar, .matrix = barMatrix(0)});
            w.place({.depth = DiamondDepth, .character = Diamond, .matrix = diamondMatrix(0)});
            w.place({.depth = TrackDepth, .character = Track,
                     .matrix = QTransform::fromTranslate(barLeft * 20, barTop * 20)});
            w.place({.depth = ProgressDepth, .character = Progress, .matrix = progressMatrix(0)});
        } else {
            // frameCount / 2 is 120, so "middle" labels frame 120.
            if (frame == frameCount / 2)
                w.frameLabel("middle");
            w.place({.depth = OrbDepth, .move = true, .matrix = orbMatrix(frame)});
            w.place({.depth = BarDepth, .move = true, .matrix = barMatrix(frame)});
            w.place({.depth = DiamondDepth, .move = true, .matrix = diamondMatrix(frame)});
            w.place({.depth = ProgressDepth, .move = true, .matrix = progressMatrix(frame)});
        }
        // A digit that changes is taken away and its new glyph placed, the
        // plainest way to change what a depth shows.
        for (int position = 0; position < digitCount; ++position) {
            const int digit = digitAt(frame, position);
            // On frame 0 every digit is placed. Afterwards a position is skipped while its digit
            // is unchanged, e.g. position 0 between frames 100 and 199.
            if (frame > 0 && digit == digitAt(frame - 1, position))
                continue;
            const auto depth = static_cast<std::uint16_t>(firstDigitDepth + position);
            if (frame > 0)
                w.removeObject(depth);
            // Names "digit0".."digit2" let scripts and tests address each digit instance by
            // position.
            w.place({.depth = depth,
                     .character = static_cast<std::uint16_t>(firstDigitSprite + digit),
                     .matrix = QTransform::fromTranslate((digitLeft + position * digitPitch) * 20, digitTop * 20),
                     .name = "digit" + std::to_string(position)});
        }
        w.showFrame();
    }
    w.end();
    return w.toBytes();
}

} // namespace florvane::test
