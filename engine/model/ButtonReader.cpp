/*
 * Reads button definitions from tag bytes into Button objects. readButton takes the id first. For
 * DefineButton2 it then reads the menu flag and an action offset, which bounds a sub-reader for
 * the records, and condition actions follow that. For DefineButton the records are followed by one
 * action list that runs on release. readRecords stops at a zero flags byte, or when the reader
 * overruns, and keeps the records read so far. withButtonColorTransform copies a button and puts
 * one transform on each of its records.
 */
#include "ButtonReader.h"

#include "FilterReader.h"
#include "Records.h"
#include "io/TagCode.h"

#include <string>

namespace engine::model {
namespace {

bool readRecords(io::ByteReader& in, bool withColorTransform, Button& button)
{
    while (true) {
        const std::uint8_t flags = in.u8();
        if (in.overrun())
            return false;
        if (flags == 0)
            return true;
        ButtonRecord record;
        // The low four bits are the ButtonStateFlag bits; bits 0x10 and 0x20 tell whether a filter
        // list and a blend mode follow.
        record.states = flags & 0x0F;
        record.characterId = in.u16();
        record.depth = in.u16();
        record.placement.matrix = readMatrix(in);
        if (withColorTransform) {
            record.placement.colorTransform = readColorTransform(in, true);
            if (flags & 0x10)
                record.placement.filters = readSharedFilterList(in);
            if (flags & 0x20)
                record.placement.blendMode = in.u8();
        }
        // A record read past the end is not added, so the records before it stay.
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
        // Only bit 0 of the low byte is a condition (OverDownToIdle), and bits 1 to 7 are the key
        // code: low byte 0x0B gives condition bit 1 and key code 5.
        action.conditions = std::uint16_t((high << 8) | (low & 0x01));
        action.keyCode = low >> 1;
        action.code = codeOf(entry.rest());
        button.actions.push_back(std::move(action));
        // A size below 4 ends the list after this entry.
        if (size < 4)
            break;
    }
}

} // namespace

std::shared_ptr<Button> readButton(int tagCode, io::ByteReader& in, ProblemLog& problems)
{
    auto button = std::make_shared<Button>(in.u16());
    const std::string name = "button " + std::to_string(button->id);
    if (tagCode == io::code(io::TagCode::DefineButton2)) {
        button->trackAsMenu = in.u8() & 0x01;
        const std::size_t actionOffset = in.u16();
        // The offset counts from its own first byte, so the records span offset - 2 bytes; an
        // offset of 0 means no actions, and the records take the rest.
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
    // A transform cut short leaves the copy's records as they were.
    if (in.overrun())
        return button;
    for (ButtonRecord& record : button->records)
        record.placement.colorTransform = cx;
    return button;
}

} // namespace engine::model
