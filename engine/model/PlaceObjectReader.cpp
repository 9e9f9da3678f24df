#include "PlaceObjectReader.h"

#include "Records.h"

namespace engine::model {
namespace {

// Filter bodies have fixed sizes except for the colour and matrix counts.
std::size_t filterBodyLength(io::ByteReader& in, std::uint8_t filterId, bool& known)
{
    known = true;
    switch (filterId) {
    case 0: // drop shadow
        return 23;
    case 1: // blur
        return 9;
    case 2: // glow
        return 15;
    case 3: // bevel
        return 27;
    case 4: // gradient glow
    case 7: { // gradient bevel
        io::ByteReader peek = in;
        const std::size_t colors = peek.u8();
        return 1 + colors * 5 + 19;
    }
    case 5: { // convolution
        io::ByteReader peek = in;
        const std::size_t x = peek.u8();
        const std::size_t y = peek.u8();
        return 15 + 4 * x * y;
    }
    case 6: // colour matrix
        return 80;
    default:
        known = false;
        return 0;
    }
}

} // namespace

SharedBytes readFilterListBytes(io::ByteReader& in)
{
    const auto bytes = in.bytes(filterListLength(in));
    if (bytes.empty())
        return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

std::size_t filterListLength(io::ByteReader in)
{
    const std::size_t start = in.position();
    const int count = in.u8();
    for (int i = 0; i < count && !in.atEnd(); ++i) {
        bool known = false;
        const std::uint8_t id = in.u8();
        const std::size_t length = filterBodyLength(in, id, known);
        if (!known)
            return in.size() - start;
        in.skip(length);
    }
    return in.position() - start;
}

bool readPlaceObject(int tagCode, io::ByteReader& in, PlaceObject& out)
{
    if (tagCode == 4) {
        out.characterId = in.u16();
        out.depth = in.u16();
        out.matrix = readMatrix(in);
        if (in.overrun())
            return false;
        if (!in.atEnd())
            out.colorTransform = readColorTransform(in, false);
        return true;
    }

    const std::uint8_t flags = in.u8();
    const std::uint8_t flags2 = tagCode == 70 ? in.u8() : 0;
    out.depth = in.u16();
    if (in.overrun())
        return false;
    out.move = flags & 0x01;
    const bool hasCharacter = flags & 0x02;
    if (flags2 & 0x08 || (flags2 & 0x10 && hasCharacter))
        out.className = in.string();
    // Each optional field is taken only while the tag still has bytes for
    // it, so a short tag leaves the later fields absent instead of zeroed.
    if (hasCharacter && in.remaining() >= 2)
        out.characterId = in.u16();
    if (flags & 0x04 && !in.atEnd())
        out.matrix = readMatrix(in);
    if (flags & 0x08 && !in.atEnd())
        out.colorTransform = readColorTransform(in, true);
    if (flags & 0x10 && in.remaining() >= 2)
        out.ratio = in.u16();
    if (flags & 0x20 && !in.atEnd())
        out.name = in.string();
    if (flags & 0x40 && in.remaining() >= 2)
        out.clipDepth = in.u16();
    if (flags2 & 0x01 && !in.atEnd())
        out.filters = readFilterListBytes(in);
    if (flags2 & 0x02 && !in.atEnd())
        out.blendMode = in.u8();
    if (flags2 & 0x04 && !in.atEnd())
        out.cacheAsBitmap = in.u8() != 0;
    if (flags & 0x80 && !in.atEnd()) {
        const auto actions = in.rest();
        out.clipActions = std::make_shared<const std::vector<std::uint8_t>>(actions.begin(), actions.end());
    }
    return true;
}

} // namespace engine::model
