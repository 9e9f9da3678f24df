// Text fields as scripts make and change them: createTextField, htmlText
// and TextFormat read back, fields that size themselves, scroll values,
// TextFormat.getTextExtent, _width and _height.
#include "PixelChecks.h"
#include "ScriptTestSupport.h"
#include "TimelineFixture.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

using namespace florvane::test;

namespace {

// Assembler for a method call whose result stays on the stack; 'object'
// and each of 'args' push one value.
std::string call(const std::string& object, const std::string& method, const std::vector<std::string>& args = {})
{
    // Arguments are pushed last to first, so the first argument ends up nearest the top of the
    // stack, just under the count, the object and the method name. For example, call(T,
    // "getTextFormat", {lit("1"), lit("3")}) gives push 3; push 1; push 2; then the field and the
    // name, then callMethod.
    std::string s;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        s += *it + "; ";
    // Each fragment ends in "; " so fragments can be joined one after another. A caller that does
    // not want the result adds its own pop.
    return s + "push " + std::to_string(args.size()) + "; " + object + "; push \"" + method + "\"; callMethod; ";
}

// Emits the value exactly as written, so a string has to bring its own quotes: lit("\"t\"") pushes
// the string t, while lit("1") pushes the number 1.
std::string lit(const std::string& value)
{
    return "push " + value;
}

// Leaves the named variable's value on the stack. No separator follows, so callers add "; " before
// any further code.
std::string var(const std::string& name)
{
    return "push \"" + name + "\"; getVariable";
}

// Pushes the field "t" that runOnField creates on the root, read as a variable of the timeline the
// script runs on.
const std::string T = R"(push "t"; getVariable)";

// Assigns one member of the field. The object goes below the name and the value, and the value
// must be a pushable literal such as true, 0xFF0000 or a quoted string.
std::string set(const std::string& member, const std::string& value)
{
    return T + "; push \"" + member + "\", " + value + "; setMember; ";
}

// Traces one member of the field as a line of its own.
std::string traceMember(const std::string& member)
{
    return T + "; push \"" + member + "\"; getMember; trace; ";
}

// A field "t" made at (x, y) w x h px on the root of an SWF 8 movie, then
// 'source'; returns the trace, and the picture in 'picture' when given.
std::string runOnField(const std::string& source, int x = 0, int y = 0, int w = 100, int h = 20,
                       QImage* picture = nullptr)
{
    MovieBuilder b;
    // Every script in this file runs in a movie marked as version 8.
    b.movie().version = 8;
    // Calls createTextField("t", 1, x, y, w, h) on _root. The call's result is popped, so 'source'
    // starts on an empty stack.
    const std::string make = call(var("_root"), "createTextField",
                                  {lit("\"t\""), lit("1"), lit(std::to_string(x)), lit(std::to_string(y)),
                                   lit(std::to_string(w)), lit(std::to_string(h))}) +
        "pop; ";
    // The field is made in the same action block as the source and ahead of it, so every script
    // can use "t" from its first line.
    auto code = assembleActions(make + source);
    // This block is the only tag in the root's first frame.
    b.setRoot({{model::DoAction{model::shareActions(std::move(code))}}});
    // The log and the diagnostics are declared before the stage, so they outlive it when the
    // function returns.
    TraceLog log;
    DiagnosticLog diagnostics;
    engine::StageOptions options;
    // Traces go to 'log' and script errors go to 'diagnostics'.
    options.scripts = std::make_unique<engine::script::VmScriptHost>(log, diagnostics);
    options.diagnostics = &diagnostics;
    // No frame is advanced. The log is read right after construction, so the first frame's script
    // has already run by then.
    engine::Stage stage(b.build(), std::move(options));
    // The picture is taken after the script, so it shows the field as the script left it.
    if (picture)
        *picture = stage.renderImage();
    // Gives one line per trace, joined with line feeds and with none after the last, as the
    // expected strings below show.
    return log.joined();
}

// One markup case: what is assigned to htmlText, how htmlText reads it back, and the plain text it
// yields.
struct HtmlCase {
    const char* name;
    const char* html;
    const char* readBack; // htmlText; {F} and {/F} stand for the field's default font tag
    const char* text;
};

class HtmlTextTest : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTextTest, ReadsBackNormalisedMarkupAndPlainText)
{
    const HtmlCase& c = GetParam();
    QString source = QString::fromUtf8(c.html);
    // Each double quote becomes a backslash followed by a quote, so the markup fits inside an
    // assembler string literal; for example, align="right" keeps its quoted value. Single quotes
    // pass through unchanged.
    source.replace(u'"', QStringLiteral("\\\""));
    // html is switched on before htmlText is assigned. The two traces give two lines: the markup
    // read back, then the text.
    const std::string lines = runOnField(set("html", "true") + set("htmlText", QStringLiteral("\"%1\"").arg(source).toStdString()) +
                                         traceMember("htmlText") + traceMember("text"));
    QString expected = QString::fromUtf8(c.readBack);
    // {F} stands for the field's default font: Times New Roman at size 12 in black, the same
    // values TextFormatScript reads back.
    expected.replace(QStringLiteral("{F}"),
                     QStringLiteral("<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\">"));
    expected.replace(QStringLiteral("{/F}"), QStringLiteral("</FONT>"));
    // The plain text keeps paragraph breaks as carriage returns, as in "a\rb", so the only line
    // feed in the expectation is the one between the two traces.
    EXPECT_EQ(QString::fromStdString(lines), expected + u'\n' + QString::fromUtf8(c.text));
}

// The cases show these rules. Tags and attributes read back in capitals, and colours in upper-case
// hex. Both <br> and a source line feed end a paragraph. Unknown tags such as span vanish but
// leave their text. TEXTFORMAT lists its attributes in its own order, not the source's. Entities
// stay escaped in htmlText but decode in text.
INSTANTIATE_TEST_SUITE_P(
    Markup, HtmlTextTest,
    testing::Values(
        HtmlCase{"BoldSpan", "<b>bo</b>ld", "<P ALIGN=\"LEFT\">{F}<B>bo</B>ld{/F}</P>", "bold"},
        HtmlCase{"Paragraphs", "<p align='center'>a</p><p align=\"right\">b</p>",
                 "<P ALIGN=\"CENTER\">{F}a{/F}</P><P ALIGN=\"RIGHT\">{F}b{/F}</P>", "a\rb"},
        HtmlCase{"LineBreak", "a<br>b", "<P ALIGN=\"LEFT\">{F}a{/F}</P><P ALIGN=\"LEFT\">{F}b{/F}</P>", "a\rb"},
        HtmlCase{"FontAttributes", "<font face='Arial' size='20' color='#ff0000'>r</font>",
                 "<P ALIGN=\"LEFT\"><FONT FACE=\"Arial\" SIZE=\"20\" COLOR=\"#FF0000\">r{/F}</P>", "r"},
        HtmlCase{"Entities", "&lt;&amp;&gt;", "<P ALIGN=\"LEFT\">{F}&lt;&amp;&gt;{/F}</P>", "<&>"},
        HtmlCase{"LinkAndNesting", "<a href='asfunction:f,1'><i><u>l</u></i></a>",
                 "<P ALIGN=\"LEFT\">{F}<A HREF=\"asfunction:f,1\"><I><U>l</U></I></A>{/F}</P>", "l"},
        HtmlCase{"UnknownTagsKeepContent", "<span class='x'>k</span><textformat indent='4'>m</textformat>",
                 "<P ALIGN=\"LEFT\">{F}km{/F}</P>", "km"},
        HtmlCase{"TextFormatAroundParagraphs",
                 "<textformat leftmargin='4' indent='2' leading='3' tabstops='10,20'><p>x</p></textformat><p>y</p>",
                 "<TEXTFORMAT LEFTMARGIN=\"4\" INDENT=\"2\" LEADING=\"3\" TABSTOPS=\"10,20\"><P ALIGN=\"LEFT\">{F}x{/F}</P>"
                 "</TEXTFORMAT><P ALIGN=\"LEFT\">{F}y{/F}</P>",
                 "x\ry"},
        HtmlCase{"BlockIndentAndRightMargin", "<textformat blockindent='5' rightmargin='6'>z</textformat>",
                 "<TEXTFORMAT RIGHTMARGIN=\"6\" BLOCKINDENT=\"5\"><P ALIGN=\"LEFT\">{F}z{/F}</P></TEXTFORMAT>", "z"},
        HtmlCase{"ListItems", "<li>a</li><li>b</li>c", "<LI>{F}a{/F}</LI><LI>{F}b{/F}</LI><P ALIGN=\"LEFT\">{F}c{/F}</P>",
                 "a\rb\rc"},
        HtmlCase{"LetterSpacingAndKerning", "<font letterspacing='1.5' kerning='1'>k</font>",
                 "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"1.5\" "
                 "KERNING=\"1\">k{/F}</P>",
                 "k"},
        HtmlCase{"SourceLineBreaksShow", "a\\nb", "<P ALIGN=\"LEFT\">{F}a{/F}</P><P ALIGN=\"LEFT\">{F}b{/F}</P>",
                 "a\rb"}),
    [](const testing::TestParamInfo<HtmlCase>& info) { return info.param.name; });

// Traces member 'member' of what the call leaves on the stack.
std::string traceOf(const std::string& callSource, const std::string& member)
{
    // 'callSource' must leave its result on the stack, as 'call' does; getMember then consumes
    // that result.
    return callSource + "push \"" + member + "\"; getMember; trace; ";
}

// setTextFormat(1, 3, fmt) makes "bc" of "abcdef" bold. An index inside that span reads true, one
// outside reads false, and the whole text reads null because it differs. Font and size are the
// same everywhere, so they read back as values. setNewTextFormat leaves existing text at size 12
// and applies only to text assigned later, here "x" in Arial, in 0xFF0000 (traced as 16711680),
// centred.
TEST(TextFormatScript, RangesReadBackWhatWasSet)
{
    // A TextFormat made with no arguments; its unset properties read as null, as the final trace
    // of a fresh one shows.
    const std::string newFormat = "push \"fmt\", 0, \"TextFormat\"; newObject; setVariable; ";
    const std::string lines = runOnField(
        set("text", "\"abcdef\"") + newFormat + "push \"fmt\"; getVariable; push \"bold\", true; setMember; " +
        call(T, "setTextFormat", {lit("1"), lit("3"), var("fmt")}) + "pop; " +
        traceOf(call(T, "getTextFormat", {lit("1")}), "bold") +      // inside the span
        traceOf(call(T, "getTextFormat", {lit("0")}), "bold") +      // before it
        traceOf(call(T, "getTextFormat"), "bold") +                  // the whole text differs
        traceOf(call(T, "getTextFormat", {lit("1"), lit("3")}), "bold") +
        traceOf(call(T, "getTextFormat"), "font") +                  // the same everywhere
        traceOf(call(T, "getTextFormat"), "size") +
        // new TextFormat("Arial", 20, 0xFF0000, ...) for text to come
        "push \"nf\", null, 0, 1, 0xFF0000, 20, \"Arial\", 6, \"TextFormat\"; newObject; setVariable; " +
        "push \"nf\"; getVariable; push \"align\", \"center\"; setMember; " +
        call(T, "setNewTextFormat", {var("nf")}) + "pop; " +
        traceOf(call(T, "getTextFormat", {lit("0")}), "size") + // the text there keeps its format
        set("text", "\"x\"") +
        traceOf(call(T, "getTextFormat", {lit("0")}), "font") +
        traceOf(call(T, "getTextFormat", {lit("0")}), "color") +
        traceOf(call(T, "getTextFormat", {lit("0")}), "align") +
        traceOf(call(T, "getNewTextFormat"), "size") +
        traceOf("push 0, \"TextFormat\"; newObject; ", "size"));
    // Twelve lines, one per traceOf, in the order written above.
    EXPECT_EQ(lines, "true\nfalse\nnull\ntrue\nTimes New Roman\n12\n12\nArial\n16711680\ncenter\n20\nnull");
}

// textColor recolours text that is already there: character 1 reads 0x00FF00, traced as 65280, the
// same value textColor reads back.
TEST(TextFormatScript, TextColorRecoloursAllTheText)
{
    const std::string lines = runOnField(
        set("text", "\"ab\"") + set("textColor", "0x00FF00") +
        traceOf(call(T, "getTextFormat", {lit("1")}), "color") + traceMember("textColor"));
    EXPECT_EQ(lines, "65280\n65280");
}

// setTextFormat(0, 1, fmt) covers only the "a" of "ab\rcd". Paragraph parts (leftMargin,
// blockIndent, bullet, tabStops) spread to the whole first paragraph, so "b" reads leftMargin 5.
// Character parts (letterSpacing, kerning) stay on "a", so "b" reads letterSpacing 0. The second
// paragraph, starting at index 3, keeps the defaults, and the whole text reads null for
// leftMargin.
TEST(TextFormatScript, ParagraphPartsGoToWholeParagraphs)
{
    // Pushes the format object, ready for one member assignment.
    const std::string fmt = "push \"fmt\"; getVariable; ";
    // For tabStops, initArray takes the count 2 from the top, then 10, then 30, so the array is
    // [10, 30] and reads back as "10,30".
    const std::string lines = runOnField(
        set("multiline", "true") + set("text", "\"ab\\rcd\"") +
        "push \"fmt\", 0, \"TextFormat\"; newObject; setVariable; " + fmt + "push \"leftMargin\", 5; setMember; " +
        fmt + "push \"blockIndent\", 7; setMember; " + fmt + "push \"bullet\", true; setMember; " + fmt +
        "push \"letterSpacing\", 2; setMember; " + fmt + "push \"kerning\", true; setMember; " + fmt +
        "push \"tabStops\", 30, 10, 2; initArray; setMember; " +
        call(T, "setTextFormat", {lit("0"), lit("1"), var("fmt")}) + "pop; " +
        traceOf(call(T, "getTextFormat", {lit("1")}), "leftMargin") +     // same paragraph, not in the range
        traceOf(call(T, "getTextFormat", {lit("1")}), "letterSpacing") +  // a character part stays in the range
        traceOf(call(T, "getTextFormat", {lit("0")}), "letterSpacing") +
        traceOf(call(T, "getTextFormat", {lit("0")}), "kerning") +
        traceOf(call(T, "getTextFormat", {lit("0")}), "blockIndent") +
        traceOf(call(T, "getTextFormat", {lit("0")}), "bullet") +
        traceOf(call(T, "getTextFormat", {lit("0")}), "tabStops") +
        traceOf(call(T, "getTextFormat", {lit("3")}), "leftMargin") + // the next paragraph keeps its own
        traceOf(call(T, "getTextFormat", {lit("3")}), "bullet") +
        traceOf(call(T, "getTextFormat"), "leftMargin") + set("html", "true") + traceMember("htmlText"));
    // In htmlText the bullet turns the first paragraph into an LI inside one TEXTFORMAT, and only
    // "a" carries LETTERSPACING and KERNING in its FONT tag.
    EXPECT_EQ(lines, "5\n0\n2\ntrue\n7\ntrue\n10,30\n0\nfalse\nnull\n"
                     "<TEXTFORMAT LEFTMARGIN=\"5\" BLOCKINDENT=\"7\" TABSTOPS=\"10,30\"><LI>"
                     "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"2\" KERNING=\"1\">a"
                     "</FONT><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\">b</FONT></LI></TEXTFORMAT>"
                     "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\">cd</FONT></P>");
}

// One whitespace case: condenseWhite on or off, the markup to assign, and the text that results.
struct CondenseCase {
    const char* name;
    bool condense;
    const char* html; // assembler escapes: \\n is a line feed
    const char* text;
};

class CondenseWhiteTest : public testing::TestWithParam<CondenseCase> {};

TEST_P(CondenseWhiteTest, WhiteSpaceInMarkup)
{
    const CondenseCase& c = GetParam();
    // condenseWhite is set before the markup is assigned. The traces give the resulting text and
    // then condenseWhite as read back.
    const std::string lines = runOnField(set("multiline", "true") + set("html", "true") +
                                         set("condenseWhite", c.condense ? "true" : "false") +
                                         set("htmlText", std::string("\"") + c.html + "\"") + traceMember("text") +
                                         traceMember("condenseWhite"));
    EXPECT_EQ(lines, std::string(c.text) + "\n" + (c.condense ? "true" : "false")) << c.name;
}

// Without condensing, spaces are kept and a source line feed becomes a paragraph break (\r). With
// condensing, each run of white space, even across tags, becomes one space, and none is left at
// the start of a line. <br> and <p> still break lines. &nbsp; decodes to U+00A0, which counts as
// text and is not condensed.
INSTANTIATE_TEST_SUITE_P(
    Markup, CondenseWhiteTest,
    testing::Values(CondenseCase{"KeptWithoutIt", false, "a  \\n b", "a  \r b"},
                    CondenseCase{"RunsBecomeOneSpace", true, "a  \\n\\t b", "a b"},
                    CondenseCase{"AcrossTags", true, "a <b> b</b>", "a b"},
                    CondenseCase{"NoneAtTheStartOfALine", true, "\\n  <p> x</p> <p> y</p>", "x\ry"},
                    CondenseCase{"TagsStillBreakLines", true, "a<br>b<p>c</p>", "a\rb\rc"},
                    CondenseCase{"EntitiesAreText", true, "a&nbsp; &nbsp;b", "a\u00A0 \u00A0b"}),
    [](const testing::TestParamInfo<CondenseCase>& info) { return info.param.name; });

TEST(TextFieldLook, BorderAndBackgroundTakeTheirColours)
{
    // The field covers stage pixels 20..120 x 20..60; its hairline border
    // lies on the pixel edges there, shared by the pixels on both sides.
    QImage picture;
    runOnField(set("border", "true") + set("borderColor", "0xFF0000") + set("background", "true") +
                   set("backgroundColor", "0x00FF00"),
               20, 20, 100, 40, &picture);
    // (5, 5) lies outside the field, so it gives the stage's own colour.
    const QColor stageColour = picture.pixelColor(5, 5);
    EXPECT_EQ(picture.pixelColor(70, 40), QColor(0, 255, 0)) << "inside";
    // The edge pixels only need red above 100, because the hairline shares these pixels with their
    // neighbours on both sides.
    EXPECT_GT(picture.pixelColor(20, 40).red(), 100) << "the left edge";
    EXPECT_GT(picture.pixelColor(70, 20).red(), 100) << "the top edge";
    // (70, 40) is well inside the field, so a red value of 0 there shows no border colour has
    // spread inward.
    EXPECT_EQ(picture.pixelColor(70, 40).red(), 0) << "the border stays on the edge";
    EXPECT_NE(stageColour, QColor(0, 255, 0)) << "the background stays inside the field";

    // The same field again with a border only; 'picture' is overwritten.
    runOnField(set("border", "true") + set("background", "false"), 20, 20, 100, 40, &picture);
    EXPECT_EQ(picture.pixelColor(70, 40), picture.pixelColor(5, 5)) << "a border alone leaves the inside clear";
    // With no borderColor the left edge comes out grey (equal channels, red under 160), which is a
    // black hairline over shared pixels.
    const QColor edge = picture.pixelColor(20, 40);
    EXPECT_TRUE(edge.red() < 160 && edge.red() == edge.green() && edge.green() == edge.blue())
        << "borders are black unless coloured";
}

// ---- drawing formatted device text

struct InkCase {
    const char* name;
    const char* html;
    std::vector<std::pair<int, int>> inked; // column ranges (pixels) with text
    std::pair<int, int> clear;              // a column range without
};

class FormattedInkTest : public testing::TestWithParam<InkCase> {};

// 12-pixel device text in a field at the stage's corner: a lower-case x is
// about 6 pixels wide and starts after the 2-pixel gutter.
TEST_P(FormattedInkTest, TextStandsWhereTheFormatPutsIt)
{
    const InkCase& c = GetParam();
    QImage picture;
    // The 200 x 30 field sits at the stage's corner, so image columns count from the field's left
    // edge.
    runOnField(set("html", "true") + set("multiline", "true") + set("htmlText", std::string("\"") + c.html + "\""), 0,
               0, 200, 30, &picture);
    // The bottom-right corner is beyond any text, so its colour serves as the ground that ink is
    // told apart from.
    const QColor background = picture.pixelColor(picture.width() - 1, picture.height() - 1);
    // Inked ranges are checked on rows 2 to 18, the band of the first line.
    for (const auto& [from, to] : c.inked)
        EXPECT_GT(inkIn(picture, QRect(QPoint(from, 2), QPoint(to, 18)), background), 0)
            << c.name << ": columns " << from << ".." << to;
    // The clear range must hold no ink over the whole 30-pixel height.
    EXPECT_EQ(inkIn(picture, QRect(QPoint(c.clear.first, 0), QPoint(c.clear.second, 29)), background), 0)
        << c.name << ": columns " << c.clear.first << ".." << c.clear.second;
}

// All positions include the 2-pixel gutter. The bullet takes columns 2 to 8 and pushes the text to
// 14. A tab stop at 60 puts the second x at 62. With letterspacing 20, an x about 6 wide starting
// at 2 puts the next x at 2 + 6 + 20 = 28. Leftmargin 30 puts the x at 32.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormattedInkTest,
    testing::Values(InkCase{"BulletBeforeTheText", "<li>x</li>", {{2, 8}, {14, 22}}, {10, 13}},
                    InkCase{"TabToTheStop", "<textformat tabstops='60'>x\\tx</textformat>", {{2, 9}, {62, 70}}, {12, 59}},
                    InkCase{"LetterSpacing", "<font letterspacing='20'>xx</font>", {{2, 9}, {28, 36}}, {11, 26}},
                    InkCase{"LeftMargin", "<textformat leftmargin='30'>x</textformat>", {{32, 40}}, {0, 30}}),
    [](const testing::TestParamInfo<InkCase>& info) { return info.param.name; });

// ---- fields that size themselves

struct AutoSizeCase {
    const char* name;
    const char* mode; // a push literal
    // When true, multiline is switched on as well, before the text is set.
    bool wordWrap;
    // Which edge the resized box must keep. All means autoSize stays off and the box does not
    // change at all.
    enum Fixed { Left, Center, Right, All } fixed;
};

class AutoSizeTest : public testing::TestWithParam<AutoSizeCase> {};

TEST_P(AutoSizeTest, KeepsOneEdgeAndFitsTheText)
{
    const AutoSizeCase& c = GetParam();
    // getBounds(_root) gives xMin and xMax in the root's space, where the field was placed at x =
    // 50.
    const std::string bounds = call(T, "getBounds", {var("_root")});
    // A 20 x 20 box at (50, 10) is far narrower than the text, so any active mode must move at
    // least one edge. There are four traces: autoSize, xMin, xMax and _height.
    const std::string lines = runOnField(
        (c.wordWrap ? set("wordWrap", "true") + set("multiline", "true") : std::string()) +
            set("text", "\"a rather long line of words\"") + set("autoSize", c.mode) + traceMember("autoSize") +
            "push \"b\"; " + bounds + "setVariable; " + var("b") + "; push \"xMin\"; getMember; trace; " + var("b") +
            "; push \"xMax\"; getMember; trace; " + traceMember("_height"),
        50, 10, 20, 20);
    const QStringList parts = QString::fromStdString(lines).split(u'\n');
    // ASSERT stops the test here if a trace is missing, before the parts are indexed.
    ASSERT_EQ(parts.size(), 4) << lines;
    const double xMin = parts[1].toDouble(), xMax = parts[2].toDouble(), height = parts[3].toDouble();
    switch (c.fixed) {
    // autoSize "none" and false both read back as "none" and leave the box spanning 50..70 and 20
    // high.
    case AutoSizeCase::All:
        EXPECT_EQ(parts[0], "none");
        EXPECT_DOUBLE_EQ(xMin, 50);
        EXPECT_DOUBLE_EQ(xMax, 70);
        EXPECT_DOUBLE_EQ(height, 20);
        return;
    // Left keeps xMin, right keeps xMax, and center keeps the middle at 60 within 0.05.
    case AutoSizeCase::Left: EXPECT_DOUBLE_EQ(xMin, 50); break;
    case AutoSizeCase::Right: EXPECT_DOUBLE_EQ(xMax, 70); break;
    case AutoSizeCase::Center: EXPECT_NEAR((xMin + xMax) / 2, 60, 0.05); break;
    }
    if (c.wordWrap) {
        EXPECT_DOUBLE_EQ(xMax - xMin, 20) << "a wrapping field keeps its width";
        EXPECT_GT(height, 40) << "and grows to hold its lines";
    } else {
        EXPECT_GT(xMax - xMin, 100) << "the field grows to its text";
        EXPECT_LT(height, 20) << "one line of 12 px text is less than the 20 px box";
    }
}

// true behaves like "left" and false like "none". The last case checks the left edge with word
// wrap on.
INSTANTIATE_TEST_SUITE_P(
    Modes, AutoSizeTest,
    testing::Values(AutoSizeCase{"None", "\"none\"", false, AutoSizeCase::All},
                    AutoSizeCase{"False", "false", false, AutoSizeCase::All},
                    AutoSizeCase{"Left", "\"left\"", false, AutoSizeCase::Left},
                    AutoSizeCase{"True", "true", false, AutoSizeCase::Left},
                    AutoSizeCase{"Center", "\"center\"", false, AutoSizeCase::Center},
                    AutoSizeCase{"Right", "\"right\"", false, AutoSizeCase::Right},
                    AutoSizeCase{"WrappedOnlyGrowsDown", "\"left\"", true, AutoSizeCase::Left}),
    [](const testing::TestParamInfo<AutoSizeCase>& info) { return info.param.name; });

// ---- scrolling

TEST(TextScroll, LinesBeyondTheBoxScroll)
{
    // Ten lines of 12 px text: 13.2 px a line; a 45 px box shows three.
    const std::string lines = runOnField(
        set("multiline", "true") + set("text", "\"1\\r2\\r3\\r4\\r5\\r6\\r7\\r8\\r9\\r10\"") +
            traceMember("maxscroll") + traceMember("bottomScroll") + set("scroll", "3") + traceMember("scroll") +
            traceMember("bottomScroll") + set("scroll", "20") + traceMember("scroll") + set("scroll", "0") +
            traceMember("scroll") + traceMember("textHeight") + traceMember("maxhscroll"),
        0, 0, 100, 45);
    // maxscroll = 10 lines - 3 shown + 1 = 8. bottomScroll is 3 at the top and 5 after scroll = 3.
    // scroll = 20 clamps to 8 and scroll = 0 to 1. textHeight is 10 x 13.2 = 132. No line is wider
    // than the box, so maxhscroll is 0.
    EXPECT_EQ(lines, "8\n3\n3\n5\n8\n1\n132\n0");
}

TEST(TextScroll, LongLinesScrollSideways)
{
    // textWidth is stored in w before hscroll changes. The last trace tests w > 96, the 100 px box
    // less the 4 px that the gutter adds, as FieldSizeAddsTheGutter measures.
    const std::string lines = runOnField(set("text", "\"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\"") +
                                         "push \"w\"; " + T + "; push \"textWidth\"; getMember; setVariable; " +
                                         traceMember("maxhscroll") + set("hscroll", "10000") + traceMember("hscroll") +
                                         "push \"w\"; getVariable; push 96; greater; trace");
    // Three lines: maxhscroll, hscroll after the oversized assignment, and the comparison.
    const QStringList parts = QString::fromStdString(lines).split(u'\n');
    ASSERT_EQ(parts.size(), 3) << lines;
    EXPECT_GT(parts[0].toInt(), 0);
    EXPECT_EQ(parts[1], parts[0]) << "hscroll stops at maxhscroll";
    EXPECT_EQ(parts[2], "true") << "the text is wider than the box";
}

// ---- measuring text with a format

// 'expression' pushes one value; traces it.
std::string traceValue(const std::string& expression)
{
    return expression + "; trace; ";
}

std::string member(const std::string& object, const std::string& name)
{
    // Leaves object[name] on the stack; 'object' must push exactly one value.
    return object + "; push \"" + name + "\"; getMember";
}

// e = fmt.getTextExtent(text[, width]) with fmt the field's format.
std::string extentOf(const std::string& name, const std::string& text, const std::string& width = "")
{
    // The text argument is always quoted; the width, when given, is pushed as written.
    std::vector<std::string> args = {lit("\"" + text + "\"")};
    // An empty width leaves getTextExtent with a single argument.
    if (!width.empty())
        args.push_back(lit(width));
    // The extent object is stored in the variable 'name', which later fragments read with
    // var(name).
    return "push \"" + name + "\"; " + call(var("fmt"), "getTextExtent", args) + "setVariable; ";
}

struct ExtentCase {
    const char* name;
    std::string script; // runs with fmt = t.getTextFormat() after t.text = "Hello world"
    const char* trace;
};

class TextExtentTest : public testing::TestWithParam<ExtentCase> {};

TEST_P(TextExtentTest, MeasuresAsAFieldWould)
{
    // fmt holds getTextFormat() for the whole field, so its font and size are the field's
    // defaults.
    const std::string setup = set("text", "\"Hello world\"") + "push \"fmt\"; " + call(T, "getTextFormat") +
        "setVariable; ";
    // The case's script runs after this setup in the same block.
    EXPECT_EQ(runOnField(setup + GetParam().script), GetParam().trace);
}

// These push the extents that extentOf stored as e and w.
const std::string E = var("e");
const std::string Wide = var("w");

// The extent of the field's own text equals textWidth and textHeight. textFieldWidth and
// textFieldHeight each add 4, a 2 px gutter per side. Ascent exceeds descent, both are positive,
// and their sum is at most 2 above the height. Size 24 measures wider and taller. A width of 30 is
// echoed in textFieldWidth and wraps the text, making it taller and narrower. A \r stacks a second
// line of the same width.
INSTANTIATE_TEST_SUITE_P(
    Formats, TextExtentTest,
    testing::Values(
        ExtentCase{"MatchesTheFieldsOwnText",
                   extentOf("e", "Hello world") + traceValue(member(E, "width") + "; " + member(T, "textWidth") + "; equals2") +
                       traceValue(member(E, "height") + "; " + member(T, "textHeight") + "; equals2") +
                       traceValue(member(E, "width") + "; push 0; greater"),
                   "true\ntrue\ntrue"},
        ExtentCase{"FieldSizeAddsTheGutter",
                   extentOf("e", "Hello world") +
                       traceValue(member(E, "textFieldWidth") + "; " + member(E, "width") + "; subtract") +
                       traceValue(member(E, "textFieldHeight") + "; " + member(E, "height") + "; subtract"),
                   "4\n4"},
        ExtentCase{"AscentAndDescentSplitTheLine",
                   extentOf("e", "Hg") + traceValue(member(E, "ascent") + "; " + member(E, "descent") + "; greater") +
                       traceValue(member(E, "descent") + "; push 0; greater") +
                       traceValue(member(E, "ascent") + "; " + member(E, "descent") + "; add2; " + member(E, "height") +
                                  "; subtract; push 2; greater; not"),
                   "true\ntrue\ntrue"},
        ExtentCase{"BiggerSizeMeasuresBigger",
                   extentOf("e", "Hello world") + "push \"fmt\"; getVariable; push \"size\", 24; setMember; " +
                       extentOf("w", "Hello world") + traceValue(member(Wide, "width") + "; " + member(E, "width") + "; greater") +
                       traceValue(member(Wide, "height") + "; " + member(E, "height") + "; greater"),
                   "true\ntrue"},
        ExtentCase{"WidthWrapsTheText",
                   extentOf("e", "aaaa bbbb cccc dddd") + extentOf("w", "aaaa bbbb cccc dddd", "30") +
                       traceValue(member(Wide, "textFieldWidth")) +
                       traceValue(member(Wide, "height") + "; " + member(E, "height") + "; greater") +
                       traceValue(member(E, "width") + "; " + member(Wide, "width") + "; greater"),
                   "30\ntrue\ntrue"},
        ExtentCase{"LineBreaksStack",
                   extentOf("e", "one") + extentOf("w", "one\\rone") + traceValue(member(Wide, "width") + "; " + member(E, "width") + "; equals2") +
                       traceValue(member(Wide, "height") + "; " + member(E, "height") + "; greater"),
                   "true\ntrue"}),
    [](const testing::TestParamInfo<ExtentCase>& info) { return info.param.name; });

// ---- _width and _height resize the box

struct BoxSizeCase {
    const char* name;
    std::string script;
    const char* trace;
};

class FieldBoxSizeTest : public testing::TestWithParam<BoxSizeCase> {};

TEST_P(FieldBoxSizeTest, ResizesTheBoxNotTheText)
{
    // tw keeps the width of "Hello" from before the case's script runs.
    const std::string before = set("text", "\"Hello\"") + "push \"tw\"; " + member(T, "textWidth") + "; setVariable; ";
    // Appended last, this trace reads true when the case left textWidth as it was.
    const std::string textKept = traceValue(member(T, "textWidth") + "; " + var("tw") + "; equals2");
    EXPECT_EQ(runOnField(before + GetParam().script + textKept), GetParam().trace);
}

// Setting _width or _height resizes the box and leaves the scale at 100; after _xscale 200, _width
// 300 keeps _xscale at 200. In the last case tw is taken again from the unwrapped text. The
// narrower box then wraps it, so it scrolls past one line and textWidth changes, giving false.
INSTANTIATE_TEST_SUITE_P(
    Properties, FieldBoxSizeTest,
    testing::Values(
        BoxSizeCase{"Width", set("_width", "250") + traceMember("_width") + traceMember("_xscale"), "250\n100\ntrue"},
        BoxSizeCase{"Height", set("_height", "60") + traceMember("_height") + traceMember("_yscale"), "60\n100\ntrue"},
        BoxSizeCase{"ScaledFieldKeepsItsScale",
                    set("_xscale", "200") + set("_width", "300") + traceMember("_width") + traceMember("_xscale"),
                    "300\n200\ntrue"},
        BoxSizeCase{"NarrowerBoxWrapsAndScrolls",
                    set("wordWrap", "true") + set("multiline", "true") + set("text", "\"aaaa bbbb cccc dddd eeee\"") +
                        "push \"tw\"; " + member(T, "textWidth") + "; setVariable; " + set("_width", "30") +
                        traceValue(member(T, "maxscroll") + "; push 1; greater"),
                    "true\nfalse"}),
    [](const testing::TestParamInfo<BoxSizeCase>& info) { return info.param.name; });

// ---- style sheets

const std::string Css = var("css");
// css = new TextField.StyleSheet(): the constructor is read as TextField's StyleSheet member and
// called with no arguments.
const std::string NewSheet =
    "push \"css\", 0, \"TextField\"; getVariable; push \"StyleSheet\"; newMethod; setVariable; ";

// parseCSS returns true, skips the comment and splits ".note, h1" into two names after p. getStyle
// finds p when asked for "P", with font-size read as fontSize. Changing a returned style leaves
// the sheet's colour alone, and setStyle with null removes h1. A parse that fails returns false
// and keeps p. transform turns "20px" into size 20. After clear the names are empty and getStyle
// returns null.
TEST(StyleSheetScript, HoldsCopiesOfNamedStyles)
{
    const std::string lines = runOnField(
        NewSheet +
        traceValue(call(Css, "parseCSS",
                        {lit("\"p { font-size: 20px; color: #FF0000 } /* note */ .note, h1 {font-weight:bold;}\"")})) +
        traceValue(call(Css, "getStyleNames")) +
        traceValue(member(call(Css, "getStyle", {lit("\"P\"")}), "fontSize")) +
        traceValue(member(call(Css, "getStyle", {lit("\".note\"")}), "fontWeight")) +
        // A copy: changing it leaves the sheet as it was.
        "push \"s\"; " + call(Css, "getStyle", {lit("\"p\"")}) + "setVariable; " +
        "push \"s\"; getVariable; push \"color\", \"#00FF00\"; setMember; " +
        traceValue(member(call(Css, "getStyle", {lit("\"p\"")}), "color")) +
        call(Css, "setStyle", {lit("\"h1\""), lit("null")}) + "pop; " + traceValue(call(Css, "getStyleNames")) +
        traceValue(call(Css, "parseCSS", {lit("\"p { color \"")})) +
        traceValue(member(call(Css, "transform", {call(Css, "getStyle", {lit("\"p\"")})}), "size")) +
        call(Css, "clear") + "pop; " + traceValue(call(Css, "getStyleNames")) +
        traceValue(call(Css, "getStyle", {lit("\"p\"")})));
    // The empty line is getStyleNames after clear, an empty array traced as nothing.
    EXPECT_EQ(lines, "true\np,.note,h1\n20px\nbold\n#FF0000\np,.note\nfalse\n20\n\nnull");
}

// Markup assigned before the sheet keeps its text. In the later "abcd\rx\rT\ry": index 0 is a (20
// from p); 2 is c (red and underlined from .red); 5 is x (no margin); 7 is T (bold, margin 8, its
// own paragraph because title is a block); 9 is y (not bold). "gone" is dropped by display: none,
// and styleSheet reads back as the same object.
TEST(StyleSheetScript, StylesTagsAndClassesOfMarkupAssignedLater)
{
    // Traces one TextFormat member at one character index.
    auto formatAt = [](int index, const char* part) {
        return traceOf(call(T, "getTextFormat", {lit(std::to_string(index))}), part);
    };
    const std::string lines = runOnField(
        NewSheet + set("html", "true") + set("multiline", "true") + set("htmlText", "\"<p>before</p>\"") +
        traceValue(call(Css, "parseCSS",
                        {lit("\"p {font-size: 20px} .red {color: #FF0000; text-decoration: underline} "
                             "title {display: block; margin-left: 8; font-weight: bold} hidden {display: none}\"")})) +
        T + "; push \"styleSheet\"; " + Css + "; setMember; " + traceMember("text") + // styles apply to markup assigned from now on
        set("htmlText", "\"<p>ab<span class='red'>cd</span></p>x<title>T</title><hidden>gone</hidden>y\"") +
        traceMember("text") + formatAt(0, "size") + formatAt(2, "color") + formatAt(2, "underline") +
        formatAt(0, "color") + formatAt(5, "leftMargin") + formatAt(7, "bold") + formatAt(7, "leftMargin") +
        formatAt(9, "bold") + traceValue(member(T, "styleSheet") + "; " + Css + "; equals2"));
    EXPECT_EQ(lines, "true\nbefore\nabcd\rx\rT\ry\n20\n16711680\ntrue\n0\n0\ntrue\n8\nfalse\ntrue");
}

} // namespace
