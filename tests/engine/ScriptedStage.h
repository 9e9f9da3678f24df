#pragma once

// A stage running a fixture movie's scripts on the virtual machine, with
// what they trace and report, and the pieces scripted fixtures are made of.

#include "ScriptTestSupport.h"
#include "TimelineFixture.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

#include <memory>
#include <string>
#include <string_view>

namespace florvane::test {

inline model::DoAction script(std::string_view source)
{
    auto code = assembleActions(source);
    return model::DoAction{model::shareActions(std::move(code))};
}

inline model::PlaceObject named(std::uint16_t depth, std::uint16_t character, const std::string& name,
                                QTransform m = {})
{
    model::PlaceObject tag = placeAt(depth, character, m);
    tag.name = name;
    return tag;
}

struct ScriptedStage {
    TraceLog log;
    DiagnosticLog diagnostics;
    std::unique_ptr<engine::Stage> stage;

    explicit ScriptedStage(std::shared_ptr<const model::Movie> movie)
    {
        engine::StageOptions options;
        options.scripts = std::make_unique<engine::script::VmScriptHost>(log, diagnostics);
        options.diagnostics = &diagnostics;
        stage = std::make_unique<engine::Stage>(std::move(movie), std::move(options));
    }
};

} // namespace florvane::test
