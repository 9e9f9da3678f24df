#pragma once

// Number <-> text the way the runtime does it: numbers print with 15
// significant digits (not the shortest round-trip form), and strings parse
// with the runtime's stricter rules (trailing junk or blank text is NaN).

#include <string>
#include <string_view>

namespace engine::script {

std::string numberToText(double value);
// Digits in 'radix' (2..36) of the integer part, as Number.toString(radix).
std::string numberToRadixText(double value, int radix);
// ToNumber of a string for SWF 5 and later.
double textToNumber(std::string_view text);
// parseInt / parseFloat of the global library.
double parseIntText(std::string_view text, int radix);
double parseFloatText(std::string_view text);

} // namespace engine::script
