/*
 * Reads the settings file of a folder into a SettingsRecord, or shows the failure's message and
 * leaves the record untouched. The form without arguments uses the program's folder and the
 * process-wide record.
 */
#include "SettingsLoader.h"

#include "ExecutableFolder.h"
#include "MessageBox.h"
#include "SettingsFile.h"

namespace florvane::player {

bool LoadSettings()
{
    return LoadSettings(platform::executableFolder(), SettingsRecord::instance());
}

bool LoadSettings(const QString& folder, SettingsRecord& record)
{
    const SettingsFileContent content = ReadSettingsFile(SettingsFilePath(folder));
    if (content.failure != SettingsFailure::None) {
        platform::showMessage(SettingsFailureMessage(content.failure));
        return false;
    }
    record.assign(content.fields);
    return true;
}

} // namespace florvane::player
