// Display lists, sprites, gotos and checkpoints of the timeline, on movies
// built in memory.
#include "TimelineFixture.h"
#include "timeline/DisplayList.h"
#include "timeline/Instance.h"
#include "stage/Stage.h"

#include <gtest/gtest.h>

#include <random>

using namespace florvane::test;
using engine::timeline::DisplayList;
using engine::timeline::Instance;
using engine::Stage;

namespace {

// depth:character pairs of a list, e.g. "1:10 2:11".
std::string contents(const DisplayList& list)
{
    // Lists the depth:character pairs in the list's own order, which is what the expected strings
    // compare.
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(list.depthAt(i)) + ':' + std::to_string(list.instanceAt(i).characterId);
    }
    return out;
}

const Instance& at(const Stage& player, std::uint16_t depth)
{
    const Instance* instance = player.displayList().find(depth);
    // Throwing turns a missing depth into a failed expectation with a message rather than a null
    // dereference.
    if (!instance)
        throw std::runtime_error("nothing at depth " + std::to_string(depth));
    return *instance;
}

} // namespace

TEST(TimelineTest, PlaceMoveReplaceAndRemoveFollowTheTags)
{
    MovieBuilder b;
    b.addShape(10);
    b.addShape(11);
    b.addShape(12);
    model::PlaceObject tinted = placeAt(2, 11, QTransform::fromTranslate(40, 0));
    tinted.colorTransform = model::ColorTransform{128, 256, 256, 256, 0, 0, 0, 0};
    tinted.name = "box";
    model::PlaceObject recolour;
    recolour.depth = 2;
    recolour.move = true;
    recolour.ratio = 7;
    // Frame 1's placeAt(1, 12) finds depth 1 taken and is dropped. Frame 2 swaps depth 2 to 12 and
    // then gives it ratio 7. Frame 3's removeAt(9) has nothing to remove.
    b.setRoot({
        {placeAt(1, 10), tinted},
        {moveAt(1, QTransform::fromTranslate(100, 20)), placeAt(1, 12) /* depth taken: ignored */},
        {replaceAt(2, 12), recolour},
        {removeAt(1), removeAt(9) /* nothing there */},
    });
    Stage player(b.build());

    EXPECT_EQ(contents(player.displayList()), "1:10 2:11");
    EXPECT_EQ(at(player, 2).placement.name, "box");

    player.advance();
    EXPECT_EQ(contents(player.displayList()), "1:10 2:11");
    EXPECT_EQ(at(player, 1).placement.matrix, QTransform::fromTranslate(100, 20));

    player.advance();
    // The replaced object keeps what the tag did not give: matrix, colour, name.
    const Instance& replaced = at(player, 2);
    EXPECT_EQ(replaced.characterId, 12);
    EXPECT_EQ(replaced.placement.matrix, QTransform::fromTranslate(40, 0));
    EXPECT_EQ(replaced.placement.colorTransform.redMultiply, 128);
    EXPECT_EQ(replaced.placement.name, "box");
    EXPECT_EQ(replaced.placement.ratio, 7);

    player.advance();
    EXPECT_EQ(contents(player.displayList()), "2:12");
    EXPECT_EQ(player.currentFrame(), 3);

    // Looping back shows frame 0 again, as its tags build it.
    player.advance();
    EXPECT_EQ(player.currentFrame(), 0);
    EXPECT_EQ(contents(player.displayList()), "1:10 2:11");
    // Frame 1's move is gone: the matrix is frame 0's identity again.
    EXPECT_EQ(at(player, 1).placement.matrix, QTransform());
}

TEST(TimelineTest, PlacementsOfMissingCharactersAreIgnored)
{
    MovieBuilder b;
    b.addShape(10);
    model::PlaceObject moveNothing = moveAt(5, QTransform::fromTranslate(1, 1));
    // Character 99 does not exist, depth 5 is empty and character 98 does not exist, so only the
    // placement of 10 at depth 2 takes effect.
    b.setRoot({{placeAt(1, 99), placeAt(2, 10), moveNothing, replaceAt(2, 98)}});
    Stage player(b.build());
    EXPECT_EQ(contents(player.displayList()), "2:10");
    EXPECT_EQ(at(player, 2).characterId, 10);
}

TEST(TimelineTest, SpritesStartAtTheirFirstFrameAndLoop)
{
    MovieBuilder b;
    b.addShape(10);
    b.addShape(11);
    b.addShape(12);
    b.addSprite(20, {{placeAt(1, 10)}, {replaceAt(1, 11)}, {replaceAt(1, 12)}});
    b.setRoot({{}, {placeAt(1, 20)}, {}, {}, {}, {}});
    Stage player(b.build());

    // The root is on frame 1, so the sprite's three frames then run 0, 1, 2 and back to 0.
    player.advance(); // the sprite appears, on its own frame 0
    ASSERT_TRUE(at(player, 1).isSprite());
    EXPECT_EQ(at(player, 1).nested.frame, 0);
    EXPECT_EQ(contents(at(player, 1).nested.displayList), "1:10");

    player.advance();
    EXPECT_EQ(at(player, 1).nested.frame, 1);
    EXPECT_EQ(contents(at(player, 1).nested.displayList), "1:11");
    player.advance();
    player.advance(); // past its last frame: loops
    EXPECT_EQ(at(player, 1).nested.frame, 0);
    EXPECT_EQ(contents(at(player, 1).nested.displayList), "1:10");
}

TEST(TimelineTest, StoppedRootStillRunsItsSprites)
{
    MovieBuilder b;
    b.addShape(10);
    b.addSprite(20, {{placeAt(1, 10)}, {}, {}});
    b.setRoot({{placeAt(1, 20)}, {}});
    Stage player(b.build());
    player.stop();
    // With the root stopped, two ticks still take the sprite from frame 0 to frame 2.
    player.advance();
    player.advance();
    EXPECT_EQ(player.currentFrame(), 0);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(at(player, 1).nested.frame, 2);
}

TEST(TimelineTest, GotoKeepsObjectsThatStayAndRebuildsTheRest)
{
    MovieBuilder b;
    b.addShape(10);
    b.addSprite(20, {{placeAt(1, 10)}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    b.addSprite(21, {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    std::vector<FrameTags> frames(12);
    frames[0] = {placeAt(1, 20)};                            // stays for the whole movie
    frames[5] = {placeAt(2, 21)};                            // from frame 5 on
    frames[8] = {moveAt(1, QTransform::fromTranslate(9, 9))}; // moved at 8
    b.setRoot(frames);
    Stage player(b.build());
    for (int i = 0; i < 9; ++i)
        player.advance();
    // After 9 ticks the root is on frame 9. Sprite 20, placed at 0, is on its frame 9; sprite 21,
    // placed at 5, is on frame 4.
    ASSERT_EQ(player.currentFrame(), 9);
    ASSERT_EQ(at(player, 1).nested.frame, 9);
    ASSERT_EQ(at(player, 2).nested.frame, 4);

    player.gotoFrame(3); // backwards
    EXPECT_EQ(player.currentFrame(), 3);
    // Depth 2 is dropped, because frame 3 comes before its placement at frame 5.
    EXPECT_EQ(contents(player.displayList()), "1:20");
    EXPECT_EQ(at(player, 1).nested.frame, 9) << "the sprite that stayed keeps its playhead";
    EXPECT_EQ(at(player, 1).placement.matrix, QTransform()) << "its placement is frame 3's";

    player.gotoFrame(7); // forwards: the depth-2 sprite is new again
    EXPECT_EQ(contents(player.displayList()), "1:20 2:21");
    EXPECT_EQ(at(player, 2).nested.frame, 0);
    EXPECT_EQ(at(player, 1).nested.frame, 9);

    // Beyond either end clamps.
    player.gotoFrame(500);
    EXPECT_EQ(player.currentFrame(), 11);
    EXPECT_EQ(at(player, 1).placement.matrix, QTransform::fromTranslate(9, 9));
    player.gotoFrame(-4);
    EXPECT_EQ(player.currentFrame(), 0);
}

TEST(TimelineTest, ObjectPlacedAgainAtTheSameDepthIsANewObject)
{
    MovieBuilder b;
    b.addShape(10);
    b.addSprite(20, {{placeAt(1, 10)}, {}, {}, {}});
    std::vector<FrameTags> frames(8);
    frames[0] = {placeAt(1, 20)};
    frames[3] = {removeAt(1)};
    frames[4] = {placeAt(1, 20)}; // same character, same depth, new object
    b.setRoot(frames);
    Stage player(b.build());
    for (int i = 0; i < 6; ++i)
        player.advance();
    // After 6 ticks, depth 1 holds the object placed at frame 4, on its nested frame 2.
    ASSERT_EQ(at(player, 1).nested.frame, 2);
    player.gotoFrame(1);
    // Frame 1's object is the one placed at frame 0, not the current one, so it is rebuilt from
    // its own first frame.
    EXPECT_EQ(at(player, 1).placedFrame, 0);
    EXPECT_EQ(at(player, 1).nested.frame, 0) << "the object of frame 1 was gone by frame 3";
}

// The fast path (checkpoints every few frames) must land on exactly the list a
// replay from frame 0 gives, whatever was played before.
TEST(TimelineTest, CheckpointedGotosMatchReplayFromTheStart)
{
    MovieBuilder b;
    for (std::uint16_t id = 10; id < 16; ++id)
        b.addShape(id);
    b.addSprite(30, {{placeAt(1, 10)}, {placeAt(2, 11)}, {removeAt(1)}, {}, {}});
    b.addSprite(31, {{placeAt(1, 30)}, {}, {replaceAt(1, 12)}});
    // The fixed seed makes the random movie and the random walk the same on every run.
    std::mt19937 random(7);
    std::vector<FrameTags> frames(300);
    // Each frame gets three random tags on depths 1..12: shapes 10..15, sprite 30, or sprite 31
    // (which holds 30).
    for (int f = 0; f < 300; ++f) {
        for (int n = 0; n < 3; ++n) {
            const auto depth = std::uint16_t(1 + random() % 12);
            // Built in place: moving a PlaceObject into the variant makes
            // GCC 12 warn falsely about uninitialised members.
            auto add = [&tags = frames[f]](auto tag) { tags.emplace_back(std::in_place_type<decltype(tag)>, tag); };
            switch (random() % 5) {
            case 0: add(placeAt(depth, std::uint16_t(10 + random() % 6))); break;
            case 1: add(placeAt(depth, std::uint16_t(30 + random() % 2))); break;
            case 2: add(removeAt(depth)); break;
            case 3: add(moveAt(depth, QTransform::fromTranslate(f, n))); break;
            default: add(replaceAt(depth, std::uint16_t(10 + random() % 6))); break;
            }
        }
    }
    b.setRoot(frames);
    Stage fast(b.build());
    Stage reference(b.build());
    fast.player().setCheckpointInterval(16);
    // An interval of 0 makes the reference player replay from frame 0, while the fast one uses
    // checkpoints every 16 frames.
    reference.player().setCheckpointInterval(0);

    for (int step = 0; step < 120; ++step) {
        // One step in three plays 0..39 ticks; the other steps jump to a random frame. Both
        // players must match after every step.
        if (random() % 3 == 0) {
            const int ticks = int(random() % 40);
            for (int i = 0; i < ticks; ++i) {
                fast.advance();
                reference.advance();
            }
        } else {
            const int target = int(random() % 300);
            fast.gotoFrame(target);
            reference.gotoFrame(target);
        }
        ASSERT_EQ(fast.currentFrame(), reference.currentFrame());
        ASSERT_TRUE(fast.displayList() == reference.displayList()) << "step " << step << " frame "
                                                                   << fast.currentFrame();
    }
}

TEST(TimelineTest, CheckpointsShareObjectsInsteadOfCopyingThem)
{
    MovieBuilder b;
    b.addShape(10);
    std::vector<FrameTags> frames(100);
    frames[0] = {placeAt(1, 10), placeAt(2, 10)};
    b.setRoot(frames);
    Stage player(b.build());
    player.gotoFrame(90);
    // Only frame 0 has tags, so the objects at frame 90 are the ones placed there. Returning after
    // a jump back must reuse them rather than make equal copies.
    const DisplayList atNinety = player.displayList();
    player.gotoFrame(10);
    player.gotoFrame(90);
    EXPECT_TRUE(player.displayList().sharesAllWith(atNinety));
}

TEST(TimelineTest, SelfPlacingSpritesStayBounded)
{
    MovieBuilder b;
    // 40 places itself twice, 41 and 42 place each other: without bounds
    // these trees never end.
    b.addSprite(40, {{placeAt(1, 40), placeAt(2, 40)}, {}});
    b.addSprite(41, {{placeAt(1, 42)}});
    b.addSprite(42, {{placeAt(1, 41)}});
    b.setRoot({{placeAt(2, 41), placeAt(1, 40)}, {}});
    Stage player(b.build());
    for (int i = 0; i < 5; ++i)
        player.advance();
    player.gotoFrame(0);

    // Recursive placement still yields some instances, more than 64 but no more than 50000.
    const std::size_t total = player.displayList().totalInstances();
    EXPECT_GT(total, 64u);
    EXPECT_LE(total, 50000u);
    int levels = 0;
    // This follows depth 2, then depth 1 at each level, down the 41/42 chain; the chain must stop
    // between 60 and 65 levels deep.
    for (const Instance* instance = player.displayList().find(2); instance;
         instance = instance->nested.displayList.find(1))
        ++levels;
    EXPECT_LE(levels, 65);
    EXPECT_GE(levels, 60);
}
