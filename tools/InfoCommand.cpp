// florvane-tool info: what a movie holds, and what a forgiving reader had to
// pass over in it.
#include "Commands.h"

#include "io/Error.h"
#include "io/TagNames.h"
#include "model/MovieLoader.h"
#include "model/OtherCharacter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

using engine::model::CharacterKind;
using engine::model::Movie;

// Goes to stdout for --help and to stderr alongside a usage error.
void printUsage(std::FILE* to)
{
    std::fputs("Usage: florvane-tool info MOVIE [--json]\n"
               "\n"
               "Describes a movie: version, compression, stage size, frame rate, frame counts,\n"
               "ActionScript version, how many of each tag and character it holds, and every\n"
               "problem found while reading it. Exits with 1 when the file is not a movie.\n"
               "\n"
               "Options:\n"
               "  --json           print the same as one JSON object\n"
               "  -h, --help       show this help\n"
               "\n"
               "Examples:\n"
               "  florvane-tool info intro.swf\n"
               "  florvane-tool info intro.swf --json\n",
               to);
}

// Any value other than the two named ones is reported as "none".
const char* compressionName(engine::model::Compression c)
{
    switch (c) {
    case engine::model::Compression::Zlib:
        return "zlib";
    case engine::model::Compression::Lzma:
        return "lzma";
    default:
        return "none";
    }
}

// Characters the engine does not read yet are counted by the tag that
// defines them.
QString kindName(const engine::model::Character& c)
{
    // Kinds the model decodes map straight to a name. Other falls through to a lookup by the code
    // of the tag that defined the character.
    switch (c.kind) {
    case CharacterKind::Shape:
        return QStringLiteral("shape");
    case CharacterKind::MorphShape:
        return QStringLiteral("morph shape");
    case CharacterKind::Sprite:
        return QStringLiteral("sprite");
    case CharacterKind::Bitmap:
        return QStringLiteral("bitmap");
    case CharacterKind::Font:
        return QStringLiteral("font");
    case CharacterKind::Text:
        return QStringLiteral("text");
    case CharacterKind::EditText:
        return QStringLiteral("edit text");
    case CharacterKind::Button:
        return QStringLiteral("button");
    case CharacterKind::Sound:
        return QStringLiteral("sound");
    case CharacterKind::Video:
        return QStringLiteral("video");
    case CharacterKind::Other:
        break;
    }
    // The cast is null when an Other character is not an OtherCharacter. The resulting -1 matches
    // no case and gives "other". Each case groups the several defining tag codes listed under one
    // kind name.
    const auto* other = dynamic_cast<const engine::model::OtherCharacter*>(&c);
    switch (other ? other->tagCode : -1) {
    case 6: case 20: case 21: case 35: case 36: case 90:
        return QStringLiteral("bitmap");
    case 10: case 48: case 75: case 91:
        return QStringLiteral("font");
    case 11: case 33:
        return QStringLiteral("text");
    case 37:
        return QStringLiteral("edit text");
    case 7: case 34:
        return QStringLiteral("button");
    case 14:
        return QStringLiteral("sound");
    case 46: case 84:
        return QStringLiteral("morph shape");
    case 60:
        return QStringLiteral("video");
    case 87:
        return QStringLiteral("binary data");
    default:
        return QStringLiteral("other");
    }
}

// Every character is counted once, under its kind name. The std::map keys keep both the text and
// the JSON output sorted alphabetically by name.
std::map<QString, int> characterCounts(const Movie& movie)
{
    std::map<QString, int> counts;
    for (const auto& [id, character] : movie.characters)
        ++counts[kindName(*character)];
    return counts;
}

// Twips are twentieths of a pixel: 11000 twips gives "550". The 'g' format with 10 significant
// digits drops trailing zeros but keeps 10.5 as "10.5".
QString pixels(double twips)
{
    return QString::number(twips / 20.0, 'g', 10);
}

// Stage sizes and offsets are given in pixels as doubles. Tags are keyed by the names tagName
// returns, and the background is a six-digit lower-case hex colour: r=255, g=0, b=16 gives
// "#ff0010".
QJsonObject toJson(const QString& path, const Movie& movie)
{
    QJsonObject tags;
    for (const auto& [code, count] : movie.tagCounts)
        tags.insert(QString::fromStdString(engine::io::tagName(code)), count);
    QJsonObject characters;
    for (const auto& [kind, count] : characterCounts(movie))
        characters.insert(kind, count);
    QJsonArray problems;
    for (const auto& p : movie.problems)
        problems.append(QString::fromStdString(p));
    return QJsonObject{
        {QStringLiteral("file"), QFileInfo(path).fileName()},
        {QStringLiteral("version"), movie.version},
        {QStringLiteral("compression"), QString::fromLatin1(compressionName(movie.compression))},
        {QStringLiteral("stageWidth"), movie.stage.width() / 20.0},
        {QStringLiteral("stageHeight"), movie.stage.height() / 20.0},
        {QStringLiteral("stageX"), movie.stage.x() / 20.0},
        {QStringLiteral("stageY"), movie.stage.y() / 20.0},
        {QStringLiteral("frameRate"), movie.frameRate},
        {QStringLiteral("headerFrameCount"), movie.declaredFrameCount},
        {QStringLiteral("showFrameCount"), movie.root.showFrameCount},
        {QStringLiteral("frames"), static_cast<int>(movie.root.frames.size())},
        {QStringLiteral("actionScript3"), movie.actionScript3},
        {QStringLiteral("headerFileLength"), static_cast<qint64>(movie.declaredFileLength)},
        {QStringLiteral("uncompressedSize"), static_cast<qint64>(movie.uncompressedSize)},
        {QStringLiteral("background"),
         QStringLiteral("#%1%2%3")
             .arg(movie.background.r, 2, 16, QLatin1Char('0'))
             .arg(movie.background.g, 2, 16, QLatin1Char('0'))
             .arg(movie.background.b, 2, 16, QLatin1Char('0'))},
        {QStringLiteral("tags"), tags},
        {QStringLiteral("characters"), characters},
        {QStringLiteral("problems"), problems},
    };
}

// The JSON object is built here only to reuse its file name and background strings, so both output
// forms agree on them; every other line reads the movie directly.
void printText(const QString& path, const Movie& movie)
{
    const QJsonObject o = toJson(path, movie);
    std::printf("file:               %s\n", qPrintable(o.value(QStringLiteral("file")).toString()));
    std::printf("version:            %d\n", movie.version);
    std::printf("compression:        %s\n", compressionName(movie.compression));
    std::printf("stage:              %s x %s px", qPrintable(pixels(movie.stage.width())),
                qPrintable(pixels(movie.stage.height())));
    // The stage offset is printed only when it is not at the origin, continuing the same line
    // before the newline below.
    if (movie.stage.x() != 0 || movie.stage.y() != 0)
        std::printf(" at (%s, %s)", qPrintable(pixels(movie.stage.x())), qPrintable(pixels(movie.stage.y())));
    std::printf("\nframe rate:         %g fps\n", movie.frameRate);
    std::printf("header frame count: %d\n", movie.declaredFrameCount);
    std::printf("ShowFrame count:    %d\n", movie.root.showFrameCount);
    std::printf("ActionScript 3:     %s\n", movie.actionScript3 ? "yes" : "no");
    std::printf("background:         %s\n", qPrintable(o.value(QStringLiteral("background")).toString()));
    std::printf("uncompressed size:  %zu bytes (header says %u)\n", movie.uncompressedSize,
                movie.declaredFileLength);
    std::printf("tags:\n");
    for (const auto& [code, count] : movie.tagCounts)
        std::printf("  %-30s %6d\n", (engine::io::tagName(code) + " (" + std::to_string(code) + ")").c_str(), count);
    std::printf("characters:\n");
    for (const auto& [kind, count] : characterCounts(movie))
        std::printf("  %-30s %6d\n", qPrintable(kind), count);
    // "none" goes on the same line when there are no problems; otherwise each problem follows on
    // its own indented line.
    std::printf("problems:%s\n", movie.problems.empty() ? " none" : "");
    for (const auto& p : movie.problems)
        std::printf("  %s\n", p.c_str());
}

} // namespace

// Exits 0 after help or a printed report, 2 on a usage error, and 1 when the file cannot be read
// as a movie.
int florvane::tool::runInfoCommand(const QStringList& args)
{
    QString path;
    bool json = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(stdout);
            return 0;
        }
        if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg.startsWith(QLatin1Char('-')) || !path.isEmpty()) {
            std::fprintf(stderr, "florvane-tool info: unexpected argument '%s'\n\n", qPrintable(arg));
            printUsage(stderr);
            return 2;
        } else {
            path = arg;
        }
    }
    if (path.isEmpty()) {
        printUsage(stderr);
        return 2;
    }

    std::shared_ptr<const Movie> movie;
    try {
        // A read failure surfaces as engine::Error. Only the file name, not the full path, is
        // printed with it.
        movie = engine::model::loadMovieFile(path);
    } catch (const engine::Error& e) {
        std::fprintf(stderr, "florvane-tool info: %s: %s\n", qPrintable(QFileInfo(path).fileName()), e.what());
        return 1;
    }
    if (json)
        std::fputs(QJsonDocument(toJson(path, *movie)).toJson(QJsonDocument::Indented).constData(), stdout);
    else
        printText(path, *movie);
    return 0;
}
