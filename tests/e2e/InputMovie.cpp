// florvane-input-movie FILE: a 200x100 stage for the typing test. An input
// field across the top (10..190 x 10..40 px, bound to "v") sits on blue; the
// bottom half turns red once the viewer has typed "ok" into the field.

#include "ActionAssembler.h"
#include "SwfWriter.h"
#include "TextTagWriter.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>

using namespace florvane::test;

namespace {

constexpr int twips = 20;
constexpr std::uint16_t FieldId = 1;
constexpr std::uint16_t RedId = 2;
constexpr std::uint16_t MarkId = 3;

std::vector<std::uint8_t> frameScript()
{
    // mark._visible = false; f.onChanged = function () { mark._visible = (v == "ok"); }
    std::vector<std::uint8_t> code = assembleActions(R"(
        push "mark"; getVariable; push "_visible", false; setMember
        push "f"; getVariable; push "onChanged"
        function () {
          push "_root"; getVariable; push "mark"; getMember; push "_visible"
          push "_root"; getVariable; push "v"; getMember; push "ok"; equals2
          setMember
        }
        setMember
        stop
    )");
    code.pop_back(); // doAction adds the End
    return code;
}

QByteArray inputMovie()
{
    SwfWriter movie(6, 200, 100, 12.0);
    movie.backgroundColor(Color{0, 0, 255});
    EditTextDesc field;
    field.boundsTwips = QRect(0, 0, 180 * twips, 30 * twips);
    field.border = true;
    field.readOnly = false;
    field.variable = "v";
    movie.rawTag(37, defineEditText(FieldId, field));
    ShapeDesc red;
    red.rectangle(0, 0, 200 * twips, 50 * twips, red.addSolidFill(Color{255, 0, 0}));
    movie.defineShape(RedId, red);
    TagList mark;
    mark.placeObject1(RedId, 1);
    mark.showFrame();
    mark.end();
    movie.defineSprite(MarkId, mark);

    Placement f;
    f.depth = 1;
    f.character = FieldId;
    f.matrix = QTransform::fromTranslate(10 * twips, 10 * twips);
    f.name = "f";
    movie.place(f);
    Placement m;
    m.depth = 2;
    m.character = MarkId;
    m.matrix = QTransform::fromTranslate(0, 50 * twips);
    m.name = "mark";
    movie.place(m);
    movie.doAction(frameScript());
    movie.showFrame();
    movie.end();
    return movie.toBytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: florvane-input-movie FILE\n", stderr);
        return 2;
    }
    const QByteArray bytes = inputMovie();
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "florvane-input-movie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
