#pragma once

// What DefineFunction / DefineFunction2 leave behind: where the body is, how
// its arguments arrive and which variables are preloaded or suppressed.

#include "Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::script {

// One action block as it was run, shared by the functions defined in it so
// that they outlive the run that defined them.
struct CodeBlock {
    std::vector<std::uint8_t> bytes;
};

struct FunctionCode {
    enum Flag : std::uint16_t {
        PreloadThis = 0x01,
        SuppressThis = 0x02,
        PreloadArguments = 0x04,
        SuppressArguments = 0x08,
        PreloadSuper = 0x10,
        SuppressSuper = 0x20,
        PreloadRoot = 0x40,
        PreloadParent = 0x80,
        PreloadGlobal = 0x100,
    };
    struct Param {
        std::string name;
        std::uint8_t reg = 0; // 0: a named local
    };

    std::shared_ptr<const CodeBlock> block;
    std::size_t start = 0; // body, as offsets into block->bytes
    std::size_t end = 0;
    std::string name;
    std::vector<Param> params;
    bool isFunction2 = false;
    std::uint16_t flags = 0;
    int registerCount = 4;
    int swfVersion = 6;
    std::shared_ptr<const std::vector<Value>> constants;
};

} // namespace engine::script
