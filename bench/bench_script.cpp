// The script VM: interpreter throughput on an arithmetic, local-variable and
// property loop (goal 50 M actions/s), a two-argument call (goal under
// 150 ns), loading a movie with 10,000 actions (goal under 1 ms more than
// without them) and resident memory of a movie that makes and drops objects
// every frame (10,000 frames within 10 % of 1,000). Functions carry the
// suppress flags compilers set when a body uses no this/arguments/super.
#include "ActionAssembler.h"
#include "io/Diagnostics.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"
#include "script/Vm.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <unistd.h>

using florvane::test::assembleActions;

namespace {

struct QuietHost final : engine::script::VmHost {
    void trace(std::string_view) override {}
};

// The loop body runs 18 actions per pass: i += 1 in a register (4), a local
// variable updated from i (5) and from a property read (6), then the test and
// branch (3).
constexpr int kActionsPerPass = 18;
constexpr int kPasses = 100000;

std::string loopScript()
{
    return R"(function2 loop() regs 4 flags 0x2A {
                push 0; storeRegister 1; pop
                push "o", "x", 2, 1; initObject; storeRegister 2; pop
                push "s", 0; defineLocal
              top:
                push r1, 1; add2; storeRegister 1; pop
                push "s", "s"; getVariable; push r1; add2; setVariable
                push "s", "s"; getVariable; push r2, "x"; getMember; add2; setVariable
                push r1, )" +
           std::to_string(kPasses) + R"(; less2; if top
              }
              push 0, "loop"; callFunction; pop)";
}

void actionLoop(benchmark::State& state)
{
    QuietHost host;
    engine::io::SilentDiagnostics diagnostics;
    engine::script::Vm vm(host, diagnostics);
    engine::script::Object* timeline = vm.newClipObject();
    vm.pin(timeline);
    const auto code = assembleActions(loopScript());
    for (auto _ : state) {
        vm.run(code, timeline, 8);
        vm.collectGarbage();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPasses) * kActionsPerPass);
}
BENCHMARK(actionLoop)->Unit(benchmark::kMillisecond);

void callWithTwoArguments(benchmark::State& state)
{
    QuietHost host;
    engine::io::SilentDiagnostics diagnostics;
    engine::script::Vm vm(host, diagnostics);
    engine::script::Object* timeline = vm.newClipObject();
    vm.pin(timeline);
    vm.run(assembleActions("function2 add(r1 a, r2 b) regs 3 flags 0x2A { push r1, r2; add2; return }"), timeline, 8);
    const engine::script::Value add = vm.get(engine::script::Value::object(timeline), "add");
    const engine::script::Value args[2] = {engine::script::Value::number(1), engine::script::Value::number(2)};
    // The collector, which a player runs between scripts, runs here every
    // 1024 calls so that the measured calls do not pile up garbage.
    std::size_t calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vm.call(add, engine::script::Value::object(timeline), args));
        if ((++calls & 1023) == 0)
            vm.collectGarbage();
    }
}
BENCHMARK(callWithTwoArguments);

// A one-frame movie whose DoAction holds 'actions' push/pop actions.
QByteArray movieWithActions(int actions)
{
    QByteArray tags;
    auto tag = [&](int code, const QByteArray& body) {
        const int header = (code << 6) | 0x3F;
        tags.append(char(header & 0xFF)).append(char(header >> 8));
        const auto n = std::uint32_t(body.size());
        for (int i = 0; i < 4; ++i)
            tags.append(char((n >> (8 * i)) & 0xFF));
        tags.append(body);
    };
    QByteArray code;
    for (int i = 0; i < actions / 2; ++i)
        code.append("\x96\x05\x00\x07\x01\x00\x00\x00\x17", 9);
    code.append('\0');
    if (actions > 0)
        tag(12, code);
    tag(1, {});
    tags.append('\0').append('\0');
    QByteArray movie("FWS");
    movie.append(char(8));
    const auto length = std::uint32_t(8 + 1 + 4 + tags.size());
    for (int i = 0; i < 4; ++i)
        movie.append(char((length >> (8 * i)) & 0xFF));
    movie.append('\0');                         // an empty RECT
    movie.append('\0').append(char(24));        // 24 fps
    movie.append(char(1)).append('\0');         // one frame
    return movie + tags;
}

void loadMovie(benchmark::State& state)
{
    const QByteArray bytes = movieWithActions(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::model::loadMovie(bytes));
}
BENCHMARK(loadMovie)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Every frame builds a linked ring of objects with closures over them and
// drops it.
QByteArray churningMovie()
{
    const auto code = assembleActions(R"(
        push "first", 0; initObject; setVariable
        push "prev"; push "first"; getVariable; setVariable
        push "i", 0; setVariable
      top:
        push "o", 0; initObject; setVariable
        push "o"; getVariable; push "next"; push "prev"; getVariable; setMember
        push "o"; getVariable; push "f"
        function () { push "o"; getVariable; return }
        setMember
        push "o"; getVariable; push "list", "a", "b", 2; initArray; setMember
        push "prev"; push "o"; getVariable; setVariable
        push "i", "i"; getVariable; increment; setVariable
        push "i"; getVariable; push 50; less2; if top
        push "first"; getVariable; push "next"; push "prev"; getVariable; setMember)");
    QByteArray tags;
    auto tag = [&](int code, const QByteArray& body) {
        const int header = (code << 6) | 0x3F;
        tags.append(char(header & 0xFF)).append(char(header >> 8));
        const auto n = std::uint32_t(body.size());
        for (int i = 0; i < 4; ++i)
            tags.append(char((n >> (8 * i)) & 0xFF));
        tags.append(body);
    };
    tag(12, QByteArray(reinterpret_cast<const char*>(code.data()), qsizetype(code.size())));
    tag(1, {});
    tag(1, {});
    tags.append('\0').append('\0');
    QByteArray movie("FWS");
    movie.append(char(8));
    const auto length = std::uint32_t(8 + 1 + 4 + tags.size());
    for (int i = 0; i < 4; ++i)
        movie.append(char((length >> (8 * i)) & 0xFF));
    movie.append('\0').append('\0').append(char(24)).append(char(2)).append('\0');
    return movie + tags;
}

void residentMemory(benchmark::State& state)
{
    for (auto _ : state) {
        QuietHost host;
        engine::io::SilentDiagnostics diagnostics;
        auto scripts = std::make_unique<engine::script::VmScriptHost>(host, diagnostics);
        engine::StageOptions options;
        options.scripts = std::move(scripts);
        engine::Stage stage(engine::model::loadMovie(churningMovie()), std::move(options));
        for (int i = 1; i < 1000; ++i)
            stage.advance();
        const long after1000 = residentKilobytes();
        for (int i = 1000; i < 10000; ++i)
            stage.advance();
        const long after10000 = residentKilobytes();
        state.counters["rss_kb_1000"] = double(after1000);
        state.counters["rss_kb_10000"] = double(after10000);
        state.counters["growth_pct"] = 100.0 * double(after10000 - after1000) / double(after1000);
    }
}
BENCHMARK(residentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
