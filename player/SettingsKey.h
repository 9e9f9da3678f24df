#pragma once

// The 8-byte key that scrambles settings files. It comes from the build
// setting FLORVANE_SETTINGS_KEY so that the player and florvane-tool can
// never disagree about it.

#include "BuildSettings.h"
#include "HexDigit.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace florvane::player {

namespace detail {

using platform::hexDigitValue;

constexpr bool isValidKeyHex(std::string_view hex)
{
    if (hex.size() != 16)
        return false;
    for (char c : hex) {
        if (hexDigitValue(c) < 0)
            return false;
    }
    return true;
}

constexpr std::array<std::uint8_t, 8> parseKeyHex(std::string_view hex)
{
    std::array<std::uint8_t, 8> key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(hexDigitValue(hex[2 * i]) * 16 + hexDigitValue(hex[2 * i + 1]));
    return key;
}

} // namespace detail

static_assert(detail::isValidKeyHex(florvane::build::settingsKeyHex),
              "FLORVANE_SETTINGS_KEY must be 16 hexadecimal digits");

// Byte number (i mod 8) unscrambles pair number i.
inline constexpr std::array<std::uint8_t, 8> SettingsKey =
    detail::parseKeyHex(florvane::build::settingsKeyHex);

} // namespace florvane::player
