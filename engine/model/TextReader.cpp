/*
 * Builds static text and edit text characters from their tag bodies, resolving fonts by id through
 * the dictionary while reading. readText walks the text records, keeping font, colour, height,
 * baseline and pen x in a running style so each glyph record starts where the previous one left
 * off. Damage goes to the problem log, and the runs read before it are kept.
 */
#include "TextReader.h"

#include "io/TagCode.h"

#include "MovieString.h"
#include "Records.h"
#include "io/BitReader.h"

#include <algorithm>
#include <string>

namespace engine::model {
namespace {

std::shared_ptr<const Font> findFont(const Dictionary& dictionary, std::uint16_t id)
{
    auto it = dictionary.find(id);
    if (it == dictionary.end())
        return nullptr;
    // Null both when the id is unknown and when it names a character that is not a Font.
    return std::dynamic_pointer_cast<const Font>(it->second);
}

} // namespace

std::shared_ptr<Text> readText(int tagCode, io::ByteReader& in, const Dictionary& dictionary, ProblemLog& problems)
{
    auto text = std::make_shared<Text>(in.u16());
    text->bounds = readRect(in);
    text->matrix = readMatrix(in);
    const int glyphBits = in.u8();
    const int advanceBits = in.u8();
    // Bit widths over 32 cannot be read, so the text is kept with no runs.
    if (glyphBits > 32 || advanceBits > 32) {
        problems.add("text " + std::to_string(text->id) + ": impossible glyph or advance size");
        return text;
    }

    // Pen, font, height and colour carry over from one record to the next.
    TextRun style;
    double x = 0;
    while (!in.overrun()) {
        const std::uint8_t first = in.u8();
        if (first == 0 || in.overrun())
            break;
        std::size_t count = 0;
        if (first & 0x80) {
            // Fields come in the order font id, colour, x, y, height; height is only present with
            // a font.
            if (first & 0x08) {
                style.font = findFont(dictionary, in.u16());
                if (!style.font)
                    problems.add("text " + std::to_string(text->id) + " names a font that is not defined");
            }
            if (first & 0x04)
                style.color = tagCode == io::code(io::TagCode::DefineText2) ? readRgba(in) : readRgb(in);
            if (first & 0x01)
                x = in.s16();
            if (first & 0x02)
                style.y = in.s16();
            if (first & 0x08)
                style.height = in.u16();
            count = in.u8();
        } else {
            // A record without the style flag is just a glyph count, 1 to 127, under the current
            // style.
            count = first; // an old glyph-only record
        }
        TextRun run = style;
        run.glyphs.clear();
        // Caps the reservation at eight glyphs per remaining byte so a damaged count cannot force
        // a large allocation; the loop still runs to the count and stops at overrun.
        run.glyphs.reserve(std::min<std::size_t>(count, in.remaining() * 8));
        io::BitReader bits(in);
        for (std::size_t i = 0; i < count; ++i) {
            PlacedGlyph glyph;
            glyph.index = static_cast<std::uint16_t>(bits.ub(glyphBits));
            glyph.x = x;
            // Pen x carries across glyphs and records: from x 100 with advances 20 and 30 the
            // glyphs sit at 100 and 120 and the pen ends at 150.
            x += bits.sb(advanceBits);
            // A glyph whose bits ran past the end is dropped.
            if (in.overrun())
                break;
            run.glyphs.push_back(glyph);
        }
        if (!run.glyphs.empty())
            text->runs.push_back(std::move(run));
    }
    if (in.overrun())
        problems.add("text " + std::to_string(text->id) + ": records cut short");
    return text;
}

std::shared_ptr<EditText> readEditText(io::ByteReader& in, const Dictionary& dictionary)
{
    auto field = std::make_shared<EditText>(in.u16());
    field->bounds = readRect(in);
    const std::uint8_t flags1 = in.u8();
    const std::uint8_t flags2 = in.u8();
    const bool hasText = flags1 & 0x80;
    field->wordWrap = flags1 & 0x40;
    field->multiline = flags1 & 0x20;
    field->password = flags1 & 0x10;
    field->readOnly = flags1 & 0x08;
    const bool hasColor = flags1 & 0x04;
    const bool hasMaxLength = flags1 & 0x02;
    const bool hasFont = flags1 & 0x01;
    const bool hasFontClass = flags2 & 0x80;
    field->autoSize = flags2 & 0x40 ? FieldAutoSize::Left : FieldAutoSize::None;
    const bool hasLayout = flags2 & 0x20;
    field->noSelect = flags2 & 0x10;
    field->border = flags2 & 0x08;
    // The background is drawn exactly when the border is; there is no separate flag for it.
    field->background = field->border;
    field->html = flags2 & 0x02;
    field->useOutlines = flags2 & 0x01;
    if (hasFont) {
        field->fontId = in.u16();
        field->font = findFont(dictionary, field->fontId);
    }
    if (hasFontClass)
        in.string();
    if (hasFont || hasFontClass)
        field->fontHeight = in.u16();
    if (hasColor)
        field->color = readRgba(in);
    if (hasMaxLength)
        field->maxLength = in.u16();
    if (hasLayout) {
        const std::uint8_t align = in.u8();
        // Values 0 and above 3 give Left.
        field->align = align == 1 ? TextAlign::Right
            : align == 2          ? TextAlign::Center
            : align == 3          ? TextAlign::Justify
                                  : TextAlign::Left;
        field->leftMargin = in.u16();
        field->rightMargin = in.u16();
        field->indent = in.s16();
        field->leading = in.s16();
    }
    // The variable name is always read; the initial text only when flagged.
    field->variableName = movieString(in.string());
    if (hasText)
        field->initialText = movieString(in.string());
    return field;
}

} // namespace engine::model
