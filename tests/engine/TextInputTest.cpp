// Text fields the viewer types into, through the stage's input entry points:
// caret keys, selection, the clipboard, the field's filters (restrict,
// maxChars, multiline, password), the bound variable, focus events, Tab and
// Selection; selecting with the pointer, the wheel and onScroller.
#include "ScriptTestSupport.h"
#include "TimelineFixture.h"
#include "model/EditText.h"
#include "script/TextFields.h"
#include "render/FieldMeasurer.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"
#include "timeline/CaretBlink.h"
#include "timeline/DisplayList.h"
#include "timeline/Instance.h"
#include "timeline/ScriptHost.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <memory>
#include <string>

using namespace florvane::test;
using engine::script::Value;

namespace {

// Character ids of the two fields, and the depths the tests place them at.
constexpr std::uint16_t FieldId = 10;
constexpr std::uint16_t OtherFieldId = 11;
constexpr std::uint16_t FieldDepth = 1;
constexpr std::uint16_t OtherDepth = 2;
// Inside the first field, which spans 0..100 x 0..20 px.
const QPointF InFirstField(200, 200);
// At 3000, 1800 twips, this point lies to the right of both 2000-twip-wide fields.
const QPointF OutsideFields(3000, 1800);

// Assembles 'source' into a DoAction tag for a frame.
model::DoAction script(std::string_view source)
{
    auto code = assembleActions(source);
    return model::DoAction{model::shareActions(std::move(code))};
}

// Places a character under an instance name, which scripts and Selection use, as in _level0.f.
model::PlaceObject named(std::uint16_t depth, std::uint16_t character, const std::string& name, QTransform m = {})
{
    model::PlaceObject tag = placeAt(depth, character, m);
    tag.name = name;
    return tag;
}

// An editable field of 2000 x 400 twips (100 x 20 px) in the _sans device font, bound to
// 'variable'. Tests switch it to read-only, HTML or multiline as they need.
std::shared_ptr<model::EditText> inputField(std::uint16_t id, const char* variable = "")
{
    auto field = std::make_shared<model::EditText>(id);
    field->bounds = QRectF(0, 0, 2000, 400);
    field->fontName = QStringLiteral("_sans");
    field->variableName = QString::fromLatin1(variable);
    return field;
}

// A stage with the VM, whose root variables and fields the test reads.
struct TextStage {
    // Holds the traces, requested addresses and clipboard text that the tests read.
    TraceLog log;
    DiagnosticLog diagnostics;
    // Borrowed from the host that the stage owns through its options; valid while 'stage' lives.
    engine::script::VmScriptHost* host = nullptr;
    std::unique_ptr<engine::Stage> stage;

    explicit TextStage(std::shared_ptr<const model::Movie> movie)
    {
        auto scripts = std::make_unique<engine::script::VmScriptHost>(log, diagnostics);
        // The pointer is taken before the unique_ptr moves into the options.
        host = scripts.get();
        engine::StageOptions options;
        options.scripts = std::move(scripts);
        options.diagnostics = &diagnostics;
        stage = std::make_unique<engine::Stage>(std::move(movie), std::move(options));
    }
    // Reads a root variable and converts it with the VM's own toString.
    std::string variable(const char* name)
    {
        engine::script::Vm& vm = host->vm();
        return vm.toString(vm.get(Value::object(vm.root()), name));
    }
    // The instance at that depth. A test must have placed one there, since find's result is
    // dereferenced.
    const engine::timeline::Instance& field(std::uint16_t depth = FieldDepth) const
    {
        return *stage->displayList().find(depth);
    }
    QString text(std::uint16_t depth = FieldDepth) const
    {
        return QString::fromStdString(engine::script::TextFields::text(field(depth)));
    }
    // A full click at one stage point, given in twips.
    void click(QPointF stagePoint)
    {
        stage->pointerPress(stagePoint);
        stage->pointerRelease(stagePoint);
    }
    // Steps separated by '|': "t=abc" types text; key names (Left, Right,
    // Home, End, Back, Del, Enter, Tab, A, C, V, X) with "S-" for Shift and
    // "C-" for Control. The pointer, at x twips on the first field's middle
    // line: "p=x" presses, "m=x" moves, "r=x" releases, "d=x" clicks twice
    // quickly; "k" clicks the first field; "w=n" turns the wheel n notches
    // over it, "wo=n" outside every field.
    void drive(const std::string& steps)
    {
        // Pointer steps have a two-letter prefix, so the x is whatever follows it. The y is the
        // first field's middle line, 200 twips.
        auto at = [](const QString& step) { return QPointF(step.mid(2).toDouble(), InFirstField.y()); };
        // Key codes handed to keyPress and keyRelease; a name missing here fails the test at the
        // ASSERT below.
        static const std::map<QString, int> keys = {
            {"Left", 37}, {"Right", 39}, {"Home", 36}, {"End", 35}, {"Back", 8}, {"Del", 46},
            {"Enter", 13}, {"Tab", 9}, {"Up", 38}, {"Down", 40}, {"A", 65}, {"C", 67}, {"V", 86}, {"X", 88}};
        // Empty steps are skipped, so an empty string drives nothing.
        for (QString step : QString::fromStdString(steps).split(u'|', Qt::SkipEmptyParts)) {
            // Everything after "t=" is typed at once, so a step cannot type '|'.
            if (step.startsWith(u"t=")) {
                stage->typeText(step.mid(2).toStdString());
                continue;
            }
            if (step == u"k") {
                click(InFirstField);
                continue;
            }
            // The notch count is whatever follows '=', read with section so that the three-letter
            // "wo=" works as well.
            if (step.startsWith(u"w=") || step.startsWith(u"wo=")) {
                const bool outside = step.startsWith(u"wo=");
                stage->pointerWheel(outside ? OutsideFields : InFirstField, step.section(u'=', 1).toInt());
                continue;
            }
            if (step.startsWith(u"p=")) {
                stage->pointerPress(at(step));
                continue;
            }
            if (step.startsWith(u"m=")) {
                stage->pointerMove(at(step));
                continue;
            }
            if (step.startsWith(u"r=")) {
                stage->pointerRelease(at(step));
                continue;
            }
            // A first click, then a second press that reports a double click before it is
            // released.
            if (step.startsWith(u"d=")) {
                click(at(step));
                stage->pointerPress(at(step));
                stage->pointerDoubleClick(at(step));
                stage->pointerRelease(at(step));
                continue;
            }
            // Prefixes can stack, as in "C-S-Left"; each is stripped once read.
            int modifiers = 0;
            for (;;) {
                if (step.startsWith(u"S-"))
                    modifiers |= engine::timeline::ShiftModifier;
                else if (step.startsWith(u"C-"))
                    modifiers |= engine::timeline::ControlModifier;
                else
                    break;
                step.remove(0, 2);
            }
            // An ASSERT in a void function returns from drive, so no later step runs.
            ASSERT_TRUE(keys.count(step)) << step.toStdString();
            // Each key is pressed and released with the same modifiers.
            stage->keyPress(keys.at(step), modifiers);
            stage->keyRelease(keys.at(step), modifiers);
        }
    }
};

// ---- typing

struct TypingCase {
    const char* name;
    void (*setup)(model::EditText&); // the field's filters
    const char* steps;
    const char* text;  // what the field holds afterwards, paragraphs ending in \r
    // The caret's selection afterwards; begin equals end when nothing is selected.
    int selectionBegin;
    int selectionEnd;
};

// Names each case after its 'name'.
std::string typingName(const testing::TestParamInfo<TypingCase>& info) { return info.param.name; }

class TypingTest : public testing::TestWithParam<TypingCase> {};

TEST_P(TypingTest, EditsTheFocusedFieldAndItsVariable)
{
    const TypingCase& c = GetParam();
    MovieBuilder b;
    // The field is bound to v, so every edit can be checked against the variable too.
    auto field = inputField(FieldId, "v");
    if (c.setup)
        c.setup(*field);
    b.movie().characters[FieldId] = field;
    b.setRoot({{named(FieldDepth, FieldId, "f")}});
    TextStage s(b.build());
    // Clicking the field first gives it the focus that typing needs.
    s.click(InFirstField);
    s.drive(c.steps);

    EXPECT_EQ(s.text(), QString::fromUtf8(c.text));
    EXPECT_EQ(s.variable("v"), c.text) << "the bound variable follows every edit";
    // The caret is checked before it is dereferenced below, so a field without focus fails here.
    ASSERT_TRUE(s.field().runtime.field && s.field().runtime.field->caret);
    EXPECT_EQ(s.field().runtime.field->caret->begin(), c.selectionBegin);
    EXPECT_EQ(s.field().runtime.field->caret->end(), c.selectionEnd);
}

// Setups that switch on one filter before the movie is built.
void multiline(model::EditText& f) { f.multiline = true; }
void maxThree(model::EditText& f) { f.maxLength = 3; }
void digitsOnly(model::EditText& f) { f.restrict = QStringLiteral("0-9"); }
void notAtoC(model::EditText& f) { f.restrict = QStringLiteral("^a-c"); }
void password(model::EditText& f) { f.password = true; }

// In "abc", Left twice puts the caret at 1, where X goes, leaving the caret at 2. In "hello", two
// Shift-Lefts select "lo" (3..5) and p replaces it. With maxChars 3, "abc" with c selected has
// room for one, so "xyz" gives "abx", and pasting "ab" after "ab" adds only "a". A rejected x
// keeps the selection 0..2. Back after Left removes the whole multi-byte character before y. A
// password field copies nothing, so the paste adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypingTest,
    testing::Values(
        TypingCase{"InsertsAtTheCaret", nullptr, "t=abc|Left|Left|t=X", "aXbc", 2, 2},
        TypingCase{"BackspaceAndDelete", nullptr, "t=abcd|Home|Del|End|Back", "bc", 2, 2},
        TypingCase{"ShiftSelectsAndTypingReplaces", nullptr, "t=hello|S-Left|S-Left|t=p", "help", 4, 4},
        TypingCase{"ArrowCollapsesSelection", nullptr, "t=hello|S-Home|Right", "hello", 5, 5},
        TypingCase{"BackspaceDeletesSelection", nullptr, "t=hello|S-Left|S-Left|S-Left|Back", "he", 2, 2},
        TypingCase{"ControlASelectsAll", nullptr, "t=hello|C-A", "hello", 0, 5},
        TypingCase{"CutAndPasteTwice", nullptr, "t=abc|C-A|C-X|C-V|C-V", "abcabc", 6, 6},
        TypingCase{"CopyKeepsText", nullptr, "t=ab|C-A|C-C|End|C-V", "abab", 4, 4},
        TypingCase{"SurrogatePairIsOneCharacter", nullptr, "t=x\xF0\x9F\x98\x80y|Left|Back", "xy", 1, 1},
        TypingCase{"ControlCharactersAreNotText", nullptr, "t=a\x01\tb", "ab", 2, 2},
        TypingCase{"EnterInSingleLineDoesNothing", nullptr, "t=ab|Enter|t=c", "abc", 3, 3},
        TypingCase{"EnterInMultilineBreaks", multiline, "t=ab|Enter|t=c", "ab\rc", 4, 4},
        TypingCase{"MaxCharsCutsTyping", maxThree, "t=abcdef", "abc", 3, 3},
        TypingCase{"MaxCharsCountsTheReplacedSelection", maxThree, "t=abc|S-Left|t=xyz", "abx", 3, 3},
        TypingCase{"MaxCharsLimitsPaste", maxThree, "t=ab|C-A|C-C|End|C-V", "aba", 3, 3},
        TypingCase{"RestrictRange", digitsOnly, "t=a1b2", "12", 2, 2},
        TypingCase{"RestrictExclusion", notAtoC, "t=abcd", "d", 1, 1},
        TypingCase{"RejectedTypingKeepsSelection", digitsOnly, "t=12|C-A|t=x", "12", 0, 2},
        TypingCase{"PasswordIsNeverCopied", password, "t=secret|C-A|C-C|End|C-V", "secret", 6, 6}),
    typingName);

// In "<b>ab</b>cd" typed text takes the format of the character before the caret. X after b is
// bold and Y after d is plain. Z at the start has nothing before it and takes the first
// character's format, so ZabX is bold and cdY plain.
TEST(TypingFormats, TypedTextContinuesTheFormatBeforeIt)
{
    MovieBuilder b;
    auto field = inputField(FieldId);
    field->html = true;
    field->initialText = QStringLiteral("<b>ab</b>cd");
    b.movie().characters[FieldId] = field;
    b.setRoot({{named(FieldDepth, FieldId, "f")}});
    TextStage s(b.build());
    s.click(InFirstField);
    s.drive("Home|Right|Right|t=X|End|t=Y|Home|t=Z");
    ASSERT_EQ(s.text(), QStringLiteral("ZabXcdY"));
    const model::FieldText& content = *s.field().runtime.field->content;
    // One letter per character of the content: B for bold, - for not.
    const std::string bolds = [&] {
        std::string out;
        for (int i = 0; i < content.size(); ++i)
            out += content.formatAt(i, {}).bold ? 'B' : '-';
        return out;
    }();
    EXPECT_EQ(bolds, "BBBB---") << "X after a bold b is bold, Y after a plain d plain, Z at the start takes the first character's";
}

// A read-only HTML field holds two link paragraphs. The asfunction link calls the root function
// hit with "7", a click beside the link does nothing, and the web link reaches the log as one
// requested address rather than a trace.
TEST(TextLinks, ClicksOnLinksCallScriptsOrOpenAddresses)
{
    MovieBuilder b;
    auto field = inputField(FieldId);
    field->readOnly = true;
    field->html = true;
    // The field is 800 twips high, so the second paragraph, clicked at y = 400, lies inside it.
    field->bounds = QRectF(0, 0, 2000, 800);
    field->initialText = QStringLiteral("<p><a href='asfunction:hit,7'>link</a></p><p><a href='http://example.com/x'>web</a></p>");
    b.movie().characters[FieldId] = field;
    b.setRoot({{named(FieldDepth, FieldId, "f"),
                script(R"(push "hit"; function (a) { push "hit "; push "a"; getVariable; add2; trace } setVariable)")}});
    TextStage s(b.build());
    s.click({80, 200});   // on "link"
    s.click({1800, 200}); // beside it
    s.click({80, 400});   // on "web"
    EXPECT_EQ(s.log.joined(), "hit 7");
    ASSERT_EQ(s.log.urls.size(), 1u);
    EXPECT_EQ(s.log.urls[0], "http://example.com/x||0");
}

// ---- restrict

struct RestrictCase {
    const char* restrict;
    char32_t c;
    bool allowed;
};

class RestrictTest : public testing::TestWithParam<RestrictCase> {};

TEST_P(RestrictTest, FiltersTypedCharacters)
{
    const RestrictCase& c = GetParam();
    // restrictAllows is tested on its own, with no field involved.
    EXPECT_EQ(engine::script::restrictAllows(QString::fromUtf8(c.restrict), c.c), c.allowed)
        << "restrict \"" << c.restrict << "\" with U+" << std::hex << std::uint32_t(c.c);
}

INSTANTIATE_TEST_SUITE_P(Rules, RestrictTest,
                         testing::Values(RestrictCase{"A-Z", 'Q', true}, RestrictCase{"A-Z", 'q', false},
                                         RestrictCase{"A-Z a-z", ' ', true}, RestrictCase{"", 'a', false},
                                         RestrictCase{"^0-9", 'x', true}, RestrictCase{"^0-9", '5', false},
                                         RestrictCase{"a-z^m", 'm', false}, RestrictCase{"a-z^m", 'n', true},
                                         RestrictCase{"a-z^m", '1', false}, RestrictCase{"0-9\\-", '-', true},
                                         RestrictCase{"0-9\\-", '+', false}, RestrictCase{"\\^", '^', true},
                                         RestrictCase{"\\\\", '\\', true}, RestrictCase{"\xE4\xB8\x80-\xE9\xBE\xA5", 0x4E2D, true},
                                         RestrictCase{"a-c", 'd', false}));

// ---- focus, events, Tab and Selection

std::shared_ptr<const model::Movie> twoFields(std::string_view rootScript, int firstTabIndex = -1,
                                              int secondTabIndex = -1)
{
    MovieBuilder b;
    b.movie().version = 8;
    auto first = inputField(FieldId, "v");
    first->tabIndex = firstTabIndex;
    auto second = inputField(OtherFieldId);
    second->tabIndex = secondTabIndex;
    b.movie().characters[FieldId] = first;
    b.movie().characters[OtherFieldId] = second;
    b.setRoot({{named(FieldDepth, FieldId, "f"), named(OtherDepth, OtherFieldId, "g", QTransform::fromTranslate(0, 600)),
                script(rootScript)}});
    return b.build();
}

// Handlers that trace what they hear, by name.
constexpr const char* kListeners = R"(
    push "f"; getVariable; push "onSetFocus";
    function (old) { push "f set from "; push "old"; getVariable; add2; trace }
    setMember
    push "f"; getVariable; push "onKillFocus";
    function (n) { push "f kill to "; push "n"; getVariable; push "_name"; getMember; add2; trace }
    setMember
    push "f"; getVariable; push "onChanged";
    function (tf) { push "changed "; push "tf"; getVariable; push "text"; getMember; add2; trace }
    setMember
    push "o"; push 0; initObject; setVariable
    push "o"; getVariable; push "onSetFocus";
    function (a, b) { push "selection to "; push "b"; getVariable; push "_name"; getMember; add2; trace }
    setMember
    push "o"; getVariable; push 1; push "Selection"; getVariable; push "addListener"; callMethod; pop
)";

// Clicking f fires its onSetFocus with no previous field, plus Selection's listener. Each typed
// letter fires onChanged with the text so far. Tab fires onKillFocus naming g and tells Selection
// of g. Clicking outside leaves no focused field, so the listener's b._name is undefined.
TEST(TextFocus, ClicksAndTabMoveTheFocusWithEvents)
{
    TextStage s(twoFields(kListeners));
    EXPECT_TRUE(s.stage->takesTab()) << "two input fields take Tab";
    EXPECT_FALSE(s.stage->textFocused());
    s.click(InFirstField);
    EXPECT_TRUE(s.stage->textFocused());
    EXPECT_TRUE(s.stage->textCaret().has_value());
    s.drive("t=h|t=i|Tab");
    s.click(OutsideFields);
    EXPECT_FALSE(s.stage->textFocused()) << "a click outside every field takes the focus away";
    EXPECT_EQ(s.log.joined(), "f set from null\nselection to f\nchanged h\nchanged hi\n"
                              "f kill to g\nselection to g\nselection to undefined");
}

// Assigning text from the frame script fires none of the handlers set just before it, yet v is
// updated.
TEST(TextFocus, ScriptAssignmentIsNotAnEdit)
{
    TextStage s(twoFields(std::string(kListeners) + R"(push "f"; getVariable; push "text", "set"; setMember)"));
    EXPECT_EQ(s.log.joined(), "");
    EXPECT_EQ(s.variable("v"), "set") << "assigning text stores the bound variable too";
}

// A field with a styleSheet refuses focus and typing, and Tab passes on to g.
TEST(TextFocus, AFieldWithAStyleSheetTakesNoTyping)
{
    TextStage s(twoFields(R"(push "f"; getVariable; push "styleSheet", 0, "TextField"; getVariable; )"
                          R"(push "StyleSheet"; newMethod; setMember)"));
    s.click(InFirstField);
    s.drive("t=abc|Back");
    EXPECT_EQ(s.text(), QString()) << "nothing typed";
    EXPECT_FALSE(s.stage->textFocused());
    s.drive("Tab");
    s.drive("t=x");
    EXPECT_EQ(s.text(OtherDepth), QStringLiteral("x")) << "Tab passes it by for the next input field";
}

struct TabCase {
    const char* name;
    int firstTabIndex;
    int secondTabIndex;
    const char* keys;
    const char* focus; // Selection.getFocus() afterwards
};

class TabOrderTest : public testing::TestWithParam<TabCase> {};

TEST_P(TabOrderTest, FollowsDepthOrTabIndex)
{
    const TabCase& c = GetParam();
    TextStage s(twoFields("", c.firstTabIndex, c.secondTabIndex));
    s.drive(c.keys);
    engine::script::Vm& vm = s.host->vm();
    // Selection is a global object; getFocus is called on it with no arguments and returns the
    // focused field's path.
    Value selection = vm.get(Value::object(vm.global()), "Selection");
    EXPECT_EQ(vm.toString(vm.call(vm.get(selection, "getFocus"), selection, {})), c.focus);
}

// Focus starts nowhere, so the first Tab takes f at the lowest depth, and three Tabs go f, g, f.
// Shift-Tab from f wraps back to g. tabIndex 2 and 1 put g first. When only g has a tabIndex, only
// g takes part, so a second Tab stays on g.
INSTANTIATE_TEST_SUITE_P(Fields, TabOrderTest,
                         testing::Values(TabCase{"FirstTabFocusesTheLowestDepth", -1, -1, "Tab", "_level0.f"},
                                         TabCase{"TabWrapsAround", -1, -1, "Tab|Tab|Tab", "_level0.f"},
                                         TabCase{"ShiftTabGoesBack", -1, -1, "Tab|S-Tab", "_level0.g"},
                                         TabCase{"TabIndexOrders", 2, 1, "Tab", "_level0.g"},
                                         TabCase{"OnlyIndexedFieldsTakePart", -1, 1, "Tab|Tab", "_level0.g"}),
                         [](const testing::TestParamInfo<TabCase>& info) { return info.param.name; });

// setFocus on the path returns true and selects all of "abcdef", 0 to 6. The pushes 9, 4, 2 call
// setSelection(4, 9), which gives 4..6 with the caret at 6. setFocus(null) removes the focus,
// after which getCaretIndex is -1 and getFocus is null.
TEST(TextFocus, SelectionReadsAndSetsTheFocusedSpan)
{
    TextStage s(twoFields(R"(
        push "f"; getVariable; push "text", "abcdef"; setMember
        push "_level0.f", 1; push "Selection"; getVariable; push "setFocus"; callMethod; trace
        push 0; push "Selection"; getVariable; push "getBeginIndex"; callMethod; trace
        push 0; push "Selection"; getVariable; push "getEndIndex"; callMethod; trace
        push 9, 4, 2; push "Selection"; getVariable; push "setSelection"; callMethod; pop
        push 0; push "Selection"; getVariable; push "getBeginIndex"; callMethod; trace
        push 0; push "Selection"; getVariable; push "getCaretIndex"; callMethod; trace
        push null, 1; push "Selection"; getVariable; push "setFocus"; callMethod; pop
        push 0; push "Selection"; getVariable; push "getCaretIndex"; callMethod; trace
        push 0; push "Selection"; getVariable; push "getFocus"; callMethod; trace
    )"));
    // setSelection(4, 9) clamps to the text.
    EXPECT_EQ(s.log.joined(), "true\n0\n6\n4\n6\n-1\nnull");
}

// With only a read-only field, the stage does not take Tab, and clicking the field gives it no
// text focus.
TEST(TextFocus, TabStaysWithTheWindowWithoutInputFields)
{
    MovieBuilder b;
    auto field = inputField(FieldId);
    field->readOnly = true;
    b.movie().characters[FieldId] = field;
    b.setRoot({{named(FieldDepth, FieldId, "f")}});
    TextStage s(b.build());
    EXPECT_FALSE(s.stage->takesTab());
    s.click(InFirstField);
    EXPECT_FALSE(s.stage->textFocused()) << "a dynamic field does not take typing";
}

// ---- scrolling: the wheel, caret keys and scripts tell onScroller

struct ScrollerCase {
    const char* name;
    // A filter for the field, or null.
    void (*setup)(model::EditText&);
    const char* script; // run after the handlers are set
    const char* steps;
    const char* log;
    int scroll; // afterwards
};

// Ten one-line paragraphs in a box that shows one; the field's handler,
// its listener and a Mouse listener trace what they hear.
constexpr const char* kScrollHandlers = R"(
    push "f"; getVariable; push "onScroller";
    function (tf) { push "scroller "; push "tf"; getVariable; push "scroll"; getMember; add2; trace }
    setMember
    push "o"; push 0; initObject; setVariable
    push "o"; getVariable; push "onScroller";
    function (tf) { push "listener "; push "tf"; getVariable; push "scroll"; getMember; add2; trace }
    setMember
    push "o"; getVariable; push 1; push "f"; getVariable; push "addListener"; callMethod; pop
    push "m"; push 0; initObject; setVariable
    push "m"; getVariable; push "onMouseWheel";
    function (d, t) { push "wheel "; push "d"; getVariable; add2; push " "; add2; push "t"; getVariable; push "_name"; getMember; add2; trace }
    setMember
    push "m"; getVariable; push 1; push "Mouse"; getVariable; push "addListener"; callMethod; pop
)";

class ScrollerTest : public testing::TestWithParam<ScrollerCase> {};

TEST_P(ScrollerTest, ScrollChangesReachTheFieldAndItsListeners)
{
    const ScrollerCase& c = GetParam();
    MovieBuilder b;
    b.movie().version = 8;
    auto field = inputField(FieldId);
    // Ten paragraphs of one line each. The 20 px box shows one line, so the scroll runs from 1 to
    // 10.
    field->multiline = true;
    field->initialText = QStringLiteral("1\r2\r3\r4\r5\r6\r7\r8\r9\r10");
    if (c.setup)
        c.setup(*field);
    b.movie().characters[FieldId] = field;
    // The handlers are set before the case's script, so its assignments are heard.
    b.setRoot({{named(FieldDepth, FieldId, "f"), script(std::string(kScrollHandlers) + c.script)}});
    TextStage s(b.build());
    s.drive(c.steps);
    EXPECT_EQ(s.log.joined(), c.log);
    // Without field state the field never scrolled, which counts as scroll 1.
    const engine::timeline::FieldState* state = (s.field().runtime.field ? &*s.field().runtime.field : nullptr);
    EXPECT_EQ(state ? state->scroll : 1, c.scroll);
}

void wheelOff(model::EditText& f) { f.mouseWheelEnabled = false; }

// Each notch moves three lines and reaches Mouse as three times the notches: -1 gives -3 and
// scroll goes from 1 to 4. Scroll stays within 1..10. A change goes to the field's handler, then
// its listener, then Mouse. A wheel that moves nothing, a disabled wheel or a wheel outside any
// field reaches only Mouse. Enter then x scrolls to the new eleventh line. The same assignment
// made twice reports once.
INSTANTIATE_TEST_SUITE_P(
    Sources, ScrollerTest,
    testing::Values(
        ScrollerCase{"WheelTowardTheViewerScrollsThreeLinesDown", nullptr, "", "w=-1",
                     "scroller 4\nlistener 4\nwheel -3 f", 4},
        ScrollerCase{"WheelStopsAtBothEnds", nullptr, "", "w=-5|w=9",
                     "scroller 10\nlistener 10\nwheel -15 f\nscroller 1\nlistener 1\nwheel 27 f", 1},
        ScrollerCase{"WheelAtTheTopMovesNothing", nullptr, "", "w=2", "wheel 6 f", 1},
        ScrollerCase{"WheelDisabledLeavesTheField", wheelOff, "", "w=-1", "wheel -3 f", 1},
        ScrollerCase{"WheelOutsideFields", nullptr, "", "wo=-1", "wheel -3 undefined", 1},
        ScrollerCase{"CaretKeysScroll", nullptr, "", "k|C-End|C-Home", "scroller 10\nlistener 10\nscroller 1\nlistener 1", 1},
        ScrollerCase{"TypingScrolls", nullptr, "", "k|C-End|Enter|t=x",
                     "scroller 10\nlistener 10\nscroller 11\nlistener 11", 11},
        ScrollerCase{"ScriptAssignmentScrollsOnce", nullptr,
                     R"(push "f"; getVariable; push "scroll", 3; setMember
                        push "f"; getVariable; push "scroll", 3; setMember)",
                     "", "scroller 3\nlistener 3", 3},
        ScrollerCase{"ShorterTextPullsTheScrollBack", nullptr,
                     R"(push "f"; getVariable; push "scroll", 9; setMember
                        push "f"; getVariable; push "text", "short"; setMember)",
                     "", "scroller 9\nlistener 9\nscroller 1\nlistener 1", 1}),
    [](const testing::TestParamInfo<ScrollerCase>& info) { return info.param.name; });

// ---- selecting with the pointer

struct PointerSelectionCase {
    const char* name;
    void (*setup)(model::EditText&);
    const char* steps;
    int selectionBegin; // -1: the field has no focus
    int selectionEnd;
    const char* copied;
};

class PointerSelectionTest : public testing::TestWithParam<PointerSelectionCase> {};

TEST_P(PointerSelectionTest, DraggingAndDoubleClicksSelect)
{
    const PointerSelectionCase& c = GetParam();
    MovieBuilder b;
    auto field = inputField(FieldId);
    field->readOnly = true;
    // 6000 twips (300 px) holds the whole line, and x = 5900 lies past its end.
    field->bounds = QRectF(0, 0, 6000, 400);
    field->initialText = QStringLiteral("alpha beta_2, gamma");
    if (c.setup)
        c.setup(*field);
    b.movie().characters[FieldId] = field;
    b.setRoot({{named(FieldDepth, FieldId, "f")}});
    TextStage s(b.build());
    s.drive(c.steps);
    // No field state means the pointer never reached the field.
    const engine::timeline::FieldState* state = (s.field().runtime.field ? &*s.field().runtime.field : nullptr);
    // A caret marks the field as focused for selection; -1 stands for none in the expectations.
    const bool focused = state && state->caret;
    EXPECT_EQ(focused ? state->caret->begin() : -1, c.selectionBegin);
    EXPECT_EQ(focused ? state->caret->end() : -1, c.selectionEnd);
    EXPECT_EQ(s.log.clipboardText(), c.copied);
    EXPECT_EQ(s.text(), QStringLiteral("alpha beta_2, gamma")) << "a dynamic field keeps its text";
    // A read-only field can hold a selection yet never takes typing.
    EXPECT_FALSE(s.stage->textFocused()) << "nor takes typing";
}

void notSelectable(model::EditText& f) { f.noSelect = true; }

// A click at x = 30 twips puts the caret at 0. Dragging to 5900 in either direction selects all 19
// characters, and moving after the release changes nothing. A double click selects "alpha". In
// this read-only field Ctrl-X copies without cutting and typing does nothing. A password field
// never copies, and noSelect keeps the focus away altogether.
INSTANTIATE_TEST_SUITE_P(
    Gestures, PointerSelectionTest,
    testing::Values(
        PointerSelectionCase{"ClickPlacesTheCaret", nullptr, "p=30|r=30", 0, 0, ""},
        PointerSelectionCase{"DragSelectsAndCopies", nullptr, "p=30|m=5900|r=5900|C-C", 0, 19, "alpha beta_2, gamma"},
        PointerSelectionCase{"DragBackwards", nullptr, "p=5900|m=30|r=30|C-C", 0, 19, "alpha beta_2, gamma"},
        PointerSelectionCase{"MovingAfterReleaseKeepsTheSelection", nullptr, "p=30|m=5900|r=5900|m=30", 0, 19, ""},
        PointerSelectionCase{"DoubleClickSelectsAWord", nullptr, "d=30|C-C", 0, 5, "alpha"},
        PointerSelectionCase{"ControlASelectsAll", nullptr, "k|C-A|C-C", 0, 19, "alpha beta_2, gamma"},
        PointerSelectionCase{"TypingAndCuttingChangeNothing", nullptr, "k|C-A|t=x|C-X|Back", 0, 19, "alpha beta_2, gamma"},
        PointerSelectionCase{"PasswordIsNeverCopied", password, "k|C-A|C-C", 0, 19, ""},
        PointerSelectionCase{"NotSelectableTakesNoFocus", notSelectable, "p=30|m=5900|r=5900|C-A|C-C", -1, -1, ""}),
    [](const testing::TestParamInfo<PointerSelectionCase>& info) { return info.param.name; });

// Where each word of a line lies depends on the device font, so the double
// click aims at characters the layout reports.
TEST(PointerSelection, DoubleClickSelectsTheWordUnderThePointer)
{
    MovieBuilder b;
    auto field = inputField(FieldId);
    field->readOnly = true;
    field->bounds = QRectF(0, 0, 6000, 400);
    field->initialText = QStringLiteral("alpha beta_2, gamma");
    b.movie().characters[FieldId] = field;
    b.setRoot({{named(FieldDepth, FieldId, "f")}});
    TextStage s(b.build());
    s.click(InFirstField);
    // Read after each gesture for the caret it holds at that moment.
    const engine::timeline::FieldState& state = *s.field().runtime.field;
    engine::render::FieldMeasurer metrics;
    // The middle of character i, in stage twips (the field sits at the origin).
    auto middleOf = [&](int i) {
        const QRectF before = metrics.caretRect(state, i);
        const QRectF after = metrics.caretRect(state, i + 1);
        // The point halfway between the carets before and after character i, on the middle of the
        // line.
        return QPointF((before.x() + after.x()) / 2, before.center().y());
    };
    struct {
        int character;
        int begin;
        int end;
    } const rows[] = {{2, 0, 5}, {8, 6, 12}, {12, 12, 13}, {5, 5, 6}, {18, 14, 19}};
    for (const auto& row : rows) {
        const QPointF at = middleOf(row.character);
        s.stage->pointerPress(at);
        s.stage->pointerDoubleClick(at);
        s.stage->pointerRelease(at);
        // ASSERT stops at the first gesture that left no caret.
        ASSERT_TRUE(state.caret);
        EXPECT_EQ(state.caret->begin(), row.begin) << "character " << row.character;
        EXPECT_EQ(state.caret->end(), row.end) << "character " << row.character;
    }
}

// ---- drawing

int pixelsOf(const QImage& image, QColor color)
{
    // Counts pixels that equal 'color' exactly, with no tolerance.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == color;
    return count;
}

TEST(TextPainting, SelectionAndCaretShowOnlyInTheFocusedField)
{
    MovieBuilder b;
    auto field = inputField(FieldId);
    // Four wide letters give the highlight many pixels to cover.
    field->initialText = QStringLiteral("WWWW");
    field->background = true;
    b.movie().characters[FieldId] = field;
    b.setRoot({{named(FieldDepth, FieldId, "f")}});
    TextStage s(b.build());
    // The highlight colour the test expects, matched exactly.
    const QColor selection(168, 206, 255);
    // Before any click no field has focus, so no pixel has this colour.
    const QImage unfocused = s.stage->renderImage();
    EXPECT_EQ(pixelsOf(unfocused, selection), 0);

    s.click(InFirstField);
    s.drive("C-A");
    EXPECT_GT(pixelsOf(s.stage->renderImage(), selection), 20) << "the selected text is highlighted";

    // End collapses the selection, leaving only the caret.
    s.drive("End");
    const QImage caret = s.stage->renderImage();
    EXPECT_EQ(pixelsOf(caret, selection), 0);
    // The caret is found as the columns where this image differs from the unfocused one.
    int left = caret.width(), right = -1;
    for (int y = 0; y < caret.height(); ++y)
        for (int x = 0; x < caret.width(); ++x)
            if (caret.pixelColor(x, y) != unfocused.pixelColor(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "the caret shows";
    EXPECT_LE(right - left, 2) << "as one thin line";
    // Four W's lie left of the caret, so it sits more than 20 px in.
    EXPECT_GT(left, 20) << "after the text, not at its start";
}

// ---- the caret's blink

struct BlinkCase {
    const char* name;
    // "u=ms": an update at that time with a caret; "x=ms": one without;
    // "r": the viewer pressed something.
    const char* steps;
    const char* shown; // after each step: S shown, H hidden
};

class CaretBlinkTest : public testing::TestWithParam<BlinkCase> {};

TEST_P(CaretBlinkTest, HalfSecondsOnAndOff)
{
    using engine::timeline::CaretBlink;
    // A blink timer driven only by the times passed to it.
    CaretBlink blink;
    // A default time point, the clock's epoch; step times are offsets from it.
    const CaretBlink::Clock::time_point origin{};
    std::string shown;
    for (const QString& step : QString::fromLatin1(GetParam().steps).split(u'|')) {
        // For "r" the offset reads as 0 but is not used.
        const auto at = origin + std::chrono::milliseconds(step.mid(2).toInt());
        if (step == u"r")
            blink.restart();
        else
            blink.update(at, step.startsWith(u"u="));
        shown += blink.shown() ? 'S' : 'H';
    }
    EXPECT_EQ(shown, GetParam().shown);
}

// The caret shows from the first update until 500 ms, hides until 1000, then shows again. restart
// makes it shown, and the next update at 700 starts a fresh half second, so it hides at 1200. An
// update without a caret followed by one with a caret at 800 restarts the cycle, so it hides at
// 1300.
INSTANTIATE_TEST_SUITE_P(
    Steps, CaretBlinkTest,
    testing::Values(BlinkCase{"ShowsThenHidesEachHalfSecond", "u=0|u=499|u=500|u=999|u=1000", "SSHHS"},
                    BlinkCase{"InputShowsItSolidForAFullHalf", "u=0|u=600|r|u=700|u=1199|u=1200", "SHSSSH"},
                    BlinkCase{"ACaretComingBackStartsShown", "u=0|u=600|x=700|u=800|u=1299|u=1300", "SHSSSH"}),
    [](const testing::TestParamInfo<BlinkCase>& info) { return info.param.name; });

TEST(CaretBlinkTiming, NextChangeIsTheNextHalfSecondBoundary)
{
    using engine::timeline::CaretBlink;
    using std::chrono::milliseconds;
    CaretBlink blink;
    const CaretBlink::Clock::time_point origin{};
    EXPECT_FALSE(blink.nextChange(origin)) << "nothing blinks before a caret was seen";
    blink.update(origin + milliseconds(100), true);
    // Half seconds count from the first update at 100: at 300 the next change is 600, and at 700
    // it is 1100.
    EXPECT_EQ(blink.nextChange(origin + milliseconds(300)), origin + milliseconds(600));
    EXPECT_EQ(blink.nextChange(origin + milliseconds(700)), origin + milliseconds(1100));
}

TEST(TextPainting, CaretBlinksByTheStagesClockAndDamagesOnlyItself)
{
    using std::chrono::milliseconds;
    MovieBuilder b;
    auto field = inputField(FieldId);
    field->initialText = QStringLiteral("WW");
    b.movie().characters[FieldId] = field;
    b.setRoot({{named(FieldDepth, FieldId, "f")}});
    TextStage s(b.build());
    const QImage unfocused = s.stage->renderImage();
    s.click(InFirstField);
    s.drive("End");
    // The whole stage in pixels with ShowAll scaling, used for collecting damage.
    const QRectF area(QPointF(0, 0), QSizeF(s.stage->stageSize()));
    const auto mode = engine::render::ScaleMode::ShowAll;
    // Collects the damage from the click and End, so later calls see only the blink's.
    s.stage->takeDamage(area, mode);
    const engine::Stage::Clock::time_point t0{};

    // The first call starts the timing at t0 with the caret shown, so nothing changes and false is
    // returned.
    EXPECT_FALSE(s.stage->blinkCaret(t0));
    const QImage on = s.stage->renderImage();
    EXPECT_NE(on, unfocused) << "the caret shows first";
    EXPECT_FALSE(s.stage->blinkCaret(t0 + milliseconds(499)));
    ASSERT_EQ(s.stage->nextCaretBlink(t0 + milliseconds(499)), t0 + milliseconds(500));

    // At 500 ms the caret hides; true means the picture changed.
    EXPECT_TRUE(s.stage->blinkCaret(t0 + milliseconds(500)));
    EXPECT_EQ(s.stage->renderImage(), unfocused) << "then hides";
    const QRect damage = s.stage->takeDamage(area, mode).boundingRect();
    EXPECT_FALSE(damage.isEmpty());
    // The damage spans a few pixels around the caret, not the whole field.
    EXPECT_LE(damage.width(), 6) << "only the caret repaints";
    // textCaret is in twips, and dividing by 20 gives the pixel in which damage is measured.
    EXPECT_TRUE(damage.contains(s.stage->textCaret()->center().toPoint() / 20));

    // 16 is the Shift key code; pressing it shows the caret again and restarts the blink.
    s.stage->keyPress(16); // Shift alone moves nothing
    s.stage->keyRelease(16);
    EXPECT_EQ(s.stage->renderImage(), on) << "any key shows it solid again";
    EXPECT_FALSE(s.stage->takeDamage(area, mode).isEmpty());
    // 600 is the first update after the key and starts a new half second, so the caret hides at
    // 1100.
    EXPECT_FALSE(s.stage->blinkCaret(t0 + milliseconds(600)));
    EXPECT_TRUE(s.stage->blinkCaret(t0 + milliseconds(1100)));
}

// ---- input methods

// An input field "f" bound to the variable "v".
std::shared_ptr<const model::Movie> oneInputField()
{
    MovieBuilder b;
    b.movie().characters[FieldId] = inputField(FieldId, "v");
    b.setRoot({{named(FieldDepth, FieldId, "f")}});
    return b.build();
}

TEST(TextInputMethod, ComposedTextShowsUnderlinedUntilCommitted)
{
    TextStage s(oneInputField());
    s.click(InFirstField);
    s.drive("t=a");
    const QImage typed = s.stage->renderImage();

    // composeText shows a composition at the caret without changing the text or v.
    s.stage->composeText("xx");
    const QImage composing = s.stage->renderImage();
    EXPECT_NE(composing, typed) << "the composition shows";
    EXPECT_EQ(s.text(), QStringLiteral("a")) << "but is not text yet";
    EXPECT_EQ(s.variable("v"), "a");

    // Committing the same characters through typeText adds them to the text and empties the
    // composition.
    s.stage->typeText("xx");
    EXPECT_EQ(s.text(), QStringLiteral("axx"));
    EXPECT_TRUE(s.field().runtime.field->preedit.isEmpty()) << "the commit ends the composition";
    EXPECT_NE(s.stage->renderImage(), composing) << "the same characters, no longer underlined";

    // A new composition, then a click outside that takes the focus away.
    s.stage->composeText("y");
    s.click(OutsideFields);
    EXPECT_TRUE(s.field().runtime.field->preedit.isEmpty()) << "losing the focus drops the composition";
}

TEST(TextInputMethod, TheCaretRectangleFollowsTheCaretInsideTheComposition)
{
    TextStage s(oneInputField());
    s.click(InFirstField);
    s.drive("t=a");
    // The caret's left edge after "a", where the composition starts.
    const double typed = s.stage->textCaret()->left();

    // The caret moves through the composition as the input method says.
    std::vector<double> lefts;
    for (int caret = 0; caret <= 4; ++caret) {
        // The second argument is the caret within the composition, 0 to 4 for four characters.
        s.stage->composeText("wwww", caret);
        lefts.push_back(s.stage->textCaret()->left());
    }
    EXPECT_DOUBLE_EQ(lefts.front(), typed) << "at the composition's start";
    for (std::size_t i = 1; i < lefts.size(); ++i)
        EXPECT_GT(lefts[i], lefts[i - 1]) << "caret " << i;
    // With no caret given, it sits after the whole composition, like caret 4.
    s.stage->composeText("wwww");
    EXPECT_DOUBLE_EQ(s.stage->textCaret()->left(), lefts.back()) << "without a caret it follows the composition";
    s.stage->composeText("wwww", 99);
    EXPECT_DOUBLE_EQ(s.stage->textCaret()->left(), lefts.back()) << "a caret past the end stays at the end";

    // Committing "ww" leaves "aww", so the caret matches caret 2 inside "wwww" after "a".
    s.stage->typeText("ww");
    EXPECT_DOUBLE_EQ(s.stage->textCaret()->left(), lefts[2]) << "committed, the caret is after the typed text";
}

} // namespace
