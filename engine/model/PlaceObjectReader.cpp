/*
 * Fills a PlaceObject from the body of one of the three placement tags. The original tag has a
 * fixed layout, while the later two start with a flags byte (two for PlaceObject3) that says which
 * optional fields follow, read here in file order.
 */
#include "PlaceObjectReader.h"

#include "io/TagCode.h"

#include "FilterReader.h"
#include "Records.h"

namespace engine::model {
bool readPlaceObject(int tagCode, io::ByteReader& in, PlaceObject& out)
{
    // The original tag has no flags. Character id, depth and matrix are always there, and a colour
    // transform without alpha follows only when bytes remain.
    if (tagCode == io::code(io::TagCode::PlaceObject)) {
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
    // For PlaceObject2 this stays 0, so the class name, filters, blend mode and bitmap caching are
    // never read.
    const std::uint8_t flags2 = tagCode == io::code(io::TagCode::PlaceObject3) ? in.u8() : 0;
    out.depth = in.u16();
    if (in.overrun())
        return false;
    out.move = flags & 0x01;
    const bool hasCharacter = flags & 0x02;
    // The class name sits ahead of the character id in the tag, so it has to be read first.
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
        out.filters = readSharedFilterList(in);
    if (flags2 & 0x02 && !in.atEnd())
        out.blendMode = in.u8();
    if (flags2 & 0x04 && !in.atEnd())
        out.cacheAsBitmap = in.u8() != 0;
    // Clip actions take every byte left in the tag. They are copied into shared bytes with nothing
    // kept ahead of them.
    if (flags & 0x80 && !in.atEnd()) {
        const auto actions = in.rest();
        out.clipActions = shareActions({actions.begin(), actions.end()});
    }
    return true;
}

} // namespace engine::model
