#pragma once

#include "Character.h"

#include <QRectF>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::model {

// The codec numbers a DefineVideoStream tag stores.
enum class VideoCodec : std::uint8_t {
    SorensonH263 = 2,
    ScreenVideo = 3,
    Vp6 = 4,
    Vp6Alpha = 5,
    ScreenVideo2 = 6,
};

// One VideoFrame tag's codec packet, exactly as stored after the tag's stream
// id and frame number. Shared: every player of the movie decodes the same
// bytes.
struct VideoPacket {
    int frameNumber = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> data;
};

// A DefineVideoStream with the packets of its VideoFrame tags, wherever in the
// movie those tags stand. Packets are sorted by frame number, one per number
// (the first tag of a number is kept).
struct VideoStream : Character {
    explicit VideoStream(std::uint16_t characterId) : Character(characterId, CharacterKind::Video) {}

    int declaredFrameCount = 0;
    int width = 0;  // pixels
    int height = 0; // pixels
    // 0: as the packet says, 1: off, 2..5: stronger filter levels.
    int deblocking = 0;
    bool smoothing = false;
    std::uint8_t codec = 0; // a VideoCodec value when the stream is usable
    std::vector<VideoPacket> packets;

    // The rectangle the stream's pictures are stretched over, twips.
    QRectF bounds() const { return QRectF(0, 0, width * 20.0, height * 20.0); }

    // The index in 'packets' of the packet that shows at 'frameNumber': the
    // last one numbered at or before it, since a stream without a packet for
    // a frame keeps its previous picture. -1 before the first packet.
    int packetIndexAt(int frameNumber) const;
};

} // namespace engine::model
