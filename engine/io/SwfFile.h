#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::io {

enum class Compression { None, Zlib, Lzma };

// A SWF file with its 8-byte prefix read and its body decompressed. The body
// is what follows byte 7 of the equivalent uncompressed file: the movie
// header, then the tags.
struct SwfFile {
    Compression compression = Compression::None;
    int version = 0;
    std::uint32_t declaredLength = 0; // FileLength as stored; often wrong
    std::vector<std::uint8_t> body;
    std::vector<std::string> problems;

    // Throws engine::Error when the bytes are no SWF file at all.
    static SwfFile read(std::span<const std::uint8_t> file);
};

} // namespace engine::io
