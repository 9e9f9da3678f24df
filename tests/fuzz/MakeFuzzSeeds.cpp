// florvane-fuzz-seeds DIR: writes small fixture movies that reach every
// part of the loader, as the fuzzer's starting corpus.
#include "DemoMovie.h"
#include "SwfWriter.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace florvane::test;

namespace {

// Builds one movie that drives the shape parser for shape version 1 to 4: fill styles of each
// kind, a line style, straight and curved edges and a second style table, then a sprite,
// placements with colour transform, ratio, name and clip depth, a place3 with blend mode and
// filters, a script, and a remove and move. Version 4 shapes go in a version 8 file, the rest in
// version 6.
SwfWriter shapesMovie(int shapeVersion)
{
    SwfWriter w(shapeVersion == 4 ? 8 : 6, 200, 150, 12);
    w.backgroundColor({10, 20, 30});
    ShapeDesc d(shapeVersion);
    const int solid = d.addSolidFill({255, 0, 0, 200});
    // Gradient stops are (ratio, colour) pairs, here from 0 to 255.
    const int linear = d.addLinearGradient(QRectF(0, 0, 2000, 2000), {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}}, 1);
    const int radial = d.addRadialGradient(QRectF(0, 0, 2000, 2000), {{0, {0, 255, 0, 255}}, {255, {0, 0, 255, 0}}}, 2);
    FillDesc bitmap;
    bitmap.type = 0x41;
    bitmap.bitmapId = 9;
    bitmap.matrix = QTransform::fromScale(20, 20);
    const int bitmapFill = d.addFill(bitmap);
    const int line = d.addLine(40, {0, 0, 0, 255});
    d.rectangle(0, 0, 1000, 1000, solid, line);
    d.styleChange(QPoint(200, 200), solid, 0, 0);
    d.lineTo(800, 200);
    d.lineTo(800, 800);
    d.lineTo(200, 200);
    d.styleChange(QPoint(1200, 0), 0, linear, line);
    d.curveTo(2000, 0, 2000, 800);
    d.curveTo(2000, 1600, 1200, 1600);
    d.lineTo(1200, 0);
    // After newStyles the fill indexes count in the new table, so `more` refers to it, not to the
    // earlier fills.
    d.newStyles();
    const int more = d.addSolidFill({1, 2, 3, 4});
    d.polygon({QPoint(0, 2000), QPoint(500, 2500), QPoint(0, 3000)}, more);
    (void)radial;
    (void)bitmapFill;
    w.defineShape(1, d);
    TagList sprite;
    // The sprite shows character 1 on its labelled first frame and removes it on its second.
    sprite.place({.depth = 1, .character = 1, .matrix = QTransform::fromTranslate(10, 10)});
    sprite.frameLabel("in");
    sprite.showFrame();
    sprite.removeObject(1);
    sprite.showFrame();
    sprite.end();
    w.defineSprite(2, sprite);
    w.frameLabel("start");
    w.place({.depth = 1,
             .character = 2,
             .matrix = QTransform(0.5, 0.1, -0.1, 0.5, 100, 200),
             .colorMultiply = std::array<int, 4>{256, 128, 64, 255},
             .colorAdd = std::array<int, 4>{10, -10, 0, 0},
             .ratio = 3,
             .name = "clip",
             .clipDepth = 4});
    w.place3({.depth = 2, .character = 1, .blendMode = 3, .cacheAsBitmap = true,
              .filterList = {1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0x20}});
    w.doAction(actions::concat({actions::gotoLabel("start"), actions::stop()}));
    w.showFrame();
    w.placeObject1(1, 5);
    w.removeObject1(1, 5);
    // move with no character changes the object already at depth 1 instead of placing a new one.
    w.place({.depth = 1, .move = true, .matrix = QTransform::fromTranslate(5, 5)});
    w.showFrame();
    w.end();
    // Returns the writer rather than bytes, so main can serialise the same movie again with other
    // compression.
    return w;
}

// True only if the file opens and every byte lands; a short write counts as a failure.
bool write(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: florvane-fuzz-seeds DIR\n", stderr);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path()))
        return 1;
    // ok gathers every result with &=, so one failed write still lets the rest be written and then
    // makes the exit code 1.
    bool ok = write(dir, QStringLiteral("demo.swf"), makeDemoMovie());
    for (int version = 1; version <= 4; ++version) {
        SwfWriter w = shapesMovie(version);
        ok &= write(dir, QStringLiteral("shapes%1.swf").arg(version), w.toBytes());
        // Only the shape version 3 movie also gets zlib and LZMA copies; setCompression changes
        // the same writer before toBytes runs again.
        if (version == 3) {
            w.setCompression(SwfWriter::Compression::Zlib);
            ok &= write(dir, QStringLiteral("shapes3-zlib.swf"), w.toBytes());
            w.setCompression(SwfWriter::Compression::Lzma);
            ok &= write(dir, QStringLiteral("shapes3-lzma.swf"), w.toBytes());
        }
    }
    // One frame and no end() call: a movie that lacks its closing tag, so the loader meets a file
    // that just stops.
    SwfWriter tiny;
    tiny.showFrame();
    ok &= write(dir, QStringLiteral("tiny-no-end.swf"), tiny.toBytes());
    return ok ? 0 : 1;
}
