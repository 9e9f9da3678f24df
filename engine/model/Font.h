#pragma once

#include "Character.h"

#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace engine::model {

struct Glyph {
    QPainterPath outline; // EM units, baseline at y = 0
    char32_t code = 0;    // the character it draws; 0 until a code table names it
    double advance = 0;   // EM units; 0 when the font carries no layout
};

// DefineFont 1 to 3, with the DefineFontInfo that names it. A font without
// glyphs stands for a device font of that name.
struct Font : Character {
    explicit Font(std::uint16_t characterId) : Character(characterId, CharacterKind::Font) {}

    QString name;
    bool bold = false;
    bool italic = false;
    std::uint8_t languageCode = 0;
    double emSize = 1024; // 20480 for DefineFont3
    std::vector<Glyph> glyphs;
    bool hasLayout = false;
    double ascent = 0;    // EM units
    double descent = 0;   // EM units, below the baseline
    double leading = 0;   // EM units
    std::map<std::pair<char32_t, char32_t>, double> kerning; // EM units

    // The glyph that draws 'code', if the font has one.
    std::optional<std::size_t> glyphFor(char32_t code) const;
};

} // namespace engine::model
