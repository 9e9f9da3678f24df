/*
 * Runs LoadSettings against temporary folders holding a florvane.ini built by the fixture's own
 * scrambler. A load either fills all 26 fields and raises no message, or fails with exactly one
 * message and leaves the record empty. The parameter tables group the files by outcome: loads, the
 * unreadable message and the damaged message. Further tests cover a folder in the file's place,
 * reloading over a good record, a trailing slash, the separately scrambled title field, and the
 * argument-free overload that reads beside the executable into the process-wide record.
 */
#include "SettingsFixture.h"

#include "MessageBox.h"
#include "SettingsFile.h"
#include "SettingsLoader.h"
#include "SettingsText.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace florvane::player;
using florvane::platform::MessageInterceptor;
using florvane::test::scramble;
using florvane::test::SettingsFolder;
using florvane::test::typicalFields;
using florvane::test::typicalLine;

// Expected message for a missing file or one whose first line is not hex digit pairs.
const QString unreadable = QStringLiteral("配置信息无法读取");
// Expected message for a readable line that does not split into exactly 26 fields.
const QString damaged = QStringLiteral("文件已经被破坏，无法播放");

QByteArrayList emptyFields()
{
    // What 25 separators with nothing between them split into.
    return QByteArrayList(26, QByteArray(""));
}

struct LoadCase {
    const char* name;
    std::optional<QByteArray> file; // nullopt: no file at all
    QString message;                // empty: loads
    QByteArrayList fields = {};     // what a successful load gives
};

class LoadSettingsFrom : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadSettingsFrom, FolderGivesFieldsOrOneMessage)
{
    const LoadCase& c = GetParam();
    SettingsFolder folder;
    if (c.file)
        folder.writeIni(*c.file);

    MessageInterceptor messages;
    SettingsRecord record;
    const bool loaded = LoadSettings(folder.path(), record);

    if (c.message.isEmpty()) {
        ASSERT_TRUE(loaded) << messages.texts().join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(messages.texts().isEmpty());
        // Guards the loop below against a case table with the wrong number of fields.
        ASSERT_EQ(c.fields.size(), 26);
        for (int i = 0; i < 26; ++i)
            EXPECT_EQ(record.field(i), c.fields[i]) << "field " << i;
    } else {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        // A failed load leaves even a fresh record untouched.
        EXPECT_TRUE(record.isEmpty());
    }
}

// Built once, with the key from the build settings.
const QByteArray line = typicalLine();

QByteArrayList withField(int index, const QByteArray& value)
{
    QByteArrayList fields = typicalFields();
    fields[index] = value;
    return fields;
}

// File layouts that must still yield the typical fields. Line endings, upper-case hex, a lone
// trailing character and anything after the first line or after Ctrl-Z (0x1A) are all ignored.
// Field contents, including a NUL, spaces and case, come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Loads, LoadSettingsFrom,
    ::testing::Values(
        LoadCase{"OneLine", line, {}, typicalFields()},
        LoadCase{"LineFeedEnded", line + "\n", {}, typicalFields()},
        LoadCase{"CrLfEnded", line + "\r\n", {}, typicalFields()},
        LoadCase{"UpperCase", line.toUpper() + "\n", {}, typicalFields()},
        LoadCase{"LaterLinesIgnored", line + "\nnot hexadecimal at all\n", {}, typicalFields()},
        LoadCase{"CtrlZEndsTheText", line + "\x1a" "garbage", {}, typicalFields()},
        // A carriage return inside the line is dropped, not a pair character.
        LoadCase{"CrInsideTheLine", line.left(10) + "\r" + line.mid(10), {}, typicalFields()},
        LoadCase{"OddDigitIgnored", line + "7", {}, typicalFields()},
        LoadCase{"OddNonDigitIgnored", line + "Z\r\n", {}, typicalFields()},
        LoadCase{"TwentyFiveSeparatorsOnly", scramble(QByteArray(25, '`')), {}, emptyFields()},
        LoadCase{"NulInAField", scramble(withField(3, QByteArray("a\0b", 3)).join('`')), {}, withField(3, QByteArray("a\0b", 3))},
        LoadCase{"FieldsKeepSpacesAndCase", scramble(withField(9, " 800 ").join('`')), {}, withField(9, " 800 ")}),
    [](const auto& info) { return std::string(info.param.name); });

// A lone odd character is ignored, but "0 " forms a whole pair with a non-hex character. A
// byte-order mark, a space or plain text in the first line likewise fails to decode.
INSTANTIATE_TEST_SUITE_P(
    Unreadable, LoadSettingsFrom,
    ::testing::Values(LoadCase{"MissingFile", std::nullopt, unreadable},
                      LoadCase{"ByteOrderMark", "\xEF\xBB\xBF" + line, unreadable},
                      LoadCase{"LeadingSpace", " " + line, unreadable},
                      LoadCase{"SpaceAmongPairs", line.left(20) + " " + line.mid(20), unreadable},
                      LoadCase{"TrailingSpaceMakesABadPair", line + "0 ", unreadable},
                      LoadCase{"NotHexadecimal", "Florvane settings\n", unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first line counts, so an empty first line is damaged even when a good line follows. 24
// separators make 25 fields, and 26 or a trailing one make 27. A Ctrl-Z mid-line cuts the text and
// so breaks the field count.
INSTANTIATE_TEST_SUITE_P(
    Damaged, LoadSettingsFrom,
    ::testing::Values(LoadCase{"EmptyFile", QByteArray(""), damaged},
                      LoadCase{"EmptyFirstLineThenValidLine", "\n" + line + "\n", damaged},
                      LoadCase{"EmptyFirstLineCrLfThenValidLine", "\r\n" + line + "\r\n", damaged},
                      LoadCase{"CtrlZFirst", "\x1a" + line, damaged},
                      LoadCase{"LoneDigit", "4", damaged},
                      LoadCase{"TwentyFourSeparators", scramble(QByteArray(24, '`')), damaged},
                      LoadCase{"TwentySixSeparators", scramble(QByteArray(26, '`')), damaged},
                      LoadCase{"TrailingSeparatorIsOneMoreField", scramble(typicalFields().join('`') + "`"), damaged},
                      LoadCase{"CtrlZCutsTheLine", line.left(line.size() / 2) + "\x1a" + line.mid(line.size() / 2), damaged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadSettings, FolderNamedLikeTheFileIsUnreadable)
{
    SettingsFolder folder;
    // A directory at the file's path cannot be read as the file, so it is treated like a missing
    // one.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("florvane.ini")));
    MessageInterceptor messages;
    SettingsRecord record;
    EXPECT_FALSE(LoadSettings(folder.path(), record));
    EXPECT_EQ(messages.texts(), QStringList{unreadable});
}

TEST(LoadSettings, FailureLeavesTheRecordAsItWas)
{
    SettingsFolder good;
    good.writeIni(typicalLine());
    SettingsFolder bad;
    bad.writeIni(scramble(QByteArray(24, '`')));
    MessageInterceptor messages;
    SettingsRecord record;
    ASSERT_TRUE(LoadSettings(good.path(), record));
    // The second load fails on 25 fields but keeps the fields of the first load.
    EXPECT_FALSE(LoadSettings(bad.path(), record));
    EXPECT_EQ(record.MovieFileName(), "demo.swf");
}

TEST(LoadSettings, FolderWithOrWithoutTrailingSlash)
{
    SettingsFolder folder;
    folder.writeIni(typicalLine());
    MessageInterceptor messages;
    SettingsRecord withSlash, withoutSlash;
    EXPECT_TRUE(LoadSettings(folder.path() + QLatin1Char('/'), withSlash));
    EXPECT_TRUE(LoadSettings(folder.path(), withoutSlash));
    // The trailing slash changes neither the file found nor the fields read.
    EXPECT_EQ(withSlash.fields(), withoutSlash.fields());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST(LoadSettings, TitleDecodesFromKeyByteZeroWhereverItStands)
{
    SettingsFolder folder;
    folder.writeIni(typicalLine());
    MessageInterceptor messages;
    SettingsRecord record;
    ASSERT_TRUE(LoadSettings(folder.path(), record));
    // The fixture scrambles field 23 on its own, starting at key byte zero, and stores it as
    // upper-case hex inside the already scrambled line. Decoding it must give back the original
    // title bytes.
    EXPECT_EQ(DecodeSettingsText(record.EncodedTitle()), QByteArray("Florvane \xE6\xBC\x94\xE7\xA4\xBA"));
    EXPECT_TRUE(SeekBarEnabled(record));
}

// Without arguments the player reads florvane.ini beside its own executable
// into the process-wide record.
TEST(LoadSettings, ReadsBesideTheExecutableIntoTheProcessWideRecord)
{
    const QString path = SettingsFilePath(QCoreApplication::applicationDirPath());
    // Skips rather than overwrite or delete a file already lying beside the test program.
    if (QFile::exists(path))
        GTEST_SKIP() << "a florvane.ini already lies beside the test program: " << path.toStdString();
    // The destructor runs on every way out of the test, including a failed ASSERT, so the file and
    // the process-wide record are always cleared.
    struct RemoveAfter {
        QString path;
        ~RemoveAfter()
        {
            QFile::remove(path);
            SettingsRecord::instance().reset();
        }
    } cleanup{path};
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(typicalLine() + "\r\n");
    }

    // Starts from an empty record, so a value left by another test cannot pass for a loaded one.
    SettingsRecord::instance().reset();
    MessageInterceptor messages;
    ASSERT_TRUE(LoadSettings());
    // Width comes from field 9, "800", and height from field 8, "619".
    EXPECT_EQ(SettingsRecord::instance().WindowWidth(), "800");
    EXPECT_EQ(SettingsRecord::instance().WindowHeight(), "619");
    EXPECT_TRUE(SeekBarEnabled());

    QFile::remove(path);
    SettingsRecord::instance().reset();
    // With the file gone, the argument-free load raises the unreadable message, leaves the
    // process-wide record empty, and reports the seek bar as off.
    EXPECT_FALSE(LoadSettings());
    EXPECT_EQ(messages.texts(), QStringList{unreadable});
    EXPECT_TRUE(SettingsRecord::instance().isEmpty());
    EXPECT_FALSE(SeekBarEnabled());
}

} // namespace
