/*
 * Reads the four DefineShape versions and glyph outlines. readShape reads the header at once and
 * keeps the record bytes in a closure, which runs RecordReader when the layers are first needed.
 * RecordReader reads style arrays, then walks bit-packed records while tracking the pen and the
 * current style indices. It gathers styled edges into a ShapeGroup, which buildShapeLayer turns
 * into a layer whenever new styles begin or the records end. Faults are noted as "shape <id>: ..."
 * and whatever was read before them is kept.
 */
#include "ShapeReader.h"

#include "Records.h"
#include "ShapePathBuilder.h"
#include "StyleRecords.h"
#include "io/BitReader.h"
#include "io/TagCode.h"

#include <algorithm>

namespace engine::model {
namespace {

// Versions 3 and up store RGBA colours, while versions 1 and 2 store RGB only.
Rgba readColor(io::ByteReader& in, int shapeVersion)
{
    return shapeVersion >= 3 ? readRgba(in) : readRgb(in);
}

void readGradient(io::ByteReader& in, int shapeVersion, bool focal, Gradient& out)
{
    const GradientHead head = readGradientHead(in);
    out.spread = head.spread;
    out.interpolation = head.interpolation;
    out.stops.reserve(std::size_t(head.count));
    for (int i = 0; i < head.count; ++i) {
        GradientStop stop;
        stop.ratio = in.u8();
        stop.color = readColor(in, shapeVersion);
        out.stops.push_back(stop);
    }
    // The focal point is a signed 8.8 value; for example, a stored -128 gives -0.5.
    if (focal)
        out.focalPoint = in.s16() / 256.0;
}

// Every count in the file is checked against what is left before anything
// is reserved for it.
bool countFits(io::ByteReader& in, std::size_t count, std::size_t minBytesEach)
{
    // With at least 1 byte per fill style, a count of 1000 needs 1000 bytes left. Otherwise the
    // reader is marked overrun, so the callers' later overrun checks fail too.
    if (count * minBytesEach > in.remaining()) {
        in.markOverrun();
        return false;
    }
    return true;
}

void readLineStyle2(io::ByteReader& in, LineStyle& ls)
{
    // The width comes before the flag bits. When the fill flag is set, a whole fill style (read as
    // version 4) takes the place of the colour.
    ls.width = in.u16();
    const bool hasFill = readLineStyle2Flags(in, ls);
    if (hasFill) {
        FillStyle fill;
        // A fill style that fails to read leaves the line with no fill and its default colour.
        if (readFillStyle(in, 4, fill)) {
            // A plain colour as well, for painting that does not do fills.
            if (fill.kind == FillKind::Solid)
                ls.color = fill.color;
            else if (!fill.gradient.stops.empty())
                ls.color = fill.gradient.stops.front().color;
            ls.fill = std::move(fill);
        }
    } else {
        ls.color = readRgba(in);
    }
}

// Reads one shape's styles and records through a BitReader over the same bytes. run is called once
// per reader and appends finished layers to the caller's Layers and notes to the caller's log.
class RecordReader {
public:
    RecordReader(io::ByteReader& in, int shapeVersion, std::uint16_t shapeId, bool nonZeroWinding, Shape::Layers& layers,
                 ProblemLog& problems, bool glyph = false)
        : in_(in), bits_(in), version_(shapeVersion), shapeId_(shapeId), nonZeroWinding_(nonZeroWinding),
          layers_(layers), problems_(problems), glyph_(glyph) {}

    void run()
    {
        // Glyph records carry no style arrays, so reading goes straight on to the style bit
        // widths.
        if (glyph_)
            group_.fills.push_back(FillStyle{}); // glyphs have one implicit fill: the text colour
        else if (!readStyles())
            return finishGroup("styles cut short");
        // These widths set how many bits each later style index takes. On any failure, the edges
        // gathered so far are still flushed into a layer.
        if (!readStyleBits())
            return finishGroup("records cut short");
        // Each record starts with a type bit: 0 is a style-change record, and all five of its flag
        // bits being zero ends the shape; 1 is an edge.
        while (true) {
            if (in_.overrun())
                return finishGroup("records cut short");
            if (!bits_.flag()) {
                const auto flags = bits_.ub(5);
                if (flags == 0)
                    break;
                if (!styleChange(flags))
                    return finishGroup("styles cut short");
            } else {
                edge();
            }
        }
        // An end record reached after the bytes ran out still counts as cut short.
        if (in_.overrun())
            return finishGroup("records cut short");
        finishGroup({});
    }

private:
    bool readStyles()
    {
        group_ = ShapeGroup{};
        // Edge records take two to nine bytes; reserving for a typical size
        // saves regrowing big outlines, bounded by what the tag holds.
        group_.edges.reserve(std::min<std::size_t>(in_.remaining() / 4, 1u << 16));
        return readFillStyles(in_, version_, group_.fills) && readLineStyles(in_, version_, group_.lines)
            && !in_.overrun();
    }

    bool readStyleBits()
    {
        bits_.align();
        fillBits_ = static_cast<int>(bits_.ub(4));
        lineBits_ = static_cast<int>(bits_.ub(4));
        return !in_.overrun();
    }

    bool styleChange(std::uint32_t flags)
    {
        const bool newStyles = flags & 0x10;
        const bool hasLine = flags & 0x08;
        const bool hasFill1 = flags & 0x04;
        const bool hasFill0 = flags & 0x02;
        const bool moveTo = flags & 0x01;
        // A move sets the pen absolutely, not relative to where it was.
        if (moveTo) {
            const int n = static_cast<int>(bits_.ub(5));
            pen_.x = bits_.sb(n);
            pen_.y = bits_.sb(n);
        }
        // The indices are read before any new styles because the new style arrays follow these
        // bits in the file.
        const auto fill0 = hasFill0 ? bits_.ub(fillBits_) : 0;
        const auto fill1 = hasFill1 ? bits_.ub(fillBits_) : 0;
        const auto line = hasLine ? bits_.ub(lineBits_) : 0;
        // New styles close off the current group, align to the next byte, read fresh arrays and
        // bit widths, and clear the current indices. The indices are then set only by what this
        // record gave.
        if (newStyles) {
            flushGroup();
            bits_.align();
            if (!readStyles() || !readStyleBits())
                return false;
            fill0_ = fill1_ = line_ = 0;
        }
        // When new styles came with this record, the indices are checked against the new arrays.
        if (hasFill0)
            fill0_ = index(fill0, group_.fills.size());
        if (hasFill1)
            fill1_ = index(fill1, group_.fills.size());
        if (hasLine)
            line_ = index(line, group_.lines.size());
        return true;
    }

    // An index past the array becomes 0, meaning no style; for example, index 5 with 3 fills gives
    // 0.
    static std::uint16_t index(std::uint32_t value, std::size_t count)
    {
        return value <= count ? static_cast<std::uint16_t>(value) : 0;
    }

    void edge()
    {
        ShapeEdge e = readEdgeRecord(bits_, pen_);
        // An edge cut off by the end of the data is dropped and the pen stays where it was.
        if (in_.overrun())
            return;
        // The pen moves even for unstyled edges so that later edges start in the right place. Only
        // styled edges are stored.
        pen_ = e.to;
        if (fill0_ || fill1_ || line_) {
            e.fill0 = fill0_;
            e.fill1 = fill1_;
            e.line = line_;
            group_.edges.push_back(e);
        }
    }

    void flushGroup()
    {
        // A group without styled edges adds no layer.
        if (!group_.edges.empty())
            layers_.push_back(buildShapeLayer(group_, nonZeroWinding_));
        group_ = ShapeGroup{};
    }

    void finishGroup(const std::string& problem)
    {
        flushGroup();
        if (!problem.empty())
            problems_.add("shape " + std::to_string(shapeId_) + ": " + problem);
    }

    io::ByteReader& in_;
    io::BitReader bits_;
    int version_;
    std::uint16_t shapeId_;
    bool nonZeroWinding_;
    Shape::Layers& layers_;
    ProblemLog& problems_;
    bool glyph_;
    ShapeGroup group_;
    int fillBits_ = 0;
    int lineBits_ = 0;
    TwipPoint pen_;
    std::uint16_t fill0_ = 0;
    std::uint16_t fill1_ = 0;
    std::uint16_t line_ = 0;
};

} // namespace

bool readFillStyle(io::ByteReader& in, int shapeVersion, FillStyle& out)
{
    const std::optional<FillTypeInfo> type = readFillType(in);
    // An unknown fill type fails this style, and readFillStyles then stops the whole list.
    if (!type)
        return false;
    out.kind = type->kind;
    if (type->kind == FillKind::Solid) {
        out.color = readColor(in, shapeVersion);
    } else if (type->isGradient()) {
        out.matrix = readMatrix(in);
        readGradient(in, shapeVersion, type->kind == FillKind::FocalGradient, out.gradient);
    } else {
        out.bitmapId = in.u16();
        out.matrix = readMatrix(in);
        out.bitmapRepeats = type->bitmapRepeats;
        out.bitmapSmoothed = type->bitmapSmoothed;
    }
    return true;
}

bool readFillStyles(io::ByteReader& in, int shapeVersion, std::vector<FillStyle>& out)
{
    const std::size_t count = readStyleCount(in, shapeVersion >= 2);
    if (!countFits(in, count, 1))
        return false;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        FillStyle fill;
        if (!readFillStyle(in, shapeVersion, fill) || in.overrun())
            return false;
        out.push_back(std::move(fill));
    }
    return true;
}

bool readLineStyles(io::ByteReader& in, int shapeVersion, std::vector<LineStyle>& out)
{
    const std::size_t count = readStyleCount(in, shapeVersion >= 2);
    // The minimum sizes are 5 bytes per style below version 4 (a 2-byte width and an RGB colour)
    // and 4 from version 4 on.
    if (!countFits(in, count, shapeVersion >= 4 ? 4 : 5))
        return false;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        LineStyle ls;
        if (shapeVersion >= 4) {
            readLineStyle2(in, ls);
        } else {
            ls.width = in.u16();
            ls.color = readColor(in, shapeVersion);
        }
        if (in.overrun())
            return false;
        out.push_back(std::move(ls));
    }
    return true;
}

ShapeEdge readEdgeRecord(io::BitReader& bits, TwipPoint pen)
{
    const bool straight = bits.flag();
    // The delta width is stored minus 2, so a stored 0 means 2-bit deltas.
    const int n = static_cast<int>(bits.ub(4)) + 2;
    ShapeEdge e;
    e.from = pen;
    if (straight) {
        std::int32_t dx = 0, dy = 0;
        // A general line has both deltas. Otherwise a second flag picks a vertical line (dy only)
        // or a horizontal one (dx only).
        if (bits.flag()) {
            dx = bits.sb(n);
            dy = bits.sb(n);
        } else if (bits.flag()) {
            dy = bits.sb(n);
        } else {
            dx = bits.sb(n);
        }
        e.to = {pen.x + dx, pen.y + dy};
    } else {
        // The control point is relative to the pen and the end point relative to the control
        // point. For example, pen (100,0) with (10,5) then (10,-5) gives control (110,5) and end
        // (120,0).
        const std::int32_t cx = bits.sb(n);
        const std::int32_t cy = bits.sb(n);
        const std::int32_t ax = bits.sb(n);
        const std::int32_t ay = bits.sb(n);
        e.curved = true;
        e.control = {pen.x + cx, pen.y + cy};
        e.to = {e.control.x + ax, e.control.y + ay};
    }
    return e;
}

std::shared_ptr<Shape> readShape(int tagCode, io::ByteReader& in, ProblemLog& problems)
{
    using io::TagCode;
    // Any tag code other than the first three is read as version 4.
    const int version = tagCode == io::code(TagCode::DefineShape) ? 1
        : tagCode == io::code(TagCode::DefineShape2)              ? 2
        : tagCode == io::code(TagCode::DefineShape3)              ? 3
                                                                  : 4;
    const std::uint16_t id = in.u16();
    const QRectF bounds = readRect(in);
    bool nonZeroWinding = false;
    // Version 4 adds edge bounds and a flags byte, of which only bit 0x04, the winding rule, is
    // used.
    if (version == 4) {
        readRect(in); // edge bounds: the same geometry without strokes
        nonZeroWinding = in.u8() & 0x04;
    }
    // A short header yields a shape with whatever bounds were read and no layer builder.
    if (in.overrun()) {
        problems.add("shape " + std::to_string(id) + ": header cut short");
        auto shape = std::make_shared<Shape>(id);
        shape->bounds = bounds;
        return shape;
    }
    // The records are read and joined into paths when the shape is first
    // drawn: most of a movie's load time went there, for shapes of frames
    // far ahead or never shown.
    const auto records = in.rest();
    // The closure owns a copy of the record bytes, so the shape does not rely on the file buffer.
    // The build parses them into fresh layers and notes into the log it is given.
    auto shape = std::make_shared<Shape>(
        id, [version, id, nonZeroWinding, bytes = std::vector<std::uint8_t>(records.begin(), records.end())](
                ProblemLog& log) {
            Shape::Layers layers;
            io::ByteReader records(bytes);
            RecordReader(records, version, id, nonZeroWinding, layers, log).run();
            return layers;
        });
    shape->bounds = bounds;
    shape->nonZeroWinding = nonZeroWinding;
    return shape;
}

QPainterPath readGlyphShape(io::ByteReader& in, ProblemLog& problems)
{
    Shape::Layers layers;
    // Glyphs are read as version 1 records with id 0. The fill paths of every layer are merged
    // into one path, and strokes are dropped.
    RecordReader(in, 1, 0, false, layers, problems, true).run();
    QPainterPath path;
    for (const ShapeLayer& layer : layers) {
        for (const FillPath& fill : layer.fills)
            path.addPath(fill.path);
    }
    return path;
}

} // namespace engine::model
