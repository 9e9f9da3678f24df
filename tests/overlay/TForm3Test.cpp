// The overlay window as the form lays it out: size, flags, the label's look,
// how it wraps and clips, and the colour key.
#include "TForm3.h"
#include "TStaticText.h"

#include <QFontInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The label's text colour; every pixel check compares against it by exact equality.
const QColor kRed(255, 0, 0);

// Rows of the label that hold at least one pixel of the text colour.
std::vector<int> redRows(const QImage& image)
{
    // Each row stops at its first red pixel, so each row appears once and rows come out in
    // increasing order.
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == kRed) {
                rows.push_back(y);
                break;
            }
    return rows;
}

int rightmostRedColumn(const QImage& image)
{
    // Stays -1 when no pixel in the image is red.
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == kRed)
                right = std::max(right, x);
    return right;
}

class Form3Test : public ::testing::Test {
protected:
    void SetUp() override { form = std::make_unique<TForm3>(); }
    QImage shot()
    {
        // Polishing first applies the style and palette, so the grab shows the label as it would
        // be drawn on screen.
        form->StaticText1->ensurePolished();
        return form->StaticText1->grab().toImage();
    }
    std::unique_ptr<TForm3> form;
};

TEST_F(Form3Test, IsAHiddenBorderlessTopmostStripOfItsOwn)
{
    EXPECT_FALSE(form->isVisible());
    // No parent, so the form is a top-level window of its own.
    EXPECT_EQ(form->parentWidget(), nullptr);  // belongs to the application, not to Form1
    EXPECT_EQ(form->size(), QSize(433, 37));
    EXPECT_EQ(form->pos(), QPoint(192, 168));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Masking with WindowType_Mask compares only the window type, ignoring the hint flags tested
    // above.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // no taskbar entry
    EXPECT_FALSE(form->testAttribute(Qt::WA_QuitOnClose));

    // The caption is set before show, so the size check after exposure shows the text never
    // resizes the window.
    form->StaticText1->setCaption(QStringLiteral("a very long caption that would like a bigger window than this"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->size(), QSize(433, 37));  // the window never grows
    // The label covers the whole window, so the label's picture is the window's picture.
    EXPECT_EQ(form->StaticText1->geometry(), form->rect());
}

TEST_F(Form3Test, LabelIsRedTwentyPixelVerdanaOrItsStandInOnMaroon)
{
    const QFont font = form->StaticText1->font();
    EXPECT_EQ(font.pixelSize(), 20);
    EXPECT_FALSE(font.bold() || font.italic() || font.underline() || font.strikeOut());
    const QString family = QFontInfo(font).family();
    // The family actually resolved on this machine must be one of the two; any other font fails
    // with its name printed.
    EXPECT_TRUE(family == QLatin1String("Verdana") || family == QLatin1String("DejaVu Sans")) << family.toStdString();
    EXPECT_EQ(form->StaticText1->palette().color(QPalette::WindowText), kRed);
    // The label's background is the colour key, so every pixel that is not text is one the mask
    // can drop.
    EXPECT_EQ(form->StaticText1->palette().color(QPalette::Window), TForm3::transparentColor());
    EXPECT_TRUE(form->StaticText1->caption().isEmpty());

    form->StaticText1->setCaption(QStringLiteral("Florvane"));
    const QImage image = shot();
    // The bottom-right pixel is background whatever the text, giving a fixed check of the key
    // colour.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), TForm3::transparentColor());
    const std::vector<int> rows = redRows(image);
    ASSERT_FALSE(rows.empty());
    // A first red row under 8 means the text starts at the top, not centred in the 37-pixel strip.
    EXPECT_LT(rows.front(), 8);  // the text starts at the top, not centred
    EXPECT_LT(rightmostRedColumn(image), 150);  // and at the left
}

struct MnemonicCase {
    const char* caption;
    const char* shown;
};

class MnemonicTest : public ::testing::TestWithParam<MnemonicCase> {};

// A single & is dropped and && shows as one &: "a&&&b" reads && as & and drops the & before b,
// giving "a&b"; a trailing & as in "end&" is dropped.
TEST_P(MnemonicTest, AmpersandMarksAMnemonicAndDoubledShowsOne)
{
    EXPECT_EQ(TStaticText::displayText(QString::fromUtf8(GetParam().caption)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Captions, MnemonicTest,
    ::testing::Values(MnemonicCase{"", ""}, MnemonicCase{"Play", "Play"}, MnemonicCase{"&Play", "Play"},
                      MnemonicCase{"Tom && Jerry", "Tom & Jerry"}, MnemonicCase{"a&&&b", "a&b"},
                      MnemonicCase{"&&&&", "&&"}, MnemonicCase{"end&", "end"},
                      MnemonicCase{"许可 &证", "许可 证"}));

TEST_F(Form3Test, CaptionShowsItsDisplayText)
{
    form->StaticText1->setCaption(QStringLiteral("R&&D &Lab"));
    // text() holds what is shown while caption() keeps the string as set, ampersands and all.
    EXPECT_EQ(form->StaticText1->text(), QStringLiteral("R&D Lab"));
    EXPECT_EQ(form->StaticText1->caption(), QStringLiteral("R&&D &Lab"));
}

TEST_F(Form3Test, LongCaptionsWrapAtWordsAndAreClippedAtTheBottom)
{
    form->StaticText1->setCaption(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    const QImage image = shot();
    ASSERT_EQ(image.size(), QSize(433, 37));
    const std::vector<int> rows = redRows(image);
    ASSERT_FALSE(rows.empty());
    // A second line starts inside the window and is cut off by its bottom.
    EXPECT_LT(rows.front(), 8);
    // The last red row is 36, the bottom row of a 37-pixel image, so the second line runs past the
    // window's edge.
    EXPECT_EQ(rows.back(), 36);
    EXPECT_LT(rightmostRedColumn(image), 433);
}

TEST_F(Form3Test, ASingleWordWiderThanTheWindowIsCutAtTheRightEdge)
{
    form->StaticText1->setCaption(QStringLiteral("Supercalifragilisticexpialidocious-and-more"));
    const QImage image = shot();
    // Red reaching column 425 of 433 means the long word runs to the right edge instead of being
    // wrapped or shrunk.
    EXPECT_GE(rightmostRedColumn(image), 425);
    const std::vector<int> rows = redRows(image);
    ASSERT_FALSE(rows.empty());
    // All red rows under 30 means there is only one line of text.
    EXPECT_LT(rows.back(), 30);  // one line only: the word is not broken
}

// The mask must match the picture pixel by pixel: every non-maroon pixel inside it, every maroon
// one outside.
TEST_F(Form3Test, OnlyTheTextIsLeftOfTheWindowByTheColourKey)
{
    form->StaticText1->setCaption(QStringLiteral("Florvane"));
    const QImage image = shot();
    const QRegion mask = form->mask();
    ASSERT_FALSE(mask.isEmpty());
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool isMaroon = image.pixelColor(x, y) == TForm3::transparentColor();
            ASSERT_EQ(mask.contains(QPoint(x, y)), !isMaroon) << x << "," << y;
            red += image.pixelColor(x, y) == kRed;
        }
    // More than 50 red pixels shows text was drawn, so the pixel-by-pixel match above was not met
    // by an all-maroon picture.
    EXPECT_GT(red, 50);
}

TEST_F(Form3Test, ACaptionOfBlanksLeavesNothingVisible)
{
    form->StaticText1->setCaption(QStringLiteral("     "));
    const QRegion mask = form->mask();
    // A mask must be set (no mask would show the whole maroon strip) and
    // must not cover any pixel of the window.
    EXPECT_FALSE(mask.isEmpty());
    // Intersecting with the window's rectangle checks that the mask is set yet leaves every pixel
    // of the window out.
    EXPECT_TRUE((mask & QRegion(form->rect())).isEmpty());
}

} // namespace

namespace {

TEST(Form3WithTheProgram, GoesOutOfSightWhileTheProgramIsMinimisedAndComesBack)
{
    // The form is given no reference to main; the test only changes main's state and reads the
    // form's visibility.
    QWidget main;
    main.resize(300, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TForm3 form;
    form.show();

    main.showMinimized();
    // Minimising is asynchronous, so the test waits up to 5 s for the window system to report it
    // before checking the form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isMinimized(); }, 5000)) << "main window minimised";
    EXPECT_FALSE(form.isVisible());

    main.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.isMinimized(); }, 5000)) << "main window restored";
    EXPECT_TRUE(form.isVisible());

    // A hidden overlay stays hidden through all of it.
    form.hide();
    main.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isMinimized(); }, 5000)) << "main window minimised again";
    main.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.isMinimized(); }, 5000)) << "main window restored again";
    EXPECT_FALSE(form.isVisible());
}

} // namespace
