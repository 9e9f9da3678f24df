#pragma once

#include "Character.h"
#include "Color.h"
#include "Font.h"

#include <QRectF>
#include <QTransform>

#include <memory>
#include <vector>

namespace engine::model {

struct PlacedGlyph {
    std::uint16_t index = 0; // into the run's font glyphs
    double x = 0;            // pen position in text space, twips
};

// Glyphs of one font, height and colour on one baseline.
struct TextRun {
    std::shared_ptr<const Font> font; // null when the text names a font that is not defined
    Rgba color;
    double height = 0; // twips
    double y = 0;      // baseline, text space
    std::vector<PlacedGlyph> glyphs;
};

// DefineText and DefineText2: static glyph runs.
struct Text : Character {
    explicit Text(std::uint16_t characterId) : Character(characterId, CharacterKind::Text) {}

    QRectF bounds;     // twips
    QTransform matrix; // text space -> character space
    std::vector<TextRun> runs;
};

} // namespace engine::model
