#pragma once

// Helpers for the settings tests: settings lines are scrambled here with the
// key taken straight from the build setting, independently of the code under
// test, so that a fault in its scrambling cannot hide itself.

#include "BuildSettings.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace florvane::test {

inline QByteArray settingsKeyBytes()
{
    return QByteArray::fromHex(florvane::build::settingsKeyHex);
}

inline QByteArray scramble(const QByteArray& plain)
{
    const QByteArray key = settingsKeyBytes();
    QByteArray bytes = plain;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes.toHex();
}

// The 26 fields of a typical file, each different, joined by the grave accent.
inline QByteArrayList typicalFields()
{
    QByteArrayList fields;
    for (int i = 0; i < 26; ++i)
        fields.append("f" + QByteArray::number(i));
    fields[8] = "619";
    fields[9] = "800";
    fields[11] = "demo.swf";
    fields[18] = "1";
    fields[23] = scramble("Florvane \xE6\xBC\x94\xE7\xA4\xBA").toUpper();
    return fields;
}

inline QByteArray typicalLine()
{
    return scramble(typicalFields().join('`'));
}

// A temporary folder that stands in for the program's folder.
class SettingsFolder {
public:
    QString path() const { return dir_.path(); }
    QString iniPath() const { return dir_.filePath(QStringLiteral("florvane.ini")); }

    void writeIni(const QByteArray& content) const
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    QByteArray readIni() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

} // namespace florvane::test
