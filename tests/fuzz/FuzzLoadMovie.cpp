// libFuzzer entry: any bytes handed to the loader either load or give
// engine::Error, without crashing, hanging or running away with memory; a
// movie that loads is then played and drawn for its first frames, with a
// goto back and forth, the way the player meets it.
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "render/StageRenderer.h"
#include "timeline/MoviePlayer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr int FramesDrawn = 4;

void playAndDraw(const std::shared_ptr<const engine::model::Movie>& movie)
{
    engine::timeline::MoviePlayer player(movie);
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    const auto mode = static_cast<engine::render::ScaleMode>(movie->version % 4);
    player.play();
    for (int frame = 0; frame < FramesDrawn; ++frame) {
        QPainter painter(&image);
        engine::render::renderFrame(painter, player, QRectF(image.rect()), mode);
        painter.end();
        player.advance();
    }
    player.gotoFrame(player.frameCount() - 1);
    player.gotoFrame(0);
    QPainter painter(&image);
    engine::render::renderFrame(painter, player, QRectF(image.rect()), mode);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Text drawing needs the font database of a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::shared_ptr<const engine::model::Movie> movie;
    try {
        movie = engine::model::loadMovie(bytes);
    } catch (const engine::Error&) {
        return 0; // a clear refusal is a correct answer
    }
    playAndDraw(movie);
    return 0;
}
