#pragma once

// Lines of a text field: word wrap at the field width, and per paragraph
// alignment, margins, block and first-line indent, leading, bullets and tab
// stops; letter spacing and kerning; embedded glyphs or device fonts.

#include "model/EditText.h"
#include "model/FieldMarkup.h"
#include "model/FieldText.h"
#include "timeline/FieldMetrics.h"

#include <QFont>
#include <QString>

#include <optional>
#include <vector>

namespace engine::render {

class DeviceFamilies;

using timeline::FieldGutter;

using model::FieldFormat;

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
    int index = 0;                    // UTF-16 index of the character in the field's text
};

struct FieldLine {
    double top = 0;      // field space, twips
    double baseline = 0;
    double bottom = 0;   // below the descent, before the leading
    double width = 0;    // without trailing spaces
    double x = 0;        // where the line starts, field space
    int begin = 0;       // UTF-16 index of the first character
    int end = 0;         // one past the last, paragraph end excluded
    double extent = 0;   // what the line needs across: margins, indents and its text
    std::vector<FieldItem> items;
    // A bulleted paragraph's first line: the bullet before the text, not
    // part of the field's characters.
    std::optional<FieldItem> bullet;
};

// A bulleted paragraph's text stands this many of its ems right of the
// bullet's place.
constexpr double BulletIndentEms = 1.0;

struct FieldLayout {
    std::vector<FieldRunStyle> styles;
    std::vector<FieldLine> lines; // at least one
};

// 'look' gives bounds, wrapping, margins and the default format; 'content'
// the text; 'families' the stand-ins for device fonts worked out so far.
FieldLayout layoutField(const model::EditText& look, const model::FieldText& content, DeviceFamilies& families);
FieldLayout layoutField(const model::EditText& look, const model::FieldText& content);
// The field with its authored text.
FieldLayout layoutField(const model::EditText& field);
// The widest line and the height from the first line's top to the last
// line's bottom, twips.
QSizeF textExtent(const FieldLayout& layout);
// The width the widest line needs with its margins and indents, twips,
// without the gutters.
double contentWidth(const FieldLayout& layout);

// How far the text moves up when line 'scroll' (from 1) is the top one.
double scrollOffset(const FieldLayout& layout, int scroll);
// The caret before character 'index', unscrolled field twips: a zero-width
// box as high as its line.
QRectF caretBox(const FieldLayout& layout, int index);
// The caret index nearest to a point, unscrolled field twips.
int caretIndexAt(const FieldLayout& layout, QPointF point);
// The bands that show [begin, end) selected, one per line it touches.
std::vector<QRectF> selectionBands(const FieldLayout& layout, int begin, int end);

} // namespace engine::render
