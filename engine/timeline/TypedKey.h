#pragma once

// What a key types, for the handlers that wait for one key (keyPress clip
// events and button conditions) and for Key.getAscii. Key codes are the
// ones scripts see.

namespace engine::timeline {

constexpr int kShiftKey = 16;

// Letters in lower case unless Shift is held, other keys their code.
int asciiOf(int keyCode, bool shift);
// The code keyPress handlers name a key by: the special keys' own codes
// (Left 1 ... Escape 19), else the character typed; 0 for none.
int keyPressCode(int keyCode, bool shift);

} // namespace engine::timeline
