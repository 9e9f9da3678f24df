#pragma once

// The text routines of the settings file: unscrambling, scrambling and
// splitting into fields.

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

namespace florvane::player {

// The fields of the settings line are joined by the grave accent.
inline constexpr char SettingsSeparator = '`';

// Turns a run of hexadecimal pairs into bytes, each combined by exclusive-or
// with SettingsKey from key byte 0 on. A lone digit at the end is ignored.
// A pair that is not two hexadecimal digits throws platform::ConversionError
// for "$" followed by the pair.
QByteArray DecodeSettingsText(QByteArrayView text);

// The reverse of DecodeSettingsText: upper-case hexadecimal pairs.
QByteArray EncodeSettingsText(QByteArrayView plain);

// Splits at every occurrence of the separator. An empty text gives no entry
// at all; otherwise k separators give k + 1 entries, empty ones included.
QByteArrayList SplitOnSeparator(QByteArrayView text, char separator);

} // namespace florvane::player
