/*
 * Parses the movie header from a decompressed body: a 5-bit width, four signed bounds of that
 * width, then two little-endian fields.
 */
#include "MovieHeader.h"

#include "BitReader.h"
#include "Error.h"

namespace engine::io {

MovieHeader MovieHeader::read(std::span<const std::uint8_t> body)
{
    ByteReader bytes(body);
    BitReader bits(bytes);
    MovieHeader header;
    const int n = static_cast<int>(bits.ub(5));
    header.xMin = bits.sb(n);
    header.xMax = bits.sb(n);
    header.yMin = bits.sb(n);
    header.yMax = bits.sb(n);
    // Byte reads start on the next whole byte after the bits. With a width of 15, 5 + 60 bits fill
    // 9 bytes, so frameRate comes from byte 9.
    header.frameRate = bytes.u16();
    header.frameCount = bytes.u16();
    if (bytes.overrun())
        throw Error("the movie header is cut short (" + std::to_string(body.size()) + " bytes after the signature)");
    header.tagsOffset = bytes.position();
    return header;
}

} // namespace engine::io
