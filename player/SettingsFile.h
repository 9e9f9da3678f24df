#pragma once

// Reading florvane.ini: first line, unscrambling, splitting, the count check.
// Shared by the player's LoadSettings and by florvane-tool, so that the tool
// judges a file exactly as the player will.

#include "SettingsRecord.h"

#include <QString>

namespace florvane::player {

inline constexpr char SettingsFileName[] = "florvane.ini";

enum class SettingsFailure {
    None,
    Unreadable, // could not open or read the file, or a pair is not hexadecimal
    Damaged,    // the plain text does not split into exactly 26 fields
};

struct SettingsFileContent {
    SettingsFailure failure = SettingsFailure::None;
    QString reason; // what went wrong, for diagnostics; empty on success
    SettingsRecord::Fields fields;
};

// The settings file in a folder; a "/" is put between them when missing.
QString SettingsFilePath(const QString& folder);

SettingsFileContent ReadSettingsFile(const QString& path);

// The message the player shows for a failure: "配置信息无法读取" or
// "文件已经被破坏，无法播放".
QString SettingsFailureMessage(SettingsFailure failure);

} // namespace florvane::player
