/*
 * Builds the byte bodies of font, static text, edit text and button tags for test movies, writing
 * fields and bit-packed records through BitWriter. Both font builders make one boxGlyph outline
 * per glyph first and then use those outlines' sizes to fill their offset tables. defineText,
 * defineEditText and defineButton take small description structs, and each optional member decides
 * both a flag bit and whether its field follows. Each builder returns only the body; the caller
 * supplies the tag code, for example through SwfWriter::rawTag.
 */
#pragma once

// Tags for fonts, texts, text fields and buttons, written for test movies on
// top of the fixture writer's BitWriter and raw tags.

#include "SwfWriter.h"

#include <QByteArray>
#include <QRect>

#include <array>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace florvane::test {

// A glyph outline as a filled rectangle from (0, -height) to (width, 0), in
// EM units, so that where a glyph lands is easy to tell in pixels.
inline std::vector<std::uint8_t> boxGlyph(int width, int height)
{
    // One fill-style bit is enough to hold fill index 1; there are no line styles, so zero bits.
    BitWriter w;
    w.ub(1, 4); // NumFillBits
    w.ub(0, 4); // NumLineBits
    // The move size must hold both coordinates as signed values, so the wider of the two is used.
    const int moveBits = std::max(BitWriter::signedBits(width), BitWriter::signedBits(-height));
    // A leading 0 bit marks a style-change record rather than an edge.
    w.ub(0, 1);
    w.ub(0x05, 5); // fill1 and moveTo
    w.ub(moveBits, 5);
    w.sb(0, moveBits);
    w.sb(-height, moveBits);
    w.ub(1, 1); // fill1 = 1
    auto line = [&](int dx, int dy) {
        // The size is stored as bits minus 2 in four bits, so it is never below 2.
        const int bits = std::max({BitWriter::signedBits(dx), BitWriter::signedBits(dy), 2});
        w.ub(1, 1); // edge
        w.ub(1, 1); // straight
        w.ub(bits - 2, 4);
        // General-line form: dx and dy are both written, so no vertical/horizontal flag is needed.
        w.ub(1, 1); // general line
        w.sb(dx, bits);
        w.sb(dy, bits);
    };
    // Right, down, left, up: the outline ends where the move put the pen, at (0, -height).
    line(width, 0);
    line(0, height);
    line(-width, 0);
    line(0, -height);
    // An edge bit of 0 followed by five zero flags is the end record; align() then pads the last
    // byte.
    w.ub(0, 6); // end of shape
    w.align();
    return w.data();
}

// width and height go into the outline unscaled, while advance is multiplied by 20 in defineFont2
// for DefineFont3. Callers building a DefineFont3 scale width and height themselves.
struct GlyphDesc {
    std::uint16_t code = 'A';
    int width = 512;  // EM units
    int height = 512; // EM units
    int advance = 600;
};

// DefineFont2 (48) or DefineFont3 (75) with wide codes and a layout.
inline std::vector<std::uint8_t> defineFont2(std::uint16_t id, const std::string& name,
                                             const std::vector<GlyphDesc>& glyphs, bool font3 = false,
                                             int ascent = 900, int descent = 200,
                                             const std::vector<std::array<int, 3>>& kerning = {})
{
    // The outlines are built first, because their byte sizes give the offset table.
    std::vector<std::vector<std::uint8_t>> shapes;
    for (const GlyphDesc& g : glyphs)
        shapes.push_back(boxGlyph(g.width, g.height));
    BitWriter w;
    w.u16(id);
    // With wide offsets, each offset is a u32; with wide codes, each code is a u16. The loops
    // below rely on both.
    w.u8(0x80 | 0x08 | 0x04); // layout, wide offsets, wide codes
    w.u8(0);                  // language
    w.u8(std::uint8_t(name.size()));
    w.bytes(std::vector<std::uint8_t>(name.begin(), name.end()));
    w.u16(std::uint16_t(glyphs.size()));
    // Offsets count from the start of the offset table, which holds one u32 per glyph plus the
    // code-table offset. Two glyphs give a first offset of 4 * 3 = 12.
    std::uint32_t offset = std::uint32_t(4 * (glyphs.size() + 1));
    for (const auto& shape : shapes) {
        w.u32(offset);
        offset += std::uint32_t(shape.size());
    }
    // After the loop, offset points just past the last outline, which is where the code table
    // starts.
    w.u32(offset); // code table
    for (const auto& shape : shapes)
        w.bytes(shape);
    for (const GlyphDesc& g : glyphs)
        w.u16(g.code);
    // DefineFont3 metrics are 20 times finer, so ascent, descent, advances and kerning adjustments
    // are scaled here: ascent 900 becomes 18000.
    const int scale = font3 ? 20 : 1;
    w.u16(std::uint16_t(ascent * scale));
    w.u16(std::uint16_t(descent * scale));
    w.u16(0); // leading
    for (const GlyphDesc& g : glyphs)
        w.u16(std::uint16_t(g.advance * scale));
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        w.rect(0, 0, 0, 0);
    w.u16(std::uint16_t(kerning.size()));
    // Each kerning entry is left code, right code and adjustment. The codes are u16 because the
    // wide-codes flag is set.
    for (const auto& [left, right, adjustment] : kerning) {
        w.u16(std::uint16_t(left));
        w.u16(std::uint16_t(right));
        w.u16(std::uint16_t(adjustment * scale));
    }
    return w.data();
}

// DefineFont (10): glyph outlines only.
inline std::vector<std::uint8_t> defineFont1(std::uint16_t id, const std::vector<GlyphDesc>& glyphs)
{
    std::vector<std::vector<std::uint8_t>> shapes;
    for (const GlyphDesc& g : glyphs)
        shapes.push_back(boxGlyph(g.width, g.height));
    BitWriter w;
    w.u16(id);
    // DefineFont has no glyph count: the first offset, 2 bytes per glyph, implies it. Two glyphs
    // give a first offset of 4.
    std::uint16_t offset = std::uint16_t(2 * glyphs.size());
    for (const auto& shape : shapes) {
        w.u16(offset);
        offset = std::uint16_t(offset + shape.size());
    }
    for (const auto& shape : shapes)
        w.bytes(shape);
    return w.data();
}

// DefineFontInfo (13): name, flag byte and codes (8 or 16 bits by the flag).
inline std::vector<std::uint8_t> defineFontInfo(std::uint16_t id, const std::string& name, std::uint8_t flags,
                                                const std::vector<std::uint16_t>& codes)
{
    BitWriter w;
    w.u16(id);
    w.u8(std::uint8_t(name.size()));
    w.bytes(std::vector<std::uint8_t>(name.begin(), name.end()));
    w.u8(flags);
    for (std::uint16_t code : codes) {
        // Flag bit 0x01 selects wide codes; without it, only each code's low byte is written.
        if (flags & 0x01)
            w.u16(code);
        else
            w.u8(std::uint8_t(code));
    }
    return w.data();
}

// Each optional member that is set turns on its flag bit in defineText and adds its field. height
// is written only together with fontId.
struct TextRecordDesc {
    std::optional<std::uint16_t> fontId;
    std::uint16_t height = 400; // twips, with fontId
    std::optional<Color> color;
    std::optional<std::int16_t> x;
    std::optional<std::int16_t> y;
    // Each pair is a glyph index into the font and an advance in twips, written in 8 and 16 bits
    // respectively.
    std::vector<std::pair<std::uint16_t, std::int16_t>> glyphs; // index, advance
};

// DefineText (11) or DefineText2 (33).
inline std::vector<std::uint8_t> defineText(std::uint16_t id, QRect boundsTwips, const QTransform& matrix,
                                            const std::vector<TextRecordDesc>& records, bool text2 = false)
{
    BitWriter w;
    w.u16(id);
    // The rect takes xmin, xmax, ymin, ymax. left + width is used because QRect::right() is one
    // less: QRect(0, 0, 4000, 2000) gives 0, 4000, 0, 2000.
    w.rect(boundsTwips.left(), boundsTwips.left() + boundsTwips.width(), boundsTwips.top(),
           boundsTwips.top() + boundsTwips.height());
    w.matrix(matrix);
    // The same glyph and advance bit sizes serve every record; they are written once, ahead of the
    // records.
    const int glyphBits = 8;
    const int advanceBits = 16;
    w.u8(glyphBits);
    w.u8(advanceBits);
    for (const TextRecordDesc& r : records) {
        // 0x80 marks a style record. The fields then follow in a fixed order: font id, colour, x,
        // y and, with a font, height.
        std::uint8_t flags = 0x80;
        flags |= r.fontId ? 0x08 : 0;
        flags |= r.color ? 0x04 : 0;
        flags |= r.y ? 0x02 : 0;
        flags |= r.x ? 0x01 : 0;
        w.u8(flags);
        if (r.fontId)
            w.u16(*r.fontId);
        if (r.color) {
            // DefineText2 colours carry alpha; DefineText writes RGB, so the alpha member is
            // dropped.
            if (text2)
                w.rgba(*r.color);
            else
                w.rgb(*r.color);
        }
        if (r.x)
            w.u16(std::uint16_t(*r.x));
        if (r.y)
            w.u16(std::uint16_t(*r.y));
        if (r.fontId)
            w.u16(r.height);
        w.u8(std::uint8_t(r.glyphs.size()));
        for (const auto& [index, advance] : r.glyphs) {
            w.ub(index, glyphBits);
            w.sb(advance, advanceBits);
        }
        // Glyph entries are bit-packed, so the next record's flag byte must start on a byte
        // boundary.
        w.align();
    }
    // A zero flag byte ends the record list.
    w.u8(0);
    return w.data();
}

// Describes one field for defineEditText. The optional fontId and align members each switch on a
// flag and a group of fields. The default bounds of 4000 x 1000 twips are 200 x 50 pixels.
struct EditTextDesc {
    QRect boundsTwips{0, 0, 4000, 1000};
    std::optional<std::uint16_t> fontId;
    std::uint16_t height = 400;
    Color color{0, 0, 0, 255};
    bool wordWrap = false;
    bool multiline = false;
    bool html = false;
    bool useOutlines = false;
    bool border = false;
    bool autoSize = false;
    std::optional<std::uint8_t> align; // with the layout fields
    std::uint16_t leftMargin = 0;
    std::uint16_t rightMargin = 0;
    std::int16_t indent = 0;
    std::int16_t leading = 0;
    bool readOnly = true;  // false: an input field
    std::string variable; // the bound variable's path, if any
    QByteArray text; // as stored: UTF-8 or a code page
};

// DefineEditText (37).
inline std::vector<std::uint8_t> defineEditText(std::uint16_t id, const EditTextDesc& d)
{
    BitWriter w;
    w.u16(id);
    w.rect(d.boundsTwips.left(), d.boundsTwips.left() + d.boundsTwips.width(), d.boundsTwips.top(),
           d.boundsTwips.top() + d.boundsTwips.height());
    // The has-text and has-colour bits are always set, so the colour and the text are written for
    // every field.
    std::uint8_t flags1 = 0x80 | 0x04; // text, colour
    flags1 |= d.readOnly ? 0x08 : 0;
    flags1 |= d.wordWrap ? 0x40 : 0;
    flags1 |= d.multiline ? 0x20 : 0;
    flags1 |= d.fontId ? 0x01 : 0;
    std::uint8_t flags2 = 0;
    flags2 |= d.autoSize ? 0x40 : 0;
    flags2 |= d.align ? 0x20 : 0;
    flags2 |= d.border ? 0x08 : 0;
    flags2 |= d.html ? 0x02 : 0;
    flags2 |= d.useOutlines ? 0x01 : 0;
    w.u8(flags1);
    w.u8(flags2);
    if (d.fontId) {
        w.u16(*d.fontId);
        w.u16(d.height);
    }
    w.rgba(d.color);
    // Setting align also brings in the margins, indent and leading. indent and leading are signed
    // and written as their u16 bit patterns.
    if (d.align) {
        w.u8(*d.align);
        w.u16(d.leftMargin);
        w.u16(d.rightMargin);
        w.u16(std::uint16_t(d.indent));
        w.u16(std::uint16_t(d.leading));
    }
    w.string(d.variable);
    // The text is written as stored, then one zero byte closes it.
    w.bytes(d.text);
    w.u8(0);
    return w.data();
}

// states uses the bits shown. A filter list or blend mode is written only for DefineButton2, and
// only when given.
struct ButtonRecordDesc {
    std::uint8_t states = 0x01; // up 1, over 2, down 4, hit 8
    std::uint16_t characterId = 0;
    std::uint16_t depth = 1;
    QTransform matrix{};
    std::vector<std::uint8_t> filterList{}; // DefineButton2 only; count byte included
    std::optional<std::uint8_t> blendMode{}; // DefineButton2 only
};

struct ButtonActionDesc {
    // The conditions are written only in DefineButton2; DefineButton uses just the code.
    std::uint16_t conditions = 0x0800; // OverDownToOverUp
    std::vector<std::uint8_t> code;    // without the closing zero
};

// DefineButton2 (34), or DefineButton (7) whose actions run on release.
inline std::vector<std::uint8_t> defineButton(std::uint16_t id, const std::vector<ButtonRecordDesc>& records,
                                              const std::vector<ButtonActionDesc>& actions, bool button2 = true,
                                              bool trackAsMenu = false)
{
    // The records are built separately first, because their size is needed for DefineButton2's
    // action offset.
    BitWriter recordBytes;
    for (const ButtonRecordDesc& r : records) {
        const bool withFilters = button2 && !r.filterList.empty();
        const bool withBlend = button2 && r.blendMode;
        // The filter bit (0x10) and blend bit (0x20) share the byte with the state bits.
        recordBytes.u8(std::uint8_t(r.states | (withFilters ? 0x10 : 0) | (withBlend ? 0x20 : 0)));
        recordBytes.u16(r.characterId);
        recordBytes.u16(r.depth);
        recordBytes.matrix(r.matrix);
        if (button2)
            recordBytes.colorTransform(std::nullopt, std::nullopt, true);
        if (withFilters)
            recordBytes.bytes(r.filterList);
        if (withBlend)
            recordBytes.u8(*r.blendMode);
    }
    // A zero byte ends the record list.
    recordBytes.u8(0);

    BitWriter w;
    w.u16(id);
    if (!button2) {
        // DefineButton: the records, then every action's code run together as one list, closed by
        // a single zero.
        w.bytes(recordBytes.data());
        for (const ButtonActionDesc& a : actions)
            w.bytes(a.code);
        w.u8(0);
        return w.data();
    }
    w.u8(trackAsMenu ? 1 : 0);
    // The offset counts from this field itself: its own 2 bytes plus the records, so 20 bytes of
    // records give 22. With no actions it is 0.
    w.u16(actions.empty() ? 0 : std::uint16_t(2 + recordBytes.data().size()));
    w.bytes(recordBytes.data());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const ButtonActionDesc& a = actions[i];
        const bool last = i + 1 == actions.size();
        // Distance to the next condition block: a 2-byte offset, 2 condition bytes, the code and
        // its zero, so 1 byte of code gives 6. The last block writes 0.
        w.u16(last ? 0 : std::uint16_t(4 + a.code.size() + 1));
        // The conditions are written high byte first as two single bytes, not through u16.
        w.u8(std::uint8_t(a.conditions >> 8));
        w.u8(std::uint8_t(a.conditions & 0xFF));
        w.bytes(a.code);
        w.u8(0);
    }
    return w.data();
}

} // namespace florvane::test
