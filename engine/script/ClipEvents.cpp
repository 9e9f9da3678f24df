/*
 * Splits a clip's CLIPACTIONS block into handler records. It skips the reserved word and the union
 * of all flags, then reads each record's event flags, its little-endian 32-bit length and, for
 * key-press handlers, a leading key code. A zero flag word, or a record longer than the bytes that
 * remain, ends the list.
 */
#include "ClipEvents.h"

namespace engine::script {

std::vector<ClipEventHandler> clipEventHandlers(const model::ActionBytes& clipActions, int swfVersion)
{
    const std::span<const std::uint8_t> bytes(clipActions.bytes);
    const std::size_t flagBytes = swfVersion >= 6 ? 4 : 2;
    std::vector<ClipEventHandler> handlers;
    std::size_t at = clipActions.start + 2 + flagBytes; // reserved word, then the union of all flags
    auto flags = [&](std::size_t from) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < flagBytes; ++i)
            value |= std::uint32_t(bytes[from + i]) << (8 * i);
        return value;
    };
    while (at + flagBytes <= bytes.size()) {
        ClipEventHandler handler;
        handler.events = flags(at);
        at += flagBytes;
        if (handler.events == 0 || at + 4 > bytes.size())
            break;
        const std::size_t size = std::size_t(bytes[at]) | std::size_t(bytes[at + 1]) << 8
            | std::size_t(bytes[at + 2]) << 16 | std::size_t(bytes[at + 3]) << 24;
        at += 4;
        // Written as a subtraction so that a huge size cannot overflow at + size; 'at' is already
        // within bytes.size() here.
        if (size > bytes.size() - at)
            break;
        std::size_t codeStart = at;
        if (handler.events & ClipKeyPress) {
            if (size == 0)
                break;
            handler.keyCode = bytes[at];
            ++codeStart;
        }
        // The span starts at byte 0 of the block and ends where this handler ends, and 'entry' is
        // an offset into it.
        handler.code = bytes.first(at + size);
        handler.entry = codeStart;
        handlers.push_back(handler);
        at += size;
    }
    return handlers;
}

} // namespace engine::script
