/*
 * Parses the body of a morph shape tag into a `MorphShape`. The order is: the character id, start
 * and end bounds (plus two more rects and a flags byte in the second version), an offset to the
 * end edges, the fill and line style arrays, and then the two edge lists. Styles are read by
 * `readMorphFills` and `readMorphLines`, which both go through `readMorphFill`. Both edge lists
 * are read by `readEdges`. Damage is reported to the `ProblemLog`, and the morph is still returned
 * holding whatever was read before the damage.
 */
#include "MorphShapeReader.h"

#include "Records.h"
#include "ShapeReader.h"
#include "StyleRecords.h"
#include "io/TagCode.h"
#include "io/BitReader.h"

namespace engine::model {
namespace {

// A MORPHFILLSTYLE: a FILLSTYLE whose colours, matrices, stop ratios and
// focal points come in start and end pairs.
bool readMorphFill(io::ByteReader& in, MorphFillStyle& out)
{
    // An unrecognised fill type fails this fill, and with it the whole fill or line array it
    // belongs to.
    const std::optional<FillTypeInfo> type = readFillType(in);
    if (!type)
        return false;
    out.kind = type->kind;
    if (type->kind == FillKind::Solid) {
        out.startColor = readRgba(in);
        out.endColor = readRgba(in);
    } else if (type->isGradient()) {
        out.startMatrix = readMatrix(in);
        out.endMatrix = readMatrix(in);
        // Newer files keep spread and interpolation in the count's upper
        // bits, as plain gradients do; older ones leave them zero.
        const GradientHead head = readGradientHead(in);
        out.spread = head.spread;
        out.interpolation = head.interpolation;
        // Each stop interleaves start ratio, start colour, end ratio and end colour, in that
        // order.
        for (int i = 0; i < head.count; ++i) {
            MorphGradientStop stop;
            stop.startRatio = in.u8();
            stop.startColor = readRgba(in);
            stop.endRatio = in.u8();
            stop.endColor = readRgba(in);
            out.stops.push_back(stop);
        }
        if (type->kind == FillKind::FocalGradient) {
            // A signed 8.8 fixed-point value, so 128 reads as 0.5 and −256 as −1.
            out.startFocalPoint = in.s16() / 256.0;
            out.endFocalPoint = in.s16() / 256.0;
        }
    } else {
        // A bitmap fill stores the bitmap id before its two matrices; repeating and smoothing come
        // from the fill type itself.
        out.bitmapId = in.u16();
        out.startMatrix = readMatrix(in);
        out.endMatrix = readMatrix(in);
        out.bitmapRepeats = type->bitmapRepeats;
        out.bitmapSmoothed = type->bitmapSmoothed;
    }
    return true;
}

bool readMorphFills(io::ByteReader& in, std::vector<MorphFillStyle>& out)
{
    const std::size_t count = readStyleCount(in, true);
    // A count larger than the bytes left cannot be satisfied, so it is rejected before any fill is
    // read.
    if (count > in.remaining())
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        MorphFillStyle fill;
        if (!readMorphFill(in, fill) || in.overrun())
            return false;
        out.push_back(std::move(fill));
    }
    return true;
}

bool readMorphLines(io::ByteReader& in, bool version2, std::vector<MorphLineStyle>& out)
{
    const std::size_t count = readStyleCount(in, true);
    // Each line needs at least its two 16-bit widths (4 bytes). A count whose lines could not fit
    // in that space is refused up front.
    if (count * 4 > in.remaining())
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        MorphLineStyle line;
        line.startWidth = in.u16();
        line.endWidth = in.u16();
        // In the second version, the flags are read into `fixed`. When they report a fill, the
        // line carries a morph fill in place of its two colours.
        if (version2 && readLineStyle2Flags(in, line.fixed)) {
            MorphFillStyle fill;
            if (!readMorphFill(in, fill))
                return false;
            line.fill = std::move(fill);
        } else {
            line.startColor = readRgba(in);
            line.endColor = readRgba(in);
        }
        // Overrun is checked per line so that a truncated entry is never appended.
        if (in.overrun())
            return false;
        out.push_back(std::move(line));
    }
    return true;
}

// The records of one edge list. Style selections are kept as given (the end
// list has none); a list that asks for new style arrays, which morphs may not
// do, ends there.
bool readEdges(io::ByteReader& in, std::size_t fillCount, std::size_t lineCount, std::vector<ShapeEdge>& out)
{
    // The first byte holds two 4-bit widths, used for the fill and line selection fields that
    // follow.
    io::BitReader bits(in);
    const int fillBits = int(bits.ub(4));
    const int lineBits = int(bits.ub(4));
    TwipPoint pen;
    std::uint16_t fill0 = 0, fill1 = 0, line = 0;
    // Zero means "no style". Any value above the array size also becomes zero; for example, with 3
    // fills a selection of 5 is dropped to 0.
    auto index = [](std::uint32_t v, std::size_t count) { return v <= count ? std::uint16_t(v) : std::uint16_t(0); };
    while (!in.overrun()) {
        // A leading 0 bit marks a style-change or end record, and a 1 bit marks an edge.
        if (!bits.flag()) {
            const auto flags = bits.ub(5);
            // Five zero flag bits end the list, which counts as success only if no read ran past
            // the data.
            if (flags == 0)
                return !in.overrun();
            if (flags & 0x10)
                return false;
            // A move-to sets the pen absolutely, using two signed fields of n bits each.
            if (flags & 0x01) {
                const int n = int(bits.ub(5));
                pen.x = bits.sb(n);
                pen.y = bits.sb(n);
            }
            // Selections persist: every later edge takes them until another style-change record
            // replaces them.
            if (flags & 0x02)
                fill0 = index(bits.ub(fillBits), fillCount);
            if (flags & 0x04)
                fill1 = index(bits.ub(fillBits), fillCount);
            if (flags & 0x08)
                line = index(bits.ub(lineBits), lineCount);
            continue;
        }
        // The edge is read relative to the pen, and the pen then advances to the edge's end point.
        ShapeEdge e = readEdgeRecord(bits, pen);
        // An edge whose bits ran out is discarded rather than kept half-read.
        if (in.overrun())
            break;
        e.fill0 = fill0;
        e.fill1 = fill1;
        e.line = line;
        pen = e.to;
        out.push_back(e);
    }
    // Data ran out before an end record. The edges already appended stay in `out`, but the list is
    // reported as damaged.
    return false;
}

} // namespace

std::shared_ptr<MorphShape> readMorphShape(int tagCode, io::ByteReader& in, ProblemLog& problems)
{
    const bool version2 = tagCode == io::code(io::TagCode::DefineMorphShape2);
    // The id is read first, so the morph exists with its id even if everything after it fails.
    auto morph = std::make_shared<MorphShape>(in.u16());
    const std::string name = "morph shape " + std::to_string(morph->id);
    morph->startBounds = readRect(in);
    morph->endBounds = readRect(in);
    if (version2) {
        // The second version's extra rects and flags byte are read only to get past them.
        readRect(in);
        readRect(in);
        in.u8(); // stroke scaling flags: only hints
    }
    const std::uint32_t offset = in.u32();
    // The end-edge offset counts from the byte right after the offset field.
    const std::size_t offsetBase = in.position();
    if (in.overrun()) {
        problems.add(name + ": header cut short");
        return morph;
    }
    // If the styles fail, no edges are read, since the style counts are needed to check the
    // selections.
    if (!readMorphFills(in, morph->fills) || !readMorphLines(in, version2, morph->lines)) {
        problems.add(name + ": styles cut short");
        return morph;
    }
    // A damaged start list is logged and the end list is still read.
    if (!readEdges(in, morph->fills.size(), morph->lines.size(), morph->startEdges))
        problems.add(name + ": start edges damaged");

    // The offset is the reliable way to the end edges; one that is zero or
    // points outside the tag falls back to reading on.
    io::ByteReader endIn = in;
    // For example, an offsetBase of 30 and an offset of 100 place the end edges at byte 130 of the
    // body, which is used only if it lies inside it.
    const std::size_t endAt = offsetBase + offset;
    if (offset != 0 && endAt < in.size()) {
        // A fresh reader over the whole body, moved to the end-edge position.
        endIn = io::ByteReader(in.data());
        endIn.skip(endAt);
    }
    // Counts of zero turn any selection in the end list into zero; only the start edges'
    // selections are used.
    if (!readEdges(endIn, 0, 0, morph->endEdges))
        problems.add(name + ": end edges damaged");
    // Unequal lengths are logged, not rejected; `build` pairs edges up to the shorter list.
    if (morph->startEdges.size() != morph->endEdges.size())
        problems.add(name + ": start has " + std::to_string(morph->startEdges.size()) + " edges, end has "
                     + std::to_string(morph->endEdges.size()));
    return morph;
}

} // namespace engine::model
