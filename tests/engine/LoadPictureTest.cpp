// Pictures that scripts load into clips as they load movies: JPEG (also
// progressive), PNG with its alpha and GIF, each shown as the clip's content
// with its top-left corner at the clip's origin, one pixel of the picture to
// one pixel of the stage at 100%.
#include "LoadFixture.h"
#include "PixelChecks.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstdint>

using namespace florvane::test;
using namespace florvane::test::loads;

namespace {

constexpr int PictureWidth = 40;
constexpr int PictureHeight = 30;
// The left half of every picture is red; the right half is this colour, or
// clear in the PNG.
constexpr Color RightHalf{0, 200, 0, 255};

QImage halves(bool clearRight)
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_ARGB32);
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            image.setPixel(x, y, x < PictureWidth / 2 ? qRgba(255, 0, 0, 255)
                                 : clearRight         ? qRgba(0, 0, 0, 0)
                                                      : qRgba(RightHalf.r, RightHalf.g, RightHalf.b, 255));
    return image;
}

QByteArray written(const QImage& image, const char* format, bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return buffer.data();
}

// Qt reads GIF but does not write it: a two-colour GIF whose LZW stream
// starts afresh every two pixels, so every code keeps its first width.
QByteArray gifOfHalves()
{
    QByteArray out("GIF89a");
    auto u16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    };
    u16(PictureWidth);
    u16(PictureHeight);
    out.append(char(0x91)); // a global table of 4 colours
    out.append(char(0));
    out.append(char(0));
    for (const Color& c : {Color{255, 0, 0, 255}, RightHalf, Color{}, Color{}})
        out.append(char(c.r)).append(char(c.g)).append(char(c.b));
    out.append(char(0x2C));
    u16(0);
    u16(0);
    u16(PictureWidth);
    u16(PictureHeight);
    out.append(char(0));
    constexpr int MinCodeSize = 2;
    constexpr int ClearCode = 1 << MinCodeSize;
    constexpr int EndCode = ClearCode + 1;
    constexpr int CodeWidth = MinCodeSize + 1;
    QByteArray packed;
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= std::uint32_t(code) << count;
        count += CodeWidth;
        while (count >= 8) {
            packed.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < PictureWidth * PictureHeight; ++i) {
        if (i % 2 == 0)
            put(ClearCode);
        put(i % PictureWidth < PictureWidth / 2 ? 0 : 1);
    }
    put(EndCode);
    if (count > 0)
        packed.append(char(bits & 0xFF));
    out.append(char(MinCodeSize));
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

// A loader whose listener traces the size the clip has once the picture is in.
std::string loadPicture(const std::string& file)
{
    return R"(
        push "loader", 0, "MovieClipLoader"; newObject; setVariable
        push "loader"; getVariable; push "onLoadInit"; function (t) { push "init "; push "t"; getVariable; push "_width"; getMember; add2; push "x"; add2; push "t"; getVariable; push "_height"; getMember; add2; trace } setMember
        push "loader"; getVariable; push "onLoadError"; function (t, code) { push "error "; push "code"; getVariable; add2; trace } setMember
        push "holder"; getVariable; push ")"
        + file + R"(", 2, "loader"; getVariable; push "loadClip"; callMethod; pop
    )";
}

const std::string TraceSize = R"(
    push "size "; push "holder"; getVariable; push "_width"; getMember; add2; push "x"; add2; push "holder"; getVariable; push "_height"; getMember; add2; trace
)";

struct PictureCase {
    const char* name;
    const char* file;
    QByteArray (*bytes)();
    Color right;   // what shows where the right half lies
    int tolerance; // JPEG is lossy
    bool withLoader; // MovieClipLoader, else the clip's loadMovie
};

class LoadPictures : public testing::TestWithParam<PictureCase> {};

TEST_P(LoadPictures, ShowAtTheClipsOriginAtTheirPixelSize)
{
    const PictureCase& c = GetParam();
    LoadStage run;
    run.write((std::string("movie/") + c.file).c_str(), c.bytes());
    const std::string load = c.withLoader
        ? loadPicture(c.file)
        : std::string("push \"") + c.file + "\", 1, \"holder\"; getVariable; push \"loadMovie\"; callMethod; pop";
    run.start(hostMovie(load, TraceSize));
    run.ticks(2);
    const std::string size = std::to_string(PictureWidth) + "x" + std::to_string(PictureHeight);
    Lines expected{"asked"};
    if (c.withLoader)
        expected.push_back("init " + size);
    expected.push_back("size " + size);
    EXPECT_EQ(run.takeTraces(), expected);

    const QImage image = run.stage->renderImage(QSize(StageWidth, StageHeight));
    const int middle = HolderY + PictureHeight / 2;
    EXPECT_TRUE(pixelNear(image, HolderX + 1, HolderY + 1, Red, c.tolerance)) << "its top-left at the origin";
    EXPECT_TRUE(pixelNear(image, HolderX + PictureWidth / 4, middle, Red, c.tolerance));
    EXPECT_TRUE(pixelNear(image, HolderX + PictureWidth * 3 / 4, middle, c.right, c.tolerance));
    EXPECT_TRUE(pixelNear(image, HolderX + PictureWidth + 3, middle, White, 8)) << "no wider than its pixels";
    EXPECT_TRUE(pixelNear(image, HolderX + 5, HolderY + PictureHeight + 3, White, 8)) << "no taller than its pixels";
    EXPECT_TRUE(run.diagnostics.messages.empty()) << run.diagnostics.messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LoadPictures,
    testing::Values(
        PictureCase{"Jpeg", "pic.jpg", [] { return written(halves(false), "jpeg"); }, RightHalf, 24, true},
        PictureCase{"ProgressiveJpeg", "pic.jpeg", [] { return written(halves(false), "jpeg", true); }, RightHalf,
                    24, true},
        PictureCase{"PngWithClearPixels", "pic.png", [] { return written(halves(true), "png"); }, White, 2, true},
        PictureCase{"Gif", "pic.gif", gifOfHalves, RightHalf, 2, true},
        PictureCase{"JpegThroughLoadMovie", "pic.jpg", [] { return written(halves(false), "jpeg"); }, RightHalf,
                    24, false}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

// A file named like a picture that holds none, and a picture cut short,
// fail as a movie that cannot be read does.
TEST(LoadPictures, DamagedOrMisnamedFilesFailTheLoad)
{
    for (const auto& [file, bytes] : {std::pair{"notes.jpg", QByteArray("plain text, no picture")},
                                      std::pair{"cut.png", written(halves(true), "png").left(40)}}) {
        LoadStage run;
        run.write((std::string("movie/") + file).c_str(), bytes);
        run.start(hostMovie(loadPicture(file)));
        run.ticks(2);
        EXPECT_EQ(run.takeTraces(), (Lines{"asked", "error LoadNeverCompleted"})) << file;
        EXPECT_TRUE(run.reported("that can be read")) << file;
    }
}

} // namespace
