// florvane-tool pack: the folder it makes, read back with the tool's own
// settings reader, and the folders and files it refuses to touch.

#include "SwfWriter.h"
#include "ToolRun.h"
#include "WindowLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using florvane::test::runProgram;
using florvane::test::SwfWriter;
using florvane::test::ToolRun;

// Stage size of the fixture movie in pixels; the expected outer window sizes come from it through
// outerSizeForMovie, so changing it moves those expectations as well.
const QSize stage(320, 240);

// FLORVANE_TOOL_PATH is a compile-time definition; runProgram already fails the test when the tool
// hangs or crashes, so callers check only the exit code and the output.
ToolRun runTool(const QStringList& args)
{
    return runProgram(QStringLiteral(FLORVANE_TOOL_PATH), args);
}

// Returns an empty array when the file cannot be opened, so two missing files compare as equal.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden entries are included and the names are sorted, so a leftover dot-file or staging folder
// makes a listing comparison fail, and results compare directly with a QStringList in name order.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The settings as the tool's reader (the player's own judgement) sees them:
// field number to text, and the title under "title".
std::map<QString, QString> readSettings(const QString& folder)
{
    const ToolRun read = runTool({QStringLiteral("settings"), QStringLiteral("read"), folder + QStringLiteral("/florvane.ini"),
                                  QStringLiteral("--json")});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(read.out).object();
    std::map<QString, QString> settings{{QStringLiteral("title"), object.value(QStringLiteral("title")).toString()}};
    const QJsonArray fields = object.value(QStringLiteral("fields")).toArray();
    // Fields are keyed by their position, and empty ones are dropped. A case that expects "" for a
    // key is therefore met by operator[] creating an empty string, as with field 18 under
    // --no-seek-bar.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (!fields.at(i).toString().isEmpty())
            settings.emplace(QString::number(i), fields.at(i).toString());
    }
    return settings;
}

// Each test gets fresh temporary folders: 'source' holds the movie and 'place' holds the output
// folder, so a listing of place shows only what pack left behind.
class Pack : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(place.isValid());
        // Version 8, 320 x 240, 12 fps and two ShowFrame tags; the tool's report is expected to
        // echo exactly these three values.
        SwfWriter movie(8, stage.width(), stage.height(), 12.0);
        movie.showFrame();
        movie.showFrame();
        movie.end();
        ASSERT_TRUE(writeFile(moviePath, movie.toBytes()));
    }

    ToolRun pack(const QStringList& more = {})
    {
        // The extra arguments follow --movie and --out, so a test can add options after the fixed
        // ones.
        return runTool(QStringList{QStringLiteral("pack"), QStringLiteral("--movie"), moviePath, QStringLiteral("--out"), out} + more);
    }

    QTemporaryDir place;
    QTemporaryDir source;
    // Members are initialised in declaration order, so both temporary folders exist before these
    // paths are taken from them; placing these above the QTemporaryDir members would read
    // unconstructed folders.
    const QString moviePath = source.filePath(QStringLiteral("intro.swf"));
    const QString out = place.filePath(QStringLiteral("handout"));
};

TEST_F(Pack, MakesTheFolderWithPlayerMovieAndSettings)
{
    const ToolRun run = pack();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString said = QString::fromUtf8(run.out);
    EXPECT_TRUE(said.contains(QStringLiteral("stage:      320 x 240 px"))) << run.out.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("frames:     2"))) << run.out.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("frame rate: 12 fps"))) << run.out.toStdString();

    // Only handout may sit in place, which shows that the tool removed any staging folder it used
    // beside the output.
    EXPECT_EQ(entries(place.path()), QStringList{QStringLiteral("handout")}) << "a temporary folder was left behind";
    EXPECT_EQ(entries(out), QStringList({QStringLiteral("florvane"), QStringLiteral("florvane.ini"), QStringLiteral("intro.swf")}));
    EXPECT_EQ(readFile(out + QStringLiteral("/intro.swf")), readFile(moviePath));
    EXPECT_EQ(readFile(out + QStringLiteral("/florvane")), readFile(QStringLiteral(FLORVANE_PLAYER_PATH)));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/florvane")).isExecutable());
    // Execute permission for others on a folder allows them to enter it, which is what lets other
    // users open the handout.
    EXPECT_TRUE(QFileInfo(out).permissions().testFlag(QFile::ExeOther)) << "viewers other than the distributor cannot open the folder";

    // The second argument is true for the seek bar, matching field 18 being "1" by default; the
    // options case passes false together with --no-seek-bar. Field 8 holds the height and field 9
    // the width.
    const QSize outer = florvane::player::outerSizeForMovie(stage, true);
    std::map<QString, QString> settings = readSettings(out);
    // Field 23 stores the title scrambled, so its raw text is removed rather than compared; erase
    // returns 1 only if the field was present. The decoded title is checked under "title".
    EXPECT_EQ(settings.erase(QStringLiteral("23")), 1u) << "no title field"; // the title, scrambled: read as "title"
    const std::map<QString, QString> expected{
        {QStringLiteral("title"), QStringLiteral("intro.swf")},
        {QStringLiteral("8"), QString::number(outer.height())},
        {QStringLiteral("9"), QString::number(outer.width())},
        {QStringLiteral("11"), QStringLiteral("intro.swf")},
        {QStringLiteral("18"), QStringLiteral("1")},
    };
    // The whole map is compared, so any extra non-empty field also fails the test.
    EXPECT_EQ(settings, expected);
}

struct OptionCase {
    const char* name;
    QStringList args;
    std::map<QString, QString> settings; // the fields and title these options decide
};

// Gives gtest the case name instead of a byte dump of the struct, so a failing parameter is named
// readably.
void PrintTo(const OptionCase& c, std::ostream* out)
{
    *out << c.name;
}

class PackOptions : public Pack, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(PackOptions, DecideTheSettings)
{
    // Only the keys listed in the case are checked; fields the options do not decide may hold
    // anything.
    const ToolRun run = pack(GetParam().args);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::map<QString, QString> settings = readSettings(out);
    for (const auto& [key, value] : GetParam().settings)
        EXPECT_EQ(settings[key], value) << key.toStdString();
}

const QSize outerWithoutSeekBar = florvane::player::outerSizeForMovie(stage, false);

// The name lambda turns each case name into the test's suffix, so names must be valid gtest
// identifiers without spaces.
INSTANTIATE_TEST_SUITE_P(
    Options, PackOptions,
    ::testing::Values(OptionCase{"TitleAndSize",
                                 {"--title", "演示 Intro", "--width", "640", "--height", "480", "--seek-bar"},
                                 {{"title", "演示 Intro"}, {"9", "640"}, {"8", "480"}, {"18", "1"}}},
                      OptionCase{"NoSeekBarLeavesTheMovieItsSize",
                                 {"--no-seek-bar"},
                                 {{"18", ""},
                                  {"9", QString::number(outerWithoutSeekBar.width())},
                                  {"8", QString::number(outerWithoutSeekBar.height())}}}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    QStringList args; // after --movie and --out; "MOVIE" and "PLACE" stand for the test's own
    int exitCode;
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class PackRefuses : public Pack, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PackRefuses, AndMakesNothing)
{
    const RefusalCase& c = GetParam();
    // A text file named .swf makes NotAMovie test the content rather than the extension. The plain
    // file a-file gives PlaceUnderAFile a parent that is not a folder.
    ASSERT_TRUE(writeFile(source.filePath(QStringLiteral("notes.swf")), "not a movie, only text\n"));
    ASSERT_TRUE(writeFile(place.filePath(QStringLiteral("a-file")), "x"));
    QStringList args{QStringLiteral("pack")};
    // MOVIE and PLACE must be whole arguments to be swapped for the fixture's paths; anything else
    // passes through unchanged.
    for (const QString& arg : c.args)
        args += arg == QLatin1String("MOVIE") ? moviePath : arg == QLatin1String("PLACE") ? out : arg;
    // Prefix substitution: "SOURCE/notes.swf" becomes a path in the source folder, and
    // "FILEPARENT/handout" becomes place/a-file/handout, under a plain file.
    args.replaceInStrings(QStringLiteral("SOURCE/"), source.path() + QLatin1Char('/'));
    args.replaceInStrings(QStringLiteral("FILEPARENT/"), place.filePath(QStringLiteral("a-file/")));

    const ToolRun run = runTool(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    // Place must still hold only a-file, so a refusal may leave neither a partial handout folder
    // nor staging files.
    EXPECT_EQ(entries(place.path()), QStringList{QStringLiteral("a-file")});
}

// Exit code 1 marks failures with files and folders, and 2 marks bad or missing options, matching
// each case's expected code.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackRefuses,
    ::testing::Values(RefusalCase{"NotAMovie", {"--movie", "SOURCE/notes.swf", "--out", "PLACE"}, 1, "not a movie"},
                      RefusalCase{"NoMovieFile", {"--movie", "SOURCE/gone.swf", "--out", "PLACE"}, 1, "no movie file"},
                      RefusalCase{"NoMovieOption", {"--out", "PLACE"}, 2, "--movie FILE is required"},
                      RefusalCase{"NoOutOption", {"--movie", "MOVIE"}, 2, "--out FOLDER is required"},
                      RefusalCase{"WidthWithoutHeight", {"--movie", "MOVIE", "--out", "PLACE", "--width", "640"}, 2, "go together"},
                      RefusalCase{"ZeroWidth", {"--movie", "MOVIE", "--out", "PLACE", "--width", "0", "--height", "480"}, 2,
                                  "--width wants a positive whole number"},
                      RefusalCase{"BothSeekBarChoices", {"--movie", "MOVIE", "--out", "PLACE", "--seek-bar", "--no-seek-bar"}, 2,
                                  "contradict"},
                      RefusalCase{"PlaceUnderAFile", {"--movie", "MOVIE", "--out", "FILEPARENT/handout"}, 1, "cannot"},
                      RefusalCase{"PlaceThatTakesNoFolders", {"--movie", "MOVIE", "--out", "/proc/florvane-handout"}, 1, "cannot"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(Pack, LeavesAnExistingFolderAloneWithoutForce)
{
    ASSERT_TRUE(QDir().mkpath(out));
    // The folder already holds a file that pack did not write, standing for a distributor's own
    // settings.
    ASSERT_TRUE(writeFile(out + QStringLiteral("/florvane.ini"), "the distributor's own\n"));
    const ToolRun run = pack();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--force"))) << run.err.toStdString();
    // Without --force the folder keeps exactly its old content, nothing is added, and no staging
    // folder remains beside it.
    EXPECT_EQ(entries(out), QStringList{QStringLiteral("florvane.ini")});
    EXPECT_EQ(readFile(out + QStringLiteral("/florvane.ini")), "the distributor's own\n");
    EXPECT_EQ(entries(place.path()), QStringList{QStringLiteral("handout")});
}

TEST_F(Pack, ForceReplacesAPackedFolderWhole)
{
    // The first pack makes a folder the tool recognises as its own. old.swf is then added so that
    // its absence afterwards shows that --force replaces the folder whole rather than merging into
    // it.
    ASSERT_EQ(pack({QStringLiteral("--title"), QStringLiteral("First")}).exitCode, 0);
    ASSERT_TRUE(writeFile(out + QStringLiteral("/old.swf"), "left from before"));
    const ToolRun run = pack({QStringLiteral("--title"), QStringLiteral("Second"), QStringLiteral("--force")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readSettings(out)[QStringLiteral("title")], QStringLiteral("Second"));
    EXPECT_EQ(entries(out), QStringList({QStringLiteral("florvane"), QStringLiteral("florvane.ini"), QStringLiteral("intro.swf")}));
    EXPECT_EQ(entries(place.path()), QStringList{QStringLiteral("handout")}) << "the replaced folder was left behind";
}

TEST_F(Pack, ForceLeavesAFolderThatPackDidNotMake)
{
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(writeFile(out + QStringLiteral("/thesis.txt"), "years of work"));
    // Even with --force, a folder holding only files that pack does not write is refused and left
    // untouched.
    const ToolRun run = pack({QStringLiteral("--force")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(entries(out), QStringList{QStringLiteral("thesis.txt")});
}

TEST_F(Pack, FillsAnEmptyFolder)
{
    // An existing empty folder is used without --force.
    ASSERT_TRUE(QDir().mkpath(out));
    const ToolRun run = pack();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(entries(out), QStringList({QStringLiteral("florvane"), QStringLiteral("florvane.ini"), QStringLiteral("intro.swf")}));
}

} // namespace
