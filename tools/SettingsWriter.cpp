#include "SettingsWriter.h"

#include "SettingsRecord.h"
#include "SettingsText.h"

#include <QSaveFile>

#include <cstdio>
#include <map>

namespace florvane::tool {

namespace {

using player::SettingsRecord;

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

QByteArray windowSizeField(const QString& option, const QString& text)
{
    return QByteArray::number(windowSize(option, text));
}

// The plain text of the settings line the choices describe.
QByteArray plainSettingsText(const SettingsChoices& choices)
{
    const platform::TextEncoding encoding = choices.encoding;
    FieldAssignments fields;
    if (choices.width)
        fields.set(SettingsRecord::WindowWidthField, windowSizeField(QStringLiteral("--width"), *choices.width), QStringLiteral("--width"));
    if (choices.height)
        fields.set(SettingsRecord::WindowHeightField, windowSizeField(QStringLiteral("--height"), *choices.height), QStringLiteral("--height"));
    if (choices.width.has_value() != choices.height.has_value())
        std::fputs("florvane-tool: warning: the player applies the window size only when both --width and --height are set\n", stderr);
    if (choices.movie)
        fields.set(SettingsRecord::MovieFileNameField, fieldBytes(QStringLiteral("the movie name"), *choices.movie, encoding), QStringLiteral("--movie"));
    if (choices.seekBar)
        fields.set(SettingsRecord::SeekBarEnabledField, "1", QStringLiteral("--seek-bar"));
    if (choices.title) {
        // The title is scrambled on its own, so any bytes may stand in it.
        const QByteArray title = encodedText(QStringLiteral("the title"), *choices.title, encoding);
        fields.set(SettingsRecord::EncodedTitleField, player::EncodeSettingsText(title), QStringLiteral("--title"));
    }
    for (const QString& assignment : choices.fieldAssignments) {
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

} // namespace

int windowSize(const QString& option, const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0 || !text.at(0).isDigit())
        throw UsageError(QStringLiteral("%1 wants a positive whole number, not '%2'").arg(option, text));
    return value;
}

QByteArray settingsFileContent(const SettingsChoices& choices)
{
    return player::EncodeSettingsText(plainSettingsText(choices)) + '\n';
}

QString writeSettingsFile(const QString& path, const QByteArray& content)
{
    // QSaveFile writes beside the target and renames on commit, so the old
    // file stays whole until the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write '%1': %2").arg(path, file.errorString());
    file.write(content);
    if (!file.commit())
        return QStringLiteral("cannot write '%1': %2").arg(path, file.errorString());
    return {};
}

} // namespace florvane::tool
