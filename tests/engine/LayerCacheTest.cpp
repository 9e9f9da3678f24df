// Kept pictures are handed out only where they show what drawing the object
// afresh would: moved by whole pixels, over the area they hold exactly, and
// within their byte budget, the least recently used going first.
#include "render/LayerCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using engine::render::LayerCache;
using engine::timeline::Instance;

namespace {

// The Picture records the top left of its pixel area, where toDevice puts the object's origin, and
// the rectangle inside the area that it holds exactly.
LayerCache::Picture pictureAt(const QTransform& toDevice, const QRect& area, const QRect& exact)
{
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return {image, area.topLeft(), toDevice.map(QPointF(0, 0)), exact};
}

Instance object(std::uint16_t id)
{
    Instance instance;
    instance.characterId = id;
    return instance;
}

// One case: a device-space shift of an already drawn object, and whether the cached picture should
// be handed out for it.
struct Move {
    const char* what;
    QPointF by; // device pixels
    bool reused;
};

// Google Test prints a parameter through this, so failures name the case by its text.
void PrintTo(const Move& move, std::ostream* os)
{
    *os << move.what;
}

class LayerCacheMove : public testing::TestWithParam<Move> {};

TEST_P(LayerCacheMove, ReusedOnlyWhereItLandsOnTheSamePixelGrid)
{
    const Move& move = GetParam();
    const Instance instance = object(1);
    // Scaled and placed off the pixel grid, as stage twips usually are.
    const QTransform drawn(0.05, 0, 0, 0.05, 10.25, 20.5);
    const QRect area(8, 18, 40, 30);
    LayerCache cache;
    cache.store(instance, drawn, {}, pictureAt(drawn, area, area));
    // The expected whole-pixel shift: 2.0001 rounds to 2, 0.5 to 1 and 0.25 to 0. The request asks
    // for the stored area moved by that amount.
    const QPoint whole(int(std::lround(move.by.x())), int(std::lround(move.by.y())));
    const LayerCache::Picture* found
        = cache.find(instance, drawn * QTransform::fromTranslate(move.by.x(), move.by.y()), {}, area.translated(whole));
    ASSERT_EQ(found != nullptr, move.reused);
    if (found) {
        // The picture is placed at its old top left plus the whole shift, for example (8, 18) +
        // (7, -3) = (15, 15).
        EXPECT_EQ(found->topLeft, area.topLeft() + whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, LayerCacheMove,
                         testing::Values(Move{"still", {0, 0}, true}, Move{"whole pixels", {7, -3}, true},
                                         Move{"rounding noise", {2.0001, 0}, true},
                                         Move{"half a pixel across", {0.5, 0}, false},
                                         Move{"a quarter down", {3, 0.25}, false}));

TEST(LayerCache, CutPictureServesOnlyTheAreaItHoldsExactly)
{
    const Instance instance = object(1);
    const QTransform drawn = QTransform::fromTranslate(50, 50);
    // Drawn with a margin around the visible part; exact only inside it.
    const QRect exact(0, 0, 100, 60);
    LayerCache cache;
    // The picture covers the exact rectangle grown by 20 on each side, from (-20, -20) to (120,
    // 80), but is exact only over (0, 0, 100, 60).
    cache.store(instance, drawn, {}, pictureAt(drawn, exact.adjusted(-20, -20, 20, 20), exact));
    EXPECT_NE(cache.find(instance, drawn, {}, QRect(10, 10, 50, 30)), nullptr);
    // Moved right, the view's left edge would need what the picture lacks.
    const QTransform moved = drawn * QTransform::fromTranslate(10, 0);
    // After a move of 10 to the right, the exact part spans x 10 to 109, so a request starting at
    // x 0 needs ten columns that are only margin.
    EXPECT_EQ(cache.find(instance, moved, {}, exact), nullptr);
    // The same request, moved along with the object, lies wholly inside the exact part and is
    // served.
    EXPECT_NE(cache.find(instance, moved, {}, exact.translated(10, 0)), nullptr);
}

TEST(LayerCache, PictureGoesWhenTheObjectOrItsColourChanges)
{
    Instance instance = object(1);
    const QTransform at = QTransform::fromTranslate(5, 5);
    const QRect area(0, 0, 20, 20);
    LayerCache cache;
    cache.store(instance, at, {}, pictureAt(at, area, area));
    engine::model::ColorTransform faded;
    faded.alphaMultiply = 128;
    // A different colour transform, a different scale or a changed placement ratio each miss the
    // stored picture.
    EXPECT_EQ(cache.find(instance, at, faded, area), nullptr);
    EXPECT_EQ(cache.find(instance, at * QTransform::fromScale(2, 2), {}, area), nullptr);
    instance.placement.ratio = 3;
    EXPECT_EQ(cache.find(instance, at, {}, area), nullptr);
}

// The timeline clones an instance that a saved state still shares before
// changing it: the picture goes with the object, not with its address.
TEST(LayerCache, PictureFollowsTheObjectIntoItsClone)
{
    Instance instance = object(1);
    instance.serial = 7;
    const QTransform at = QTransform::fromTranslate(5, 5);
    const QRect area(0, 0, 20, 20);
    LayerCache cache;
    cache.store(instance, at, {}, pictureAt(at, area, area));
    const auto clone = std::make_unique<Instance>(instance);
    // The heap copy keeps serial 7, so it finds the picture stored for the original even though
    // its address differs.
    EXPECT_NE(cache.find(*clone, at, {}, area), nullptr);
    Instance twin = instance;
    twin.serial = 8;
    // Same character and transform, but serial 8, so it misses.
    EXPECT_EQ(cache.find(twin, at, {}, area), nullptr) << "another object that looks the same";
}

TEST(LayerCache, ContentIsKeptOnlyOnceItHoldsStill)
{
    Instance instance = object(1);
    const QTransform at = QTransform::fromTranslate(5.5, 5);
    LayerCache cache;
    // Each later check comes one frame after the one before and compares with where the object was
    // seen then.
    EXPECT_FALSE(cache.heldStill(instance, at, {})) << "first seen";
    cache.nextFrame();
    EXPECT_TRUE(cache.heldStill(instance, at * QTransform::fromTranslate(4, 0), {})) << "moved by whole pixels";
    cache.nextFrame();
    EXPECT_FALSE(cache.heldStill(instance, at * QTransform::fromTranslate(4.5, 0), {})) << "moved by a fraction";
    instance.placement.ratio = 9;
    cache.nextFrame();
    // The position matches the call before, so only the ratio change makes this false.
    EXPECT_FALSE(cache.heldStill(instance, at * QTransform::fromTranslate(4.5, 0), {})) << "changed";
    for (int frame = 0; frame < 3; ++frame)
        cache.nextFrame();
    // Same place and content as the last call, but three frames passed without a sighting.
    EXPECT_FALSE(cache.heldStill(instance, at * QTransform::fromTranslate(4.5, 0), {})) << "not seen for frames";
}

TEST(LayerCache, LeastRecentlyUsedPicturesMakeRoom)
{
    const QRect area(0, 0, 1024, 1024);
    // ARGB32 takes 4 bytes a pixel, so each picture is 4 MiB.
    const std::size_t pictureBytes = std::size_t(area.width()) * area.height() * 4;
    // This is the number of whole pictures the budget holds; one more object than this is made, so
    // the last store must evict.
    const std::size_t fitting = LayerCache::MaxTotalBytes / pictureBytes;
    std::vector<Instance> objects;
    for (std::size_t i = 0; i <= fitting; ++i)
        objects.push_back(object(std::uint16_t(i + 1)));
    const QTransform at;
    LayerCache cache;
    for (std::size_t i = 0; i < fitting; ++i)
        cache.store(objects[i], at, {}, pictureAt(at, area, area));
    // Finding objects[0] marks it as just used, which leaves objects[1] as the oldest untouched
    // picture.
    ASSERT_NE(cache.find(objects[0], at, {}, area), nullptr);
    cache.store(objects[fitting], at, {}, pictureAt(at, area, area));
    // The total stays within the budget after the extra store.
    EXPECT_LE(cache.bytes(), LayerCache::MaxTotalBytes);
    EXPECT_NE(cache.find(objects[fitting], at, {}, area), nullptr) << "the new picture is kept";
    EXPECT_NE(cache.find(objects[0], at, {}, area), nullptr) << "the one just used stays";
    EXPECT_EQ(cache.find(objects[1], at, {}, area), nullptr) << "the least recently used went";
}

} // namespace
