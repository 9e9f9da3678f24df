// Text fields: embedded glyphs placed by alignment, margins, indent, leading
// and word wrap; the HTML subset; device fonts for Latin and Chinese text;
// old movies' code-page text.
#include "TextRenderSupport.h"
#include "TextTagWriter.h"
#include "model/EditText.h"
#include "render/DeviceFont.h"
#include "render/FieldLayout.h"
#include "render/RenderCache.h"
#include "model/FieldMarkup.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace florvane::test;
namespace model = engine::model;
namespace render = engine::render;

namespace {

// The pixel checks expect white where nothing is inked and black for text that has no colour of
// its own.
const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);

// 'A' is a box half an EM wide and high, one EM of advance: at 400 twips,
// 10 x 10 pixels every 20 pixels. Ascent 900/1024 of the height.
void writeBoxFont(SwfWriter& w)
{
    // Tag 48 is DefineFont2, written as font id 1, which boxField names. The space has no box and
    // half an EM of advance: 200 twips, or 10 pixels at 400 twips, so "AA AA" spans 20 + 20 + 10 +
    // 20 + 20 = 90 pixels.
    w.rawTag(48, defineFont2(1, "Boxes", {{'A', 512, 512, 1024}, {' ', 0, 0, 512}}));
}

// Writes the field as character 2 with tag 37 (DefineEditText), places it, shows the single frame,
// ends the movie and loads the bytes into a stage. The caller must write font 1 first, because the
// field refers to it.
engine::Stage fieldPlayer(SwfWriter& w, const EditTextDesc& field)
{
    w.rawTag(37, defineEditText(2, field));
    Placement p;
    p.character = 2;
    w.place(p);
    w.showFrame();
    w.end();
    return engine::Stage(model::loadMovie(w.toBytes()));
}

const model::EditText& fieldOf(const engine::Stage& player)
{
    // This throws instead of using ASSERT because gtest's fatal assertions only compile in
    // functions that return void.
    const auto* field = player.movie().character<model::EditText>(2);
    if (!field)
        throw std::runtime_error("no field");
    return *field;
}

EditTextDesc boxField(const char* text)
{
    EditTextDesc d;
    // 4000 x 1000 twips is 200 x 50 pixels. A height of 400 twips gives a 20-pixel EM, and
    // useOutlines draws with font 1's embedded boxes.
    d.boundsTwips = QRect(0, 0, 4000, 1000);
    d.fontId = 1;
    d.height = 400;
    d.useOutlines = true;
    d.text = text;
    return d;
}

// One alignment case: the align code and the pixel column where the first box's left edge should
// land.
struct AlignCase {
    const char* what;
    std::uint8_t align;
    int firstBoxLeft; // pixels
};

// The cases are worked from the 200-pixel field and the 40-pixel "AA". Left starts after the
// 2-pixel gutter. Right starts at 200 - 2 - 40 = 158. Center starts at (200 - 40) / 2 = 80,
// because the two gutters cancel.
class EditTextAlignTest : public testing::TestWithParam<AlignCase> {};

TEST_P(EditTextAlignTest, EmbeddedGlyphsFollowTheAlignment)
{
    const AlignCase c = GetParam();
    SwfWriter w(8, 200, 100);
    writeBoxFont(w);
    EditTextDesc d = boxField("AA");
    d.align = c.align;
    const auto player = fieldPlayer(w, d);
    const QImage image = player.renderImage({200, 100});
    // The baseline is 2 + 17.6 pixels down; the boxes stand 10 pixels on it.
    const int y = 15;
    // Boxes are 10 pixels wide at 20-pixel steps: ink at +5 and +25, paper in the gap at +15 and 5
    // pixels before the first box. That last column is clamped to 0 in the left case.
    EXPECT_TRUE(pixelNear(image, c.firstBoxLeft + 5, y, Black)) << c.what;
    EXPECT_TRUE(pixelNear(image, c.firstBoxLeft + 25, y, Black)) << c.what;
    EXPECT_TRUE(pixelNear(image, c.firstBoxLeft + 15, y, White)) << c.what;
    EXPECT_TRUE(pixelNear(image, std::max(0, c.firstBoxLeft - 5), y, White)) << c.what;
    // The box tops sit at about 19.6 - 10 = 9.6 pixels, so row 5 is paper.
    EXPECT_TRUE(pixelNear(image, c.firstBoxLeft + 5, 5, White)) << c.what << ": above the glyphs";
}

// The field is 200 pixels wide with a 2-pixel gutter; "AA" is 40 wide.
INSTANTIATE_TEST_SUITE_P(Alignments, EditTextAlignTest,
                         testing::Values(AlignCase{"left", 0, 2}, AlignCase{"right", 1, 158},
                                         AlignCase{"center", 2, 80}));

TEST(EditTextLayoutTest, WrapMarginsIndentAndLeading)
{
    SwfWriter w(8, 200, 100);
    writeBoxFont(w);
    EditTextDesc d = boxField("AA AA AA");
    d.boundsTwips = QRect(0, 0, 2400, 2000); // 120 pixels: 116 inside the gutters
    d.wordWrap = true;
    d.multiline = true;
    d.align = 0;
    d.leftMargin = 200;  // 10 pixels
    d.rightMargin = 200; // 10 pixels: 96 pixels of room
    d.indent = 400;      // 20 more on the first line
    d.leading = 100;
    const auto player = fieldPlayer(w, d);
    // Layout positions are in twips, and the 2-pixel gutter counts as 40 twips.
    const render::FieldLayout layout = render::layoutField(fieldOf(player));
    // "AA AA " is 100 pixels, more than the first line's 76 pixels of room
    // but a single "AA " fits; the second line has the full 96.
    ASSERT_EQ(layout.lines.size(), 2u);
    // The first line keeps its breaking space: A, A and the space.
    ASSERT_EQ(layout.lines[0].items.size(), 3u);
    // 40 for the gutter + 200 for the left margin + 400 for the indent; the indent applies to the
    // first line only, as the next check shows.
    EXPECT_EQ(layout.lines[0].items[0].x, 40 + 200 + 400);
    EXPECT_EQ(layout.lines[1].items.front().x, 40 + 200);
    // The second line holds "AA AA": two boxes, the space and two more boxes.
    EXPECT_EQ(layout.lines[1].items.size(), 5u);
    const double ascent = 900.0 / 1024 * 400;
    const double descent = 200.0 / 1024 * 400;
    EXPECT_DOUBLE_EQ(layout.lines[0].baseline, 40 + ascent);
    // Each later baseline adds the previous line's descent (78.125), the leading (100) and the
    // next ascent (351.5625): 40 + 351.5625 + 78.125 + 100 + 351.5625 = 921.25.
    EXPECT_DOUBLE_EQ(layout.lines[1].baseline, 40 + ascent + descent + 100 + ascent);
}

TEST(EditTextLayoutTest, JustifiedLinesMeetTheRightEdgeExceptTheLast)
{
    SwfWriter w(8, 200, 100);
    writeBoxFont(w);
    EditTextDesc d = boxField("AA AA AA");
    d.boundsTwips = QRect(0, 0, 2000, 2000); // 96 pixels of room
    d.wordWrap = true;
    d.multiline = true;
    // Align code 3 justifies.
    d.align = 3;
    const auto player = fieldPlayer(w, d);
    const render::FieldLayout layout = render::layoutField(fieldOf(player));
    ASSERT_EQ(layout.lines.size(), 2u);
    // "AA AA" is 90 pixels: its one space grows by 6 so the line ends at 96.
    ASSERT_GE(layout.lines[0].items.size(), 5u);
    // In "AA AA" the second word starts at 50 pixels; the widened space moves item 3 to 56 pixels,
    // which is 40 + 1120 twips.
    EXPECT_DOUBLE_EQ(layout.lines[0].items[3].x, 40 + (50 + 6) * 20);
    // The last box then ends at 56 + 40 = 96 pixels, the right edge of the room.
    EXPECT_DOUBLE_EQ(layout.lines[0].items[4].x + layout.lines[0].items[4].advance, 40 + 96 * 20);
    EXPECT_DOUBLE_EQ(layout.lines[1].items[1].x, 40 + 20 * 20) << "the last line stays as it is";
}

struct KerningCase {
    const char* text;
    bool html;
    double pairShift; // twips the V moves left
};

class EditTextKerningTest : public testing::TestWithParam<KerningCase> {};

TEST_P(EditTextKerningTest, EmbeddedKerningMovesPairsWhenAsked)
{
    const KerningCase c = GetParam();
    SwfWriter w(8, 200, 100);
    // Font 1 here has a kerning pair, A then V, of -256 EM units: -256 / 1024 x 400 = -100 twips.
    // The cases expect the pair to apply only when markup asks with kerning="1"; plain text and
    // kerning="0" keep the plain advances.
    w.rawTag(48, defineFont2(1, "Kerned", {{'A', 512, 512, 1024}, {'V', 512, 512, 1024}}, false, 900, 200,
                             {{'A', 'V', -256}}));
    EditTextDesc d = boxField(c.text);
    d.html = c.html;
    const auto player = fieldPlayer(w, d);
    const render::FieldLayout layout = render::layoutField(fieldOf(player));
    ASSERT_EQ(layout.lines.size(), 1u);
    ASSERT_EQ(layout.lines[0].items.size(), 3u);
    // The second A is moved by the same shift it inherits from V, because V then A is no pair.
    EXPECT_DOUBLE_EQ(layout.lines[0].items[1].x, 40 + 400 - c.pairShift) << c.text << ": A then V";
    EXPECT_DOUBLE_EQ(layout.lines[0].items[2].x, 40 + 800 - c.pairShift) << c.text << ": V then A, no pair";
}

INSTANTIATE_TEST_SUITE_P(Kerning, EditTextKerningTest,
                         testing::Values(KerningCase{"AVA", false, 0},
                                         KerningCase{"<font kerning=\"1\">AVA</font>", true, 100},
                                         KerningCase{"<font kerning=\"0\">AVA</font>", true, 0}));

// Where one character of a laid-out field stands: line, item, x in pixels
// (field space: the 2-pixel gutter included).
struct ItemAt {
    std::size_t line;
    std::size_t item;
    double x;
};

// A markup case: the expected item positions in the wrapped field, and the gap in twips between
// the first two baselines. The leading case widens that gap by 5 pixels, which is 100 twips.
struct ParagraphCase {
    const char* name;
    const char* html;
    std::vector<ItemAt> items;
    double lineGap = 1100.0 / 1024 * 400; // twips between the first two baselines: ascent and descent
};

// Positions include the 2-pixel gutter. A 10-pixel leftmargin gives 12 on every line. Blockindent
// 10 plus indent 20 gives 32 on the first line and 12 after. Letterspacing 3 puts the second A at
// 2 + 20 + 3 = 25 and the third at 48. A list item moves every line one EM (20 pixels) to 22.
class ParagraphFormatTest : public testing::TestWithParam<ParagraphCase> {};

// Boxes 20 pixels wide in a wrapping field 120 pixels wide: 116 inside the
// gutters, so "AAAA AAAA" (170 pixels) takes two lines.
TEST_P(ParagraphFormatTest, MarkupPlacesTheText)
{
    const ParagraphCase& c = GetParam();
    SwfWriter w(8, 200, 100);
    writeBoxFont(w);
    EditTextDesc d = boxField(c.html);
    d.html = true;
    d.wordWrap = true;
    d.multiline = true;
    d.boundsTwips = QRect(0, 0, 2400, 2000);
    const auto player = fieldPlayer(w, d);
    const render::FieldLayout layout = render::layoutField(fieldOf(player));
    for (const ItemAt& at : c.items) {
        ASSERT_LT(at.line, layout.lines.size()) << c.name;
        ASSERT_LT(at.item, layout.lines[at.line].items.size()) << c.name;
        // Case positions are in pixels; multiplying by 20 gives the layout's twips.
        EXPECT_DOUBLE_EQ(layout.lines[at.line].items[at.item].x, at.x * 20)
            << c.name << ": line " << at.line << " item " << at.item;
    }
    // Single-line cases have no gap to check, so their lineGap goes unused.
    if (layout.lines.size() > 1) {
        EXPECT_NEAR(layout.lines[1].baseline - layout.lines[0].baseline, c.lineGap, 0.01) << c.name;
    }
}

// With stops at 30 and 60, the boxes after each tab land at 2 + 30 and 2 + 60. Past the last stop,
// and when there are no stops, the expected positions fit stops every 36 pixels. The first A ends
// at 20, so the tab reaches 36, which is 38 with the gutter. After the stop at 30, the second A
// ends at 52, so the next tab reaches 72, giving 74.
INSTANTIATE_TEST_SUITE_P(
    Markup, ParagraphFormatTest,
    testing::Values(
        ParagraphCase{"Plain", "AAAA AAAA", {{0, 0, 2}, {1, 0, 2}}},
        ParagraphCase{"LeftMarginEveryLine", "<textformat leftmargin=\"10\">AAAA AAAA</textformat>",
                      {{0, 0, 12}, {1, 0, 12}}},
        ParagraphCase{"IndentFirstLineBlockIndentAll",
                      "<textformat blockindent=\"10\" indent=\"20\">AAAA AAAA</textformat>",
                      {{0, 0, 32}, {1, 0, 12}}},
        // 116 - 30 = 86 pixels of room: "AAAA" (80) still fits, "AAAA A" not.
        ParagraphCase{"RightMarginNarrowsTheLine", "<textformat rightmargin=\"30\">AAAA AA</textformat>",
                      {{0, 3, 62}, {1, 0, 2}}},
        ParagraphCase{"LeadingBelowEachLine", "<textformat leading=\"5\">AAAA AAAA</textformat>",
                      {{1, 0, 2}}, 1100.0 / 1024 * 400 + 100},
        ParagraphCase{"LetterSpacingAfterEachCharacter", "<font letterspacing=\"3\">AAA</font>",
                      {{0, 1, 25}, {0, 2, 48}}},
        ParagraphCase{"TabToTheGivenStop", "<textformat tabstops=\"30,60\">A\tA\tA</textformat>",
                      {{0, 2, 32}, {0, 4, 62}}},
        ParagraphCase{"TabsPastTheLastStopTakeTheInterval", "<textformat tabstops=\"30\">A\tA\tA</textformat>",
                      {{0, 2, 32}, {0, 4, 74}}},
        ParagraphCase{"TabsWithoutStops", "A\tA", {{0, 2, 38}}},
        ParagraphCase{"BulletIndentsEveryLine", "<li>AAAA AAAA</li>", {{0, 0, 22}, {1, 0, 22}}},
        ParagraphCase{"FormatsEndWithTheirParagraph",
                      "<textformat leftmargin=\"10\"><p>A</p></textformat><p>A</p>", {{0, 0, 12}, {1, 0, 2}}}),
    [](const testing::TestParamInfo<ParagraphCase>& info) { return info.param.name; });

TEST(ParagraphFormatTest, TheBulletStandsAnEmLeftOfTheText)
{
    SwfWriter w(8, 200, 100);
    writeBoxFont(w);
    EditTextDesc d = boxField("<li>A</li><li>A</li><p>A</p>");
    d.html = true;
    d.multiline = true;
    // The field is wide enough that no line wraps, so the three lines come from the two list items
    // and the paragraph.
    d.boundsTwips = QRect(0, 0, 4000, 2000);
    const auto player = fieldPlayer(w, d);
    const render::FieldLayout layout = render::layoutField(fieldOf(player));
    ASSERT_EQ(layout.lines.size(), 3u);
    ASSERT_TRUE(layout.lines[0].bullet.has_value());
    ASSERT_TRUE(layout.lines[1].bullet.has_value());
    EXPECT_FALSE(layout.lines[2].bullet.has_value());
    // The bullet sits at the gutter and the text one EM (400 twips) to its right; the plain
    // paragraph starts at the gutter.
    EXPECT_DOUBLE_EQ(layout.lines[0].bullet->x, 40);
    EXPECT_DOUBLE_EQ(layout.lines[0].items.front().x, 40 + 400);
    EXPECT_DOUBLE_EQ(layout.lines[2].items.front().x, 40);
    EXPECT_EQ(layout.lines[0].end, 1) << "the bullet is no character of the text";
}

TEST(EditTextLayoutTest, WithoutWordWrapALineRunsPastTheFieldAndIsClipped)
{
    SwfWriter w(8, 200, 100);
    writeBoxFont(w);
    EditTextDesc d = boxField("AAAAAAAAAAAA"); // 240 pixels in a 100-pixel field
    d.boundsTwips = QRect(0, 0, 2000, 1000);
    const auto player = fieldPlayer(w, d);
    // Without wrap, the twelve boxes stay on one line.
    EXPECT_EQ(render::layoutField(fieldOf(player)).lines.size(), 1u);
    const QImage image = player.renderImage({200, 100});
    // The fifth box spans 82 to 92 pixels and is inked; the sixth, at 102 to 112, lies past the
    // 100-pixel field.
    EXPECT_TRUE(pixelNear(image, 87, 15, Black));
    EXPECT_TRUE(pixelNear(image, 107, 15, White)) << "text beyond the field's bounds is cut off";
}

TEST(EditTextLayoutTest, AFieldThatSizesItselfIsNotClipped)
{
    SwfWriter w(8, 200, 100);
    writeBoxFont(w);
    EditTextDesc d = boxField("AAAAAAAAAAAA");
    d.boundsTwips = QRect(0, 0, 2000, 1000);
    d.autoSize = true;
    const QImage image = fieldPlayer(w, d).renderImage({200, 100});
    // With autoSize, the same sixth box must show.
    EXPECT_TRUE(pixelNear(image, 107, 15, Black));
}

TEST(EditTextLayoutTest, LineBreaksInPlainText)
{
    SwfWriter w(8, 200, 100);
    writeBoxFont(w);
    // "\r\n" counts as one break, as do a lone "\r" and a lone "\n", which gives four lines, not
    // five.
    EditTextDesc d = boxField("A\r\nA\rA\nA");
    d.multiline = true;
    d.boundsTwips = QRect(0, 0, 4000, 2000);
    const auto player = fieldPlayer(w, d);
    EXPECT_EQ(render::layoutField(fieldOf(player)).lines.size(), 4u);
}

// Drawing keeps each field's lines while its look and content stay the same
// objects; a replaced one of either is laid out anew.
TEST(EditTextLayoutTest, KeptLinesFollowANewContentOrLook)
{
    SwfWriter w(8, 200, 100);
    writeBoxFont(w);
    EditTextDesc d = boxField("AA AA AA");
    d.boundsTwips = QRect(0, 0, 2000, 2000); // 96 pixels of room: two lines
    d.wordWrap = true;
    d.multiline = true;
    const auto player = fieldPlayer(w, d);
    // A copy of the loaded character serves as the narrow look; the wide look is a second object
    // with 4000-twip (200-pixel) bounds.
    const auto narrow = std::make_shared<const model::EditText>(fieldOf(player));
    auto wideLook = std::make_shared<model::EditText>(*narrow);
    wideLook->bounds.setWidth(4000); // room for all three words
    const std::shared_ptr<const model::EditText> wide = std::move(wideLook);
    // Both contents share the field's default format, so only the text and the look differ between
    // calls.
    const model::FieldFormat format = model::defaultFieldFormat(*narrow);
    const auto three = std::make_shared<const model::FieldText>(model::FieldText::plain(QStringLiteral("AA AA AA"), format));
    const auto one = std::make_shared<const model::FieldText>(model::FieldText::plain(QStringLiteral("AA"), format));

    render::RenderCache cache;
    // Builds a fresh field state from the look, replaces its content and asks the one shared
    // cache, so later calls may be served from kept lines.
    const auto linesOf = [&cache](std::shared_ptr<const model::EditText> look,
                                  std::shared_ptr<const model::FieldText> content) {
        engine::timeline::FieldState field = engine::timeline::FieldState::initial(look);
        field.content = std::move(content);
        return cache.fieldLayout(field).lines.size();
    };
    EXPECT_EQ(linesOf(narrow, three), 2u);
    EXPECT_EQ(linesOf(narrow, one), 1u) << "new content";
    EXPECT_EQ(linesOf(wide, three), 1u) << "the same content under a new look";
    EXPECT_EQ(linesOf(narrow, three), 2u) << "back to the first look";
    // The cached count must match a layout done without the cache.
    EXPECT_EQ(linesOf(narrow, three), render::layoutField(*narrow, *three).lines.size());
}

TEST(EditTextHtmlTest, HtmlFieldDrawsInTheColourAndAlignmentOfItsMarkup)
{
    SwfWriter w(8, 200, 100);
    writeBoxFont(w);
    // Right aligned, "AA" starts at 158 pixels, so column 163 is inside the first box and must be
    // red; column 7 stays paper.
    EditTextDesc d = boxField("<p align=\"right\"><font face=\"Boxes\" color=\"#FF0000\">AA</font></p>");
    d.html = true;
    const auto player = fieldPlayer(w, d);
    const QImage image = player.renderImage({200, 100});
    EXPECT_TRUE(pixelNear(image, 163, 15, QColor(255, 0, 0)));
    EXPECT_TRUE(pixelNear(image, 7, 15, White));
}

struct MarkupCase {
    const char* html;
    std::size_t paragraphs;
    const char* firstText; // UTF-8
    model::TextAlign align;
    double size;       // twips, of the first span
    QRgb color;        // of the first span
    bool bold;
    bool underline;
    const char* face;  // UTF-8
};

class FieldMarkupTest : public testing::TestWithParam<MarkupCase> {};

TEST_P(FieldMarkupTest, ParagraphsSpansAndFormats)
{
    const MarkupCase c = GetParam();
    // The base size of 240 twips is 12 pixels. So size="20" gives 400 twips, and the relative
    // size="+4" gives 16 pixels, or 320 twips. Spans without a face keep "Base".
    model::FieldFormat base;
    base.face = QStringLiteral("Base");
    base.size = 240;
    base.color = {0, 0, 0, 255};
    const auto paragraphs = model::htmlFieldText(QString::fromUtf8(c.html), base);
    ASSERT_EQ(paragraphs.size(), c.paragraphs) << c.html;
    ASSERT_FALSE(paragraphs[0].spans.empty()) << c.html;
    const model::FieldSpan& span = paragraphs[0].spans[0];
    EXPECT_EQ(span.text, QString::fromUtf8(c.firstText)) << c.html;
    EXPECT_EQ(paragraphs[0].format.align, c.align) << c.html;
    EXPECT_EQ(span.format.size, c.size) << c.html;
    // Only red, green and blue are compared; alpha is left out.
    EXPECT_EQ(qRgb(span.format.color.r, span.format.color.g, span.format.color.b), c.color) << c.html;
    EXPECT_EQ(span.format.bold, c.bold) << c.html;
    EXPECT_EQ(span.format.underline, c.underline) << c.html;
    EXPECT_EQ(span.format.face, QString::fromUtf8(c.face)) << c.html;
}

INSTANTIATE_TEST_SUITE_P(
    Subset, FieldMarkupTest,
    testing::Values(
        MarkupCase{"<p align=\"center\"><font face=\"宋体\" size=\"20\" color=\"#FF0000\">中文</font></p>", 1, "中文",
                   model::TextAlign::Center, 400, qRgb(255, 0, 0), false, false, "宋体"},
        MarkupCase{"<P ALIGN='right'><B>bold</B> plain</P><P>second</P>", 2, "bold", model::TextAlign::Right, 240,
                   qRgb(0, 0, 0), true, false, "Base"},
        MarkupCase{"one<br>two<br/>three", 3, "one", model::TextAlign::Left, 240, qRgb(0, 0, 0), false, false, "Base"},
        MarkupCase{"<font size=\"+4\"><u>a &lt;b&gt; &amp; &quot;c&quot;&#33;</u></font>", 1, "a <b> & \"c\"!",
                   model::TextAlign::Left, 320, qRgb(0, 0, 0), false, true, "Base"},
        MarkupCase{"<textformat leading=\"2\"><p><a href=\"x\">link</a></p></textformat>", 1, "link",
                   model::TextAlign::Left, 240, qRgb(0, 0, 0), false, false, "Base"},
        MarkupCase{"<font color=\"#00FF00\">in</font>out", 1, "in", model::TextAlign::Left, 240, qRgb(0, 255, 0),
                   false, false, "Base"}));

TEST(FieldMarkupTest, ClosingTagsRestoreTheOuterFormat)
{
    model::FieldFormat base;
    base.size = 240;
    // The spans are x, y, z, w and v. x is 30 pixels and bold. y is 10 pixels and bold. z returns
    // to 30 pixels, still bold, after the inner font closes. w is 30 pixels and not bold after
    // </b>. v is the base 240 twips.
    const auto paragraphs = model::htmlFieldText(
        QStringLiteral("<font size=\"30\"><b>x<font size=\"10\">y</font>z</b>w</font>v"), base);
    ASSERT_EQ(paragraphs.size(), 1u);
    const auto& spans = paragraphs[0].spans;
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[1].format.size, 200);
    EXPECT_TRUE(spans[1].format.bold);
    EXPECT_EQ(spans[2].format.size, 600);
    EXPECT_TRUE(spans[2].format.bold);
    EXPECT_FALSE(spans[3].format.bold);
    EXPECT_EQ(spans[3].format.size, 600);
    EXPECT_EQ(spans[4].format.size, 240);
}

struct DeviceCase {
    const char* name;       // UTF-8
    const char* candidates; // acceptable families, best first, separated by '|'
};

// Acceptable families for each generic name, best first. Any of them passes, but the one picked
// must be the best that the font database holds.
const char* const Sans = "Liberation Sans|Nimbus Sans|DejaVu Sans";
const char* const Serif = "Liberation Serif|Nimbus Roman|DejaVu Serif";
const char* const Mono = "Liberation Mono|Nimbus Mono PS|DejaVu Sans Mono";

class DeviceFontTest : public testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceFontTest, NamesMapOntoInstalledFaces)
{
    const DeviceCase c = GetParam();
    const QString name = QString::fromUtf8(c.name);
    const QString family = render::deviceFamily(name);
    const QStringList candidates = QString::fromUtf8(c.candidates).split(u'|');
    ASSERT_TRUE(candidates.contains(family)) << c.name << " became " << family.toStdString();
    // The best candidate that is installed wins.
    for (const QString& better : candidates.mid(0, candidates.indexOf(family)))
        EXPECT_FALSE(QFontDatabase::hasFamily(better)) << c.name << ": " << better.toStdString() << " is installed";
    // Fields ask through a memo of the answers: the same family, asked
    // once or again.
    render::DeviceFamilies families;
    EXPECT_EQ(families.family(name), family);
    // The memo's font must equal a freshly built one for the same name, size and flags.
    EXPECT_EQ(families.font(name, 40, false, false), render::deviceFont(name, 40, false, false));
    const QFont font = render::deviceFont(name, 40, false, false);
    // Families found in two foundries come back with the foundry named.
    EXPECT_TRUE(QFontInfo(font).family().startsWith(family))
        << c.name << " is drawn in " << QFontInfo(font).family().toStdString();
}

// Generic names, Chinese face names, their Latin spellings and common Latin faces each map to a
// family. A name that no mapping knows falls back to the sans list.
INSTANTIATE_TEST_SUITE_P(Names, DeviceFontTest,
                         testing::Values(DeviceCase{"_sans", Sans}, DeviceCase{"_serif", Serif},
                                         DeviceCase{"_typewriter", Mono},
                                         DeviceCase{"宋体", "Noto Serif CJK SC"}, DeviceCase{"SimSun", "Noto Serif CJK SC"},
                                         DeviceCase{"黑体", "Noto Sans CJK SC"}, DeviceCase{"simhei", "Noto Sans CJK SC"},
                                         DeviceCase{"楷体", "Noto Serif CJK SC"}, DeviceCase{"KaiTi", "Noto Serif CJK SC"},
                                         DeviceCase{"微软雅黑", "Noto Sans CJK SC"},
                                         DeviceCase{"Microsoft YaHei", "Noto Sans CJK SC"},
                                         DeviceCase{"Arial", Sans}, DeviceCase{"Times New Roman", Serif},
                                         DeviceCase{"Courier New", Mono}, DeviceCase{"No Such Face 123", Sans}));

TEST(DeviceFontTest, LatinFacesReachChineseGlyphs)
{
    // This Latin sans font is checked below only for the fallback family it lists.
    const QFont font = render::deviceFont(QStringLiteral("_sans"), 40, false, false);
    // The CJK sans face itself must hold the checked ideograph.
    EXPECT_TRUE(QFontMetricsF(render::deviceFont(QStringLiteral("黑体"), 40, false, false)).inFont(QChar(0x4E2D)));
    // The sans face lists the CJK face after itself for characters it lacks.
    EXPECT_TRUE(font.families().contains(QStringLiteral("Noto Sans CJK SC")));
}

struct DeviceTextCase {
    const char* what;
    const char* fontName; // UTF-8, the DefineFont2 without glyphs that names the face
    const char* text;     // UTF-8
};

class DeviceTextTest : public testing::TestWithParam<DeviceTextCase> {};

TEST_P(DeviceTextTest, DeviceTextInksTheFieldOnly)
{
    const DeviceTextCase c = GetParam();
    SwfWriter w(8, 200, 100);
    // The font has no glyphs, so the field draws with the device face that its name maps to.
    w.rawTag(48, defineFont2(1, c.fontName, {}));
    EditTextDesc d;
    d.boundsTwips = QRect(200, 200, 3000, 800); // 10,10 .. 160,50 pixels
    d.fontId = 1;
    // 480 twips is a 24-pixel height.
    d.height = 480;
    d.text = c.text;
    const auto player = fieldPlayer(w, d);
    const QImage image = player.renderImage({200, 100});
    // There must be more than 40 non-white pixels inside the field, 2 pixels in from its edges,
    // and none below row 55 or right of column 165.
    EXPECT_GT(inkIn(image, QRect(12, 12, 146, 36), White), 40) << c.what;
    EXPECT_EQ(inkIn(image, QRect(0, 55, 200, 45), White), 0) << c.what << ": ink below the field";
    EXPECT_EQ(inkIn(image, QRect(165, 0, 35, 100), White), 0) << c.what << ": ink right of the field";
}

INSTANTIATE_TEST_SUITE_P(Faces, DeviceTextTest,
                         testing::Values(DeviceTextCase{"Latin in _sans", "_sans", "Hello"},
                                         DeviceTextCase{"Chinese in 宋体", "宋体", "中文字体"},
                                         DeviceTextCase{"Chinese in Microsoft YaHei", "Microsoft YaHei", "微软雅黑"},
                                         DeviceTextCase{"Chinese in a Latin face", "_serif", "汉字"}));

TEST(EditTextEncodingTest, OldMoviesTextInCodePage936)
{
    QStringEncoder gbk("GBK");
    // SWF files before version 6 store text in a code page instead of UTF-8. So the loader must
    // decode the GBK bytes back into the same Unicode string.
    SwfWriter w(5, 200, 100);
    w.rawTag(48, defineFont2(1, "_sans", {}));
    EditTextDesc d;
    d.fontId = 1;
    d.text = gbk.encode(QStringLiteral("中文标题"));
    const auto player = fieldPlayer(w, d);
    EXPECT_EQ(fieldOf(player).initialText, QStringLiteral("中文标题"));
}

TEST(EditTextBorderTest, BorderedFieldPaintsBackgroundAndFrame)
{
    SwfWriter w(8, 200, 100);
    w.backgroundColor(Color{0, 0, 255, 255});
    writeBoxFont(w);
    EditTextDesc d = boxField("");
    d.border = true;
    d.boundsTwips = QRect(400, 400, 2000, 1000); // 20,20 .. 120,70 pixels
    const auto player = fieldPlayer(w, d);
    const QImage image = player.renderImage({200, 100});
    // The bordered field fills itself white, while the stage around it stays blue.
    EXPECT_TRUE(pixelNear(image, 60, 45, White));
    EXPECT_TRUE(pixelNear(image, 10, 10, QColor(0, 0, 255)));
    // A 2-pixel strip over the field's top edge must hold pixels far from the stage blue.
    EXPECT_GT(inkIn(image, QRect(19, 19, 103, 2), QColor(0, 0, 255), 300), 0) << "the frame is dark";
}

} // namespace
