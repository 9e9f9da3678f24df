#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

namespace engine::model {

// Text from the file: UTF-8 when the bytes are valid UTF-8 (what SWF 6 and
// later promise, and what many older movies hold anyway), otherwise code
// page 936, the code page the movies this player is made for were written in.
QString movieString(std::string_view bytes);

// A character code from an old font's code table: one byte in Windows-1252,
// or two bytes (high byte first) in Shift-JIS or, by default, code page 936.
char32_t legacyCharacterCode(std::uint16_t code, bool wide, bool shiftJis);

} // namespace engine::model
