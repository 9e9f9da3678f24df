/*
 * Converts the settings line between its stored form and plain text, and splits plain text into
 * fields. The stored form is upper-case hexadecimal of bytes combined by exclusive-or with
 * SettingsKey.
 */
#include "SettingsText.h"

#include "ConversionError.h"
#include "SettingsKey.h"

namespace florvane::player {

using detail::hexDigitValue;

QByteArray DecodeSettingsText(QByteArrayView text)
{
    // Integer division drops a trailing lone digit: 7 characters give 3 bytes.
    const qsizetype pairs = text.size() / 2;
    QByteArray plain;
    plain.reserve(pairs);
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = hexDigitValue(text[2 * i]);
        const int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            throw platform::ConversionError("$" + text.sliced(2 * i, 2).toByteArray());
        // The key repeats every eight bytes, so pair 9 uses key byte 1. Exclusive-or undoes
        // itself, so EncodeSettingsText applies the same key bytes at the same positions.
        plain.append(static_cast<char>((high * 16 + low) ^ SettingsKey[i % SettingsKey.size()]));
    }
    return plain;
}

QByteArray EncodeSettingsText(QByteArrayView plain)
{
    QByteArray scrambled;
    scrambled.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i)
        scrambled.append(static_cast<char>(static_cast<std::uint8_t>(plain[i]) ^ SettingsKey[i % SettingsKey.size()]));
    return scrambled.toHex().toUpper();
}

QByteArrayList SplitOnSeparator(QByteArrayView text, char separator)
{
    QByteArrayList parts;
    if (text.isEmpty())
        return parts;
    qsizetype start = 0;
    // Each search starts just past the previous separator, so "a``b" gives "a", "" and "b".
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, start)) {
        parts.append(text.sliced(start, at - start).toByteArray());
        start = at + 1;
    }
    // The text after the last separator is always added, even when it is empty: "a`" gives "a" and
    // "".
    parts.append(text.sliced(start).toByteArray());
    return parts;
}

} // namespace florvane::player
