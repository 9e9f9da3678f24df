#include "ButtonReader.h"

#include "Records.h"

#include <string>

namespace engine::model {
namespace {

constexpr int DefineButton2 = 34;

// Skips a FILTERLIST; false when a filter of unknown size makes the rest
// unreadable.
bool skipFilters(io::ByteReader& in)
{
    const int count = in.u8();
    for (int i = 0; i < count && !in.overrun(); ++i) {
        switch (in.u8()) {
        case 0: in.skip(23); break;              // drop shadow
        case 1: in.skip(9); break;               // blur
        case 2: in.skip(15); break;              // glow
        case 3: in.skip(27); break;              // bevel
        case 4:                                  // gradient glow
        case 7: {                                // gradient bevel
            const int colors = in.u8();
            in.skip(std::size_t(colors) * 5 + 19);
            break;
        }
        case 5: {                                // convolution
            const int columns = in.u8();
            const int rows = in.u8();
            in.skip(8 + std::size_t(columns) * rows * 4 + 5);
            break;
        }
        case 6: in.skip(80); break;              // colour matrix
        default: return false;
        }
    }
    return !in.overrun();
}

bool readRecords(io::ByteReader& in, bool withColorTransform, Button& button)
{
    while (true) {
        const std::uint8_t flags = in.u8();
        if (in.overrun())
            return false;
        if (flags == 0)
            return true;
        ButtonRecord record;
        record.states = flags & 0x0F;
        record.characterId = in.u16();
        record.depth = in.u16();
        record.matrix = readMatrix(in);
        if (withColorTransform) {
            record.colorTransform = readColorTransform(in, true);
            if ((flags & 0x10) && !skipFilters(in))
                return false;
            if (flags & 0x20)
                record.blendMode = in.u8();
        }
        if (in.overrun())
            return false;
        button.records.push_back(record);
    }
}

std::shared_ptr<const std::vector<std::uint8_t>> codeOf(std::span<const std::uint8_t> bytes)
{
    return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

void readConditionActions(io::ByteReader& in, Button& button)
{
    while (in.remaining() >= 4) {
        const std::size_t size = in.u16();
        // The size counts from its own first byte; 0 marks the last entry.
        io::ByteReader entry = size == 0 || size - 2 > in.remaining() ? in.sub(in.remaining()) : in.sub(size - 2);
        const std::uint8_t high = entry.u8();
        const std::uint8_t low = entry.u8();
        ButtonAction action;
        action.conditions = std::uint16_t((high << 8) | (low & 0x01));
        action.keyCode = low >> 1;
        action.code = codeOf(entry.rest());
        button.actions.push_back(std::move(action));
        if (size < 4)
            break;
    }
}

} // namespace

std::shared_ptr<Button> readButton(int tagCode, io::ByteReader& in, ProblemLog& problems)
{
    auto button = std::make_shared<Button>(in.u16());
    const std::string name = "button " + std::to_string(button->id);
    if (tagCode == DefineButton2) {
        button->trackAsMenu = in.u8() & 0x01;
        const std::size_t actionOffset = in.u16();
        io::ByteReader records = actionOffset >= 2 ? in.sub(actionOffset - 2) : in.sub(in.remaining());
        if (!readRecords(records, true, *button))
            problems.add(name + ": records cut short");
        if (actionOffset >= 2)
            readConditionActions(in, *button);
        return button;
    }
    if (!readRecords(in, false, *button)) {
        problems.add(name + ": records cut short");
        return button;
    }
    ButtonAction release;
    release.conditions = OverDownToOverUp;
    release.code = codeOf(in.rest());
    button->actions.push_back(std::move(release));
    return button;
}

std::shared_ptr<Button> withButtonColorTransform(const Button& base, io::ByteReader& in)
{
    auto button = std::make_shared<Button>(base);
    const ColorTransform cx = readColorTransform(in, false);
    if (in.overrun())
        return button;
    for (ButtonRecord& record : button->records)
        record.colorTransform = cx;
    return button;
}

} // namespace engine::model
