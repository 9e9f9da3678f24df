// libFuzzer entry over whole movies with their scripts: any bytes either
// fail to load with engine::Error or play a few frames of the main timeline
// with init and frame actions running.
#include "io/Diagnostics.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "script/ScriptPlayback.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

struct QuietHost final : engine::script::VmHost {
    void trace(std::string_view) override {}
};

constexpr int TicksPlayed = 6;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::shared_ptr<const engine::model::Movie> movie;
    try {
        movie = engine::model::loadMovie(bytes);
    } catch (const engine::Error&) {
        return 0;
    }
    QuietHost host;
    engine::io::SilentDiagnostics diagnostics;
    engine::script::VmLimits limits = engine::script::limitsOf(*movie);
    limits.timeout = std::chrono::milliseconds(200);
    engine::script::ScriptPlayback playback(movie, host, diagnostics, limits);
    for (int i = 0; i < TicksPlayed; ++i)
        playback.tick();
    return 0;
}
