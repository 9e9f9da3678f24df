#pragma once

#include "Color.h"
#include "Filter.h"

#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::model {

// Action bytes as the file holds them, shared between every instance or
// frame that runs them. Obfuscating tools hide code in unknown tags just
// ahead of the tag with the actions and branch back into it, so the bytes
// kept may begin with that lead; the actions proper start at 'start'.
struct ActionBytes {
    std::vector<std::uint8_t> bytes;
    std::size_t start = 0;

    std::span<const std::uint8_t> actions() const { return std::span(bytes).subspan(start); }
    friend bool operator==(const ActionBytes&, const ActionBytes&) = default;
};
using SharedActions = std::shared_ptr<const ActionBytes>;

// Actions with nothing kept ahead of them.
inline SharedActions shareActions(std::vector<std::uint8_t> bytes)
{
    return std::make_shared<const ActionBytes>(ActionBytes{std::move(bytes)});
}

// A parsed filter list shared the same way; null when there is none.
using SharedFilters = std::shared_ptr<const FilterList>;

// How one object sits on a display list: everything a PlaceObject tag or a
// button record can say about it. Applied and compared here only.
struct Placement {
    QTransform matrix; // twips
    ColorTransform colorTransform;
    std::uint16_t ratio = 0;
    std::string name;
    std::uint16_t clipDepth = 0; // 0: not a mask
    std::uint8_t blendMode = 0;  // as stored; see io::blendModeFromStored
    SharedFilters filters;       // null when none
    bool cacheAsBitmap = false;
    SharedActions clipActions;   // CLIPACTIONS, null when none

    bool hasFilters() const { return filters && !filters->empty(); }

    friend bool operator==(const Placement& a, const Placement& b)
    {
        const bool sameFilters = a.filters == b.filters || (!a.hasFilters() && !b.hasFilters())
            || (a.filters && b.filters && *a.filters == *b.filters);
        const bool sameActions = a.clipActions == b.clipActions
            || (a.clipActions && b.clipActions && *a.clipActions == *b.clipActions);
        return a.matrix == b.matrix && a.colorTransform == b.colorTransform && a.ratio == b.ratio
            && a.name == b.name && a.clipDepth == b.clipDepth && a.blendMode == b.blendMode && sameFilters
            && a.cacheAsBitmap == b.cacheAsBitmap && sameActions;
    }
};

// What a PlaceObject tag changes; absent fields keep their value, so a move
// changes only what the tag gives.
struct PlacementChange {
    std::optional<QTransform> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<std::uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<std::uint16_t> clipDepth;
    std::optional<std::uint8_t> blendMode;
    SharedFilters filters; // null when the tag has none
    std::optional<bool> cacheAsBitmap;
    SharedActions clipActions;

    // 'keepGeometry': a script has taken the object over, so the timeline
    // no longer moves, scales or recolours it.
    void applyTo(Placement& placement, bool keepGeometry = false) const
    {
        if (matrix && !keepGeometry)
            placement.matrix = *matrix;
        if (colorTransform && !keepGeometry)
            placement.colorTransform = *colorTransform;
        if (ratio)
            placement.ratio = *ratio;
        if (name)
            placement.name = *name;
        if (clipDepth)
            placement.clipDepth = *clipDepth;
        if (blendMode)
            placement.blendMode = *blendMode;
        if (filters && !filters->empty())
            placement.filters = filters;
        if (cacheAsBitmap)
            placement.cacheAsBitmap = *cacheAsBitmap;
        if (clipActions)
            placement.clipActions = clipActions;
    }
};

} // namespace engine::model
