#pragma once

#include "Character.h"
#include "LazyValue.h"

#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace engine::model {

struct Glyph {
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

    // A glyph's outline in EM units, baseline at y = 0; empty past the end.
    // Outlines are read from the tag when first drawn.
    const QPainterPath& outline(std::size_t glyph) const;
    // What reading the outlines found wrong; reads them if need be.
    std::vector<std::string> outlineProblems() const;
    void setOutlines(std::shared_ptr<const LazyValue<std::vector<QPainterPath>>> outlines);
    // For fonts made by hand (tests, tools).
    void setOutlines(std::vector<QPainterPath> outlines);

private:
    // Shared: DefineFontInfo makes a renamed copy of the font.
    std::shared_ptr<const LazyValue<std::vector<QPainterPath>>> outlines_;
};

} // namespace engine::model
