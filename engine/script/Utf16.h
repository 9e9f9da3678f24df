#pragma once

// Script strings are stored as UTF-8 but indexed in UTF-16 code units, as
// SWF 6 and later count them.

#include <string>
#include <string_view>

namespace engine::script {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);
// UTF-16 length without converting when the text is ASCII.
std::size_t utf16Length(std::string_view utf8);
bool isAscii(std::string_view text);

} // namespace engine::script
