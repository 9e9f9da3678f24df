#pragma once

#include "SettingsRecord.h"

#include <QString>

namespace florvane::player {

// Reads florvane.ini from the program's folder into the process-wide
// SettingsRecord. On failure it has already shown the failure's message
// (platform::showMessage) and the record is left as it was.
bool LoadSettings();

// The same for florvane.ini in the given folder and a record of the caller's.
bool LoadSettings(const QString& folder, SettingsRecord& record);

} // namespace florvane::player
