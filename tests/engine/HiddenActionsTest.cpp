// Obfuscated movies hide part of their code in unknown tags just ahead of the
// tag that holds the actions, and branch back into it: the hidden code runs,
// then branches forward into the actions again.
#include "ScriptTestSupport.h"
#include "SwfWriter.h"
#include "io/TagCode.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

#include <gtest/gtest.h>

#include <string>

using namespace florvane::test;

namespace {

using engine::io::TagCode;

constexpr int kUnknownTag = 253;
constexpr std::uint16_t kSprite = 1;

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::uint8_t> jump(int offset)
{
    return {0x99, 0x02, 0x00, std::uint8_t(offset & 0xFF), std::uint8_t((offset >> 8) & 0xFF)};
}

std::vector<std::uint8_t> traceText(const std::string& text)
{
    std::vector<std::uint8_t> push{0x96, std::uint8_t(text.size() + 2), 0x00, 0x00};
    push.insert(push.end(), text.begin(), text.end());
    return push + std::vector<std::uint8_t>{0x00, 0x26}; // terminator, Trace
}

// The hidden code: an action a plain reader stops at, End, then the code
// that traces and branches back to the visible code's second action.
// 'distance' counts the bytes from the end of the unknown tag to the first
// byte of the visible code.
constexpr int kJunk = 4;
std::vector<std::uint8_t> hiddenCode(int distance)
{
    const int afterFirstJump = 5;
    return std::vector<std::uint8_t>{0xFC, 0x00, 0x00, 0x00} + traceText("hidden") + jump(afterFirstJump + distance);
}

// The visible code: a jump back to the hidden code, then a trace of its own.
std::vector<std::uint8_t> visibleCode(int distance, int hiddenSize)
{
    return jump(-(distance + hiddenSize) + kJunk - 5) + traceText("visible") + std::vector<std::uint8_t>{0x00};
}

// The tag holding the visible code, with the bytes between the unknown tag
// and that code counted into 'distance'.
struct Holder {
    const char* name;
    int tagCode;
    int distanceBeforeCode; // header and fields ahead of the code
    std::vector<std::uint8_t> (*body)(const std::vector<std::uint8_t>& code);
};

std::vector<std::uint8_t> asDoAction(const std::vector<std::uint8_t>& code)
{
    return code;
}

std::vector<std::uint8_t> asInitAction(const std::vector<std::uint8_t>& code)
{
    return std::vector<std::uint8_t>{std::uint8_t(kSprite), 0x00} + code;
}

// PlaceObject2 of the sprite at depth 1 with one load handler (SWF 6 and on:
// 4-byte event flags).
std::vector<std::uint8_t> asLoadHandler(const std::vector<std::uint8_t>& code)
{
    const auto u32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                         std::uint8_t(v >> 24)};
    };
    constexpr std::uint32_t kLoad = 0x01;
    return std::vector<std::uint8_t>{0x82, 0x01, 0x00, std::uint8_t(kSprite), 0x00, 0x00, 0x00} + u32(kLoad)
        + u32(kLoad) + u32(std::uint32_t(code.size())) + code + u32(0);
}

constexpr int kShortHeader = 2;
const Holder kHolders[] = {
    {"frameActions", engine::io::code(TagCode::DoAction), kShortHeader, asDoAction},
    {"initActions", engine::io::code(TagCode::DoInitAction), kShortHeader + 2, asInitAction},
    // flags, depth, character; reserved word, all events; the record's events and size
    {"clipEventHandler", engine::io::code(TagCode::PlaceObject2), kShortHeader + 5 + 6 + 8, asLoadHandler},
};

void PrintTo(const Holder& holder, std::ostream* out)
{
    *out << holder.name;
}

class HiddenActionsTest : public ::testing::TestWithParam<Holder> {};

TEST_P(HiddenActionsTest, CodeHiddenAheadOfTheActionsRunsWhereTheyBranchToIt)
{
    const Holder& holder = GetParam();
    const auto hidden = hiddenCode(holder.distanceBeforeCode);
    const auto body = holder.body(visibleCode(holder.distanceBeforeCode, int(hidden.size())));
    ASSERT_LT(body.size(), 63u) << "the distance assumes a short tag header";

    SwfWriter w(8);
    TagList empty;
    empty.showFrame();
    empty.end();
    w.defineSprite(kSprite, empty);
    w.rawTag(kUnknownTag, hidden);
    w.rawTag(holder.tagCode, body);
    w.showFrame();
    w.end();

    TraceLog log;
    DiagnosticLog diagnostics;
    engine::StageOptions options;
    options.scripts = std::make_unique<engine::script::VmScriptHost>(log, diagnostics);
    options.diagnostics = &diagnostics;
    engine::Stage stage(engine::model::loadMovie(w.toBytes()), std::move(options));
    EXPECT_EQ(log.joined(), "hidden\nvisible");
    for (const std::string& message : diagnostics.messages)
        EXPECT_EQ(message.find("ended early"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Holders, HiddenActionsTest, ::testing::ValuesIn(kHolders),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
