// The 8-byte prefix, the three compressions and the tag list walk.
#include "SwfWriter.h"
#include "io/Decompress.h"
#include "io/Error.h"
#include "io/MovieHeader.h"
#include "io/SwfFile.h"
#include "io/TagReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace florvane::test;
using engine::io::Compression;
using engine::io::SwfFile;
using engine::io::TagReader;

namespace {

// Reinterprets the QByteArray's storage as unsigned bytes without copying, so the span is only
// valid while the array it came from lives.
std::span<const std::uint8_t> view(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// Copies the bytes into an owned vector so they can be compared by value with SwfFile::body.
std::vector<std::uint8_t> vec(const QByteArray& bytes)
{
    auto v = view(bytes);
    return {v.begin(), v.end()};
}

// Version 8, a 320 by 240 stage at 30 frames per second, and two frames; the compression test
// reads these back from the movie header.
SwfWriter smallMovie()
{
    SwfWriter w(8, 320, 240, 30);
    w.backgroundColor({1, 2, 3});
    w.frameLabel("start");
    w.showFrame();
    w.showFrame();
    w.end();
    return w;
}

// Only engine::Error is caught, so any other exception escapes to the test. A read that does not
// throw yields the marker text, which then fails the comparison with the expected message.
std::string errorOf(const QByteArray& bytes)
{
    try {
        SwfFile::read(view(bytes));
    } catch (const engine::Error& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

class IoSwfFileCompression : public testing::TestWithParam<SwfWriter::Compression> {};

TEST_P(IoSwfFileCompression, BodyIsTheSameWhateverTheCompression)
{
    SwfWriter plain = smallMovie();
    // The uncompressed file is the reference: every compression must unpack to its bytes after the
    // 8-byte prefix.
    const QByteArray reference = plain.toBytes();
    SwfWriter packed = smallMovie();
    packed.setCompression(GetParam());
    const SwfFile swf = SwfFile::read(view(packed.toBytes()));
    EXPECT_EQ(swf.version, 8);
    // The declared length counts the whole uncompressed file, prefix included, not the compressed
    // size.
    EXPECT_EQ(swf.declaredLength, static_cast<std::uint32_t>(reference.size()));
    EXPECT_EQ(swf.body, vec(reference.mid(8)));
    EXPECT_TRUE(swf.problems.empty()) << swf.problems.front();
    EXPECT_EQ(swf.compression, GetParam() == SwfWriter::Compression::None ? Compression::None
                                   : GetParam() == SwfWriter::Compression::Zlib ? Compression::Zlib
                                                                                : Compression::Lzma);

    const auto header = engine::io::MovieHeader::read(swf.body);
    // Sizes are in twips, 20 to the pixel, so 320 pixels read back as 6400; the frame rate is 8.8
    // fixed point, so 30 reads back as 7680.
    EXPECT_EQ(header.xMax, 320 * 20);
    EXPECT_EQ(header.yMax, 240 * 20);
    EXPECT_EQ(header.frameRate, 30 * 256);
    // The two showFrame calls in smallMovie give the frame count of 2.
    EXPECT_EQ(header.frameCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IoSwfFileCompression,
                         testing::Values(SwfWriter::Compression::None, SwfWriter::Compression::Zlib,
                                         SwfWriter::Compression::Lzma));

TEST(IoSwfFile, TruncatedCompressedDataKeepsWhatDecompressed)
{
    for (auto kind : {SwfWriter::Compression::Zlib, SwfWriter::Compression::Lzma}) {
        SwfWriter w(8);
        // 400 labelled frames make the body long enough that half of the compressed file still
        // unpacks to well over 100 bytes.
        for (int i = 0; i < 400; ++i) {
            w.frameLabel("frame number " + std::to_string(i) + " with some text that compresses");
            w.showFrame();
        }
        w.end();
        const QByteArray full = w.toBytes();
        w.setCompression(kind);
        const QByteArray packed = w.toBytes();
        // Only the first half of the compressed file is passed, so the stream ends partway.
        const SwfFile swf = SwfFile::read(view(packed.left(packed.size() / 2)));
        ASSERT_FALSE(swf.problems.empty());
        EXPECT_NE(swf.problems.front().find("ends early"), std::string::npos) << swf.problems.front();
        ASSERT_GT(swf.body.size(), 100u);
        // The kept body is shorter than the full body (the file minus its 8-byte prefix), yet each
        // kept byte matches the uncompressed file from offset 8.
        ASSERT_LT(swf.body.size(), static_cast<std::size_t>(full.size() - 8));
        EXPECT_EQ(swf.body, vec(full.mid(8, static_cast<qsizetype>(swf.body.size()))));
    }
}

TEST(IoSwfFile, CorruptZlibStreamIsAProblemNotACrash)
{
    SwfWriter w = smallMovie();
    w.setCompression(SwfWriter::Compression::Zlib);
    QByteArray bytes = w.toBytes();
    // Damage starts at offset 12. This leaves the 8-byte prefix and the first four bytes of the
    // zlib stream, which begins at offset 8, intact, so the reader gets past the stream header and
    // meets the garbage in the data.
    for (qsizetype i = 12; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    const SwfFile swf = SwfFile::read(view(bytes));
    EXPECT_FALSE(swf.problems.empty());
}

TEST(IoSwfFile, WrongFileLengthIsNotedButIgnored)
{
    SwfWriter w = smallMovie();
    // The length is set before compressing, so it lands in the prefix, where the reader sees it
    // alongside what actually unpacks.
    w.setDeclaredFileLength(1'000'000'000);
    w.setCompression(SwfWriter::Compression::Zlib);
    const SwfFile swf = SwfFile::read(view(w.toBytes()));
    EXPECT_EQ(swf.declaredLength, 1'000'000'000u);
    ASSERT_EQ(swf.problems.size(), 1u);
    // The single problem quotes the declared value in decimal.
    EXPECT_NE(swf.problems[0].find("1000000000"), std::string::npos);
    // The body's capacity stays far below the claimed gigabyte, so the buffer is not reserved from
    // the declared length.
    EXPECT_LT(swf.body.capacity(), 1'000'000u);
}

TEST(IoDecompress, OutputPastTheCapIsRefused)
{
    // 3 MiB of one byte packs into a few kilobytes: the shape of a bomb.
    SwfWriter w(8);
    w.rawBytes(std::vector<std::uint8_t>(3 * 1024 * 1024, 0x41));
    // This is the uncompressed body size, prefix excluded, that a whole unpack must return.
    const std::size_t bodySize = static_cast<std::size_t>(w.toBytes().size()) - 8;
    for (auto kind : {SwfWriter::Compression::Zlib, SwfWriter::Compression::Lzma}) {
        w.setCompression(kind);
        const QByteArray packed = w.toBytes();
        // Under 64 KiB packed against 3 MiB unpacked is the kind of ratio the cap is there for.
        ASSERT_LT(packed.size(), 64 * 1024);
        // A zlib stream starts right after the 8-byte prefix. LZMA data starts after the prefix
        // and a 4-byte field, beginning with its 5 property bytes.
        const auto stream = view(packed).subspan(kind == SwfWriter::Compression::Zlib ? 8 : 12);
        // Builds a .lzma-alone layout: the 5 property bytes, an 8-byte size field of all 0xFF
        // (which that format reads as an unknown size), then the rest of the stream.
        std::vector<std::uint8_t> alone(stream.begin(), stream.begin() + 5);
        alone.insert(alone.end(), 8, 0xFF);
        alone.insert(alone.end(), stream.begin() + 5, stream.end());
        // The cap is 1 MiB, a third of the 3 MiB the stream holds, so decoding must stop partway.
        const std::size_t cap = 1024 * 1024;
        try {
            if (kind == SwfWriter::Compression::Zlib)
                engine::io::inflateZlib(stream, 0xFFFFFFFFu, cap);
            else
                engine::io::decodeLzmaAlone(alone, 0xFFFFFFFFu, cap);
            // Reached only if the decoder returned at the cap without throwing.
            ADD_FAILURE() << "no error";
        } catch (const engine::Error& e) {
            EXPECT_STREQ(e.what(), "the movie unpacks to more than 1 MiB");
        }
        // Under the cap the same stream unpacks whole.
        const auto whole = kind == SwfWriter::Compression::Zlib ? engine::io::inflateZlib(stream, 0, 4 * cap)
                                                                : engine::io::decodeLzmaAlone(alone, 0, 4 * cap);
        EXPECT_EQ(whole.data.size(), bodySize);
        EXPECT_TRUE(whole.problem.empty()) << whole.problem;
    }
}

// A file start the reader must refuse, paired with the exact message errorOf must return.
struct BadStart {
    QByteArray bytes;
    std::string message;
};

class IoSwfFileRefuses : public testing::TestWithParam<BadStart> {};

TEST_P(IoSwfFileRefuses, WithAClearMessage)
{
    EXPECT_EQ(errorOf(GetParam().bytes), GetParam().message);
}

// The messages quote the first three bytes, escaping unprintable ones as \x; the two-byte file is
// refused by its length instead. An uncompressed header needs 8 bytes, and the LZMA one needs 17:
// the 12 bytes up to the properties plus their 5.
INSTANTIATE_TEST_SUITE_P(
    Inputs, IoSwfFileRefuses,
    testing::Values(BadStart{QByteArray("<!DOCTYPE html><html>"), "not a SWF file (starts with '<!D')"},
                    BadStart{QByteArray("PK\x03\x04zip", 7), "not a SWF file (starts with 'PK\\x03')"},
                    BadStart{QByteArray(), "the file is empty"},
                    BadStart{QByteArray("FW"), "not a SWF file (only 2 bytes)"},
                    BadStart{QByteArray("FWS\x08\x10", 5), "the SWF header is cut short (5 of 8 bytes)"},
                    BadStart{QByteArray("ZWS\x0d\x10\x00\x00\x00\x05", 9),
                             "the SWF header is cut short (9 of 17 bytes)"}));

TEST(IoMovieHeader, TooShortBodyThrows)
{
    // Two bytes cannot hold the header's frame rectangle, rate and count, so reading throws.
    const std::vector<std::uint8_t> body{0x78, 0x00};
    EXPECT_THROW(engine::io::MovieHeader::read(body), engine::Error);
}

// ---- tag lists ------------------------------------------------------------

namespace {

// Collects each tag's code and body size until next() returns no value; the End tag is not among
// them.
std::vector<std::pair<int, std::size_t>> walk(TagReader& reader)
{
    std::vector<std::pair<int, std::size_t>> out;
    while (auto tag = reader.next())
        out.emplace_back(tag->code, tag->body.size());
    return out;
}

} // namespace

TEST(IoTagReader, ReadsShortAndLongHeadersAndStopsAtEnd)
{
    TagList tags;
    tags.rawTag(9, {1, 2, 3});
    // 70 bytes is more than a short tag header's 6-bit length field can state.
    tags.rawTag(12, std::vector<std::uint8_t>(70, 7));
    tags.rawTag(1, {}, true); // long form for an empty tag is legal
    tags.end();
    // These bytes after the End tag are not read as tags but counted as trailing.
    tags.rawBytes({0xAA, 0xBB});
    TagReader reader(tags.bytes());
    const auto got = walk(reader);
    // Three tags come back, because the End tag ends the walk without being returned.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(9, std::size_t(3)));
    EXPECT_EQ(got[1], std::make_pair(12, std::size_t(70)));
    EXPECT_EQ(got[2], std::make_pair(1, std::size_t(0)));
    EXPECT_TRUE(reader.sawEnd());
    EXPECT_EQ(reader.trailingBytes(), 2u);
    // Once End has been seen, next() keeps returning no value.
    EXPECT_FALSE(reader.next().has_value());
}

TEST(IoTagReader, LengthPastTheEndIsClampedAndEndsTheList)
{
    TagList tags;
    tags.rawTag(1, {});
    tags.rawBytes({0x3F, 0x03, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x07}); // DoAction claiming 2 GiB
    TagReader reader(tags.bytes());
    // The empty tag 1 comes first, then the tag with the oversized length.
    ASSERT_TRUE(reader.next().has_value());
    const auto lying = reader.next();
    ASSERT_TRUE(lying.has_value());
    EXPECT_EQ(lying->code, 12);
    // Only the two bytes that are left become its body; declaredLength keeps the claimed length,
    // and cutShort marks the gap.
    EXPECT_TRUE(lying->cutShort);
    EXPECT_EQ(lying->body.size(), 2u);
    EXPECT_EQ(lying->declaredLength, 0x7FFFFFFFu);
    // A cut-short tag ends the list, and with no End tag written, sawEnd stays false.
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_FALSE(reader.sawEnd());
}

TEST(IoTagReader, ShortLengthResumesAtTheDeclaredEnd)
{
    // A tag whose parser would want more bytes must not swallow the next tag.
    TagList tags;
    // Tag 26 gets a one-byte body. The reader moves on by the declared length, so the next header
    // is read in the right place and tag 1 follows.
    tags.rawTag(26, {0x06});
    tags.rawTag(1, {});
    TagReader reader(tags.bytes());
    const auto got = walk(reader);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].first, 1);
    // No End tag was written, so sawEnd stays false even though both tags were read.
    EXPECT_FALSE(reader.sawEnd());
}

TEST(IoTagReader, HeaderCutInTwo)
{
    // Each tail stops partway through a tag header, after one complete empty tag.
    for (const std::vector<std::uint8_t>& tail : {std::vector<std::uint8_t>{0x40},
                                                  std::vector<std::uint8_t>{0x3F, 0x03, 0x10, 0x00}}) {
        TagList tags;
        tags.rawTag(1, {});
        tags.rawBytes(tail);
        TagReader reader(tags.bytes());
        // Only the whole tag is returned; the partial header is reported through headerCutShort
        // instead of being read as a tag.
        EXPECT_EQ(walk(reader).size(), 1u);
        EXPECT_TRUE(reader.headerCutShort());
        EXPECT_FALSE(reader.sawEnd());
    }
}

TEST(IoTagReader, EmptyListHasNothing)
{
    // An empty span gives no tags, no End and no partial header.
    TagReader reader({});
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_FALSE(reader.sawEnd());
    EXPECT_FALSE(reader.headerCutShort());
}
