/*
 * Builds the raw bodies of the DefineVideoStream and VideoFrame tags byte by byte, for fixture
 * movies that write them through rawTag.
 */
#pragma once

// Bodies of the two video tags, for fixture movies.

#include "SwfWriter.h"

#include <cstdint>
#include <vector>

namespace florvane::test {

inline std::vector<std::uint8_t> defineVideoStreamBody(std::uint16_t id, int frames, int width, int height,
                                                       int deblocking, bool smoothing, int codec)
{
    BitWriter w;
    w.u16(id);
    w.u16(std::uint16_t(frames));
    w.u16(std::uint16_t(width));
    w.u16(std::uint16_t(height));
    // One flags byte holds deblocking in bits 1 to 3 and smoothing in bit 0, so deblocking 3 with
    // smoothing gives 0x07; any deblocking value above 7 loses its high bits.
    w.u8(std::uint8_t((deblocking & 7) << 1 | (smoothing ? 1 : 0)));
    w.u8(std::uint8_t(codec));
    return w.data();
}

inline std::vector<std::uint8_t> videoFrameBody(std::uint16_t stream, int frame, const std::vector<std::uint8_t>& data)
{
    BitWriter w;
    w.u16(stream);
    w.u16(std::uint16_t(frame));
    w.bytes(data);
    return w.data();
}

} // namespace florvane::test
