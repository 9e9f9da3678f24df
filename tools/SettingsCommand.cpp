// florvane-tool settings: writes settings files for the player and shows
// what one holds, judged exactly as the player judges it.

#include "Commands.h"

#include "CodePageText.h"
#include "ConversionError.h"
#include "SettingsFile.h"
#include "SettingsRecord.h"
#include "SettingsText.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>
#include <map>
#include <stdexcept>

namespace florvane::tool {

namespace {

using player::SettingsRecord;

// Exit statuses: a file could not be written or read, or the command line
// was wrong.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

const char settingsUsage[] =
    "Usage: florvane-tool settings write --out FILE [OPTIONS]\n"
    "       florvane-tool settings read FILE [--json]\n"
    "\n"
    "Run 'florvane-tool settings write --help' or 'florvane-tool settings read --help'\n"
    "for the options.\n";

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
    "write never leaves a damaged file.\n";

const char readUsage[] =
    "Usage: florvane-tool settings read FILE [--json]\n"
    "\n"
    "Shows the 26 fields of a settings file and the decoded title. Texts are\n"
    "read as UTF-8 when valid, otherwise as code page 936 (GBK). When the player\n"
    "would refuse the file, prints the player's message and exits with status 1.\n"
    "\n"
    "Options:\n"
    "  --json             print {\"fields\": [26 strings], \"title\": string}\n"
    "  -h, --help         show this help\n";

void printOut(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

void printError(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
}

int usageError(const QString& command, const QString& message)
{
    printError(QStringLiteral("florvane-tool settings %1: %2\nRun 'florvane-tool settings %1 --help' for the options.\n")
                   .arg(command, message));
    return exitUsage;
}

int failure(const QString& message)
{
    printError(QStringLiteral("florvane-tool: %1\n").arg(message));
    return exitFailure;
}

// QCommandLineParser wants the program name first.
bool parse(QCommandLineParser& parser, const QString& command, const QStringList& args)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    return parser.parse(QStringList{QStringLiteral("florvane-tool settings ") + command} + args);
}

// A command line that cannot be carried out as given; exit status 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Text in the chosen encoding; errors name what the text is for.
QByteArray encodedText(const QString& what, const QString& text, platform::TextEncoding encoding)
{
    try {
        return platform::codePageBytes(text, encoding);
    } catch (const std::invalid_argument& error) {
        throw UsageError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(error.what())));
    }
}

// A field value as the player will see it: bytes in the chosen encoding,
// without the separator. A GBK trail byte can be 0x60, so the check is on
// the encoded bytes, not on the text.
QByteArray fieldBytes(const QString& what, const QString& text, platform::TextEncoding encoding)
{
    const QByteArray bytes = encodedText(what, text, encoding);
    if (bytes.contains(player::SettingsSeparator))
        throw UsageError(QStringLiteral("%1 holds the byte 0x60 (grave accent) in this encoding, which separates the fields").arg(what));
    return bytes;
}

// The fields being written, with the option that set each, so that a field
// set twice is reported instead of one value silently winning.
class FieldAssignments {
public:
    void set(int index, const QByteArray& value, const QString& option)
    {
        if (const auto earlier = setBy_.find(index); earlier != setBy_.end())
            throw UsageError(QStringLiteral("field %1 is set by both %2 and %3").arg(index).arg(earlier->second, option));
        setBy_.emplace(index, option);
        fields_[static_cast<std::size_t>(index)] = value;
    }

    QByteArray plainText() const
    {
        QByteArray plain;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (i > 0)
                plain.append(player::SettingsSeparator);
            plain.append(fields_[i]);
        }
        return plain;
    }

private:
    SettingsRecord::Fields fields_;
    std::map<int, QString> setBy_;
};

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

QString optionName(const QCommandLineOption& option)
{
    return QStringLiteral("--") + option.names().last();
}

platform::TextEncoding chosenEncoding(const QCommandLineParser& parser, const WriteOptions& options)
{
    if (!parser.isSet(options.encoding))
        return platform::TextEncoding::Utf8;
    const QString name = parser.value(options.encoding).toLower();
    if (name == QLatin1String("gbk"))
        return platform::TextEncoding::Gbk;
    if (name == QLatin1String("utf8") || name == QLatin1String("utf-8"))
        return platform::TextEncoding::Utf8;
    throw UsageError(QStringLiteral("--encoding must be utf8 or gbk, not '%1'").arg(parser.value(options.encoding)));
}

QByteArray windowSize(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    const QString text = parser.value(option);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0 || !text.at(0).isDigit())
        throw UsageError(QStringLiteral("%1 wants a positive whole number, not '%2'").arg(optionName(option), text));
    return QByteArray::number(value);
}

// The plain text of the settings line the options describe.
QByteArray plainSettingsText(const QCommandLineParser& parser, const WriteOptions& options)
{
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    for (const QCommandLineOption* single : {&options.out, &options.title, &options.width, &options.height, &options.movie, &options.encoding}) {
        if (parser.values(*single).size() > 1)
            throw UsageError(QStringLiteral("%1 is given more than once").arg(optionName(*single)));
    }
    if (parser.value(options.out).isEmpty())
        throw UsageError(QStringLiteral("--out FILE is required"));
    const platform::TextEncoding encoding = chosenEncoding(parser, options);

    FieldAssignments fields;
    if (parser.isSet(options.width))
        fields.set(SettingsRecord::WindowWidthField, windowSize(parser, options.width), optionName(options.width));
    if (parser.isSet(options.height))
        fields.set(SettingsRecord::WindowHeightField, windowSize(parser, options.height), optionName(options.height));
    if (parser.isSet(options.width) != parser.isSet(options.height))
        printError(QStringLiteral("florvane-tool: warning: the player applies the window size only when both --width and --height are set\n"));
    if (parser.isSet(options.movie)) {
        fields.set(SettingsRecord::MovieFileNameField,
                   fieldBytes(QStringLiteral("the movie name"), parser.value(options.movie), encoding), optionName(options.movie));
    }
    if (parser.isSet(options.seekBar))
        fields.set(SettingsRecord::SeekBarEnabledField, "1", optionName(options.seekBar));
    if (parser.isSet(options.title)) {
        // The title is scrambled on its own, so any bytes may stand in it.
        const QByteArray title = encodedText(QStringLiteral("the title"), parser.value(options.title), encoding);
        fields.set(SettingsRecord::EncodedTitleField, player::EncodeSettingsText(title), optionName(options.title));
    }
    for (const QString& assignment : parser.values(options.field)) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        bool ok = false;
        const int index = assignment.left(equals).toInt(&ok);
        if (equals <= 0 || !ok || index < 0 || index >= SettingsRecord::FieldCount || !assignment.at(0).isDigit())
            throw UsageError(QStringLiteral("--field wants N=VALUE with N from 0 to 25, not '%1'").arg(assignment));
        fields.set(index, fieldBytes(QStringLiteral("field %1").arg(index), assignment.mid(equals + 1), encoding),
                   QStringLiteral("--field %1").arg(assignment));
    }
    return fields.plainText();
}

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
    QByteArray plain;
    try {
        plain = plainSettingsText(parser, options);
    } catch (const UsageError& error) {
        return usageError(command, QString::fromUtf8(error.what()));
    }

    const QString out = parser.value(options.out);
    if (QFileInfo(out).isDir())
        return failure(QStringLiteral("'%1' is a folder").arg(out));
    if (QFileInfo::exists(out) && !parser.isSet(options.force))
        return failure(QStringLiteral("'%1' exists; add --force to replace it").arg(out));

    // QSaveFile writes beside the target and renames on commit, so the old
    // file stays whole until the new one is complete.
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("cannot write '%1': %2").arg(out, file.errorString()));
    file.write(player::EncodeSettingsText(plain) + '\n');
    if (!file.commit())
        return failure(QStringLiteral("cannot write '%1': %2").arg(out, file.errorString()));
    return 0;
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
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return usageError(command, files.isEmpty() ? QStringLiteral("FILE is required")
                                                   : QStringLiteral("only one FILE, got %1").arg(files.size()));

    const QString path = files.first();
    const player::SettingsFileContent content = player::ReadSettingsFile(path);
    if (content.failure != player::SettingsFailure::None) {
        printError(player::SettingsFailureMessage(content.failure) + QLatin1Char('\n'));
        return failure(QStringLiteral("%1: %2").arg(path, content.reason));
    }

    QString title;
    try {
        title = platform::codePageText(player::DecodeSettingsText(content.fields[SettingsRecord::EncodedTitleField]));
    } catch (const platform::ConversionError& error) {
        // The player shows this text when it applies the title.
        printError(QString::fromUtf8(error.what()) + QLatin1Char('\n'));
        return failure(QStringLiteral("%1: field %2 (title) cannot be unscrambled").arg(path).arg(int(SettingsRecord::EncodedTitleField)));
    }

    if (parser.isSet(jsonOption)) {
        QJsonArray fieldTexts;
        for (const QByteArray& field : content.fields)
            fieldTexts.append(platform::codePageText(field));
        const QJsonObject object{{QStringLiteral("fields"), fieldTexts}, {QStringLiteral("title"), title}};
        std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
        return 0;
    }
    for (int i = 0; i < SettingsRecord::FieldCount; ++i)
        printOut(QStringLiteral("field %1: %2\n").arg(i, 2).arg(platform::codePageText(content.fields[static_cast<std::size_t>(i)])));
    printOut(QStringLiteral("title:    %1\n").arg(title));
    return 0;
}

} // namespace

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
