// Font, text, field and button tags cut short at every length, or with
// their bytes flipped, load without crashing and draw without failing.
#include "TextRenderSupport.h"
#include "TextTagWriter.h"

#include <gtest/gtest.h>

using namespace florvane::test;

namespace {

// One intact tag of each kind: a name used in failure messages, the tag code written before the
// body, and the body itself; every body defines character id 9.
struct TagCase {
    const char* what;
    int code;
    std::vector<std::uint8_t> body;
};

// The text record and the field use font 1, and the button records use characters 2 and 3, all of
// which movieWith defines first, so the intact tags have something to refer to.
std::vector<TagCase> wholeTags()
{
    TextRecordDesc record;
    record.fontId = 1;
    record.height = 400;
    record.color = Color{255, 0, 0, 255};
    record.x = 100;
    record.y = 400;
    record.glyphs = {{0, 300}, {1, 300}};
    EditTextDesc field;
    field.fontId = 1;
    field.useOutlines = true;
    field.html = true;
    field.align = 2;
    field.text = "<p align=\"center\"><font size=\"12\">AB</font></p>";
    return {
        {"DefineFont2", 48, defineFont2(9, "Cut", {{'A', 500, 500, 600}, {'B', 300, 300, 400}})},
        {"DefineFont", 10, defineFont1(9, {{'A', 500, 500, 0}, {'B', 300, 300, 0}})},
        {"DefineText2", 33, defineText(9, QRect(0, 0, 2000, 1000), {}, {record}, true)},
        {"DefineEditText", 37, defineEditText(9, field)},
        {"DefineButton2", 34,
         defineButton(9, {{0x0F, 2, 1, {}}, {0x02, 3, 2, {}}}, {{0x0800, actions::play()}, {0x0100, actions::stop()}})},
        {"DefineButton", 7, defineButton(9, {{0x0F, 2, 1, {}}}, {{0, actions::gotoFrame(1)}}, false)},
    };
}

// A font and two shapes the damaged tag may refer to, then the tag, placed.
QByteArray movieWith(const TagCase& tag, const std::vector<std::uint8_t>& body)
{
    SwfWriter w(6, 100, 50);
    w.rawTag(48, defineFont2(1, "Boxes", {{'A', 512, 512, 1024}, {'B', 512, 512, 1024}}));
    ShapeDesc square;
    square.rectangle(0, 0, 400, 400, square.addSolidFill({0, 0, 255, 255}));
    w.defineShape(2, square);
    w.defineShape(3, square);
    // The tag goes after the font and shapes, so any id it refers to is already defined when it is
    // read.
    w.rawTag(tag.code, body);
    Placement p;
    p.character = 9;
    // Character 9 is placed whatever the tag turned into. Two shown frames give advance() a next
    // frame to move to.
    w.place(p);
    w.showFrame();
    w.showFrame();
    w.end();
    return w.toBytes();
}

void playAndDraw(const QByteArray& bytes)
{
    // Moving, pressing and releasing at one point drive a button through its state changes and
    // action conditions. advance() and renderImage() then run frame and drawing code on whatever
    // loaded.
    engine::Stage player(engine::model::loadMovie(bytes));
    player.pointerMove({100, 100});
    player.pointerPress({100, 100});
    player.pointerRelease({100, 100});
    player.advance();
    player.renderImage({100, 50});
}

TEST(TextTagDamageTest, EveryCutLengthLoadsAndDraws)
{
    for (const TagCase& tag : wholeTags()) {
        // Length runs from 0 up to the full size inclusive, so the empty body and the whole body
        // are both tried: a 10-byte body gives 11 movies.
        for (std::size_t length = 0; length <= tag.body.size(); ++length) {
            const std::vector<std::uint8_t> cut(tag.body.begin(), tag.body.begin() + std::ptrdiff_t(length));
            EXPECT_NO_THROW(playAndDraw(movieWith(tag, cut))) << tag.what << " cut to " << length << " bytes";
        }
    }
}

TEST(TextTagDamageTest, FlippedBytesLoadAndDraw)
{
    for (const TagCase& tag : wholeTags()) {
        // Starting at 2 leaves the leading u16 character id alone, since every builder writes it
        // first. The damaged tag therefore still claims id 9, which is the id that gets placed.
        for (std::size_t at = 2; at < tag.body.size(); ++at) {
            // Zero, all bits set and only the high bit.
            for (std::uint8_t value : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(0x80)}) {
                std::vector<std::uint8_t> body = tag.body;
                body[at] = value;
                EXPECT_NO_THROW(playAndDraw(movieWith(tag, body))) << tag.what << " byte " << at << " = " << int(value);
            }
        }
    }
}

TEST(TextTagDamageTest, WholeTagsStillDefineTheirCharacter)
{
    for (const TagCase& tag : wholeTags()) {
        // Intact bodies must load as a character 9 of a known kind, so the cut and flipped cases
        // start from tags the loader really parses.
        const auto movie = engine::model::loadMovie(movieWith(tag, tag.body));
        ASSERT_TRUE(movie->characters.count(9)) << tag.what;
        EXPECT_NE(movie->characters.at(9)->kind, engine::model::CharacterKind::Other) << tag.what;
    }
}

} // namespace
