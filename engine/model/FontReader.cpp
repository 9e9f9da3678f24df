/*
 * Builds Font characters from the DefineFont tags and from DefineFontInfo tags, and implements
 * Font's glyph lookup and outline access. readFont sends DefineFont to readFont1 and the other
 * tags to readFont2. Both locate glyph records through an offset table and hand them to
 * readGlyphs, which stores byte ranges and defers shape parsing to a LazyValue held by the font.
 * readFont2 then reads the code table and the optional layout that follow the glyphs. withFontInfo
 * copies an existing font, overwriting its name, style and codes while keeping the same outlines;
 * problems go to the ProblemLog, and a truncated tag leaves a font with what was read.
 */
#include "FontReader.h"

#include "io/TagCode.h"

#include "MovieString.h"
#include "Records.h"
#include "ShapeReader.h"

#include <algorithm>
#include <string>

namespace engine::model {
namespace {


// The name is built from the bytes actually returned, not from the declared length.
QString fontName(io::ByteReader& in)
{
    const std::size_t length = in.u8();
    const auto bytes = in.bytes(length);
    std::string name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Some writers count a terminating zero in the length.
    while (!name.empty() && name.back() == '\0')
        name.pop_back();
    return movieString(name);
}

// Glyph outlines located through the offset table, which counts from
// 'table'. An offset outside the tag leaves that glyph empty. The outlines
// are read on first use, from a copy of the table.
void readGlyphs(std::span<const std::uint8_t> table, const std::vector<std::uint32_t>& offsets,
                std::uint32_t end, Font& font, ProblemLog& problems)
{
    // Every offset gets a glyph, even one whose outline cannot be located, so glyph indexes keep
    // matching the offset table.
    font.glyphs.resize(offsets.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(offsets.size(), {0, 0});
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::uint32_t begin = offsets[i];
        // A glyph's bytes run up to the next offset; the last glyph runs to 'end', which is the
        // code table offset or, for DefineFont, the table's end.
        const std::uint32_t stop = i + 1 < offsets.size() ? offsets[i + 1] : end;
        // Equal begin and stop is an empty glyph and passes silently; a start beyond the table or
        // a stop before the start is reported. Example: offsets {4, 10, 8} over 12 bytes with end
        // 12 give [4,10) for glyph 0, nothing for glyph 1 (stop 8 is below 10, reported) and
        // [8,12) for glyph 2.
        if (begin >= table.size() || stop <= begin) {
            if (stop != begin)
                problems.add("font " + std::to_string(font.id) + ": a glyph offset lies outside the tag");
            continue;
        }
        // The stop is clamped to the table, so an end past the tag shortens the last glyph instead
        // of reading beyond it.
        spans[i] = {begin, std::uint32_t(std::min<std::size_t>(stop, table.size()))};
    }
    font.setOutlines(std::make_shared<const LazyValue<std::vector<QPainterPath>>>(
        [spans = std::move(spans), bytes = std::vector<std::uint8_t>(table.begin(), table.end())](ProblemLog& log) {
            std::vector<QPainterPath> outlines(spans.size());
            const std::span<const std::uint8_t> all(bytes);
            for (std::size_t i = 0; i < spans.size(); ++i) {
                // Spans left at {0, 0} keep an empty path.
                if (spans[i].second <= spans[i].first)
                    continue;
                io::ByteReader glyph(all.subspan(spans[i].first, spans[i].second - spans[i].first));
                outlines[i] = readGlyphShape(glyph, log);
            }
            return outlines;
        }));
}

char32_t toUnicode(std::uint16_t code, bool wide, bool shiftJis, int movieVersion)
{
    // From movie version 6 on, codes are taken as Unicode; earlier codes pass through
    // legacyCharacterCode with the tag's width and Shift-JIS flag.
    return movieVersion >= 6 ? char32_t(code) : legacyCharacterCode(code, wide, shiftJis);
}

void readCodeTable(io::ByteReader& in, Font& font, bool wide, bool shiftJis, int movieVersion)
{
    // Reads one code per glyph, in glyph order, so the glyph count must already be set.
    for (Glyph& glyph : font.glyphs)
        glyph.code = toUnicode(wide ? in.u16() : in.u8(), wide, shiftJis, movieVersion);
}

void readLayout(io::ByteReader& in, Font& font, bool wideCodes, bool shiftJis, int movieVersion)
{
    // Metrics are signed 16-bit EM units, as are the advances and kerning values below.
    font.ascent = in.s16();
    font.descent = in.s16();
    font.leading = in.s16();
    for (Glyph& glyph : font.glyphs)
        glyph.advance = in.s16();
    // Glyph bounds are read only to move past them; the model keeps none.
    for (std::size_t i = 0; i < font.glyphs.size() && !in.overrun(); ++i)
        readRect(in);
    if (in.overrun())
        return;
    // Set only once metrics, advances and bounds all came through; a kerning table cut short after
    // this still leaves the font with layout and with the pairs read so far.
    font.hasLayout = true;
    const std::size_t kernings = in.u16();
    for (std::size_t i = 0; i < kernings && !in.overrun(); ++i) {
        const auto left = toUnicode(wideCodes ? in.u16() : in.u8(), wideCodes, shiftJis, movieVersion);
        const auto right = toUnicode(wideCodes ? in.u16() : in.u8(), wideCodes, shiftJis, movieVersion);
        const double adjustment = in.s16();
        if (!in.overrun())
            font.kerning[{left, right}] = adjustment;
    }
}

std::shared_ptr<Font> readFont1(io::ByteReader& in, ProblemLog& problems)
{
    auto font = std::make_shared<Font>(in.u16());
    const auto table = in.rest();
    io::ByteReader offsets(table);
    const std::uint32_t first = offsets.u16();
    // A tag with fewer than two bytes, or a first offset under 2, has no glyph table, so the font
    // stays a placeholder without glyphs.
    if (offsets.overrun() || first < 2)
        return font; // a device-font placeholder
    // The first offset also marks where the table of 16-bit offsets ends, so half of it is the
    // glyph count: a first offset of 8 means four glyphs.
    const std::size_t count = first / 2;
    if (count * 2 > table.size()) {
        problems.add("font " + std::to_string(font->id) + ": offset table runs past the tag");
        return font;
    }
    std::vector<std::uint32_t> starts{first};
    for (std::size_t i = 1; i < count; ++i)
        starts.push_back(offsets.u16());
    readGlyphs(table, starts, std::uint32_t(table.size()), *font, problems);
    return font;
}

std::shared_ptr<Font> readFont2(int tagCode, io::ByteReader& in, int movieVersion, ProblemLog& problems)
{
    auto font = std::make_shared<Font>(in.u16());
    const std::uint8_t flags = in.u8();
    const bool hasLayout = flags & 0x80;
    const bool shiftJis = flags & 0x40;
    const bool wideOffsets = flags & 0x08;
    const bool wideCodes = flags & 0x04;
    font->italic = flags & 0x02;
    font->bold = flags & 0x01;
    font->languageCode = in.u8();
    font->name = fontName(in);
    // DefineFont3 glyphs use a 20480-unit EM square; the other tags keep the default.
    if (tagCode == io::code(io::TagCode::DefineFont3))
        font->emSize = 20480;
    const std::size_t count = in.u16();
    if (in.overrun()) {
        problems.add("font " + std::to_string(font->id) + ": header cut short");
        return font;
    }
    const auto table = in.rest();
    io::ByteReader offsets(table);
    const std::size_t offsetSize = wideOffsets ? 4 : 2;
    // There is one more offset than glyphs, because the last one gives the start of the code
    // table. Example: 3 glyphs with 16-bit offsets need 8 bytes.
    if ((count + 1) * offsetSize > table.size()) {
        problems.add("font " + std::to_string(font->id) + ": offset table runs past the tag");
        return font;
    }
    std::vector<std::uint32_t> starts;
    starts.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        starts.push_back(wideOffsets ? offsets.u32() : offsets.u16());
    const std::uint32_t codeTable = wideOffsets ? offsets.u32() : offsets.u16();
    // Glyphs are set up before the code table offset is checked, so a bad code table still leaves
    // outlines and indexes, with every code left 0.
    readGlyphs(table, starts, codeTable, *font, problems);
    if (codeTable > table.size()) {
        problems.add("font " + std::to_string(font->id) + ": code table lies outside the tag");
        return font;
    }
    // Codes and layout are read from the code table offset on, whatever the glyph spans covered.
    io::ByteReader rest(table.subspan(codeTable));
    readCodeTable(rest, *font, wideCodes, shiftJis, movieVersion);
    if (hasLayout && !rest.overrun())
        readLayout(rest, *font, wideCodes, shiftJis, movieVersion);
    if (rest.overrun())
        problems.add("font " + std::to_string(font->id) + ": code table or layout cut short");
    return font;
}

} // namespace

// The static empty path lets callers keep the reference whether or not the glyph exists; get()
// parses every outline on its first call.
const QPainterPath& Font::outline(std::size_t glyph) const
{
    static const QPainterPath none;
    if (!outlines_)
        return none;
    const std::vector<QPainterPath>& all = outlines_->get();
    return glyph < all.size() ? all[glyph] : none;
}

std::vector<std::string> Font::outlineProblems() const
{
    return outlines_ ? outlines_->problems() : std::vector<std::string>{};
}

void Font::setOutlines(std::shared_ptr<const LazyValue<std::vector<QPainterPath>>> outlines)
{
    outlines_ = std::move(outlines);
}

void Font::setOutlines(std::vector<QPainterPath> outlines)
{
    // The build runs at most once, so moving the captured paths out of the lambda hands them over
    // without a copy.
    outlines_ = std::make_shared<const LazyValue<std::vector<QPainterPath>>>(
        [outlines = std::move(outlines)](ProblemLog&) mutable { return std::move(outlines); });
}

std::optional<std::size_t> Font::glyphFor(char32_t code) const
{
    // Code tables are sorted as the format asks, but not every writer obeys.
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), code,
                               [](const Glyph& g, char32_t c) { return g.code < c; });
    // The search result is used only when its code matches, so an unsorted table cannot yield a
    // wrong glyph; on a miss the full scan finds codes that a misordered table hides from the
    // search.
    if (it != glyphs.end() && it->code == code)
        return std::size_t(it - glyphs.begin());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i].code == code)
            return i;
    }
    return std::nullopt;
}

std::shared_ptr<Font> readFont(int tagCode, io::ByteReader& in, int movieVersion, ProblemLog& problems)
{
    return tagCode == io::code(io::TagCode::DefineFont) ? readFont1(in, problems) : readFont2(tagCode, in, movieVersion, problems);
}

std::shared_ptr<Font> withFontInfo(const Font& base, int tagCode, io::ByteReader& in, int movieVersion)
{
    // The copy shares the base font's outlines pointer, so the outlines are parsed once for both
    // fonts; glyph count, advances and kerning come from the base.
    auto font = std::make_shared<Font>(base);
    font->name = fontName(in);
    const std::uint8_t flags = in.u8();
    // Info tags place the style bits differently from DefineFont2 and DefineFont3.
    font->italic = flags & 0x04;
    font->bold = flags & 0x02;
    const bool wide = flags & 0x01;
    const bool shiftJis = flags & 0x10;
    // DefineFontInfo2 also carries a language byte, and passing version 6 below makes its codes
    // always read as Unicode, whatever the movie's version.
    if (tagCode == io::code(io::TagCode::DefineFontInfo2))
        font->languageCode = in.u8();
    // A table cut short leaves the missing codes 0: those glyphs stay
    // reachable by index, as static text reaches them.
    readCodeTable(in, *font, wide, shiftJis, tagCode == io::code(io::TagCode::DefineFontInfo2) ? 6 : movieVersion);
    return font;
}

} // namespace engine::model
