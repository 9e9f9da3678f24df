// Timelines, display-list tags and movie-wide settings as the loader reads them.
#include "SwfWriter.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "model/OtherCharacter.h"
#include "model/Shape.h"
#include "model/Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace florvane::test;
using namespace engine::model;

namespace {

// Serializes everything written so far to bytes and parses them with loadMovie, as a real file
// would be read.
std::shared_ptr<const Movie> load(const SwfWriter& w)
{
    return loadMovie(w.toBytes());
}

// Problems are free-form messages, so the tests match a fragment anywhere in any entry rather than
// a whole string; an empty problem list always gives false.
bool mentions(const Movie& movie, const std::string& text)
{
    return std::any_of(movie.problems.begin(), movie.problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

// Joins every problem, one per line, so a failed expectation can print the full list after `<<`.
std::string problemsOf(const Movie& movie)
{
    std::string all;
    for (const auto& p : movie.problems)
        all += p + "\n";
    return all;
}

// Gives a 100 by 100 rectangle with one opaque black solid fill; the FirstDefinitionOfAnIdWins
// test shows these coordinates come back unchanged as the shape's bounds.
ShapeDesc square()
{
    ShapeDesc d(3);
    d.rectangle(0, 0, 100, 100, d.addSolidFill({0, 0, 0, 255}));
    return d;
}

} // namespace

// Labels written before a ShowFrame attach to the frame that ShowFrame closes, so "loop" and
// "again" both land on frame 2 in written order. The frame closed by the second ShowFrame has no
// tags because nothing was written between the two ShowFrames.
TEST(ModelTimeline, FramesComeFromShowFrameTagsWithLabels)
{
    SwfWriter w(6, 320, 240, 15.5);
    w.defineShape(1, square());
    w.frameLabel("intro");
    w.place({.depth = 1, .character = 1});
    w.showFrame();
    w.showFrame();
    w.frameLabel("loop");
    w.frameLabel("again");
    w.removeObject(1);
    w.showFrame();
    w.end();
    const auto movie = load(w);
    EXPECT_EQ(movie->version, 6);
    EXPECT_DOUBLE_EQ(movie->frameRate, 15.5);
    // The stage is kept in twips: 320 px * 20 = 6400 and 240 px * 20 = 4800.
    EXPECT_EQ(movie->stage, QRectF(0, 0, 6400, 4800));
    ASSERT_EQ(movie->root.frames.size(), 3u);
    EXPECT_EQ(movie->root.showFrameCount, 3);
    EXPECT_EQ(movie->declaredFrameCount, 3);
    EXPECT_EQ(movie->root.frames[0].labels, std::vector<std::string>{"intro"});
    EXPECT_TRUE(movie->root.frames[1].tags.empty());
    EXPECT_EQ(movie->root.frames[2].labels, (std::vector<std::string>{"loop", "again"}));
    EXPECT_EQ(movie->root.labelToFrame.at("intro"), 0);
    EXPECT_EQ(movie->root.labelToFrame.at("again"), 2);
    ASSERT_EQ(movie->root.frames[2].tags.size(), 1u);
    EXPECT_EQ(std::get<RemoveObject>(movie->root.frames[2].tags[0]).depth, 1);
    // tagCounts is keyed by tag code: the three ShowFrames count under 1 and the single place
    // under 26. The End tag (code 0) gets no entry even though end() wrote one.
    EXPECT_EQ(movie->tagCounts.at(1), 3);
    EXPECT_EQ(movie->tagCounts.at(26), 1);
    EXPECT_EQ(movie->tagCounts.count(0), 0u);
    EXPECT_TRUE(movie->problems.empty()) << problemsOf(*movie);
}

// Control tags left after the last ShowFrame still form a frame, here frame 1 holding the place
// and the DoAction in order. showFrameCount counts only real ShowFrames, and the extra frame is
// reported as a problem.
TEST(ModelTimeline, ControlTagsAfterTheLastShowFrameMakeAFinalFrame)
{
    SwfWriter w;
    w.defineShape(1, square());
    w.showFrame();
    w.place({.depth = 1, .character = 1});
    w.doAction(actions::stop());
    w.end();
    const auto movie = load(w);
    ASSERT_EQ(movie->root.frames.size(), 2u);
    EXPECT_EQ(movie->root.showFrameCount, 1);
    ASSERT_EQ(movie->root.frames[1].tags.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<DoAction>(movie->root.frames[1].tags[1]));
    EXPECT_TRUE(mentions(*movie, "form a final frame"));
}

// A definition alone after the last ShowFrame is not a control tag, so no trailing frame is made.
TEST(ModelTimeline, DefinitionsAfterTheLastShowFrameAddNoFrame)
{
    SwfWriter w;
    w.showFrame();
    w.defineShape(1, square());
    w.end();
    EXPECT_EQ(load(w)->root.frames.size(), 1u);
}

// A timeline with no ShowFrame still gets one empty frame, so frames[0] can always be read even
// when showFrameCount is 0.
TEST(ModelTimeline, EmptyTimelineHasOneEmptyFrame)
{
    SwfWriter w;
    w.end();
    const auto movie = load(w);
    ASSERT_EQ(movie->root.frames.size(), 1u);
    EXPECT_TRUE(movie->root.frames[0].tags.empty());
    EXPECT_EQ(movie->root.showFrameCount, 0);
}

// A frame rate of 0 is replaced by 12 and reported. A declared count of 50 that disagrees with the
// single frame found is reported too, yet declaredFrameCount keeps the header's 50.
TEST(ModelTimeline, HeaderDefaultsAndSettings)
{
    SwfWriter w(9, 100, 100, 0.0);
    w.fileAttributes(true);
    w.backgroundColor({0x11, 0x22, 0x33});
    w.showFrame();
    w.end();
    // Called after end(), so it patches the header count in the bytes already written.
    w.setDeclaredFrameCount(50);
    const auto movie = load(w);
    EXPECT_DOUBLE_EQ(movie->frameRate, 12.0);
    EXPECT_TRUE(movie->actionScript3);
    // The background colour is stored with RGB only, and the loader gives it alpha 255.
    EXPECT_EQ(movie->background, (Rgba{0x11, 0x22, 0x33, 255}));
    EXPECT_EQ(movie->declaredFrameCount, 50);
    EXPECT_EQ(movie->root.frames.size(), 1u);
    EXPECT_TRUE(mentions(*movie, "frame rate of 0"));
    EXPECT_TRUE(mentions(*movie, "declares 50 frames"));

    // Without BackgroundColor and FileAttributes tags, the movie falls back to opaque white and
    // actionScript3 is false.
    SwfWriter plain;
    plain.end();
    const auto white = load(plain);
    EXPECT_EQ(white->background, (Rgba{255, 255, 255, 255}));
    EXPECT_FALSE(white->actionScript3);
}

TEST(ModelTimeline, PlaceObject2KeepsExactlyTheFieldsGiven)
{
    SwfWriter w(8);
    w.defineShape(3, square());
    // Scale and skew go through fixed-point encoding and are compared within 1e-4 below; the
    // translations are whole numbers and are compared exactly.
    const QTransform m(1.5, 0.25, -0.5, 2.0, 200, -300);
    w.place({.depth = 7,
             .character = 3,
             .matrix = m,
             .colorMultiply = std::array<int, 4>{128, 256, 512, 64},
             .colorAdd = std::array<int, 4>{-10, 0, 20, 255},
             .ratio = 65535,
             .name = "clip",
             .clipDepth = 9,
             .clipActions = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00}});
    // A move-only placement carries just a depth and a matrix. The loader leaves every other
    // optional field empty rather than copying it from the earlier placement at depth 7.
    w.place({.depth = 7, .move = true, .matrix = QTransform::fromTranslate(5, 6)});
    w.showFrame();
    w.end();
    const auto movie = load(w);
    const auto& tags = movie->root.frames.at(0).tags;
    ASSERT_EQ(tags.size(), 2u);
    const auto& full = std::get<PlaceObject>(tags[0]);
    EXPECT_EQ(full.depth, 7);
    EXPECT_FALSE(full.move);
    EXPECT_EQ(full.characterId, 3);
    ASSERT_TRUE(full.matrix.has_value());
    EXPECT_NEAR(full.matrix->m11(), 1.5, 1e-4);
    EXPECT_NEAR(full.matrix->m12(), 0.25, 1e-4);
    EXPECT_NEAR(full.matrix->m21(), -0.5, 1e-4);
    EXPECT_NEAR(full.matrix->m22(), 2.0, 1e-4);
    EXPECT_EQ(full.matrix->dx(), 200);
    EXPECT_EQ(full.matrix->dy(), -300);
    ASSERT_TRUE(full.colorTransform.has_value());
    EXPECT_EQ(full.colorTransform->redMultiply, 128);
    EXPECT_EQ(full.colorTransform->blueMultiply, 512);
    EXPECT_EQ(full.colorTransform->alphaMultiply, 64);
    EXPECT_EQ(full.colorTransform->redAdd, -10);
    EXPECT_EQ(full.colorTransform->alphaAdd, 255);
    EXPECT_EQ(full.ratio, 65535);
    EXPECT_EQ(full.name, "clip");
    EXPECT_EQ(full.clipDepth, 9);
    ASSERT_TRUE(full.clipActions);
    EXPECT_EQ(full.clipActions->bytes, (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
    // The blend mode stays unset because PlaceObject2 has no such field.
    EXPECT_FALSE(full.blendMode.has_value());

    const auto& move = std::get<PlaceObject>(tags[1]);
    EXPECT_TRUE(move.move);
    EXPECT_FALSE(move.characterId.has_value());
    EXPECT_FALSE(move.colorTransform.has_value());
    EXPECT_FALSE(move.name.has_value());
    EXPECT_EQ(move.matrix, QTransform::fromTranslate(5, 6));
}

// The first byte is the filter count; each filter then starts with its id, with 1 read as Blur and
// 4 as GradientGlow, as the assertions below show.
TEST(ModelTimeline, PlaceObject3FiltersBlendAndCache)
{
    // A blur (9 bytes) and a gradient glow with 2 colours (1 + 2*5 + 19 bytes).
    std::vector<std::uint8_t> filters{2, 1};
    // The payload values are filler; only their lengths matter, so the parser must land exactly on
    // the second filter's id byte.
    filters.insert(filters.end(), 9, 0x11);
    filters.push_back(4);
    // This is the colour count, the 1 in the comment's sum. The 29 bytes after it cover two 5-byte
    // colour entries plus 19 fixed bytes.
    filters.push_back(2);
    filters.insert(filters.end(), 2 * 5 + 19, 0x22);
    SwfWriter w(8);
    w.defineShape(1, square());
    w.place3({.depth = 2, .character = 1, .blendMode = 3, .cacheAsBitmap = true, .filterList = filters});
    w.showFrame();
    w.end();
    const auto movie = load(w);
    const auto& place = std::get<PlaceObject>(movie->root.frames.at(0).tags.at(0));
    EXPECT_EQ(place.characterId, 1);
    ASSERT_TRUE(place.filters);
    ASSERT_EQ(place.filters->size(), 2u);
    EXPECT_EQ(kindOf(place.filters->at(0)), FilterKind::Blur);
    EXPECT_EQ(kindOf(place.filters->at(1)), FilterKind::GradientGlow);
    EXPECT_EQ(place.blendMode, 3);
    EXPECT_EQ(place.cacheAsBitmap, true);
}

// Version 3 movies use the original PlaceObject and RemoveObject. These map to the same
// PlaceObject and RemoveObject records, with no colour transform because none was written.
TEST(ModelTimeline, PlaceObjectOneAndRemoveObjectOne)
{
    SwfWriter w(3);
    w.defineShape(4, square());
    w.placeObject1(4, 12, QTransform::fromTranslate(40, 60));
    w.showFrame();
    w.removeObject1(4, 12);
    w.showFrame();
    w.end();
    const auto movie = load(w);
    const auto& place = std::get<PlaceObject>(movie->root.frames.at(0).tags.at(0));
    EXPECT_EQ(place.characterId, 4);
    EXPECT_EQ(place.depth, 12);
    EXPECT_EQ(place.matrix, QTransform::fromTranslate(40, 60));
    EXPECT_FALSE(place.colorTransform.has_value());
    EXPECT_EQ(std::get<RemoveObject>(movie->root.frames.at(1).tags.at(0)).depth, 12);
}

TEST(ModelTimeline, ShortPlaceObjectLeavesLaterFieldsAbsent)
{
    SwfWriter w;
    // Flags claim a character, a matrix and a name, but only the depth is there.
    w.rawTag(26, {0x26, 0x05, 0x00});
    // With no room even for a depth, this tag yields no record at all, so only one tag survives in
    // the frame.
    w.rawTag(26, {0x06}); // not even a depth
    w.showFrame();
    w.end();
    const auto movie = load(w);
    const auto& tags = movie->root.frames.at(0).tags;
    ASSERT_EQ(tags.size(), 1u);
    const auto& place = std::get<PlaceObject>(tags[0]);
    // The two bytes after the flags give depth 5, little-endian. Reading stops there, and the
    // claimed later fields stay absent while the shortfall is reported.
    EXPECT_EQ(place.depth, 5);
    EXPECT_FALSE(place.characterId.has_value());
    EXPECT_FALSE(place.name.has_value());
    EXPECT_TRUE(mentions(*movie, "too short"));
}

// The stored bytecode is the written code followed by one zero byte, which is why expected gains a
// trailing 0.
TEST(ModelTimeline, DoActionKeepsItsBytecode)
{
    SwfWriter w;
    const auto code = actions::concat({actions::gotoLabel("end"), actions::play()});
    w.doAction(code);
    w.showFrame();
    w.end();
    const auto movie = load(w);
    const auto& action = std::get<DoAction>(movie->root.frames.at(0).tags.at(0));
    ASSERT_TRUE(action.code);
    auto expected = code;
    expected.push_back(0);
    EXPECT_EQ(action.code->actions().size(), expected.size());
    EXPECT_TRUE(std::ranges::equal(action.code->actions(), expected));
}

// The sprite timeline follows the root's rules. Its trailing place makes a third frame while
// showFrameCount stays 2, and its declared count of 9 is kept as written. Its problems name the
// sprite id.
TEST(ModelTimeline, SpritesHaveTheirOwnTimelines)
{
    SwfWriter w;
    w.defineShape(1, square());
    TagList inner;
    inner.place({.depth = 1, .character = 1});
    inner.frameLabel("a");
    inner.showFrame();
    inner.removeObject(1);
    inner.showFrame();
    inner.place({.depth = 1, .character = 1}); // no ShowFrame after it
    inner.end();
    w.defineSprite(2, inner, 9);
    w.place({.depth = 1, .character = 2});
    w.showFrame();
    w.end();
    const auto movie = load(w);
    const auto* sprite = movie->character<Sprite>(2);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->kind, CharacterKind::Sprite);
    EXPECT_EQ(sprite->timeline.declaredFrameCount, 9);
    EXPECT_EQ(sprite->timeline.showFrameCount, 2);
    ASSERT_EQ(sprite->timeline.frames.size(), 3u);
    EXPECT_EQ(sprite->timeline.labelToFrame.at("a"), 0);
    EXPECT_EQ(movie->root.frames.size(), 1u);
    // Counts cover both places inside the sprite plus the one on the root.
    EXPECT_EQ(movie->tagCounts.at(26), 3); // sprite tags count too
    EXPECT_TRUE(mentions(*movie, "sprite 2"));
}

// An SwfWriter is used as the sprite's tag list so definition tags can be put inside it. The
// loader drops both the shape and the nested sprite, leaving sprite 6 as the only character.
TEST(ModelTimeline, DefinitionsInsideASpriteAreSkipped)
{
    // A sprite that tries to define a shape and a nested copy of itself.
    TagList nested;
    nested.showFrame();
    nested.end();
    SwfWriter inner;
    inner.defineShape(5, square());
    inner.defineSprite(6, nested);
    inner.place({.depth = 1, .character = 6});
    inner.showFrame();
    inner.end();
    SwfWriter w;
    w.defineSprite(6, inner);
    w.showFrame();
    w.end();
    const auto movie = load(w);
    EXPECT_EQ(movie->characters.size(), 1u);
    EXPECT_EQ(movie->character<Shape>(5), nullptr);
    const auto* sprite = movie->character<Sprite>(6);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->timeline.frames.size(), 1u);
    EXPECT_TRUE(mentions(*movie, "not allowed inside a sprite"));
}

// A later definition with the same id is ignored and reported, so the bounds stay 100 by 100
// rather than 5000 by 5000.
TEST(ModelTimeline, FirstDefinitionOfAnIdWins)
{
    ShapeDesc big(3);
    big.rectangle(0, 0, 5000, 5000, big.addSolidFill({1, 1, 1, 255}));
    SwfWriter w;
    w.defineShape(1, square());
    w.defineShape(1, big);
    w.end();
    const auto movie = load(w);
    ASSERT_NE(movie->character<Shape>(1), nullptr);
    EXPECT_EQ(movie->character<Shape>(1)->bounds, QRectF(0, 0, 100, 100));
    EXPECT_TRUE(mentions(*movie, "character 1 is defined twice"));
}

TEST(ModelTimeline, UnreadDefinitionsHoldTheirPlace)
{
    SwfWriter w;
    // Definition tags the loader does not parse still register their id, read from the first two
    // bytes, as an OtherCharacter that remembers its tag code.
    w.rawTag(87, {0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAB}); // DefineBinaryData, id 7
    w.rawTag(200, {1, 2, 3});                                 // unassigned code
    w.rawTag(200, {});
    w.showFrame();
    w.end();
    const auto movie = load(w);
    const auto* other = movie->character<OtherCharacter>(7);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->kind, CharacterKind::Other);
    EXPECT_EQ(other->tagCode, 87);
    EXPECT_EQ(movie->tagCounts.at(200), 2);
    // Repeats of one unknown code are merged into a single problem that carries the count.
    EXPECT_TRUE(mentions(*movie, "unknown tag code 200 skipped (2 times)"));
}

// A missing End tag and bytes left after End are both reported as problems rather than thrown.
TEST(ModelTimeline, MissingEndAndTrailingBytes)
{
    SwfWriter open;
    open.showFrame();
    EXPECT_TRUE(mentions(*load(open), "has no End tag"));

    SwfWriter trailing;
    trailing.showFrame();
    trailing.end();
    trailing.rawBytes({1, 2, 3});
    EXPECT_TRUE(mentions(*load(trailing), "3 bytes after the End tag"));
}

TEST(ModelTimeline, LyingTagLengthIsClampedAndTheRestStillLoads)
{
    SwfWriter w;
    w.defineShape(1, square());
    w.showFrame();
    // The length field claims 1048576 bytes while only the last two follow. The loader shrinks the
    // tag to those 2 bytes, and the frame written before this tag still loads. The DoAction
    // becomes a trailing frame 1 even though no End tag follows.
    w.rawBytes({0x3F, 0x03, 0x00, 0x00, 0x10, 0x00, 0x07, 0x00}); // DoAction claiming 1 MiB
    const auto movie = load(w);
    ASSERT_NE(movie->character<Shape>(1), nullptr);
    ASSERT_EQ(movie->root.frames.size(), 2u);
    const auto& action = std::get<DoAction>(movie->root.frames[1].tags.at(0));
    EXPECT_EQ(action.code->actions().size(), 2u);
    EXPECT_TRUE(mentions(*movie, "claims 1048576 bytes but only 2 remain"));
}

// Each of these 900 empty tags can add a problem. The list is capped, with one final "further
// problems not listed" entry, so it stays at 201 or fewer.
TEST(ModelTimeline, ProblemListStaysBounded)
{
    SwfWriter w;
    for (int code = 100; code < 1000; ++code)
        w.rawTag(code, {});
    w.end();
    const auto movie = load(w);
    EXPECT_LE(movie->problems.size(), 201u);
    EXPECT_TRUE(mentions(*movie, "further problems not listed"));
}

// Unlike tag-level trouble, a header too short to read throws engine::Error instead of returning a
// movie with problems.
TEST(ModelTimeline, HeaderThatCannotBeReadIsAnError)
{
    const QByteArray headerOnly("FWS\x08\x0A\x00\x00\x00\xF8\x00", 10);
    try {
        loadMovie(headerOnly);
        FAIL() << "no error";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("movie header is cut short"), std::string::npos) << e.what();
    }
}

// The thrown message contains the file name, so the test searches for it.
TEST(ModelTimeline, LoadingAFileThatIsNotThereNamesIt)
{
    try {
        loadMovieFile(QStringLiteral("/nonexistent/florvane/missing.swf"));
        FAIL() << "no error";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.swf"), std::string::npos) << e.what();
    }
}

// Each channel is value * multiply / 256 + add, clamped to 0..255. For example, red 200*128/256 =
// 100; green 200*512/256 = 400 clamps to 255; blue 30 - 50 = -20 clamps to 0; alpha 10*0/256 + 300
// clamps to 255. A default-built transform leaves every channel unchanged.
TEST(ModelColorTransform, AppliesMultiplyThenAddAndClamps)
{
    ColorTransform cx;
    cx.redMultiply = 128;
    cx.greenMultiply = 512;
    cx.blueAdd = -50;
    cx.alphaMultiply = 0;
    cx.alphaAdd = 300;
    EXPECT_EQ(cx.apply({200, 200, 30, 10}), (Rgba{100, 255, 0, 255}));
    EXPECT_EQ(ColorTransform{}.apply({1, 2, 3, 4}), (Rgba{1, 2, 3, 4}));
}

// Multiplies combine as child * parent / 256 (512*64/256 = 128). The child's add is scaled by the
// parent's multiply, then the parent's add is added (10*64/256 + 5 = 7).
TEST(ModelColorTransform, CombinedEqualsApplyingChildThenParentWithoutClamping)
{
    ColorTransform child;
    child.redMultiply = 512;
    child.redAdd = 10;
    child.alphaMultiply = 128;
    ColorTransform parent;
    parent.redMultiply = 64;
    parent.redAdd = 5;
    parent.alphaAdd = -20;
    const ColorTransform both = child.combinedWith(parent);
    EXPECT_EQ(both.redMultiply, 128);
    EXPECT_EQ(both.redAdd, 10 * 64 / 256 + 5);
    // Unclamped in between: 200 * 2 + 10 = 410 would clamp to 255 first.
    EXPECT_EQ(both.apply({200, 0, 0, 200}).r, 200 * 128 / 256 + 2 + 5);
    // Alpha is 200*128/256 = 100 from the child's multiply, and the parent's -20 add brings it to
    // 80.
    EXPECT_EQ(both.apply({200, 0, 0, 200}).a, 80);
    EXPECT_TRUE(ColorTransform{}.combinedWith(ColorTransform{}).isIdentity());
}
