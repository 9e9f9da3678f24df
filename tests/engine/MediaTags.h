#pragma once

// Bodies of bitmap and morph-shape tags for fixture movies, written with the
// fixture writer's bit writer and added to a movie with rawTag().

#include "SwfWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace florvane::test::media {

inline std::vector<std::uint8_t> toVector(const QByteArray& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A plain zlib stream (qCompress puts a 4-byte length in front of one).
inline std::vector<std::uint8_t> zlib(const std::vector<std::uint8_t>& data)
{
    const QByteArray packed = qCompress(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
    return toVector(packed.mid(4));
}

inline std::vector<std::uint8_t> encoded(const QImage& image, const char* format, int quality = 100)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return toVector(bytes);
}

// A complete JPEG split the way DefineBits and JPEGTables store it: the
// quantisation and Huffman tables in one stream, the rest in another.
struct SplitJpeg {
    std::vector<std::uint8_t> tables;
    std::vector<std::uint8_t> image;
};

inline SplitJpeg splitJpeg(const std::vector<std::uint8_t>& jpeg)
{
    SplitJpeg out;
    out.tables = {0xFF, 0xD8};
    out.image = {0xFF, 0xD8};
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        const std::uint8_t marker = jpeg[pos + 1];
        const std::size_t length = (std::size_t(jpeg[pos + 2]) << 8) | jpeg[pos + 3];
        auto& target = (marker == 0xDB || marker == 0xC4) ? out.tables : out.image;
        if (marker == 0xDA) { // the scan runs to the end of the file
            out.image.insert(out.image.end(), jpeg.begin() + long(pos), jpeg.end());
            break;
        }
        target.insert(target.end(), jpeg.begin() + long(pos), jpeg.begin() + long(pos + 2 + length));
        pos += 2 + length;
    }
    out.tables.push_back(0xFF);
    out.tables.push_back(0xD9);
    return out;
}

inline std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::vector<std::uint8_t> idThen(std::uint16_t id, const std::vector<std::uint8_t>& rest)
{
    BitWriter w;
    w.u16(id);
    w.bytes(rest);
    return w.data();
}

// DefineBitsJPEG3 (35) or, with a deblocking value, DefineBitsJPEG4 (90).
inline std::vector<std::uint8_t> jpegWithAlpha(std::uint16_t id, const std::vector<std::uint8_t>& imageData,
                                               const std::vector<std::uint8_t>& alphaPlane, bool version4 = false)
{
    BitWriter w;
    w.u16(id);
    w.u32(std::uint32_t(imageData.size()));
    if (version4)
        w.u16(0x0100);
    w.bytes(imageData);
    w.bytes(zlib(alphaPlane));
    return w.data();
}

// DefineBitsLossless (20) / Lossless2 (36): header plus already-laid-out pixel data.
inline std::vector<std::uint8_t> lossless(std::uint16_t id, int format, int width, int height,
                                          const std::vector<std::uint8_t>& inflated, int paletteEntries = 0)
{
    BitWriter w;
    w.u16(id);
    w.u8(std::uint8_t(format));
    w.u16(std::uint16_t(width));
    w.u16(std::uint16_t(height));
    if (format == 3)
        w.u8(std::uint8_t(paletteEntries - 1));
    w.bytes(zlib(inflated));
    return w.data();
}

// One morph edge list: straight edges and curves in absolute twips.
struct MorphEdge {
    bool curve = false;
    QPoint control;
    QPoint to;
};

struct MorphOutline {
    QPoint start;
    std::vector<MorphEdge> edges;
};

inline void writeMorphEdges(BitWriter& w, const MorphOutline& outline, bool withStyles)
{
    w.align();
    w.ub(withStyles ? 1 : 0, 4); // fill bits
    w.ub(withStyles ? 1 : 0, 4); // line bits
    // style change: move, and (start list only) fill1 = 1, line = 1
    w.ub(0, 1);
    w.ub(withStyles ? 0x0D : 0x01, 5);
    w.ub(20, 5);
    w.sb(outline.start.x(), 20);
    w.sb(outline.start.y(), 20);
    if (withStyles) {
        w.ub(1, 1);
        w.ub(1, 1);
    }
    QPoint pen = outline.start;
    for (const MorphEdge& e : outline.edges) {
        w.ub(1, 1);
        if (e.curve) {
            w.ub(0, 1);
            w.ub(14, 4); // 16 bits each
            w.sb(e.control.x() - pen.x(), 16);
            w.sb(e.control.y() - pen.y(), 16);
            w.sb(e.to.x() - e.control.x(), 16);
            w.sb(e.to.y() - e.control.y(), 16);
        } else {
            w.ub(1, 1);
            w.ub(14, 4);
            w.ub(1, 1); // general line
            w.sb(e.to.x() - pen.x(), 16);
            w.sb(e.to.y() - pen.y(), 16);
        }
        pen = e.to;
    }
    w.ub(0, 6); // end of shape
    w.align();
}

// DefineMorphShape (46), or DefineMorphShape2 (84) when 'version2' is set,
// with one fill and one line style. The fill is solid (start to end colour),
// or with 'gradient' a linear gradient from startFill to endFill in both
// states whose matrix morphs.
struct MorphDesc {
    Color startFill;
    Color endFill;
    std::uint16_t startLineWidth = 0;
    std::uint16_t endLineWidth = 0;
    Color startLine;
    Color endLine;
    MorphOutline start;
    MorphOutline end;
    bool gradient = false;
    QTransform startGradientMatrix;
    QTransform endGradientMatrix;
    bool version2 = false;
};

inline std::vector<std::uint8_t> morphShape(std::uint16_t id, const MorphDesc& d)
{
    BitWriter styles;
    styles.u8(1);
    if (d.gradient) {
        styles.u8(0x10);
        styles.matrix(d.startGradientMatrix);
        styles.matrix(d.endGradientMatrix);
        styles.u8(2);
        styles.u8(0);
        styles.rgba(d.startFill);
        styles.u8(0);
        styles.rgba(d.startFill);
        styles.u8(255);
        styles.rgba(d.endFill);
        styles.u8(255);
        styles.rgba(d.endFill);
    } else {
        styles.u8(0x00);
        styles.rgba(d.startFill);
        styles.rgba(d.endFill);
    }
    styles.u8(1);
    styles.u16(d.startLineWidth);
    styles.u16(d.endLineWidth);
    if (d.version2) {
        styles.u8(0); // round caps, round joins, no fill
        styles.u8(0);
    }
    styles.rgba(d.startLine);
    styles.rgba(d.endLine);
    writeMorphEdges(styles, d.start, true);
    const std::vector<std::uint8_t> startPart = styles.data();

    BitWriter endPart;
    writeMorphEdges(endPart, d.end, false);

    BitWriter w;
    w.u16(id);
    w.rect(-4000, 8000, -4000, 8000);
    w.rect(-4000, 8000, -4000, 8000);
    if (d.version2) {
        w.rect(-4000, 8000, -4000, 8000);
        w.rect(-4000, 8000, -4000, 8000);
        w.u8(0x01); // uses scaling strokes
    }
    w.u32(std::uint32_t(startPart.size()));
    w.bytes(startPart);
    w.bytes(endPart.data());
    return w.data();
}

} // namespace florvane::test::media
