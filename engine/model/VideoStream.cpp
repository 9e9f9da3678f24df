/*
 * Binary search that needs the packets sorted by frame number, as the collector's finish leaves
 * them.
 */
#include "VideoStream.h"

#include <algorithm>

namespace engine::model {

int VideoStream::packetIndexAt(int frameNumber) const
{
    const auto after = std::upper_bound(packets.begin(), packets.end(), frameNumber,
                                        [](int n, const VideoPacket& p) { return n < p.frameNumber; });
    // Packets numbered 0, 3, 7 and frame 5: upper_bound stops at index 2, giving 1.
    return static_cast<int>(after - packets.begin()) - 1;
}

} // namespace engine::model
