// florvane-tool render on movies with embedded video.
#include "PixelChecks.h"
#include "ToolRun.h"
#include "VideoFixture.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace florvane::test;

namespace {

std::vector<TwoToned> fourPictures()
{
    // Each movie frame has its own top and bottom colours, so a picture from the wrong frame fails
    // both samples.
    return {{Color{255, 0, 0}, Color{0, 0, 255}},
            {Color{0, 255, 0}, Color{255, 255, 0}},
            {Color{0, 0, 255}, Color{255, 0, 0}},
            {Color{255, 255, 255}, Color{0, 0, 0}}};
}

QString writeMovie(const QTemporaryDir& dir, int codec)
{
    // FLV1 packets with a key frame every second picture; the codec field can name another codec
    // while the bytes stay Sorenson.
    const auto packets = packetBytes(encodePictures(AV_CODEC_ID_FLV1, 160, 128, fourPictures(), 2));
    VideoMovieOptions options;
    options.codec = codec;
    const QString path = dir.filePath(QStringLiteral("video.swf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(videoMovie(packets, options));
    return path;
}

ToolRun render(const QString& movie, int frame, const QString& out)
{
    // Asks for 320×256, twice the 160×128 stage.
    return runProgram(QStringLiteral(FLORVANE_TOOL_PATH),
                      {QStringLiteral("render"), movie, QStringLiteral("--frame"), QString::number(frame),
                       QStringLiteral("--out"), out, QStringLiteral("--size"), QStringLiteral("320x256")});
}

TEST(VideoRenderCommand, WritesTheVideoFrameOfTheMovieFrameScaled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString movie = writeMovie(dir, 2);
    const QString out = dir.filePath(QStringLiteral("f.png"));
    for (int frame : {3, 1}) {
        const ToolRun run = render(movie, frame, out);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage image(out);
        ASSERT_EQ(image.size(), QSize(320, 256));
        const TwoToned picture = fourPictures()[std::size_t(frame)];
        // At twice the size the halves meet at y = 128, so y = 60 and y = 200 sit well inside each
        // half; 24 allows for lossy colour drift.
        EXPECT_TRUE(pixelNear(image, 160, 60, picture.top, 24)) << frame;
        EXPECT_TRUE(pixelNear(image, 160, 200, picture.bottom, 24)) << frame;
    }
}

TEST(VideoRenderCommand, AnUnknownCodecIsReportedAndTheFrameStillWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("f.png"));
    // Codec 12 is unknown, so the video draws nothing, yet the run must still succeed.
    const ToolRun run = render(writeMovie(dir, 12), 2, out);
    EXPECT_EQ(run.exitCode, 0);
    // The error output must name the codec exactly once.
    EXPECT_EQ(run.err.count(QStringLiteral("video codec 12")), 1) << run.err.toStdString();
    // With no picture drawn, the centre of the top half must be exact white.
    EXPECT_TRUE(pixelNear(QImage(out), 160, 60, Color{255, 255, 255}, 0)) << "the background only";
}

} // namespace
