#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace engine::io {

// The fields after the 8-byte prefix, before the first tag.
struct MovieHeader {
    std::int32_t xMin = 0; // twips
    std::int32_t xMax = 0;
    std::int32_t yMin = 0;
    std::int32_t yMax = 0;
    std::uint16_t frameRate = 0; // unsigned 8.8
    std::uint16_t frameCount = 0;
    std::size_t tagsOffset = 0; // where the tags start in the body

    // Throws engine::Error when the body is too short to hold the header.
    static MovieHeader read(std::span<const std::uint8_t> body);
};

} // namespace engine::io
