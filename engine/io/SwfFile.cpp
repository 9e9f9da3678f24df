/*
 * Checks a SWF file's signature and 8-byte prefix, then produces the body by copying, inflating or
 * LZMA-decoding the rest, as the first signature letter says. Input that cannot be SWF throws
 * engine::Error naming what was found. Damage in the data, and a body whose size differs from the
 * declared length, are recorded as problems instead, so the caller still gets what was decoded.
 */
#include "SwfFile.h"

#include "Decompress.h"
#include "Error.h"

#include <cstdio>

namespace engine::io {
namespace {

// The first bytes shown the way a viewer can recognise them: "<!D" for a
// web page, "PK\x03" for an archive.
std::string describeStart(std::span<const std::uint8_t> file)
{
    std::string text;
    // At most three bytes are shown. Printable bytes stay as they are; other bytes, and quote and
    // backslash, become \xNN, so byte 0x03 shows as \x03.
    for (std::size_t i = 0; i < file.size() && i < 3; ++i) {
        const auto c = file[i];
        if (c >= 0x20 && c < 0x7f && c != '\'' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

} // namespace

SwfFile SwfFile::read(std::span<const std::uint8_t> file)
{
    const bool signatureOk = file.size() >= 3 && (file[0] == 'F' || file[0] == 'C' || file[0] == 'Z')
        && file[1] == 'W' && file[2] == 'S';
    if (!signatureOk) {
        if (file.empty())
            throw Error("the file is empty");
        if (file.size() < 3)
            throw Error("not a SWF file (only " + std::to_string(file.size()) + " bytes)");
        throw Error("not a SWF file (starts with '" + describeStart(file) + "')");
    }
    if (file.size() < 8)
        throw Error("the SWF header is cut short (" + std::to_string(file.size()) + " of 8 bytes)");

    SwfFile swf;
    swf.version = file[3];
    swf.declaredLength = le32(file.data() + 4);
    // Example: a declared length of 1000 expects a 992-byte body; a declared length of 8 or less
    // expects none.
    const std::size_t expectedBody = swf.declaredLength > 8 ? swf.declaredLength - 8 : 0;

    Decompressed unpacked;
    switch (file[0]) {
    case 'F':
        swf.compression = Compression::None;
        unpacked.data.assign(file.begin() + 8, file.end());
        break;
    case 'C':
        swf.compression = Compression::Zlib;
        unpacked = inflateZlib(file.subspan(8), expectedBody);
        break;
    default: {
        swf.compression = Compression::Lzma;
        // ZWS keeps the LZMA properties but drops the 8-byte size of the
        // "alone" format; putting an unknown size back lets the stock decoder
        // read it, and decoding stops where the data does.
        if (file.size() < 17)
            throw Error("the SWF header is cut short (" + std::to_string(file.size()) + " of 17 bytes)");
        std::vector<std::uint8_t> alone;
        // The rebuilt stream holds five property bytes from file offsets 12 to 16, eight 0xFF
        // bytes, then the data from offset 17. Bytes 8 to 11 are not carried over.
        alone.reserve(file.size() - 17 + 13);
        alone.insert(alone.end(), file.begin() + 12, file.begin() + 17);
        alone.insert(alone.end(), 8, 0xFF);
        alone.insert(alone.end(), file.begin() + 17, file.end());
        unpacked = decodeLzmaAlone(alone, expectedBody);
        break;
    }
    }
    if (!unpacked.problem.empty())
        swf.problems.push_back(unpacked.problem);
    swf.body = std::move(unpacked.data);
    // The message adds the prefix back, so the reported data length compares directly with the
    // declared one.
    if (swf.body.size() != expectedBody) {
        swf.problems.push_back("the header gives a length of " + std::to_string(swf.declaredLength)
                               + " bytes, the data is " + std::to_string(swf.body.size() + 8));
    }
    return swf;
}

} // namespace engine::io
