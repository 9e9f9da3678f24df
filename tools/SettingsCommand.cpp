// florvane-tool settings: writes settings files for the player and shows
// what one holds, judged exactly as the player judges it.

#include "Commands.h"

#include "CodePageText.h"
#include "ConversionError.h"
#include "SettingsFile.h"
#include "SettingsRecord.h"
#include "SettingsText.h"
#include "SettingsWriter.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace florvane::tool {

namespace {

using player::SettingsRecord;

// Exit statuses: a file could not be written or read, or the command line
// was wrong.
constexpr int exitFailure = 1;
// Status 2 is also what usageError returns, so every UsageError thrown while the choices are built
// ends as status 2, while the file checks after parsing end as exitFailure.
constexpr int exitUsage = 2;

// Printed to stdout for -h or --help given as the action, and to stderr with status 2 when the
// action is missing or unknown.
const char settingsUsage[] =
    "Usage: florvane-tool settings write --out FILE [OPTIONS]\n"
    "       florvane-tool settings read FILE [--json]\n"
    "\n"
    "Run 'florvane-tool settings write --help' or 'florvane-tool settings read --help'\n"
    "for the options.\n"
    "\n"
    "Examples:\n"
    "  florvane-tool settings write --out florvane.ini --movie intro.swf --seek-bar\n"
    "  florvane-tool settings read florvane.ini\n";

// Shown only when -h or --help is set, which runWrite checks before validating anything else, so
// help wins even when --out is missing.
const char writeUsage[] =
    "Usage: florvane-tool settings write --out FILE [OPTIONS]\n"
    "\n"
    "Writes a settings file (florvane.ini) for the player: one scrambled line of\n"
    "26 fields. Fields that no option sets are left empty.\n"
    "\n"
    "Options:\n"
    "  --out FILE         the file to write (required)\n"
    "  --title TEXT       window title (field 23, scrambled a second time)\n"
    "  --width N          outer window width in pixels (field 9)\n"
    "  --height N         outer window height in pixels (field 8)\n"
    "  --movie NAME       movie file name beside the player (field 11)\n"
    "  --seek-bar         turn the seek bar on (field 18 = \"1\")\n"
    "  --field N=VALUE    set field N (0 to 25) to VALUE exactly; may be repeated\n"
    "  --encoding ENC     how texts are stored: utf8 (default) or gbk\n"
    "  --force            replace FILE when it exists\n"
    "  -h, --help         show this help\n"
    "\n"
    "The player applies the window size only when both width and height are\n"
    "set. The file is written to a temporary file first and renamed, so a failed\n"
    "write never leaves a damaged file.\n"
    "\n"
    "Examples:\n"
    "  florvane-tool settings write --out florvane.ini --title \"Intro\" --width 800 \\\n"
    "      --height 619 --movie intro.swf --seek-bar\n"
    "  florvane-tool settings write --out florvane.ini --field 12=abc --encoding gbk --force\n";

// Shown only for -h or --help, which runRead checks before it counts the FILE arguments.
const char readUsage[] =
    "Usage: florvane-tool settings read FILE [--json]\n"
    "\n"
    "Shows the 26 fields of a settings file and the decoded title. Texts are\n"
    "read as UTF-8 when valid, otherwise as code page 936 (GBK). When the player\n"
    "would refuse the file, prints the player's message and exits with status 1.\n"
    "\n"
    "Options:\n"
    "  --json             print {\"fields\": [26 strings], \"title\": string}\n"
    "  -h, --help         show this help\n"
    "\n"
    "Examples:\n"
    "  florvane-tool settings read florvane.ini\n"
    "  florvane-tool settings read florvane.ini --json\n";

// Converts to UTF-8 whatever the console's locale, so non-ASCII field text reaches stdout as UTF-8
// bytes.
void printOut(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

void printError(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
}

// Both %1 markers take the command. For example, "read" with "FILE is required" gives
// "florvane-tool settings read: FILE is required" and then the hint to run "florvane-tool settings
// read --help".
int usageError(const QString& command, const QString& message)
{
    printError(QStringLiteral("florvane-tool settings %1: %2\nRun 'florvane-tool settings %1 --help' for the options.\n")
                   .arg(command, message));
    return exitUsage;
}

// Used for problems with files rather than with the command line; the message gets the plain
// "florvane-tool:" prefix.
int failure(const QString& message)
{
    printError(QStringLiteral("florvane-tool: %1\n").arg(message));
    return exitFailure;
}

// QCommandLineParser wants the program name first.
bool parse(QCommandLineParser& parser, const QString& command, const QStringList& args)
{
    // With this mode, "-out" is read as the long option "out" rather than as the letters o, u, t,
    // and "-h" still matches because "h" is one of help's names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The whole program name is passed as a single string; parse() skips it and reads only what
    // follows.
    return parser.parse(QStringList{QStringLiteral("florvane-tool settings ") + command} + args);
}

// The same option objects are used both to register them and to query the parser, so the names are
// written once. Options with a value name take a value; seek-bar, force and help are plain
// switches.
struct WriteOptions {
    QCommandLineOption out{QStringLiteral("out"), {}, QStringLiteral("FILE")};
    QCommandLineOption title{QStringLiteral("title"), {}, QStringLiteral("TEXT")};
    QCommandLineOption width{QStringLiteral("width"), {}, QStringLiteral("N")};
    QCommandLineOption height{QStringLiteral("height"), {}, QStringLiteral("N")};
    QCommandLineOption movie{QStringLiteral("movie"), {}, QStringLiteral("NAME")};
    QCommandLineOption seekBar{QStringLiteral("seek-bar")};
    QCommandLineOption field{QStringLiteral("field"), {}, QStringLiteral("N=VALUE")};
    QCommandLineOption encoding{QStringLiteral("encoding"), {}, QStringLiteral("ENC")};
    QCommandLineOption force{QStringLiteral("force")};
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
};

// Uses the last name, so help gives "--help" instead of "-h", and out gives "--out".
QString optionName(const QCommandLineOption& option)
{
    return QStringLiteral("--") + option.names().last();
}

// Returns UTF-8 when --encoding is absent. The comparison ignores case, so "GBK" and "UTF-8" are
// accepted, and "utf-8" works even though the help names only utf8.
platform::TextEncoding chosenEncoding(const QCommandLineParser& parser, const WriteOptions& options)
{
    if (!parser.isSet(options.encoding))
        return platform::TextEncoding::Utf8;
    const QString name = parser.value(options.encoding).toLower();
    if (name == QLatin1String("gbk"))
        return platform::TextEncoding::Gbk;
    if (name == QLatin1String("utf8") || name == QLatin1String("utf-8"))
        return platform::TextEncoding::Utf8;
    // Quotes the value as typed, not the lower-cased copy.
    throw UsageError(QStringLiteral("--encoding must be utf8 or gbk, not '%1'").arg(parser.value(options.encoding)));
}

// The settings the options describe.
SettingsChoices settingsChoices(const QCommandLineParser& parser, const WriteOptions& options)
{
    // Positional arguments are refused first. The loop then refuses repeats of any option that
    // holds one value, because parser.value() would otherwise quietly keep the last one. The
    // --field, --seek-bar and --force options may repeat.
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    for (const QCommandLineOption* single : {&options.out, &options.title, &options.width, &options.height, &options.movie, &options.encoding}) {
        if (parser.values(*single).size() > 1)
            throw UsageError(QStringLiteral("%1 is given more than once").arg(optionName(*single)));
    }
    // Also catches --out "" given explicitly, since value() returns an empty string for both
    // absent and empty.
    if (parser.value(options.out).isEmpty())
        throw UsageError(QStringLiteral("--out FILE is required"));

    SettingsChoices choices;
    choices.encoding = chosenEncoding(parser, options);
    // Keeps "not given" apart from "given empty". For example, --title "" yields an optional
    // holding an empty string, so the writer still sets the title field.
    const auto valueIfSet = [&parser](const QCommandLineOption& option) {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    };
    choices.title = valueIfSet(options.title);
    choices.width = valueIfSet(options.width);
    choices.height = valueIfSet(options.height);
    choices.movie = valueIfSet(options.movie);
    choices.seekBar = parser.isSet(options.seekBar);
    // Kept as raw "N=VALUE" strings in command-line order; the writer parses and range-checks
    // them.
    choices.fieldAssignments = parser.values(options.field);
    return choices;
}

// The steps run in order: parse errors, then help, then building the content (where all option
// validation happens), then checks on the target path, then the write. A bad option therefore
// never touches the disk.
int runWrite(const QStringList& args)
{
    const QString command = QStringLiteral("write");
    const WriteOptions options;
    QCommandLineParser parser;
    parser.addOptions({options.out, options.title, options.width, options.height, options.movie, options.seekBar,
                       options.field, options.encoding, options.force, options.help});
    if (!parse(parser, command, args))
        return usageError(command, parser.errorText());
    if (parser.isSet(options.help)) {
        std::fputs(writeUsage, stdout);
        return 0;
    }
    // Because the content is built before the path is checked, a bad option reports status 2 even
    // when the output file also exists.
    QByteArray content;
    try {
        content = settingsFileContent(settingsChoices(parser, options));
    } catch (const UsageError& error) {
        return usageError(command, QString::fromUtf8(error.what()));
    }

    const QString out = parser.value(options.out);
    // Checked before the existence test because a folder also "exists", and --force must not get
    // past it.
    if (QFileInfo(out).isDir())
        return failure(QStringLiteral("'%1' is a folder").arg(out));
    // --force only lifts this check; writeSettingsFile replaces the file unconditionally.
    if (QFileInfo::exists(out) && !parser.isSet(options.force))
        return failure(QStringLiteral("'%1' exists; add --force to replace it").arg(out));

    // An empty error text means the commit succeeded.
    const QString error = writeSettingsFile(out, content);
    return error.isEmpty() ? 0 : failure(error);
}

int runRead(const QStringList& args)
{
    const QString command = QStringLiteral("read");
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({jsonOption, helpOption});
    if (!parse(parser, command, args))
        return usageError(command, parser.errorText());
    if (parser.isSet(helpOption)) {
        std::fputs(readUsage, stdout);
        return 0;
    }
    // Exactly one FILE is required; zero and two or more get different messages.
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return usageError(command, files.isEmpty() ? QStringLiteral("FILE is required")
                                                   : QStringLiteral("only one FILE, got %1").arg(files.size()));

    const QString path = files.first();
    // The file is judged by the player's own reader, so the tool refuses exactly what the player
    // refuses.
    const player::SettingsFileContent content = player::ReadSettingsFile(path);
    if (content.failure != player::SettingsFailure::None) {
        // Prints two lines: the message the player would show, then the tool's line with the path
        // and the reader's reason. The exit status is 1.
        printError(player::SettingsFailureMessage(content.failure) + QLatin1Char('\n'));
        return failure(QStringLiteral("%1: %2").arg(path, content.reason));
    }

    QString title;
    try {
        // The title field is unscrambled first and then turned into text. Only this field goes
        // through the second decoding.
        title = platform::codePageText(player::DecodeSettingsText(content.fields[SettingsRecord::EncodedTitleField]));
    } catch (const platform::ConversionError& error) {
        // The player shows this text when it applies the title.
        printError(QString::fromUtf8(error.what()) + QLatin1Char('\n'));
        return failure(QStringLiteral("%1: field %2 (title) cannot be unscrambled").arg(path).arg(int(SettingsRecord::EncodedTitleField)));
    }

    // Each field is converted on its own, so the title field appears in "fields" still scrambled,
    // and in "title" unscrambled. Output is compact JSON on one line.
    if (parser.isSet(jsonOption)) {
        QJsonArray fieldTexts;
        for (const QByteArray& field : content.fields)
            fieldTexts.append(platform::codePageText(field));
        const QJsonObject object{{QStringLiteral("fields"), fieldTexts}, {QStringLiteral("title"), title}};
        std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
        return 0;
    }
    // arg(i, 2) pads the index to two characters, so "field  5: " and "field 12: " line up with
    // "title:    ", all ten characters.
    for (int i = 0; i < SettingsRecord::FieldCount; ++i)
        printOut(QStringLiteral("field %1: %2\n").arg(i, 2).arg(platform::codePageText(content.fields[static_cast<std::size_t>(i)])));
    printOut(QStringLiteral("title:    %1\n").arg(title));
    return 0;
}

} // namespace

// Only the first argument picks the action, and the rest is passed on unchanged. "--help" counts
// only in this position; "settings write --help" is handled inside runWrite.
int runSettingsCommand(const QStringList& args)
{
    if (args.isEmpty()) {
        std::fputs(settingsUsage, stderr);
        return exitUsage;
    }
    const QString& action = args.first();
    if (action == QLatin1String("write"))
        return runWrite(args.mid(1));
    if (action == QLatin1String("read"))
        return runRead(args.mid(1));
    if (action == QLatin1String("--help") || action == QLatin1String("-h")) {
        std::fputs(settingsUsage, stdout);
        return 0;
    }
    printError(QStringLiteral("florvane-tool settings: unknown action '%1'\n\n").arg(action));
    std::fputs(settingsUsage, stderr);
    return exitUsage;
}

} // namespace florvane::tool
