// Real movies with static text and text fields, rendered and compared at
// chosen places with what their authors drew.
#include "TestPaths.h"
#include "TextRenderSupport.h"

#include <gtest/gtest.h>

using namespace florvane::test;

namespace {

// How many pixels of 'area' lie within 'tolerance' of 'color' on every channel.
int pixelsLike(const QImage& image, QRect area, QColor color, int tolerance = 40)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance
                && std::abs(c.blue() - color.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

struct CorpusFrame {
    const char* file;
    int frame;
    QRect area;    // stage pixels
    QColor color;  // what the author's text is drawn in
    int atLeast;   // pixels of that colour in the area
    QRect clear;   // an area the text does not reach
    QColor ground; // what is there instead
};

class TextCorpusTest : public testing::TestWithParam<CorpusFrame> {};

TEST_P(TextCorpusTest, TextShowsWhereAndAsTheAuthorDrewIt)
{
    const CorpusFrame c = GetParam();
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "the corpus folder is absent";
    engine::Stage player(engine::model::loadMovieFile(dir + "/" + c.file));
    for (int i = 0; i < c.frame; ++i)
        player.advance();
    const QRectF stage = player.movie().stage;
    const QImage image = player.renderImage(QSize(int(stage.width() / 20), int(stage.height() / 20)));
    EXPECT_GE(pixelsLike(image, c.area, c.color), c.atLeast) << c.file;
    if (!c.clear.isEmpty()) {
        EXPECT_EQ(pixelsLike(image, c.clear, c.ground, 12), c.clear.width() * c.clear.height()) << c.file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Movies, TextCorpusTest,
    testing::Values(
        // An edit text field in embedded Bitstream Vera Sans, black on white:
        // two wrapped paragraphs from x = 54, nothing below them.
        CorpusFrame{"tf_verasans_font.swf", 0, QRect(54, 50, 400, 90), QColor(0, 0, 0), 600, QRect(0, 150, 550, 250),
                    QColor(255, 255, 255)},
        // Static text in DefineFont2 outlines: the orange "Mode" of a banner.
        CorpusFrame{"nm_banner234.swf", 5, QRect(95, 15, 75, 30), QColor(248, 143, 40), 250, QRect(), QColor()},
        // The author's name in black static text in the lower left corner.
        CorpusFrame{"pk_uyg14_v15.swf", 0, QRect(0, 368, 130, 24), QColor(0, 0, 0), 250, QRect(0, 300, 100, 60),
                    QColor(255, 255, 255)},
        // White spaced capitals "POWERBOAT" under the logo.
        CorpusFrame{"gm_fountain_v3.swf", 200, QRect(140, 145, 270, 30), QColor(255, 255, 255), 400,
                    QRect(0, 200, 550, 100), QColor(0, 0, 0)},
        // Digits of pi typed out in green on black.
        CorpusFrame{"pi2001_intro.swf", 100, QRect(40, 25, 460, 17), QColor(0, 255, 0), 300, QRect(0, 60, 540, 330),
                    QColor(0, 0, 0)}));

} // namespace
