// libFuzzer entry: any bytes handed to the loader either load or give
// engine::Error, without crashing, hanging or running away with memory; a
// movie that loads is then played and drawn for its first frames, with a
// goto back and forth, the way the player meets it.
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "stage/Stage.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr int FramesDrawn = 4;

void playAndDraw(const std::shared_ptr<const engine::model::Movie>& movie)
{
    engine::Stage stage(movie);
    const QSize size(64, 48);
    const auto mode = static_cast<engine::render::ScaleMode>(movie->version % 4);
    stage.play();
    for (int frame = 0; frame < FramesDrawn; ++frame) {
        stage.renderImage(size, mode);
        stage.advance();
    }
    stage.gotoFrame(stage.frameCount() - 1);
    stage.gotoFrame(0);
    stage.renderImage(size, mode);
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
