/*
 * Holds the process-wide settings record and answers the questions the player asks of it.
 */
#include "SettingsRecord.h"

#include <algorithm>

namespace florvane::player {

SettingsRecord& SettingsRecord::instance()
{
    // The record is created on the first call, and every later caller gets the same object.
    static SettingsRecord record;
    return record;
}

bool SettingsRecord::isEmpty() const
{
    return std::all_of(fields_.begin(), fields_.end(), [](const QByteArray& f) { return f.isEmpty(); });
}

bool SeekBarEnabled(const SettingsRecord& record)
{
    // An exact byte comparison, so "01", " 1" or "1 " leave the seek bar off.
    return record.field(SettingsRecord::SeekBarEnabledField) == "1";
}

bool SeekBarEnabled()
{
    return SeekBarEnabled(SettingsRecord::instance());
}

} // namespace florvane::player
