#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::io {

// What came out of a compressed stream. Damaged streams keep everything
// decoded before the damage; `problem` then says what went wrong.
struct Decompressed {
    std::vector<std::uint8_t> data;
    std::string problem;
};

// No movie is this large; a stream that inflates past it is refused rather
// than allowed to take the machine's memory.
inline constexpr std::size_t maxDecompressedSize = 256u * 1024u * 1024u;

// `expectedSize` only sizes the first allocation (capped); output may be
// shorter or longer. Throws engine::Error when the output would pass `cap`.
Decompressed inflateZlib(std::span<const std::uint8_t> input, std::size_t expectedSize,
                         std::size_t cap = maxDecompressedSize);
// An "LZMA alone" stream: 5 property bytes, 8 size bytes, data.
Decompressed decodeLzmaAlone(std::span<const std::uint8_t> input, std::size_t expectedSize,
                             std::size_t cap = maxDecompressedSize);

} // namespace engine::io
