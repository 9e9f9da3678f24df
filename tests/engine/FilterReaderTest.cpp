// Filter lists as the model reads them from PlaceObject3 and button records:
// every field of every kind, and lists that are cut short or unreadable.
#include "FilterBytes.h"
#include "SwfWriter.h"
#include "TextTagWriter.h"
#include "model/ButtonReader.h"
#include "model/FilterReader.h"
#include "model/MovieLoader.h"

#include <gtest/gtest.h>

using namespace florvane::test;
using namespace engine::model;

namespace {

// One filter of every kind with every field away from its default, so that a
// field read from the wrong offset shows. Values are exact in the file's fixed
// point so that they compare equal after the round trip.
FilterList everyKind()
{
    // The three stops give the gradient kinds a list longer than one, with distinct ratios and
    // colours, so that a stop read out of order shows.
    GradientFilterFields gradient;
    gradient.stops = {{0, {255, 0, 0, 0}}, {100, {0, 255, 0, 128}}, {255, {0, 0, 255, 255}}};
    gradient.blurX = 6.5;
    gradient.blurY = 7.25;
    gradient.angle = 0.75;
    gradient.distance = -3;
    gradient.strength = 1.5;
    gradient.inner = true;
    gradient.knockout = false;
    gradient.compositeSource = true;
    gradient.onTop = true;
    gradient.passes = 15;
    // Starts as a copy and then flips four fields, so the glow and the bevel gradient kinds never
    // carry identical bodies.
    GradientFilterFields bevelGradient = gradient;
    bevelGradient.inner = false;
    bevelGradient.knockout = true;
    bevelGradient.onTop = false;
    bevelGradient.passes = 2;

    ColorMatrixFilter matrix;
    // Each cell gets its own value, for example i = 0 gives -3 and i = 6 gives 0. Halves are exact
    // in float, so equality holds after reading.
    for (std::size_t i = 0; i < matrix.matrix.size(); ++i)
        matrix.matrix[i] = 0.5f * float(i) - 3.0f;

    return {
        DropShadowFilter{{10, 20, 30, 40}, 4.5, 5.5, 0.78125, 8, 2.0, true, false, true, 31},
        BlurFilter{16, 0.5, 3},
        GlowFilter{{200, 100, 50, 255}, 12, 3, 0.5, false, true, false, 1},
        BevelFilter{{1, 2, 3, 4}, {5, 6, 7, 8}, 2, 3, -1.5, 4, 3.0, true, true, false, true, 9},
        GradientGlowFilter{gradient},
        ConvolutionFilter{3, 2, 9.0f, -1.5f, {1, 2, 3, 4, 5, 6}, {9, 8, 7, 6}, false, true},
        matrix,
        GradientBevelFilter{bevelGradient},
    };
}

// Wraps the bytes in a fresh reader and hands back whatever readFilterList returns. Passing a null
// overrun skips the report, and the flag is read after the list, so it covers every byte the list
// consumed.
FilterList read(const std::vector<std::uint8_t>& bytes, bool* overrun = nullptr)
{
    engine::io::ByteReader in(bytes);
    FilterList list = readFilterList(in);
    if (overrun)
        *overrun = in.overrun();
    return list;
}

} // namespace

TEST(FilterReader, EveryKindKeepsEveryField)
{
    const FilterList written = everyKind();
    // Starts at true so that the EXPECT_FALSE below shows read really wrote the flag.
    bool overrun = true;
    const FilterList list = read(FilterBytes::list(written), &overrun);
    EXPECT_FALSE(overrun);
    ASSERT_EQ(list.size(), written.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The order of everyKind is the order of the kind numbers, so index i must come back as
        // kind i.
        EXPECT_EQ(kindOf(list[i]), FilterKind(i)) << i;
        EXPECT_TRUE(list[i] == written[i]) << "filter " << i;
    }
}

TEST(FilterReader, ACutListKeepsTheFiltersReadWhole)
{
    const FilterList written = {BlurFilter{2, 2, 1}, GlowFilter{{1, 2, 3, 4}, 5, 5, 1, false, false, true, 2}};
    std::vector<std::uint8_t> bytes = FilterBytes::list(written);
    // Three bytes off the end lands inside the glow, which is the second filter, while the blur
    // before it stays whole.
    bytes.resize(bytes.size() - 3);
    // Starts at false so that the EXPECT_TRUE below shows read set it.
    bool overrun = false;
    const FilterList list = read(bytes, &overrun);
    EXPECT_TRUE(overrun);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0] == written[0]);
}

TEST(FilterReader, UnknownKindEndsTheListAndTakesTheRest)
{
    std::vector<std::uint8_t> bytes = FilterBytes::list({BlurFilter{2, 2, 1}, BlurFilter{3, 3, 1}});
    // The offset skips the count byte, the first blur's kind byte and its nine-byte body. Kind 8
    // is one past the eight kinds everyKind numbers 0 to 7.
    bytes[1 + 1 + 9] = 8; // second filter's kind
    engine::io::ByteReader in(bytes);
    const FilterList list = readFilterList(in);
    EXPECT_EQ(list.size(), 1u);
    // The reader is left at the end and flagged, so no caller goes on to read the leftover bytes
    // as fields.
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(in.overrun());
}

TEST(FilterReader, HugeConvolutionCountsOnShortDataAllocateNothing)
{
    // 255 x 255 cells claimed, four bytes present.
    const std::vector<std::uint8_t> bytes{1, 5, 255, 255, 0, 0, 128, 63, 0, 0, 0, 0, 1, 2, 3, 4};
    bool overrun = false;
    EXPECT_TRUE(read(bytes, &overrun).empty());
    EXPECT_TRUE(overrun);
}

TEST(FilterReader, FieldsAfterTheListAreReadInPlaceObject3)
{
    SwfWriter w(8);
    ShapeDesc d(3);
    d.rectangle(0, 0, 100, 100, d.addSolidFill({0, 0, 0, 255}));
    w.defineShape(1, d);
    // The blend mode and cache flag come after the filter list in the record. They only read back
    // right if the list consumed exactly its own bytes.
    w.place3({.depth = 2, .character = 1, .blendMode = 9, .cacheAsBitmap = true, .filterList = FilterBytes::list(everyKind())});
    w.showFrame();
    w.end();
    const auto movie = loadMovie(w.toBytes());
    // std::get throws if the first tag of the first frame is not a PlaceObject, which fails the
    // test.
    const auto& place = std::get<PlaceObject>(movie->root.frames.at(0).tags.at(0));
    ASSERT_TRUE(place.filters);
    EXPECT_TRUE(*place.filters == everyKind());
    EXPECT_EQ(place.blendMode, 9);
    EXPECT_EQ(place.cacheAsBitmap, true);
}

TEST(FilterReader, ButtonRecordsCarryFiltersAndBlendMode)
{
    const FilterList glow = {GlowFilter{{255, 255, 0, 255}, 4, 4, 2, false, false, true, 1}};
    const auto tag = defineButton(5,
                                  {{.states = 0x01, .characterId = 1, .depth = 1, .filterList = FilterBytes::list(glow), .blendMode = 8},
                                   {.states = 0x0E, .characterId = 2, .depth = 2}},
                                  {});
    engine::io::ByteReader in(tag);
    ProblemLog problems;
    const auto button = readButton(34, in, problems);
    // A well-formed button with filters must log nothing.
    EXPECT_TRUE(problems.lines().empty());
    ASSERT_EQ(button->records.size(), 2u);
    ASSERT_TRUE(button->records[0].placement.filters);
    EXPECT_TRUE(*button->records[0].placement.filters == glow);
    EXPECT_EQ(button->records[0].placement.blendMode, 8);
    // The second record has no filter list, so its filters stay unset rather than becoming an
    // empty list.
    EXPECT_FALSE(button->records[1].placement.filters);
    EXPECT_EQ(button->records[1].characterId, 2);
}
