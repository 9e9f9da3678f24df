#pragma once

// A small writer of SWF files for test fixtures. It knows only what the
// tests need: shapes from simple calls, sprites, display-list tags, frame
// actions, and raw tags for input that is broken on purpose.

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace florvane::test {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

// Bytes and MSB-first bit fields; a byte write first completes the current
// bit byte with zeros, as the format's alignment rule expects.
class BitWriter {
public:
    void ub(std::uint32_t value, int bits);
    void sb(std::int32_t value, int bits) { ub(static_cast<std::uint32_t>(value), bits); }
    void fb(double value, int bits) { sb(static_cast<std::int32_t>(value * 65536.0), bits); }
    void align();

    void u8(std::uint8_t v);
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void bytes(const std::vector<std::uint8_t>& data);
    void bytes(const QByteArray& data);
    void string(const std::string& s); // with its terminating zero
    void rgb(Color c);
    void rgba(Color c);
    void rect(int xMin, int xMax, int yMin, int yMax);
    void matrix(const QTransform& m);
    void colorTransform(const std::optional<std::array<int, 4>>& multiply,
                        const std::optional<std::array<int, 4>>& add, bool withAlpha);

    const std::vector<std::uint8_t>& data();
    static int signedBits(std::int64_t value);
    static int unsignedBits(std::uint64_t value);

private:
    std::vector<std::uint8_t> data_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

struct GradientStopDesc {
    std::uint8_t ratio = 0;
    Color color;
};

// Fill style types as stored: 0x00 solid, 0x10 linear, 0x12 radial, 0x13
// focal, 0x40..0x43 bitmaps.
struct FillDesc {
    std::uint8_t type = 0x00;
    Color color;
    QTransform matrix;
    std::vector<GradientStopDesc> stops;
    int spread = 0;
    int interpolation = 0;
    double focalPoint = 0.0;
    std::uint16_t bitmapId = 0;
};

struct LineDesc {
    std::uint16_t width = 20;
    Color color;
    // LINESTYLE2 only (DefineShape4)
    int startCap = 0;
    int endCap = 0;
    int join = 0;
    double miterLimit = 3.0;
    bool noHScale = false;
    bool noVScale = false;
    bool pixelHinting = false;
    bool noClose = false;
    std::optional<FillDesc> fill;
};

// A shape described by calls in drawing order. Style indices are 1-based as
// in the file; 0 clears.
class ShapeDesc {
public:
    explicit ShapeDesc(int shapeVersion = 3) : version_(shapeVersion) { groups_.emplace_back(); }

    int version() const { return version_; }
    void setNonZeroWinding(bool on) { nonZero_ = on; }

    int addFill(const FillDesc& fill);
    int addSolidFill(Color color);
    int addLinearGradient(const QRectF& box, std::vector<GradientStopDesc> stops, int spread = 0);
    int addRadialGradient(const QRectF& box, std::vector<GradientStopDesc> stops, int spread = 0);
    int addLine(const LineDesc& line);
    int addLine(std::uint16_t width, Color color);

    // Starts a new group with empty style arrays (StateNewStyles).
    void newStyles();

    void moveTo(int x, int y);
    void setFill0(int index);
    void setFill1(int index);
    void setLine(int index);
    // One style-change record with any combination of fields.
    void styleChange(std::optional<QPoint> move, std::optional<int> fill0, std::optional<int> fill1,
                     std::optional<int> line);
    void lineTo(int x, int y);
    void curveTo(int controlX, int controlY, int x, int y);

    // Closed outlines with fill1 = fill (0 = keep the current one).
    void rectangle(int x, int y, int width, int height, int fill1, int line = 0);
    void polygon(const std::vector<QPoint>& points, int fill1, int line = 0);

    std::vector<std::uint8_t> encode(std::uint16_t id) const;
    int tagCode() const;

private:
    struct Record {
        enum Kind { Style, Line, Curve } kind;
        std::optional<QPoint> move;
        std::optional<int> fill0, fill1, line;
        bool newStyles = false;
        int group = 0;
        QPoint control, to;
    };
    struct Group {
        std::vector<FillDesc> fills;
        std::vector<LineDesc> lines;
    };
    void writeStyles(BitWriter& w, const Group& g) const;
    void writeFill(BitWriter& w, const FillDesc& f) const;
    void writeColor(BitWriter& w, Color c) const;

    int version_;
    bool nonZero_ = false;
    std::vector<Group> groups_;
    std::vector<Record> records_;
    QPoint pen_;
};

struct Placement {
    std::uint16_t depth = 1;
    bool move = false;
    std::optional<std::uint16_t> character{};
    std::optional<QTransform> matrix{};
    std::optional<std::array<int, 4>> colorMultiply{}; // r g b a, 256 = 1.0
    std::optional<std::array<int, 4>> colorAdd{};
    std::optional<std::uint16_t> ratio{};
    std::optional<std::string> name{};
    std::optional<std::uint16_t> clipDepth{};
    // PlaceObject3 only
    std::optional<std::uint8_t> blendMode{};
    std::optional<bool> cacheAsBitmap{};
    std::vector<std::uint8_t> filterList{}; // written as given, count byte included
    std::vector<std::uint8_t> clipActions{}; // written as given
};

// Frame action bytecode, without the final zero that doAction() adds.
namespace actions {
std::vector<std::uint8_t> stop();
std::vector<std::uint8_t> play();
std::vector<std::uint8_t> nextFrame();
std::vector<std::uint8_t> previousFrame();
std::vector<std::uint8_t> gotoFrame(std::uint16_t zeroBasedFrame);
std::vector<std::uint8_t> gotoLabel(const std::string& label);
std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts);
} // namespace actions

// A tag list: the main movie's or a sprite's.
class TagList {
public:
    void rawTag(int code, const std::vector<std::uint8_t>& body, bool longForm = false);
    // Bytes added as they are, for headers that lie.
    void rawBytes(const std::vector<std::uint8_t>& bytes);

    void showFrame();
    void place(const Placement& p);        // PlaceObject2
    void place3(const Placement& p);       // PlaceObject3
    void placeObject1(std::uint16_t character, std::uint16_t depth, const QTransform& m = {});
    void removeObject(std::uint16_t depth);  // RemoveObject2
    void removeObject1(std::uint16_t character, std::uint16_t depth);
    void frameLabel(const std::string& label);
    void doAction(const std::vector<std::uint8_t>& code);
    void end();

    int showFrameCount() const { return showFrames_; }
    const std::vector<std::uint8_t>& bytes() const { return data_; }

private:
    void placeTag(int code, const Placement& p);
    std::vector<std::uint8_t> data_;
    int showFrames_ = 0;
};

class SwfWriter : public TagList {
public:
    enum class Compression { None, Zlib, Lzma };

    SwfWriter(int version = 10, int widthPixels = 550, int heightPixels = 400, double frameRate = 24.0);

    void setCompression(Compression c) { compression_ = c; }
    // By default the header counts the ShowFrame tags of the main list.
    void setDeclaredFrameCount(int count) { declaredFrames_ = count; }
    // By default FileLength is the true uncompressed length.
    void setDeclaredFileLength(std::uint32_t length) { declaredLength_ = length; }

    void backgroundColor(Color c);
    void fileAttributes(bool actionScript3);
    void defineShape(std::uint16_t id, const ShapeDesc& shape);
    void defineSprite(std::uint16_t id, const TagList& tags, std::optional<int> declaredFrames = {});
    // A DefineButton2 showing 'shape' in every state, hit over it as well,
    // whose release over it plays the movie.
    void definePlayButton(std::uint16_t id, std::uint16_t shape);

    // The whole file; the tags are taken as they are (call end() first for
    // a well-formed movie).
    QByteArray toBytes() const;

private:
    int version_;
    int width_;
    int height_;
    double frameRate_;
    Compression compression_ = Compression::None;
    std::optional<int> declaredFrames_;
    std::optional<std::uint32_t> declaredLength_;
};

} // namespace florvane::test
