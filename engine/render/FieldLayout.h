#pragma once

// Lines of a text field: word wrap at the field width, alignment, margins,
// first-line indent and leading, with embedded glyphs or device fonts.

#include "FieldMarkup.h"
#include "model/EditText.h"

#include <QFont>
#include <QString>

#include <optional>
#include <vector>

namespace engine::render {

// The inner gutter between the field's bounds and its text, twips.
constexpr double FieldGutter = 40;

struct FieldRunStyle {
    FieldFormat format;
    const model::Font* embedded = nullptr; // glyph outlines to draw with; null: device font
    QFont device;                          // pixel size in twips
    double ascent = 0;                     // twips
    double descent = 0;                    // twips
};

struct FieldItem {
    QString text;  // one character (two UTF-16 units for a surrogate pair)
    double x = 0;  // field space, twips
    double advance = 0;
    std::optional<std::size_t> glyph; // embedded glyph index
    std::size_t style = 0;            // into FieldLayout::styles
};

struct FieldLine {
    double baseline = 0; // field space, twips
    double width = 0;    // without trailing spaces
    std::vector<FieldItem> items;
};

struct FieldLayout {
    std::vector<FieldRunStyle> styles;
    std::vector<FieldLine> lines;
};

FieldLayout layoutField(const model::EditText& field);

} // namespace engine::render
