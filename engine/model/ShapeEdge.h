#pragma once

#include "Shape.h"

#include <cstdint>
#include <vector>

namespace engine::model {

// Integer twips, so that edges meet exactly where the file says they do.
struct TwipPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const TwipPoint&, const TwipPoint&) = default;
};

// One edge as the shape records give it, with the styles current when it
// was read (1-based into its group's arrays, 0 for none).
struct ShapeEdge {
    TwipPoint from;
    TwipPoint control; // curved edges only
    TwipPoint to;
    bool curved = false;
    std::uint16_t fill0 = 0;
    std::uint16_t fill1 = 0;
    std::uint16_t line = 0;
};

// The edges between two new-style records and the styles they index.
struct ShapeGroup {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<ShapeEdge> edges;
};

} // namespace engine::model
