/*
 * Builds model::Movie values directly, skipping the byte format. There are helpers for place,
 * move, replace and remove tags, for action bytes, and for timelines made from per-frame tag
 * lists. MovieBuilder owns one shared Movie and registers shapes and sprites by id; setRoot gives
 * it its root timeline. build() returns that same shared Movie, so later edits through movie()
 * reach every Stage already made from it.
 */
#pragma once

// Movies built in memory for timeline and rendering tests: plain model
// structs, no file in between.

#include "model/Movie.h"
#include "model/Shape.h"
#include "model/Sprite.h"

#include <QPainterPath>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace florvane::test {

namespace model = engine::model;

// A new object at an empty depth: no move flag.
inline model::PlaceObject placeAt(std::uint16_t depth, std::uint16_t characterId, QTransform matrix = {})
{
    model::PlaceObject tag;
    tag.depth = depth;
    tag.characterId = characterId;
    tag.matrix = matrix;
    return tag;
}

// The move flag with no character changes the object already at that depth.
inline model::PlaceObject moveAt(std::uint16_t depth, QTransform matrix)
{
    model::PlaceObject tag;
    tag.depth = depth;
    tag.move = true;
    tag.matrix = matrix;
    return tag;
}

// The move flag together with a character swaps the character at that depth.
inline model::PlaceObject replaceAt(std::uint16_t depth, std::uint16_t characterId)
{
    model::PlaceObject tag;
    tag.depth = depth;
    tag.move = true;
    tag.characterId = characterId;
    return tag;
}

inline model::RemoveObject removeAt(std::uint16_t depth)
{
    return model::RemoveObject{depth};
}

// Action bytecode pieces; join them and end with actionsEnd().
namespace act {
inline std::vector<std::uint8_t> stop() { return {0x07}; }
inline std::vector<std::uint8_t> play() { return {0x06}; }
inline std::vector<std::uint8_t> nextFrame() { return {0x04}; }
inline std::vector<std::uint8_t> previousFrame() { return {0x05}; }
inline std::vector<std::uint8_t> gotoFrame(int frame)
{
    // Action 0x81 with a 2-byte length, then the frame low byte first: frame 300 gives 0x2C, 0x01.
    return {0x81, 2, 0, std::uint8_t(frame & 0xFF), std::uint8_t(frame >> 8)};
}
// An action whose payload is one zero-terminated string.
inline std::vector<std::uint8_t> withString(std::uint8_t code, const std::string& text)
{
    std::vector<std::uint8_t> out;
    out.reserve(text.size() + 4);
    out.push_back(code);
    // The length counts the closing zero and is written low byte first: "a" gives {code, 2, 0,
    // 'a', 0}.
    out.push_back(std::uint8_t(text.size() + 1));
    out.push_back(0);
    for (char c : text)
        out.push_back(std::uint8_t(c));
    out.push_back(0);
    return out;
}
inline std::vector<std::uint8_t> gotoLabel(const std::string& label) { return withString(0x8C, label); }
inline std::vector<std::uint8_t> setTarget(const std::string& target) { return withString(0x8B, target); }
inline std::vector<std::uint8_t> raw(std::initializer_list<std::uint8_t> bytes) { return bytes; }
} // namespace act

// The parts are joined and one zero end byte is appended, so the parts must not carry their own.
inline model::DoAction actions(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> code;
    for (const auto& part : parts)
        code.insert(code.end(), part.begin(), part.end());
    code.push_back(0);
    return model::DoAction{model::shareActions(std::move(code))};
}

// One frame per entry; each frame is a list of tags.
using FrameTags = std::vector<model::FrameTag>;

inline model::Timeline timelineOf(const std::vector<FrameTags>& frames)
{
    model::Timeline timeline;
    for (const FrameTags& tags : frames)
        timeline.frames.push_back(model::Frame{tags, {}, {}});
    // An empty frame list still yields one empty frame. declaredFrameCount always matches the
    // frames built.
    if (timeline.frames.empty())
        timeline.frames.emplace_back();
    timeline.declaredFrameCount = int(timeline.frames.size());
    return timeline;
}

inline void labelFrame(model::Timeline& timeline, int frame, const std::string& label)
{
    // frame must index an existing frame; there is no check. A label used twice maps to the later
    // frame.
    timeline.frames[std::size_t(frame)].labels.push_back(label);
    timeline.labelToFrame[label] = frame;
}

class MovieBuilder {
public:
    MovieBuilder()
        : m_movie(std::make_shared<model::Movie>())
    {
        // Version 6 and a stage of 200 x 100 pixels, held in twips.
        m_movie->version = 6;
        m_movie->stage = QRectF(0, 0, 200 * 20, 100 * 20);
    }

    model::Movie& movie() { return *m_movie; }
    std::shared_ptr<const model::Movie> build() const { return m_movie; }

    // A filled rectangle, in twips.
    model::Shape& addRect(std::uint16_t id, QRectF twips, model::Rgba color)
    {
        auto shape = std::make_shared<model::Shape>(id);
        shape->bounds = twips;
        model::ShapeLayer layer;
        model::FillPath fill;
        fill.style.kind = model::FillKind::Solid;
        fill.style.color = color;
        fill.path.addRect(twips);
        layer.fills.push_back(fill);
        shape->layers().push_back(layer);
        // Reusing an id replaces the earlier character.
        m_movie->characters[id] = shape;
        return *shape;
    }

    // A black 10 x 10 px square (200 twips) at the origin.
    model::Shape& addShape(std::uint16_t id) { return addRect(id, QRectF(0, 0, 200, 200), {0, 0, 0, 255}); }

    model::Sprite& addSprite(std::uint16_t id, const std::vector<FrameTags>& frames)
    {
        auto sprite = std::make_shared<model::Sprite>(id);
        sprite->timeline = timelineOf(frames);
        m_movie->characters[id] = sprite;
        return *sprite;
    }

    void setRoot(const std::vector<FrameTags>& frames) { m_movie->root = timelineOf(frames); }

private:
    std::shared_ptr<model::Movie> m_movie;
};

} // namespace florvane::test
