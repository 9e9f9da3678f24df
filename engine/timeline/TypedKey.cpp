#include "TypedKey.h"

#include <utility>

namespace engine::timeline {

int asciiOf(int keyCode, bool shift)
{
    if (keyCode >= 'A' && keyCode <= 'Z' && !shift)
        return keyCode - 'A' + 'a';
    return keyCode;
}

int keyPressCode(int keyCode, bool shift)
{
    // Key codes scripts see, and the codes keyPress handlers name them by.
    static constexpr std::pair<int, int> kSpecial[] = {
        {37, 1},  {39, 2},  {36, 3},  {35, 4},  {45, 5},  {46, 6},  {8, 8},
        {13, 13}, {38, 14}, {40, 15}, {33, 16}, {34, 17}, {9, 18},  {27, 19},
    };
    for (auto [code, typed] : kSpecial)
        if (code == keyCode)
            return typed;
    const int ascii = asciiOf(keyCode, shift);
    return ascii >= 32 && ascii <= 126 ? ascii : 0;
}

} // namespace engine::timeline
