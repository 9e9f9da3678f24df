#pragma once

// A small assembler for action bytecode, so script tests read as scripts:
//
//   pool "x", "y"
//   push "x", 1.5, 7, true, null, undefined, r1, c0
//   add2 ; trace            (';' or a new line ends an instruction)
//   L1: jump L1 ; if L1     (labels may be used before they are defined)
//   function f(a, b) { ... }
//   function2 f(r1 a, b) regs 3 flags 0x0104 { ... }   (flags: byte 2 << 8 | byte 1)
//   with { ... }
//   try e { ... } catch { ... } finally { ... }      (try r2 { ... }: catch in register 2)
//   gotoFrame 3 ; gotoLabel "x" ; gotoFrame2 play bias 2 ; storeRegister 1
//   setTarget "a" ; getUrl "u", "t" ; getUrl2 0x40 ; waitForFrame 3 1 ; waitForFrame2 1
//   raw 0x96 0x01 0x00 0x02   (bytes as they are)
//
// Instruction names are the action names in lower camel case (getVariable,
// callMethod, stringAdd, ...). The output ends with the End action.
// Malformed source throws std::invalid_argument.

#include <cstdint>
#include <string_view>
#include <vector>

namespace florvane::test {

std::vector<std::uint8_t> assembleActions(std::string_view source);

} // namespace florvane::test
