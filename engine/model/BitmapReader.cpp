#include "BitmapReader.h"

#include "io/TagCode.h"

#include <QBuffer>
#include <QImageReader>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace engine::model {
namespace {


bool startsWith(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> prefix)
{
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

bool sizeAllowed(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= maxBitmapSide && height <= maxBitmapSide
        && width * height <= maxBitmapPixels;
}

std::string sizeText(qint64 width, qint64 height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Inflates at most 'wanted' bytes; a stream that ends early gives what it
// had, and one that holds more is cut, so a forged stream costs no more
// memory than the image it claims to be.
std::vector<std::uint8_t> inflateUpTo(std::span<const std::uint8_t> input, std::size_t wanted)
{
    std::vector<std::uint8_t> out(wanted);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return {};
    zs.next_in = const_cast<Bytef*>(input.data());
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), UINT_MAX));
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(wanted);
    while (zs.avail_out > 0) {
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK)
            break; // end of stream, damage, or no progress possible
    }
    out.resize(wanted - zs.avail_out);
    inflateEnd(&zs);
    return out;
}

void appendBytes(QByteArray& out, std::span<const std::uint8_t> bytes)
{
    out.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Steps over the JPEG marker segments, copying them, and drops every EOI that
// is directly followed by an SOI together with that SOI. Entropy-coded data
// after a start-of-scan is copied up to the next real marker. Returns false
// when the data does not have the shape of a JPEG stream.
bool joinJpegSections(std::span<const std::uint8_t> d, QByteArray& out)
{
    if (!startsWith(d, {0xFF, 0xD8}))
        return false;
    out.append("\xFF\xD8", 2);
    std::size_t pos = 2;
    while (pos + 1 < d.size()) {
        if (d[pos] != 0xFF)
            return false;
        const std::uint8_t marker = d[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9) {
            if (pos + 3 < d.size() && d[pos + 2] == 0xFF && d[pos + 3] == 0xD8) {
                pos += 4;
                continue;
            }
            out.append("\xFF\xD9", 2);
            return true;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            if (marker != 0xD8)
                appendBytes(out, d.subspan(pos, 2));
            pos += 2;
            continue;
        }
        if (pos + 3 >= d.size())
            return false;
        const std::size_t length = (std::size_t(d[pos + 2]) << 8) | d[pos + 3];
        if (length < 2 || pos + 2 + length > d.size())
            return false;
        appendBytes(out, d.subspan(pos, 2 + length));
        pos += 2 + length;
        if (marker == 0xDA) {
            const std::size_t scanStart = pos;
            while (pos + 1 < d.size()
                   && !(d[pos] == 0xFF && d[pos + 1] != 0x00 && !(d[pos + 1] >= 0xD0 && d[pos + 1] <= 0xD7)))
                ++pos;
            if (pos + 1 >= d.size())
                pos = d.size();
            appendBytes(out, d.subspan(scanStart, pos - scanStart));
        }
    }
    // Ran out without an EOI: let the decoder make what it can of it.
    out.append("\xFF\xD9", 2);
    return true;
}

std::span<const std::uint8_t> withoutErroneousHeader(std::span<const std::uint8_t> data)
{
    return startsWith(data, {0xFF, 0xD9, 0xFF, 0xD8}) ? data.subspan(4) : data;
}

QImage readImage(const QByteArray& bytes, std::string& problem)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && !sizeAllowed(size.width(), size.height())) {
        problem = "image of " + sizeText(size.width(), size.height()) + " pixels is too large";
        return {};
    }
    QImage image = reader.read();
    if (image.isNull()) {
        problem = "image data cannot be decoded (" + reader.errorString().toStdString() + ")";
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool isJpeg(std::span<const std::uint8_t> data)
{
    return startsWith(data, {0xFF, 0xD8}) || startsWith(data, {0xFF, 0xD9, 0xFF, 0xD8});
}

// JPEG with the quirks repaired; if the repaired stream fails, the data as
// stored is tried before giving up.
QImage decodeJpeg(std::span<const std::uint8_t> data, std::string& problem)
{
    QImage image = readImage(normalisedJpeg(data), problem);
    if (image.isNull()) {
        std::string rawProblem;
        QByteArray raw;
        appendBytes(raw, data);
        image = readImage(raw, rawProblem);
        if (!image.isNull())
            problem.clear();
    }
    return image;
}

bool isPngOrGif(std::span<const std::uint8_t> data)
{
    return startsWith(data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) || startsWith(data, {'G', 'I', 'F', '8'});
}

// JPEG, PNG or GIF, told apart by their first bytes.
QImage decodeImageData(std::span<const std::uint8_t> data, bool& wasJpeg, std::string& problem)
{
    wasJpeg = isJpeg(data);
    if (wasJpeg)
        return decodeJpeg(data, problem);
    if (isPngOrGif(data)) {
        QByteArray bytes;
        appendBytes(bytes, data);
        return readImage(bytes, problem);
    }
    // Unknown lead bytes: still worth a try as JPEG, which old files bend most.
    wasJpeg = true;
    return decodeJpeg(data, problem);
}

// Authoring tools store the colour of a JPEG with an alpha plane already
// multiplied by that alpha; a file that did not (colour brighter than its
// alpha in many pixels) is premultiplied here instead.
void applyAlphaPlane(QImage& image, const std::vector<std::uint8_t>& alpha)
{
    const int width = image.width();
    const int height = image.height();
    auto alphaAt = [&](int x, int y) -> int {
        const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
        return i < alpha.size() ? alpha[i] : 255;
    };
    std::size_t translucent = 0;
    std::size_t brighter = 0;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = alphaAt(x, y);
            if (a == 255)
                continue;
            ++translucent;
            if (std::max({qRed(line[x]), qGreen(line[x]), qBlue(line[x])}) > a + 16)
                ++brighter;
        }
    }
    const bool storedPremultiplied = brighter * 10 <= translucent;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = alphaAt(x, y);
            const QRgb p = line[x];
            if (storedPremultiplied) {
                line[x] = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
            } else {
                line[x] = qPremultiply(qRgba(qRed(p), qGreen(p), qBlue(p), a));
            }
        }
    }
}

QImage decodeJpegTag(int tagCode, std::uint16_t id, io::ByteReader& in, ProblemLog& problems)
{
    const std::string name = "bitmap " + std::to_string(id);
    std::size_t imageLength = in.remaining();
    if (tagCode != io::code(io::TagCode::DefineBitsJpeg2)) {
        imageLength = in.u32();
        if (tagCode == io::code(io::TagCode::DefineBitsJpeg4))
            in.u16(); // deblocking strength: only smooths block edges
        if (in.overrun() || imageLength > in.remaining()) {
            problems.add(name + ": image data cut short");
            imageLength = in.remaining();
        }
    }
    const auto imageData = in.bytes(imageLength);
    bool wasJpeg = false;
    std::string problem;
    QImage image = decodeImageData(imageData, wasJpeg, problem);
    if (image.isNull()) {
        problems.add(name + ": " + problem);
        return {};
    }
    // PNG and GIF carry their own transparency; the plane is for JPEG only.
    if (tagCode != io::code(io::TagCode::DefineBitsJpeg2) && wasJpeg) {
        const auto alphaData = in.rest();
        const std::size_t pixels = std::size_t(image.width()) * std::size_t(image.height());
        std::vector<std::uint8_t> alpha = alphaData.empty() ? std::vector<std::uint8_t>{}
                                                            : inflateUpTo(alphaData, pixels);
        if (alpha.size() < pixels && !alphaData.empty())
            problems.add(name + ": alpha plane is short; the rest is opaque");
        applyAlphaPlane(image, alpha);
    }
    return image;
}

std::uint8_t expand5(unsigned v)
{
    return std::uint8_t((v << 3) | (v >> 2));
}

// Premultiplied colour from a file that should already be premultiplied;
// components above alpha in a bad file are held down to it.
QRgb clampedPremultiplied(int r, int g, int b, int a)
{
    return qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
}

QImage decodeLosslessTag(int tagCode, std::uint16_t id, io::ByteReader& in, ProblemLog& problems)
{
    const bool withAlpha = tagCode == io::code(io::TagCode::DefineBitsLossless2);
    const std::string name = "bitmap " + std::to_string(id);
    const int format = in.u8();
    const int width = in.u16();
    const int height = in.u16();
    const int paletteSize = format == 3 ? in.u8() + 1 : 0;
    if (in.overrun()) {
        problems.add(name + ": header cut short");
        return {};
    }
    if (format != 3 && format != 5 && !(format == 4 && !withAlpha)) {
        problems.add(name + ": unknown lossless format " + std::to_string(format));
        return {};
    }
    if (!sizeAllowed(width, height)) {
        if (width && height)
            problems.add(name + ": size " + sizeText(width, height) + " is too large");
        return {};
    }

    const std::size_t colorBytes = withAlpha ? 4 : 3;
    const std::size_t paletteBytes = std::size_t(paletteSize) * colorBytes;
    const std::size_t bytesPerPixel = format == 3 ? 1 : format == 4 ? 2 : 4;
    const std::size_t stride = (std::size_t(width) * bytesPerPixel + 3) & ~std::size_t(3);
    const std::size_t wanted = paletteBytes + stride * std::size_t(height);
    const std::vector<std::uint8_t> data = inflateUpTo(in.rest(), wanted);
    if (data.size() < wanted)
        problems.add(name + ": pixel data is short; the rest is transparent");

    std::vector<QRgb> palette(std::size_t(paletteSize), 0);
    for (std::size_t i = 0; i < palette.size() && (i + 1) * colorBytes <= data.size(); ++i) {
        const std::uint8_t* c = data.data() + i * colorBytes;
        palette[i] = withAlpha ? clampedPremultiplied(c[0], c[1], c[2], c[3]) : qRgb(c[0], c[1], c[2]);
    }

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        problems.add(name + ": no memory for " + sizeText(width, height) + " pixels");
        return {};
    }
    image.fill(Qt::transparent);
    for (int y = 0; y < height; ++y) {
        const std::size_t rowStart = paletteBytes + stride * std::size_t(y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::size_t at = rowStart + std::size_t(x) * bytesPerPixel;
            if (at + bytesPerPixel > data.size())
                break;
            const std::uint8_t* p = data.data() + at;
            if (format == 3) {
                // An index past the palette is invalid and stays transparent.
                line[x] = p[0] < palette.size() ? palette[p[0]] : 0;
            } else if (format == 4) {
                const unsigned v = (unsigned(p[0]) << 8) | p[1];
                line[x] = qRgb(expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31));
            } else if (withAlpha) {
                line[x] = clampedPremultiplied(p[1], p[2], p[3], p[0]);
            } else {
                line[x] = qRgb(p[1], p[2], p[3]);
            }
        }
    }
    return image;
}

} // namespace

QByteArray normalisedJpeg(std::span<const std::uint8_t> data)
{
    data = withoutErroneousHeader(data);
    QByteArray joined;
    if (joinJpegSections(data, joined))
        return joined;
    // Not walkable: remove the first EOI+SOI pair by a plain search.
    QByteArray raw;
    appendBytes(raw, data);
    const qsizetype pair = raw.indexOf(QByteArray("\xFF\xD9\xFF\xD8", 4), 2);
    if (pair >= 0)
        raw.remove(pair, 4);
    return raw;
}

QImage decodeDefineBits(std::span<const std::uint8_t> tables, std::span<const std::uint8_t> data,
                        std::string& problem)
{
    tables = withoutErroneousHeader(tables);
    data = withoutErroneousHeader(data);
    // Tables that are missing or hold nothing usable: the image data is
    // complete on its own in such files.
    if (tables.size() <= 4)
        return decodeJpeg(data, problem);
    std::vector<std::uint8_t> stream(tables.begin(), tables.end());
    stream.insert(stream.end(), data.begin(), data.end());
    QImage image = decodeJpeg(stream, problem);
    if (image.isNull()) {
        std::string aloneProblem;
        image = decodeJpeg(data, aloneProblem);
        if (!image.isNull())
            problem.clear();
    }
    return image;
}

bool isImageFile(std::span<const std::uint8_t> data)
{
    return isJpeg(data) || isPngOrGif(data);
}

QImage decodeImageFile(std::span<const std::uint8_t> data, std::string& problem)
{
    if (!isImageFile(data)) {
        problem = "no JPEG, PNG or GIF image";
        return {};
    }
    bool wasJpeg = false;
    return decodeImageData(data, wasJpeg, problem);
}

std::shared_ptr<Bitmap> readBitmap(int tagCode, io::ByteReader& in)
{
    const std::uint16_t id = in.u16();
    const auto rest = in.rest();
    // Shared: the bitmap keeps the bytes to decode again, beside its own
    // first decoding.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(rest.begin(), rest.end());
    return std::make_shared<Bitmap>(
        id, [tagCode, id, bytes = std::move(bytes)](ProblemLog& problems) {
            io::ByteReader data(*bytes);
            if (tagCode == io::code(io::TagCode::DefineBitsLossless) || tagCode == io::code(io::TagCode::DefineBitsLossless2))
                return decodeLosslessTag(tagCode, id, data, problems);
            return decodeJpegTag(tagCode, id, data, problems);
        });
}

} // namespace engine::model
