// The movie control's engine plays movies with sound on any machine: with no
// sound device (as on a test machine) or with one, the frames move on.
#include "DefaultEngine.h"
#include "SwfWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using florvane::test::BitWriter;
using florvane::test::SwfWriter;

// 20 fps, 40 frames of stream sound (16-bit PCM, 44.1 kHz) and an event
// sound started on frame 0.
QByteArray soundMovie()
{
    SwfWriter w(8, 100, 100, 20);
    BitWriter sound;
    sound.u16(5);
    sound.u8(0x32);
    sound.u32(4410);
    for (int i = 0; i < 4410; ++i)
        sound.u16(std::uint16_t(i % 100 < 50 ? 3000 : -3000));
    w.rawTag(14, sound.data());
    w.rawTag(15, {5, 0, 0});
    w.rawTag(45, {0x3E, 0x3E, 0x89, 0x08}); // 2185 samples a frame
    for (int f = 0; f < 40; ++f) {
        std::vector<std::uint8_t> block(2205 * 2, std::uint8_t(f));
        w.rawTag(19, block);
        w.showFrame();
    }
    w.end();
    return w.toBytes();
}

} // namespace

TEST(SoundPlayback, FramesMoveOnWithOrWithoutASoundDevice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sound.swf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(soundMovie());
    file.close();

    auto engine = florvane::flash::createDefaultEngine();
    engine->load(path);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // 12 frames are due after 0.6 s; a stalled clock or device shows none.
    EXPECT_GE(engine->currentFrame(), 6);

    engine->stop();
    const int stoppedAt = engine->currentFrame();
    clock.restart();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(engine->currentFrame(), stoppedAt);
    engine->gotoFrame(30);
    engine->play();
    clock.restart();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GT(engine->currentFrame(), 30);
}
