#pragma once

// The fixture of the movie-loading tests: a host movie with an empty clip
// "holder", a child movie with its own dictionary, and a folder "movie"
// (what the host may read) beside a file outside it.
#include "ActionAssembler.h"
#include "ScriptTestSupport.h"
#include "SwfWriter.h"
#include "io/TagCode.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace florvane::test::loads {

constexpr int StageWidth = 200;
constexpr int StageHeight = 150;
constexpr int Twips = 20;
// The host's empty clip "holder" sits here; what is loaded into it draws from there.
constexpr int HolderX = 100;
constexpr int HolderY = 60;

constexpr Color Red{255, 0, 0, 255};
constexpr Color Blue{0, 0, 255, 255};
constexpr Color Green{0, 160, 0, 255};
constexpr Color White{255, 255, 255, 255};

using Lines = std::vector<std::string>;

// DoAction bodies carry their own End action, which doAction() adds again.
inline std::vector<std::uint8_t> code(const std::string& source)
{
    auto bytes = assembleActions(source);
    bytes.pop_back();
    return bytes;
}

inline ShapeDesc square(Color color, int sizePixels)
{
    ShapeDesc shape;
    shape.rectangle(0, 0, sizePixels * Twips, sizePixels * Twips, shape.addSolidFill(color));
    return shape;
}

inline std::vector<std::uint8_t> exportBody(std::uint16_t id, const std::string& name)
{
    BitWriter w;
    w.u16(1);
    w.u16(id);
    w.string(name);
    return w.data();
}

inline std::vector<std::uint8_t> initActionBody(std::uint16_t spriteId, const std::string& source)
{
    BitWriter w;
    w.u16(spriteId);
    w.bytes(assembleActions(source));
    return w.data();
}

// The loaded movie: its own character 1 (a red square, where the host's
// character 1 is blue), an exported green sprite "dot" with a class its init
// actions bind, and a frame script that traces where it runs and attaches a dot.
inline QByteArray childMovie()
{
    SwfWriter movie(8, 100, 100, 5);
    movie.defineShape(1, square(Red, 20));
    movie.defineShape(2, square(Green, 10));
    TagList dot;
    Placement inDot;
    inDot.depth = 1;
    inDot.character = 2;
    dot.place(inDot);
    dot.showFrame();
    dot.end();
    movie.defineSprite(3, dot);
    movie.rawTag(engine::io::code(engine::io::TagCode::ExportAssets), exportBody(3, "dot"));
    movie.rawTag(engine::io::code(engine::io::TagCode::DoInitAction), initActionBody(3, R"(
        push "_global"; getVariable; push "Dot"; function () { } setMember
        push "_global"; getVariable; push "Dot"; getMember; push "prototype"; getMember; push "kind", "dotted"; setMember
        push "Dot"; getVariable; push "dot", 2, "Object"; getVariable; push "registerClass"; callMethod; pop
    )"));
    Placement red;
    red.depth = 1;
    red.character = 1;
    movie.place(red);
    movie.doAction(code(R"(
        push "child "; push "this"; getVariable; push "_target"; getMember; add2; trace
        push 5, "d", "dot", 3, "this"; getVariable; push "attachMovie"; callMethod; pop
        push "dot "; push "this"; getVariable; push "d"; getMember; push "kind"; getMember; add2; trace
        push "same root "; push "_root"; getVariable; push "_level0"; getVariable; equals2; add2; trace
        push "this"; getVariable; push "rootOf"; function () { push "_root"; getVariable; return } setMember
        stop
    )"));
    movie.showFrame();
    movie.end();
    return movie.toBytes();
}

// The host: a blue square of its own character 1 at the origin, an empty
// clip "holder" at (HolderX, HolderY), and 'frameScript' on its first frame.
// Frame 2 runs 'laterScript' once the first load has arrived; then it stops.
// The host is of SWF 'version'.
inline QByteArray hostMovie(const std::string& frameScript, const std::string& laterScript = "", int version = 8)
{
    SwfWriter movie(version, StageWidth, StageHeight, 12);
    movie.defineShape(1, square(Blue, 20));
    TagList empty;
    empty.showFrame();
    empty.end();
    movie.defineSprite(2, empty);
    Placement blue;
    blue.depth = 1;
    blue.character = 1;
    movie.place(blue);
    Placement holder;
    holder.depth = 5;
    holder.character = 2;
    holder.name = "holder";
    holder.matrix = QTransform::fromTranslate(HolderX * Twips, HolderY * Twips);
    movie.place(holder);
    movie.doAction(code(frameScript + "\npush \"asked\"; trace"));
    movie.showFrame();
    movie.doAction(code(laterScript + "\nstop"));
    movie.showFrame();
    movie.end();
    return movie.toBytes();
}

struct LoadStage {
    QTemporaryDir root;
    TraceLog log;
    DiagnosticLog diagnostics;
    std::unique_ptr<engine::Stage> stage;

    LoadStage()
    {
        QDir(root.path()).mkdir(QStringLiteral("movie"));
        write("movie/child.swf", childMovie());
        write("outside.swf", childMovie());
        write("movie/notes.swf", "these are notes, no movie");
    }
    void write(const char* name, const QByteArray& bytes) const
    {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void start(const QByteArray& host)
    {
        log.folder = root.filePath(QStringLiteral("movie")).toStdString();
        engine::StageOptions options;
        options.scripts = std::make_unique<engine::script::VmScriptHost>(log, diagnostics);
        options.diagnostics = &diagnostics;
        stage = std::make_unique<engine::Stage>(engine::model::loadMovie(host), std::move(options));
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            stage->advance();
    }
    Lines takeTraces() { return std::exchange(log.lines, {}); }
    bool reported(const std::string& part) const
    {
        return std::any_of(diagnostics.messages.begin(), diagnostics.messages.end(),
                           [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }
};

// A listener that traces MovieClipLoader's events for the holder.
inline const char* const LoaderScript = R"(
    push "loader", 0, "MovieClipLoader"; newObject; setVariable
    push "loader"; getVariable; push "onLoadStart"; function (t) { push "start "; push "t"; getVariable; push "_name"; getMember; add2; trace } setMember
    push "loader"; getVariable; push "onLoadProgress"; function (t, n, total) { push "progress "; push "n"; getVariable; push "total"; getVariable; equals2; add2; trace } setMember
    push "loader"; getVariable; push "onLoadComplete"; function (t) { push "complete"; trace } setMember
    push "loader"; getVariable; push "onLoadInit"; function (t) { push "init "; push "t"; getVariable; push "d"; getMember; push "kind"; getMember; add2; trace } setMember
    push "loader"; getVariable; push "onLoadError"; function (t, code) { push "error "; push "code"; getVariable; add2; trace } setMember
)";

inline std::string loadClip(const std::string& url)
{
    return std::string(LoaderScript) + "push \"holder\"; getVariable; push \"" + url
        + "\", 2, \"loader\"; getVariable; push \"loadClip\"; callMethod; pop\n";
}

} // namespace florvane::test::loads
