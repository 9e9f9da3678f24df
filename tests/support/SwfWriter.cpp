/*
 * Builds SWF files in memory for tests. BitWriter packs bit fields most significant bit first and
 * writes integers little-endian, and every byte-level write first pads the bit field in progress
 * to a byte boundary. ShapeDesc collects style groups plus style and edge records, and encode
 * turns them into a shape-definition body with computed bounds. TagList appends tags with short or
 * long headers and counts ShowFrame tags. SwfWriter uses the same tag path for definitions, and
 * toBytes prefixes the stage header and the file signature, optionally compressing with zlib or
 * LZMA.
 */
#include "SwfWriter.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace florvane::test {

// ---- BitWriter ------------------------------------------------------------

void BitWriter::ub(std::uint32_t value, int bits)
{
    // Writes the low `bits` bits of value, highest first. ub(5, 3) appends 1, 0, 1, and a byte is
    // pushed as soon as eight bits are pending.
    for (int i = bits - 1; i >= 0; --i) {
        current_ = static_cast<std::uint8_t>((current_ << 1) | ((value >> i) & 1u));
        if (++used_ == 8) {
            data_.push_back(current_);
            current_ = 0;
            used_ = 0;
        }
    }
}

void BitWriter::align()
{
    if (used_) {
        // Pads the partial byte with zeros on the right. Three pending bits 101 become 10100000.
        data_.push_back(static_cast<std::uint8_t>(current_ << (8 - used_)));
        current_ = 0;
        used_ = 0;
    }
}

void BitWriter::u8(std::uint8_t v)
{
    // Aligning first keeps every byte-level field on a byte boundary after any bit fields.
    align();
    data_.push_back(v);
}

void BitWriter::u16(std::uint16_t v)
{
    u8(v & 0xFF);
    u8(v >> 8);
}

void BitWriter::u32(std::uint32_t v)
{
    u16(v & 0xFFFF);
    u16(v >> 16);
}

void BitWriter::bytes(const std::vector<std::uint8_t>& data)
{
    align();
    data_.insert(data_.end(), data.begin(), data.end());
}

void BitWriter::bytes(const QByteArray& data)
{
    align();
    data_.insert(data_.end(), data.begin(), data.end());
}

// The string is NUL-terminated with no length prefix, so a NUL inside s would end it early for a
// reader.
void BitWriter::string(const std::string& s)
{
    align();
    data_.insert(data_.end(), s.begin(), s.end());
    data_.push_back(0);
}

void BitWriter::rgb(Color c)
{
    u8(c.r);
    u8(c.g);
    u8(c.b);
}

void BitWriter::rgba(Color c)
{
    rgb(c);
    u8(c.a);
}

int BitWriter::signedBits(std::int64_t value)
{
    int n = 1;
    // Finds the smallest n with -2^(n-1) <= value < 2^(n-1). So 0 and -1 give 1, 1 gives 2, 3 and
    // -4 give 3, and 16000 gives 15.
    while (value < -(std::int64_t(1) << (n - 1)) || value >= (std::int64_t(1) << (n - 1)))
        ++n;
    return n;
}

int BitWriter::unsignedBits(std::uint64_t value)
{
    int n = 0;
    // Counts bits up to the highest set bit: 0 gives 0, 1 gives 1, 2 and 3 give 2, and 4 gives 3.
    // With two fills the counts therefore give two bits, enough for indices 0..2.
    while (value >> n)
        ++n;
    return n;
}

void BitWriter::rect(int xMin, int xMax, int yMin, int yMax)
{
    align();
    // All four fields share one width stored in five bits, so it must be at most 31.
    const int n = std::max({signedBits(xMin), signedBits(xMax), signedBits(yMin), signedBits(yMax)});
    ub(n, 5);
    sb(xMin, n);
    sb(xMax, n);
    sb(yMin, n);
    sb(yMax, n);
    align();
}

void BitWriter::matrix(const QTransform& m)
{
    align();
    auto fixed = [](double v) { return static_cast<std::int64_t>(std::lround(v * 65536.0)); };
    // Scale is written only when m11 or m22 is not exactly 1. The identity matrix writes three
    // zero flag and size fields and aligns to a single 0x00 byte.
    const bool hasScale = m.m11() != 1.0 || m.m22() != 1.0;
    ub(hasScale, 1);
    if (hasScale) {
        const int n = std::max(signedBits(fixed(m.m11())), signedBits(fixed(m.m22())));
        ub(n, 5);
        sb(static_cast<std::int32_t>(fixed(m.m11())), n);
        sb(static_cast<std::int32_t>(fixed(m.m22())), n);
    }
    const bool hasRotate = m.m12() != 0.0 || m.m21() != 0.0;
    ub(hasRotate, 1);
    if (hasRotate) {
        const int n = std::max(signedBits(fixed(m.m12())), signedBits(fixed(m.m21())));
        ub(n, 5);
        sb(static_cast<std::int32_t>(fixed(m.m12())), n);
        sb(static_cast<std::int32_t>(fixed(m.m21())), n);
    }
    // Translation is rounded to whole twips. When both parts are zero the size field is 0.
    const auto tx = std::lround(m.dx());
    const auto ty = std::lround(m.dy());
    const int n = (tx || ty) ? std::max(signedBits(tx), signedBits(ty)) : 0;
    ub(n, 5);
    sb(static_cast<std::int32_t>(tx), n);
    sb(static_cast<std::int32_t>(ty), n);
    align();
}

void BitWriter::colorTransform(const std::optional<std::array<int, 4>>& multiply,
                               const std::optional<std::array<int, 4>>& add, bool withAlpha)
{
    align();
    const int channels = withAlpha ? 4 : 3;
    // n starts at 1 and is stored in four bits, so every value must fit 15 signed bits. With
    // neither part present the bits are 0, 0, 0001, which align to the byte 0x04.
    int n = 1;
    for (int i = 0; i < channels; ++i) {
        if (multiply)
            n = std::max(n, signedBits((*multiply)[i]));
        if (add)
            n = std::max(n, signedBits((*add)[i]));
    }
    // The add flag precedes the multiply flag, but multiply values are written before add values.
    ub(add.has_value(), 1);
    ub(multiply.has_value(), 1);
    ub(n, 4);
    for (int i = 0; multiply && i < channels; ++i)
        sb((*multiply)[i], n);
    for (int i = 0; add && i < channels; ++i)
        sb((*add)[i], n);
    align();
}

const std::vector<std::uint8_t>& BitWriter::data()
{
    // Flushes any partial byte. Bits written afterwards start a new byte.
    align();
    return data_;
}

// ---- ShapeDesc --------------------------------------------------------------

int ShapeDesc::addFill(const FillDesc& fill)
{
    // The fill goes into the newest group, so fills added after newStyles belong to that group.
    // The returned index is 1-based, leaving 0 to mean no fill.
    groups_.back().fills.push_back(fill);
    return static_cast<int>(groups_.back().fills.size());
}

int ShapeDesc::addSolidFill(Color color)
{
    FillDesc f;
    f.color = color;
    return addFill(f);
}

namespace {

// The gradient square (-16384..16384) mapped onto a box.
QTransform gradientBox(const QRectF& box)
{
    // Maps the 32768-unit gradient square onto box. For a 3200-wide box, the scale is 3200/32768,
    // so x = 16384 lands 1600 right of the centre.
    QTransform m;
    m.translate(box.center().x(), box.center().y());
    m.scale(box.width() / 32768.0, box.height() / 32768.0);
    return m;
}

} // namespace

namespace {

// Fill type 0x10 (linear) or 0x12 (radial), its gradient square mapped onto 'box'.
FillDesc gradientFill(int type, const QRectF& box, std::vector<GradientStopDesc> stops, int spread)
{
    FillDesc f;
    f.type = type;
    f.matrix = gradientBox(box);
    f.stops = std::move(stops);
    f.spread = spread;
    return f;
}

} // namespace

int ShapeDesc::addLinearGradient(const QRectF& box, std::vector<GradientStopDesc> stops, int spread)
{
    return addFill(gradientFill(0x10, box, std::move(stops), spread));
}

int ShapeDesc::addRadialGradient(const QRectF& box, std::vector<GradientStopDesc> stops, int spread)
{
    return addFill(gradientFill(0x12, box, std::move(stops), spread));
}

int ShapeDesc::addLine(const LineDesc& line)
{
    // Line indices are 1-based within the newest group, like fill indices.
    groups_.back().lines.push_back(line);
    return static_cast<int>(groups_.back().lines.size());
}

int ShapeDesc::addLine(std::uint16_t width, Color color)
{
    LineDesc l;
    l.width = width;
    l.color = color;
    return addLine(l);
}

void ShapeDesc::newStyles()
{
    groups_.emplace_back();
    // Opens an empty style group and records which group this new-style record switches to. Later
    // addFill and addLine calls fill it.
    Record r{Record::Style, {}, {}, {}, {}, true, static_cast<int>(groups_.size() - 1), {}, {}};
    records_.push_back(r);
}

void ShapeDesc::styleChange(std::optional<QPoint> move, std::optional<int> fill0, std::optional<int> fill1,
                            std::optional<int> line)
{
    Record r{Record::Style, move, fill0, fill1, line, false, 0, {}, {}};
    records_.push_back(r);
    // The pen only moves on an explicit move.
    if (move)
        pen_ = *move;
}

void ShapeDesc::moveTo(int x, int y) { styleChange(QPoint(x, y), {}, {}, {}); }
void ShapeDesc::setFill0(int index) { styleChange({}, index, {}, {}); }
void ShapeDesc::setFill1(int index) { styleChange({}, {}, index, {}); }
void ShapeDesc::setLine(int index) { styleChange({}, {}, {}, index); }

void ShapeDesc::lineTo(int x, int y)
{
    Record r{Record::Line, {}, {}, {}, {}, false, 0, {}, QPoint(x, y)};
    records_.push_back(r);
    pen_ = QPoint(x, y);
}

void ShapeDesc::curveTo(int controlX, int controlY, int x, int y)
{
    Record r{Record::Curve, {}, {}, {}, {}, false, 0, QPoint(controlX, controlY), QPoint(x, y)};
    records_.push_back(r);
    pen_ = QPoint(x, y);
}

void ShapeDesc::rectangle(int x, int y, int width, int height, int fill1, int line)
{
    polygon({QPoint(x, y), QPoint(x + width, y), QPoint(x + width, y + height), QPoint(x, y + height)}, fill1,
            line);
}

void ShapeDesc::polygon(const std::vector<QPoint>& points, int fill1, int line)
{
    // An empty list adds nothing.
    if (points.empty())
        return;
    // Clears fill0 and sets fill1 for the outline, then adds a closing edge back to the first
    // point so the fill region is closed.
    styleChange(points.front(), 0, fill1, line);
    for (std::size_t i = 1; i < points.size(); ++i)
        lineTo(points[i].x(), points[i].y());
    lineTo(points.front().x(), points.front().y());
}

int ShapeDesc::tagCode() const
{
    // Versions 1 to 3 map to codes 2, 22 and 32. Every other version, including 4, uses 83.
    switch (version_) {
    case 1:
        return 2;
    case 2:
        return 22;
    case 3:
        return 32;
    default:
        return 83;
    }
}

void ShapeDesc::writeColor(BitWriter& w, Color c) const
{
    // Colours carry alpha from version 3 on.
    if (version_ >= 3)
        w.rgba(c);
    else
        w.rgb(c);
}

void ShapeDesc::writeFill(BitWriter& w, const FillDesc& f) const
{
    w.u8(f.type);
    if (f.type == 0x00) {
        writeColor(w, f.color);
    } else if (f.type == 0x10 || f.type == 0x12 || f.type == 0x13) {
        // Gradient fills write their matrix, two-bit spread and interpolation fields, and a
        // four-bit stop count, so more than 15 stops would wrap. Only focal gradients (0x13) add
        // their 8.8 focal point.
        w.matrix(f.matrix);
        w.ub(f.spread, 2);
        w.ub(f.interpolation, 2);
        w.ub(static_cast<std::uint32_t>(f.stops.size()), 4);
        for (const auto& s : f.stops) {
            w.u8(s.ratio);
            writeColor(w, s.color);
        }
        if (f.type == 0x13)
            w.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(f.focalPoint * 256))));
    } else if (f.type >= 0x40 && f.type <= 0x43) {
        w.u16(f.bitmapId);
        w.matrix(f.matrix);
    }
}

void ShapeDesc::writeStyles(BitWriter& w, const Group& g) const
{
    auto count = [&](std::size_t n) {
        // From version 2, counts of 255 or more use the escape byte 0xFF followed by a 16-bit
        // count. In version 1 they are cut to one byte.
        if (n >= 0xFF && version_ >= 2) {
            w.u8(0xFF);
            w.u16(static_cast<std::uint16_t>(n));
        } else {
            w.u8(static_cast<std::uint8_t>(n));
        }
    };
    count(g.fills.size());
    for (const auto& f : g.fills)
        writeFill(w, f);
    count(g.lines.size());
    for (const auto& l : g.lines) {
        w.u16(l.width);
        // Before version 4 a line is just width and colour.
        if (version_ < 4) {
            writeColor(w, l.color);
            continue;
        }
        w.ub(l.startCap, 2);
        w.ub(l.join, 2);
        w.ub(l.fill.has_value(), 1);
        w.ub(l.noHScale, 1);
        w.ub(l.noVScale, 1);
        w.ub(l.pixelHinting, 1);
        w.ub(0, 5);
        w.ub(l.noClose, 1);
        w.ub(l.endCap, 2);
        // The miter limit is present only for join 2, as 8.8 fixed.
        if (l.join == 2)
            w.u16(static_cast<std::uint16_t>(std::lround(l.miterLimit * 256)));
        if (l.fill)
            writeFill(w, *l.fill);
        else
            w.rgba(l.color);
    }
}

std::vector<std::uint8_t> ShapeDesc::encode(std::uint16_t id) const
{
    // Bounds from every point the records reach, widened by the widest line.
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool any = false;
    // The first point seeds the box, so the bounds fit only the reached points and are not pinned
    // to the origin. A shape with no edges keeps 0..0.
    auto include = [&](QPoint p) {
        if (!any) {
            xMin = xMax = p.x();
            yMin = yMax = p.y();
            any = true;
        }
        xMin = std::min(xMin, p.x());
        xMax = std::max(xMax, p.x());
        yMin = std::min(yMin, p.y());
        yMax = std::max(yMax, p.y());
    };
    QPoint pen;
    for (const auto& r : records_) {
        if (r.kind == Record::Style) {
            if (r.move)
                pen = *r.move;
            continue;
        }
        // Each edge contributes its start point (the pen), its control point for curves, and its
        // end point. Style records only move the pen.
        include(pen);
        if (r.kind == Record::Curve)
            include(r.control);
        include(r.to);
        pen = r.to;
    }
    int pad = 0;
    // Half the widest line width pads the outer bounds. A 40-twip line adds 20 on every side.
    for (const auto& g : groups_)
        for (const auto& l : g.lines)
            pad = std::max(pad, l.width / 2);

    BitWriter w;
    w.u16(id);
    w.rect(xMin - pad, xMax + pad, yMin - pad, yMax + pad);
    // From version 4, the unpadded edge bounds follow. A flags byte then marks a nonzero winding
    // rule and whether any line scales or ignores scaling.
    if (version_ >= 4) {
        w.rect(xMin, xMax, yMin, yMax);
        bool scaling = false;
        bool nonScaling = false;
        for (const auto& g : groups_)
            for (const auto& l : g.lines)
                (l.noHScale || l.noVScale ? nonScaling : scaling) = true;
        w.u8(static_cast<std::uint8_t>((nonZero_ ? 0x04 : 0) | (nonScaling ? 0x02 : 0) | (scaling ? 0x01 : 0)));
    }

    int group = 0;
    writeStyles(w, groups_[0]);
    // Style indices are written with as many bits as the group's style count needs.
    int fillBits = BitWriter::unsignedBits(groups_[0].fills.size());
    int lineBits = BitWriter::unsignedBits(groups_[0].lines.size());
    w.ub(fillBits, 4);
    w.ub(lineBits, 4);

    pen = QPoint();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Record& r = records_[i];
        if (r.kind == Record::Style) {
            // A new-style record also carries the selections that follow it
            // directly, as authoring tools write them.
            Record merged = r;
            auto fits = [](const std::optional<int>& index, int bits) {
                return !index || *index < (1 << bits);
            };
            // Merges only when the next record is a plain style change whose indices fit the
            // current bit counts. Otherwise that record is written on its own.
            if (r.newStyles && i + 1 < records_.size() && records_[i + 1].kind == Record::Style
                && !records_[i + 1].newStyles && fits(records_[i + 1].fill0, fillBits)
                && fits(records_[i + 1].fill1, fillBits) && fits(records_[i + 1].line, lineBits)) {
                const Record& next = records_[++i];
                merged.move = next.move;
                merged.fill0 = next.fill0;
                merged.fill1 = next.fill1;
                merged.line = next.line;
            }
            // A leading 0 bit marks a non-edge record. The flags that follow run from new styles
            // down to move.
            w.ub(0, 1);
            w.ub(merged.newStyles, 1);
            w.ub(merged.line.has_value(), 1);
            w.ub(merged.fill1.has_value(), 1);
            w.ub(merged.fill0.has_value(), 1);
            w.ub(merged.move.has_value(), 1);
            if (merged.move) {
                // Move coordinates are absolute, not pen-relative, with a five-bit size.
                const int n = std::max(BitWriter::signedBits(merged.move->x()), BitWriter::signedBits(merged.move->y()));
                w.ub(n, 5);
                w.sb(merged.move->x(), n);
                w.sb(merged.move->y(), n);
                pen = *merged.move;
            }
            // Indices of a new-style record refer to the new arrays, but are
            // written with the bit counts in force before the record, since
            // the new counts only follow the new arrays.
            if (merged.fill0)
                w.ub(*merged.fill0, fillBits);
            if (merged.fill1)
                w.ub(*merged.fill1, fillBits);
            if (merged.line)
                w.ub(*merged.line, lineBits);
            if (merged.newStyles) {
                group = merged.group;
                // New styles replace the arrays and the bit counts for every record after this
                // one.
                writeStyles(w, groups_[group]);
                fillBits = BitWriter::unsignedBits(groups_[group].fills.size());
                lineBits = BitWriter::unsignedBits(groups_[group].lines.size());
                w.ub(fillBits, 4);
                w.ub(lineBits, 4);
            }
            continue;
        }
        // A leading 1 bit marks an edge record.
        w.ub(1, 1);
        if (r.kind == Record::Line) {
            const int dx = r.to.x() - pen.x();
            const int dy = r.to.y() - pen.y();
            w.ub(1, 1);
            // The stored size is n - 2, so n is at least 2 and at most 17. From (0, 0) to (560,
            // 0), dx 560 needs 11 bits, so 9 is stored.
            const int n = std::max({BitWriter::signedBits(dx), BitWriter::signedBits(dy), 2});
            w.ub(n - 2, 4);
            // Only diagonal edges store both deltas. Otherwise a flag picks vertical (dx == 0) or
            // horizontal and one delta follows.
            if (dx != 0 && dy != 0) {
                w.ub(1, 1);
                w.sb(dx, n);
                w.sb(dy, n);
            } else {
                w.ub(0, 1);
                w.ub(dx == 0, 1);
                w.sb(dx == 0 ? dy : dx, n);
            }
        } else {
            const int cx = r.control.x() - pen.x();
            const int cy = r.control.y() - pen.y();
            // The anchor delta is measured from the control point, not from the pen.
            const int ax = r.to.x() - r.control.x();
            const int ay = r.to.y() - r.control.y();
            w.ub(0, 1);
            const int n = std::max({BitWriter::signedBits(cx), BitWriter::signedBits(cy), BitWriter::signedBits(ax),
                                    BitWriter::signedBits(ay), 2});
            w.ub(n - 2, 4);
            w.sb(cx, n);
            w.sb(cy, n);
            w.sb(ax, n);
            w.sb(ay, n);
        }
        pen = r.to;
    }
    // Six zero bits form a non-edge record with no flags set, which ends the shape.
    w.ub(0, 6); // end of shape
    return w.data();
}

// ---- actions ----------------------------------------------------------------

namespace actions {

std::vector<std::uint8_t> stop() { return {0x07}; }
std::vector<std::uint8_t> play() { return {0x06}; }
std::vector<std::uint8_t> nextFrame() { return {0x04}; }
std::vector<std::uint8_t> previousFrame() { return {0x05}; }

std::vector<std::uint8_t> gotoFrame(std::uint16_t zeroBasedFrame)
{
    // Frame number little-endian after the action code and its two-byte length.
    return {0x81, 0x02, 0x00, static_cast<std::uint8_t>(zeroBasedFrame & 0xFF),
            static_cast<std::uint8_t>(zeroBasedFrame >> 8)};
}

std::vector<std::uint8_t> gotoLabel(const std::string& label)
{
    BitWriter w;
    w.u8(0x8C);
    // The length covers the label and its terminating NUL.
    w.u16(static_cast<std::uint16_t>(label.size() + 1));
    w.string(label);
    return w.data();
}

std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace actions

// ---- TagList ------------------------------------------------------------------

void TagList::rawTag(int code, const std::vector<std::uint8_t>& body, bool longForm)
{
    BitWriter w;
    // A short header packs the length into the low six bits. The value 0x3F is the escape for the
    // long form, so a body of exactly 63 bytes goes long. ShowFrame, code 1 with no body, becomes
    // 40 00.
    if (body.size() < 63 && !longForm) {
        w.u16(static_cast<std::uint16_t>((code << 6) | body.size()));
    } else {
        w.u16(static_cast<std::uint16_t>((code << 6) | 0x3F));
        w.u32(static_cast<std::uint32_t>(body.size()));
    }
    w.bytes(body);
    const auto& bytes = w.data();
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

void TagList::rawBytes(const std::vector<std::uint8_t>& bytes)
{
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

void TagList::showFrame()
{
    rawTag(1, {});
    // The count is what sprite and file headers declare as their frame count by default.
    ++showFrames_;
}

void TagList::placeTag(int code, const Placement& p)
{
    BitWriter w;
    std::uint8_t flags = 0;
    // Each flag bit announces one of the optional fields written below, in the same order.
    flags |= p.clipActions.empty() ? 0 : 0x80;
    flags |= p.clipDepth ? 0x40 : 0;
    flags |= p.name ? 0x20 : 0;
    flags |= p.ratio ? 0x10 : 0;
    flags |= (p.colorMultiply || p.colorAdd) ? 0x08 : 0;
    flags |= p.matrix ? 0x04 : 0;
    flags |= p.character ? 0x02 : 0;
    flags |= p.move ? 0x01 : 0;
    w.u8(flags);
    // Only code 70 adds the second flags byte, and later the filter, blend and cache fields.
    if (code == 70) {
        std::uint8_t flags2 = 0;
        flags2 |= p.cacheAsBitmap ? 0x04 : 0;
        flags2 |= p.blendMode ? 0x02 : 0;
        flags2 |= p.filterList.empty() ? 0 : 0x01;
        w.u8(flags2);
    }
    w.u16(p.depth);
    if (p.character)
        w.u16(*p.character);
    if (p.matrix)
        w.matrix(*p.matrix);
    if (p.colorMultiply || p.colorAdd)
        w.colorTransform(p.colorMultiply, p.colorAdd, true);
    if (p.ratio)
        w.u16(*p.ratio);
    if (p.name)
        w.string(*p.name);
    if (p.clipDepth)
        w.u16(*p.clipDepth);
    if (code == 70) {
        if (!p.filterList.empty())
            w.bytes(p.filterList);
        if (p.blendMode)
            w.u8(*p.blendMode);
        if (p.cacheAsBitmap)
            w.u8(*p.cacheAsBitmap ? 1 : 0);
    }
    // Clip actions come last, after every other field.
    if (!p.clipActions.empty())
        w.bytes(p.clipActions);
    rawTag(code, w.data());
}

void TagList::place(const Placement& p) { placeTag(26, p); }
void TagList::place3(const Placement& p) { placeTag(70, p); }

void TagList::placeObject1(std::uint16_t character, std::uint16_t depth, const QTransform& m)
{
    BitWriter w;
    w.u16(character);
    w.u16(depth);
    w.matrix(m);
    rawTag(4, w.data());
}

void TagList::removeObject(std::uint16_t depth)
{
    // Code 28 removes by depth alone. removeObject1 also names the character.
    rawTag(28, {static_cast<std::uint8_t>(depth & 0xFF), static_cast<std::uint8_t>(depth >> 8)});
}

void TagList::removeObject1(std::uint16_t character, std::uint16_t depth)
{
    BitWriter w;
    w.u16(character);
    w.u16(depth);
    rawTag(5, w.data());
}

void TagList::frameLabel(const std::string& label)
{
    BitWriter w;
    w.string(label);
    rawTag(43, w.data());
}

void TagList::doAction(const std::vector<std::uint8_t>& code)
{
    auto body = code;
    // A trailing zero byte is the End action that closes the action list.
    body.push_back(0);
    rawTag(12, body);
}

// Code 0 with an empty body writes two zero bytes.
void TagList::end() { rawTag(0, {}); }

// ---- SwfWriter -------------------------------------------------------------

SwfWriter::SwfWriter(int version, int widthPixels, int heightPixels, double frameRate)
    : version_(version), width_(widthPixels), height_(heightPixels), frameRate_(frameRate)
{
}

void SwfWriter::backgroundColor(Color c)
{
    // The background colour is RGB only, with no alpha byte.
    rawTag(9, {c.r, c.g, c.b});
}

void SwfWriter::fileAttributes(bool actionScript3)
{
    // 0x08 in the first byte flags ActionScript 3. The other three bytes stay zero.
    rawTag(69, {static_cast<std::uint8_t>(actionScript3 ? 0x08 : 0x00), 0, 0, 0});
}

void SwfWriter::defineShape(std::uint16_t id, const ShapeDesc& shape)
{
    rawTag(shape.tagCode(), shape.encode(id));
}

void SwfWriter::defineSprite(std::uint16_t id, const TagList& tags, std::optional<int> declaredFrames)
{
    BitWriter w;
    w.u16(id);
    // Unless overridden, the declared frame count is the number of ShowFrame tags in tags. The
    // list must already end with its own End tag.
    w.u16(static_cast<std::uint16_t>(declaredFrames.value_or(tags.showFrameCount())));
    w.bytes(tags.bytes());
    // Always uses the long header, whatever the body size.
    rawTag(39, w.data(), true);
}

void SwfWriter::definePlayButton(std::uint16_t id, std::uint16_t shape)
{
    BitWriter records;
    // Two records share the shape: one for up, over and down at depth 1, and one for hit at depth
    // 2. Each has an identity matrix (0x00) and an empty colour transform (0x04).
    for (std::uint8_t states : {std::uint8_t(0x07), std::uint8_t(0x08)}) { // up, over, down; then hit
        records.u8(states);
        records.u16(shape);
        records.u16(states == 0x08 ? 2 : 1); // depth
        records.matrix({});
        records.colorTransform(std::nullopt, std::nullopt, true);
    }
    records.u8(0);
    BitWriter button;
    button.u16(id);
    button.u8(0);
    // The offset counts from this field itself, so 2 plus the records, to reach the condition
    // block.
    button.u16(std::uint16_t(2 + records.data().size()));
    button.bytes(records.data());
    button.u16(0);   // the last condition
    button.u8(0x08); // released over it
    button.u8(0);
    button.u8(0x06); // play
    button.u8(0);
    rawTag(34, button.data());
}

namespace {

std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& in)
{
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    std::vector<std::uint8_t> out(size);
    // Level 9 zlib output, header included, as the 'C' signature expects after the eight-byte file
    // header.
    if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), 9) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(size);
    return out;
}

// LZMA "alone" output: 5 property bytes, 8 size bytes, then the stream.
std::vector<std::uint8_t> lzmaAlone(const std::vector<std::uint8_t>& in)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream ls = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&ls, &options) != LZMA_OK)
        throw std::runtime_error("lzma encoder failed to start");
    // The output room is input plus half plus 1024 bytes. A single LZMA_FINISH call must reach the
    // stream end within it, or the function throws.
    std::vector<std::uint8_t> out(in.size() + in.size() / 2 + 1024);
    ls.next_in = in.data();
    ls.avail_in = in.size();
    ls.next_out = out.data();
    ls.avail_out = out.size();
    const lzma_ret rc = lzma_code(&ls, LZMA_FINISH);
    const std::size_t used = out.size() - ls.avail_out;
    lzma_end(&ls);
    if (rc != LZMA_STREAM_END)
        throw std::runtime_error("lzma compression failed");
    out.resize(used);
    return out;
}

} // namespace

QByteArray SwfWriter::toBytes() const
{
    BitWriter body;
    // The stage rectangle in twips, then the frame rate as 8.8 fixed (24 gives 6144) and the frame
    // count.
    body.rect(0, width_ * 20, 0, height_ * 20);
    body.u16(static_cast<std::uint16_t>(std::lround(frameRate_ * 256)));
    body.u16(static_cast<std::uint16_t>(declaredFrames_.value_or(showFrameCount())));
    body.bytes(bytes());
    const std::vector<std::uint8_t>& plain = body.data();

    BitWriter file;
    const char signature = compression_ == Compression::Zlib ? 'C' : compression_ == Compression::Lzma ? 'Z' : 'F';
    file.u8(static_cast<std::uint8_t>(signature));
    file.u8('W');
    file.u8('S');
    file.u8(static_cast<std::uint8_t>(version_));
    // The length is that of the uncompressed file, body plus eight header bytes, whichever
    // compression follows, unless a length is declared.
    file.u32(declaredLength_.value_or(static_cast<std::uint32_t>(plain.size() + 8)));
    if (compression_ == Compression::None) {
        file.bytes(plain);
    } else if (compression_ == Compression::Zlib) {
        file.bytes(deflate(plain));
    } else {
        const auto alone = lzmaAlone(plain);
        // The compressed length excludes the 13-byte alone header. The five property bytes are
        // kept and the eight size bytes are dropped before the stream itself.
        file.u32(static_cast<std::uint32_t>(alone.size() - 13));
        file.bytes(std::vector<std::uint8_t>(alone.begin(), alone.begin() + 5));
        file.bytes(std::vector<std::uint8_t>(alone.begin() + 13, alone.end()));
    }
    const auto& out = file.data();
    return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

} // namespace florvane::test
