// Bitmaps in real movies: chosen pixels of rendered frames against what the
// authors drew there. Every point lies on a bitmap, away from its edges.
#include "CorpusFrame.h"

#include <gtest/gtest.h>

using namespace florvane::test;

namespace {

class BitmapCorpusTest : public testing::TestWithParam<CorpusPixel> {};

TEST_P(BitmapCorpusTest, DrawsWhatTheAuthorDrew)
{
    if (corpusDir().isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR)";
    // JPEG decoders may round differently; a wrong or missing bitmap is far off.
    EXPECT_TRUE(corpusPixelMatches(GetParam(), 16));
}

INSTANTIATE_TEST_SUITE_P(
    Movies, BitmapCorpusTest,
    testing::Values(
        CorpusPixel{"nm_banner_puke.swf", 100, 243, 70, QColor(10, 13, 156), "blue banner, DefineBits with JPEGTables"},
        CorpusPixel{"nm_tmf.swf", 30, 30, 30, QColor(203, 105, 8), "orange round logo"},
        CorpusPixel{"nn_lobby_v8.swf", 1, 465, 300, QColor(255, 255, 255), "white lamp shade"},
        CorpusPixel{"nn_lobby_v8.swf", 1, 60, 40, QColor(57, 57, 121), "blue NNSA letters"},
        CorpusPixel{"nn_lobby_v8.swf", 1, 40, 545, QColor(210, 88, 41), "orange atom mascot"},
        CorpusPixel{"oic_06_sun.swf", 100, 170, 160, QColor(73, 139, 67), "green Sun logo on the container"},
        CorpusPixel{"oic_06_sun.swf", 100, 300, 150, QColor(20, 20, 20), "black container side"},
        CorpusPixel{"pk_uyg6_v15.swf", 45, 450, 300, QColor(100, 101, 31), "sunlit meadow"}));

} // namespace
