// libFuzzer entry: any bytes handed to the loader either load or give
// engine::Error, without crashing, hanging or running away with memory.
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "model/Shape.h"
#include "model/Sprite.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto movie = engine::model::loadMovie(bytes);
        // Walk what was built, so that anything left half-made shows up
        // under the sanitizers.
        std::size_t elements = 0;
        for (const auto& [id, character] : movie->characters) {
            if (const auto* shape = dynamic_cast<const engine::model::Shape*>(character.get())) {
                for (const auto& layer : shape->layers) {
                    for (const auto& fill : layer.fills)
                        elements += static_cast<std::size_t>(fill.path.elementCount()) + fill.style.gradient.stops.size();
                    for (const auto& stroke : layer.strokes)
                        elements += static_cast<std::size_t>(stroke.path.elementCount());
                }
            } else if (const auto* sprite = dynamic_cast<const engine::model::Sprite*>(character.get())) {
                elements += sprite->timeline.frames.size();
            }
        }
        for (const auto& frame : movie->root.frames)
            elements += frame.tags.size() + frame.labels.size();
        if (elements == static_cast<std::size_t>(-1))
            return 1;
    } catch (const engine::Error&) {
        // A clear refusal is a correct answer.
    }
    return 0;
}
