/*
 * Lets tests run assembled action source on a real VM whose host and diagnostics only record what
 * they receive. TraceLog answers the VM's folder and URL queries and keeps traced lines and getUrl
 * calls, and DiagnosticLog keeps reported messages. ScriptRun builds both, then the VM and one
 * root clip, and run() assembles and executes source on that clip.
 */
#pragma once

// Runs assembled scripts on a fresh VM and collects what they trace and
// what the VM reports.

#include "ActionAssembler.h"
#include "io/Diagnostics.h"
#include "script/Vm.h"

#include <string>
#include <vector>

namespace florvane::test {

struct TraceLog final : engine::script::VmHost {
    std::vector<std::string> lines;
    // Each getUrl call becomes one "url|target|flags" entry, e.g. url "page.html", target "_blank"
    // and flags 64 give "page.html|_blank|64".
    std::vector<std::string> urls;
    std::string folder;     // the movie's folder, for loads
    std::string dataFolder; // SharedObject's store
    std::string url = "file:///movies/clip.swf";
    std::string movieFolder() const override { return folder; }
    std::string movieUrl() const override { return url; }
    std::string sharedObjectFolder() const override { return dataFolder; }
    void trace(std::string_view line) override { lines.emplace_back(line); }
    void getUrl(std::string_view url, std::string_view target, int flags) override
    {
        urls.push_back(std::string(url) + "|" + std::string(target) + "|" + std::to_string(flags));
    }
    std::string joined() const
    {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            out += (i ? "\n" : "") + lines[i];
        return out;
    }
};

struct DiagnosticLog final : engine::io::Diagnostics {
    std::vector<std::string> messages;
    void report(std::string_view kind, std::string_view message) override
    {
        messages.push_back(std::string(kind) + ": " + std::string(message));
    }
};

// Members are built in declaration order, so log and diagnostics exist before vm takes them and
// are destroyed after it.
struct ScriptRun {
    TraceLog log;
    DiagnosticLog diagnostics;
    engine::script::Vm vm;
    engine::script::Object* timeline;

    explicit ScriptRun(engine::script::VmLimits limits = {})
        : vm(log, diagnostics, limits), timeline(vm.newClipObject())
    {
        vm.pin(timeline);
        vm.setRoot(timeline);
    }
    bool run(std::string_view source, int version)
    {
        auto code = assembleActions(source);
        return vm.run(code, timeline, version);
    }
};

} // namespace florvane::test
