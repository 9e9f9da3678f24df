// libFuzzer entry over whole movies with their scripts: any bytes either
// fail to load with engine::Error or play a few frames of the main timeline
// with init and frame actions running on the stage.
#include "io/Diagnostics.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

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
    auto scripts = std::make_unique<engine::script::VmScriptHost>(host, diagnostics, limits);
    engine::StageOptions options;
    options.scripts = std::move(scripts);
    options.diagnostics = &diagnostics;
    engine::Stage stage(movie, std::move(options));
    // Each tick moves the movie's clock on, so timers run too.
    for (int i = 1; i < TicksPlayed; ++i)
        stage.advance();
    return 0;
}
