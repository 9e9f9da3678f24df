#include "ActionList.h"

#include <cstring>

namespace engine::timeline {

namespace {

constexpr std::uint8_t NextFrame = 0x04;
constexpr std::uint8_t PreviousFrame = 0x05;
constexpr std::uint8_t Play = 0x06;
constexpr std::uint8_t Stop = 0x07;
constexpr std::uint8_t SetTarget2 = 0x20;
constexpr std::uint8_t GotoFrame = 0x81;
constexpr std::uint8_t SetTarget = 0x8B;
constexpr std::uint8_t GoToLabel = 0x8C;

} // namespace

ActionList ActionList::decode(std::span<const std::uint8_t> code)
{
    ActionList list;
    bool otherTarget = false;
    std::size_t pos = 0;
    while (pos < code.size()) {
        const std::uint8_t action = code[pos++];
        if (action == 0)
            break;
        std::span<const std::uint8_t> payload;
        if (action >= 0x80) {
            if (code.size() - pos < 2)
                break;
            const std::size_t length = code[pos] | (std::size_t(code[pos + 1]) << 8);
            pos += 2;
            if (code.size() - pos < length)
                break;
            payload = code.subspan(pos, length);
            pos += length;
        }

        FrameAction item;
        item.code = action;
        switch (action) {
        case Stop: item.kind = FrameAction::Kind::Stop; break;
        case Play: item.kind = FrameAction::Kind::Play; break;
        case NextFrame: item.kind = FrameAction::Kind::NextFrame; break;
        case PreviousFrame: item.kind = FrameAction::Kind::PreviousFrame; break;
        case GotoFrame:
            if (payload.size() < 2)
                continue;
            item.kind = FrameAction::Kind::GotoFrame;
            item.frame = payload[0] | (payload[1] << 8);
            break;
        case GoToLabel: {
            item.kind = FrameAction::Kind::GotoLabel;
            if (!payload.empty()) {
                const auto* text = reinterpret_cast<const char*>(payload.data());
                item.label.assign(text, strnlen(text, payload.size()));
            }
            break;
        }
        case SetTarget: {
            // An empty target name returns to this timeline.
            otherTarget = !payload.empty() && payload[0] != 0;
            list.actions.push_back(item);
            continue;
        }
        case SetTarget2:
            // The target comes from the script stack, which is not run here.
            otherTarget = true;
            list.actions.push_back(item);
            continue;
        default:
            list.actions.push_back(item);
            continue;
        }
        if (!otherTarget)
            list.actions.push_back(std::move(item));
    }
    return list;
}

} // namespace engine::timeline
