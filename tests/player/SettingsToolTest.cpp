// florvane-tool settings, run as the distributor runs it, checked against
// the player's own loader.

#include "SettingsFixture.h"
#include "ToolRun.h"

#include "CodePageText.h"
#include "MessageBox.h"
#include "SettingsLoader.h"
#include "SettingsText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace florvane::player;
using florvane::platform::MessageInterceptor;
using florvane::test::scramble;
using florvane::test::SettingsFolder;
using florvane::test::runProgram;
using florvane::test::ToolRun;

// Every run starts with the "settings" action; FLORVANE_TOOL_PATH is the tool binary's path, fixed
// at build time.
ToolRun runTool(const QStringList& args)
{
    return runProgram(QStringLiteral(FLORVANE_TOOL_PATH), QStringList{QStringLiteral("settings")} + args);
}

// Message boxes are intercepted so that a failed load shows its texts in the failure output.
// EXPECT lets the test go on with whatever the record holds.
SettingsRecord loadOrFail(const SettingsFolder& folder)
{
    MessageInterceptor messages;
    SettingsRecord record;
    EXPECT_TRUE(LoadSettings(folder.path(), record)) << messages.texts().join(QLatin1Char(',')).toStdString();
    return record;
}

// encoding is nullptr when no --encoding option is passed. title is the expected decoded caption
// text, titleBytes the raw bytes unscrambled from field 23, and fields the exact raw bytes
// expected per field.
struct RoundTrip {
    const char* name;
    QStringList args;
    const char* encoding;
    QString title;
    QByteArray titleBytes;
    std::map<int, QByteArray> fields; // every other field is empty
};

class ToolRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Each case is checked three ways: the file the tool writes, the player's loader reading that
// file, and the tool's own JSON read-back of it.
TEST_P(ToolRoundTrip, WriteThenPlayerLoadsAndToolReadsBack)
{
    const RoundTrip& c = GetParam();
    SettingsFolder folder;
    QStringList args{QStringLiteral("write"), QStringLiteral("--out"), folder.iniPath()};
    args += c.args;
    if (c.encoding)
        args += {QStringLiteral("--encoding"), QString::fromLatin1(c.encoding)};
    const ToolRun write = runTool(args);
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    // The file must end with a line break.
    EXPECT_TRUE(folder.readIni().endsWith('\n'));
    // Hidden files are listed too. Only the final file may remain, so any temporary file used
    // while writing must be gone.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("florvane.ini")})
        << "the temporary file was left behind";

    // The player's view: the exact bytes of every field.
    const SettingsRecord record = loadOrFail(folder);
    for (int i = 0; i < SettingsRecord::FieldCount; ++i) {
        // A title given with --title ends up as encoded hex digits that the case does not list, so
        // it is checked by decoding instead. When no title is given, field 23 is compared byte for
        // byte, and is empty unless set.
        if (i == SettingsRecord::EncodedTitleField && !c.title.isEmpty() && !c.fields.count(i))
            continue; // checked through the decoded title below
        const auto expected = c.fields.find(i);
        EXPECT_EQ(record.field(i), expected == c.fields.end() ? QByteArray() : expected->second) << "field " << i;
    }
    // An empty field decodes to nothing, so cases without a title expect empty titleBytes.
    const QByteArray titleBytes = DecodeSettingsText(record.EncodedTitle());
    EXPECT_EQ(titleBytes, c.titleBytes);
    // codePageText turns the stored bytes back into text, which must match the title passed on the
    // command line.
    EXPECT_EQ(florvane::platform::codePageText(titleBytes), c.title);

    // The tool's view, as texts.
    const ToolRun read = runTool({QStringLiteral("read"), folder.iniPath(), QStringLiteral("--json")});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    QJsonParseError parseError;
    // A parse failure yields an empty object, so the error is asserted next with the raw output
    // shown.
    const QJsonObject json = QJsonDocument::fromJson(read.out, &parseError).object();
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << read.out.constData();
    EXPECT_EQ(json.value(QStringLiteral("title")).toString(), c.title);
    const QJsonArray fields = json.value(QStringLiteral("fields")).toArray();
    // The JSON always lists all 26 fields, empty ones included.
    ASSERT_EQ(fields.size(), 26);
    // Each JSON field must equal the loader's bytes after codePageText, so both readers agree on
    // the text.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(fields[i].toString(), florvane::platform::codePageText(record.field(i))) << "field " << i;
}

// Field 23 must stay hexadecimal pairs, so it gets an already scrambled title.
std::map<int, QByteArray> everyFieldBytes()
{
    std::map<int, QByteArray> fields;
    for (int i = 0; i < 26; ++i)
        fields[i] = QStringLiteral("字段 %1 value").arg(i).toUtf8();
    fields[23] = scramble("Title 23");
    return fields;
}

QStringList everyField()
{
    QStringList args;
    // Arguments come from the same map as the expected bytes, so the two cannot drift apart. Field
    // 23's scrambled text, passed as is, decodes to the title "Title 23".
    for (const auto& [index, value] : everyFieldBytes())
        args += {QStringLiteral("--field"), QStringLiteral("%1=%2").arg(index).arg(QString::fromUtf8(value))};
    return args;
}

// --height fills field 8, --width field 9 and --movie field 11, while --seek-bar stores "1" in
// field 18. With gbk, titles, movie names and --field values are stored as that code page's bytes.
// "5= a=b " splits at the first "=" only and keeps its spaces, while "4=" and "23=" leave their
// fields empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolRoundTrip,
    ::testing::Values(
        RoundTrip{"NothingSet", {}, nullptr, {}, {}, {}},
        RoundTrip{"TypicalUtf8",
                  {QStringLiteral("--title"), QStringLiteral("Florvane 演示"), QStringLiteral("--width"), QStringLiteral("800"),
                   QStringLiteral("--height"), QStringLiteral("619"), QStringLiteral("--movie"), QStringLiteral("演示 影片.swf"),
                   QStringLiteral("--seek-bar")},
                  "utf8",
                  QStringLiteral("Florvane 演示"),
                  "Florvane \xE6\xBC\x94\xE7\xA4\xBA",
                  {{8, "619"}, {9, "800"}, {11, "\xE6\xBC\x94\xE7\xA4\xBA \xE5\xBD\xB1\xE7\x89\x87.swf"}, {18, "1"}}},
        RoundTrip{"TypicalGbk",
                  {QStringLiteral("--title"), QStringLiteral("Florvane 演示"), QStringLiteral("--movie"), QStringLiteral("演示.swf"),
                   QStringLiteral("--field"), QStringLiteral("0=配置")},
                  "gbk",
                  QStringLiteral("Florvane 演示"),
                  "Florvane \xD1\xDD\xCA\xBE",
                  {{0, "\xC5\xE4\xD6\xC3"}, {11, "\xD1\xDD\xCA\xBE.swf"}}},
        RoundTrip{"EveryFieldByNumber", everyField(), nullptr, QStringLiteral("Title 23"), "Title 23", everyFieldBytes()},
        RoundTrip{"EmptyAndOddValues",
                  {QStringLiteral("--field"), QStringLiteral("4="), QStringLiteral("--field"), QStringLiteral("5= a=b "),
                   QStringLiteral("--field"), QStringLiteral("23=")},
                  nullptr,
                  {},
                  {},
                  {{5, " a=b "}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The decoded title must be the GBK bytes, not UTF-8.
TEST(ToolWrite, GbkTitleIsStoredAsGbkBytes)
{
    SettingsFolder folder;
    const ToolRun write = runTool({QStringLiteral("write"), QStringLiteral("--out"), folder.iniPath(), QStringLiteral("--title"),
                                   QStringLiteral("播放器"), QStringLiteral("--encoding"), QStringLiteral("gbk")});
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    EXPECT_EQ(DecodeSettingsText(loadOrFail(folder).EncodedTitle()), QByteArray("\xB2\xA5\xB7\xC5\xC6\xF7"));
}

// A refused write exits with 1, names --force and leaves the existing content untouched; with
// --force the file is replaced.
TEST(ToolWrite, KeepsAnExistingFileUnlessForced)
{
    SettingsFolder folder;
    folder.writeIni("precious\n");
    const QStringList args{QStringLiteral("write"), QStringLiteral("--out"), folder.iniPath(), QStringLiteral("--seek-bar")};

    const ToolRun refused = runTool(args);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--force"))) << refused.err.toStdString();
    EXPECT_EQ(folder.readIni(), "precious\n");

    const ToolRun forced = runTool(args + QStringList{QStringLiteral("--force")});
    ASSERT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_TRUE(SeekBarEnabled(loadOrFail(folder)));
}

// The target's folder does not exist. The run fails with 1 and names the path, and the test folder
// stays completely empty, with no temporary file.
TEST(ToolWrite, FailedWriteLeavesNoFile)
{
    SettingsFolder folder;
    const QString out = folder.path() + QStringLiteral("/missing folder/florvane.ini");
    const ToolRun run = runTool({QStringLiteral("write"), QStringLiteral("--out"), out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(out)) << run.err.toStdString();
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// errorMentions is the text the error output must contain.
struct BadWrite {
    const char* name;
    QStringList args;
    const char* errorMentions;
};

class ToolWriteRefuses : public ::testing::TestWithParam<BadWrite> {};

// "OUT" in a parameter is replaced by the real path, since the parameters are built before the
// temporary folder exists. Usage errors exit with 2, unlike the 1 of failed writes, and must
// create no file.
TEST_P(ToolWriteRefuses, WithUsageErrorAndNoFile)
{
    SettingsFolder folder;
    QStringList args{QStringLiteral("write")};
    for (const QString& arg : GetParam().args)
        args += QString(arg).replace(QStringLiteral("OUT"), folder.iniPath());
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().errorMentions))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(folder.iniPath()));
}

// Puts a valid --out before the other arguments, so each case fails only on what it adds.
QStringList out(QStringList more)
{
    return QStringList{QStringLiteral("--out"), QStringLiteral("OUT")} + more;
}

// Field numbers outside 0 to 25 are refused, as is setting one field twice, even through an option
// and a --field. A width or height that is not a number, or a height of zero, is refused as well.
// The GBK cases check that stored bytes stay representable and keep the separator out of values.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolWriteRefuses,
    ::testing::Values(
        BadWrite{"UnknownOption", out({QStringLiteral("--colour")}), "colour"},
        BadWrite{"MissingOut", {QStringLiteral("--seek-bar")}, "--out"},
        BadWrite{"OutWithoutValue", {QStringLiteral("--out")}, "out"},
        BadWrite{"StrayArgument", out({QStringLiteral("extra")}), "extra"},
        BadWrite{"FieldOutOfRange", out({QStringLiteral("--field"), QStringLiteral("26=x")}), "26=x"},
        BadWrite{"FieldNegative", out({QStringLiteral("--field"), QStringLiteral("-1=x")}), "-1=x"},
        BadWrite{"FieldNotANumber", out({QStringLiteral("--field"), QStringLiteral("title=x")}), "title=x"},
        BadWrite{"FieldWithoutEquals", out({QStringLiteral("--field"), QStringLiteral("5")}), "N=VALUE"},
        BadWrite{"FieldWithSeparator", out({QStringLiteral("--field"), QStringLiteral("5=a`b")}), "grave accent"},
        BadWrite{"FieldSetTwice", out({QStringLiteral("--movie"), QStringLiteral("a.swf"), QStringLiteral("--field"), QStringLiteral("11=b.swf")}), "field 11"},
        BadWrite{"OptionTwice", out({QStringLiteral("--title"), QStringLiteral("a"), QStringLiteral("--title"), QStringLiteral("b")}), "--title"},
        BadWrite{"WidthNotANumber", out({QStringLiteral("--width"), QStringLiteral("wide"), QStringLiteral("--height"), QStringLiteral("5")}), "--width"},
        BadWrite{"HeightZero", out({QStringLiteral("--width"), QStringLiteral("5"), QStringLiteral("--height"), QStringLiteral("0")}), "--height"},
        BadWrite{"UnknownEncoding", out({QStringLiteral("--encoding"), QStringLiteral("latin1")}), "latin1"},
        BadWrite{"GbkCannotHoldEmoji", out({QStringLiteral("--title"), QStringLiteral("😀"), QStringLiteral("--encoding"), QStringLiteral("gbk")}), "title"},
        // "乣" is 81 60 in GBK: its second byte would split the field.
        BadWrite{"GbkTrailByteIsSeparator", out({QStringLiteral("--movie"), QStringLiteral("乣.swf"), QStringLiteral("--encoding"), QStringLiteral("gbk")}), "grave accent"},
        BadWrite{"GbkBytesReadBackAsUtf8", out({QStringLiteral("--movie"), QStringLiteral("影片.swf"), QStringLiteral("--encoding"), QStringLiteral("gbk")}), "UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file and a damaged one each exit with 1 and the player's own message, and write
// nothing to standard output even with --json. The 24 separators give 25 fields, one short of 26.
TEST(ToolRead, ShowsThePlayersMessageWhenThePlayerWouldRefuse)
{
    SettingsFolder folder;
    const ToolRun missing = runTool({QStringLiteral("read"), folder.iniPath()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("配置信息无法读取"))) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());

    folder.writeIni(scramble(QByteArray(24, '`')) + "\n");
    const ToolRun damaged = runTool({QStringLiteral("read"), folder.iniPath(), QStringLiteral("--json")});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.err.contains(QStringLiteral("文件已经被破坏，无法播放"))) << damaged.err.toStdString();
    EXPECT_TRUE(damaged.out.isEmpty());
}

// The title's first pair decodes and the second does not, so the run fails with the conversion
// text of "ZZ". This file has no line ending.
TEST(ToolRead, TitleThatCannotBeUnscrambledFailsWithTheConversionText)
{
    SettingsFolder folder;
    QByteArrayList fields(26);
    fields[23] = "41ZZ";
    folder.writeIni(scramble(fields.join('`')));
    const ToolRun run = runTool({QStringLiteral("read"), folder.iniPath()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("'$ZZ' is not a valid integer value"))) << run.err.toStdString();
}

// The file ends in CRLF here and is still read. The plain listing has one line per field, 26 in
// all, then a title line; field 11 is converted from its code page for display.
TEST(ToolRead, PlainListingShowsFieldsAndTitle)
{
    SettingsFolder folder;
    QByteArrayList fields(26);
    fields[11] = "\xD1\xDD\xCA\xBE.swf"; // GBK, as a Chinese Windows system writes it
    fields[23] = scramble("\xB2\xA5\xB7\xC5\xC6\xF7");
    folder.writeIni(scramble(fields.join('`')) + "\r\n");
    const ToolRun run = runTool({QStringLiteral("read"), folder.iniPath()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 27) << run.out.constData();
    EXPECT_TRUE(lines[11].endsWith(QStringLiteral(": 演示.swf"))) << lines[11].toStdString();
    EXPECT_TRUE(lines[26].startsWith(QStringLiteral("title:"))) << lines[26].toStdString();
    EXPECT_TRUE(lines[26].endsWith(QStringLiteral(" 播放器"))) << lines[26].toStdString();
}

// Missing or extra files, an unknown format option, an unknown action and no action at all are all
// usage errors.
TEST(ToolRead, WrongArgumentsAreUsageErrors)
{
    EXPECT_EQ(runTool({QStringLiteral("read")}).exitCode, 2);
    EXPECT_EQ(runTool({QStringLiteral("read"), QStringLiteral("a.ini"), QStringLiteral("b.ini")}).exitCode, 2);
    EXPECT_EQ(runTool({QStringLiteral("read"), QStringLiteral("a.ini"), QStringLiteral("--yaml")}).exitCode, 2);
    EXPECT_EQ(runTool({QStringLiteral("rewrite")}).exitCode, 2);
    EXPECT_EQ(runTool({}).exitCode, 2);
}

// Help goes to standard output with exit code 0, through --help or -h, and at top level or after
// an action.
TEST(ToolHelp, EachActionExplainsItself)
{
    for (const QStringList& args : {QStringList{QStringLiteral("--help")},
                                    QStringList{QStringLiteral("write"), QStringLiteral("--help")},
                                    QStringList{QStringLiteral("read"), QStringLiteral("-h")}}) {
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.exitCode, 0) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.out.startsWith("Usage: florvane-tool settings")) << run.out.constData();
    }
    EXPECT_TRUE(runTool({QStringLiteral("write"), QStringLiteral("--help")}).out.contains("--field N=VALUE"));
    EXPECT_TRUE(runTool({QStringLiteral("read"), QStringLiteral("--help")}).out.contains("--json"));
}

} // namespace
