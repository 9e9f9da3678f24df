/*
 * Finds and reads the settings file. ReadSettingsFile reads the first line, unscrambles it, splits
 * it on SettingsSeparator and checks the field count, so every problem ends up as a failure kind
 * with a reason. SettingsFailureMessage turns that kind into the text the player shows.
 */
#include "SettingsFile.h"

#include "FirstLine.h"
#include "SettingsText.h"

#include <exception>

namespace florvane::player {

QString SettingsFilePath(const QString& folder)
{
    // For example, "/opt/app" and "/opt/app/" both give "/opt/app/florvane.ini", and an empty
    // folder gives "/florvane.ini".
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QLatin1String(SettingsFileName);
}

SettingsFileContent ReadSettingsFile(const QString& path)
{
    SettingsFileContent content;
    QByteArrayList parts;
    try {
        parts = SplitOnSeparator(DecodeSettingsText(platform::readFirstLine(path)), SettingsSeparator);
    } catch (const std::exception& error) {
        content.failure = SettingsFailure::Unreadable;
        content.reason = QString::fromUtf8(error.what());
        return content;
    }
    // An empty line splits into no parts at all, so it is Damaged with the reason "0 fields
    // instead of 26".
    if (parts.size() != SettingsRecord::FieldCount) {
        content.failure = SettingsFailure::Damaged;
        content.reason = QStringLiteral("%1 fields instead of %2").arg(parts.size()).arg(SettingsRecord::FieldCount);
        return content;
    }
    for (int i = 0; i < SettingsRecord::FieldCount; ++i)
        content.fields[static_cast<std::size_t>(i)] = parts.at(i);
    return content;
}

QString SettingsFailureMessage(SettingsFailure failure)
{
    // None has no message: it breaks out to the empty string, as any value outside the enum would.
    switch (failure) {
    case SettingsFailure::None:
        break;
    case SettingsFailure::Unreadable:
        return QStringLiteral("配置信息无法读取");
    case SettingsFailure::Damaged:
        return QStringLiteral("文件已经被破坏，无法播放");
    }
    return {};
}

} // namespace florvane::player
