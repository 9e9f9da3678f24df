// A real movie's buttons under the pointer: the arrows of a slide show.
#include "TestPaths.h"
#include "TextRenderSupport.h"

#include <gtest/gtest.h>

using namespace florvane::test;

namespace {

TEST(ButtonCorpusTest, SlideShowArrowsTurnThePages)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "the corpus folder is absent";
    engine::Stage player(engine::model::loadMovieFile(dir + "/pk_uyg14_v15.swf"));
    // The first frame stops the movie and shows two green arrows.
    player.advance();
    ASSERT_EQ(player.currentFrame(), 0);
    const QPointF nextArrow(340 * 20, 330 * 20);
    const QPointF previousArrow(180 * 20, 330 * 20);
    const QPointF empty(20 * 20, 20 * 20);

    player.pointerMove(empty);
    EXPECT_FALSE(player.pointerOverButton());
    player.pointerMove(nextArrow);
    EXPECT_TRUE(player.pointerOverButton());
    player.pointerPress(nextArrow);
    player.pointerRelease(nextArrow);
    EXPECT_EQ(player.currentFrame(), 9) << "the next arrow goes to the second slide";
    EXPECT_FALSE(player.isPlaying());

    player.pointerMove(previousArrow);
    ASSERT_TRUE(player.pointerOverButton());
    player.pointerPress(previousArrow);
    player.pointerRelease(previousArrow);
    EXPECT_EQ(player.currentFrame(), 0) << "the previous arrow of the second slide goes back";
}

} // namespace
